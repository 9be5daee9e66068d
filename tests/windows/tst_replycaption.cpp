#include "windows/functions/ReplyCaption.h"
#include "windows/functions/ResultBox.h"

#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>

using rfid::core::protocol::Meaning;
using namespace rfid::windows;

Q_DECLARE_METATYPE(Meaning)

// The function windows' words for the module's replies: one row for every
// meaning, and the Result box telling its words from its data.
class TestReplyCaption : public QObject
{
    Q_OBJECT

private slots:
    void everyMeaningHasOneRow();
    void resultLine_data();
    void resultLine();
    void convertKeepsOnlyReplyCaptions_data();
    void convertKeepsOnlyReplyCaptions();
};

// A meaning without a row would show as an empty line; a second row would
// never be read.
void TestReplyCaption::everyMeaningHasOneRow()
{
    const QList<Meaning> meanings = rfid::core::protocol::replyMeanings();
    for (const Meaning m : meanings) {
        const auto rows = std::count_if(replyCaptions().begin(), replyCaptions().end(),
                                        [m](const ReplyCaption &row) { return row.meaning == m; });
        QVERIFY2(rows == 1, qPrintable(rfid::core::protocol::words(m)));
    }
    for (const ReplyCaption &row : replyCaptions())
        QVERIFY2(meanings.contains(row.meaning), row.caption ? row.caption : "(no caption)");
}

// The line an exchange adds to a Result box.
void TestReplyCaption::resultLine_data()
{
    QTest::addColumn<Meaning>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a block read shows its data") << Meaning::BlockData << u"data\n"_qs;
    QTest::newRow("EEPROM read shows its data") << Meaning::EepromData << u"data\n"_qs;
    QTest::newRow("a block not read says Fail to read")
        << Meaning::ReadBlockFailed << u"Fail to read\n"_qs;
    QTest::newRow("EEPROM not read says Fail to read as well")
        << Meaning::ReadEepromFailed << u"Fail to read\n"_qs;
    QTest::newRow("a block written says Success") << Meaning::WriteBlockSuccess << u"Success\n"_qs;
    QTest::newRow("EEPROM not written says Failed") << Meaning::WriteEepromFailed << u"Failed\n"_qs;
    QTest::newRow("an unrecognised reply adds nothing") << Meaning::Unrecognised << QString();
}

void TestReplyCaption::resultLine()
{
    QFETCH(Meaning, reply);
    QFETCH(QString, expected);
    QPlainTextEdit box;
    appendOutcome(&box, reply, [] { return u"data"_qs; });
    QCOMPARE(box.toPlainText(), expected);
}

// Converting a Result box between text and hex leaves the words of a reply as
// they are; every other line is data, also one that reads like a word of the
// list window.
void TestReplyCaption::convertKeepsOnlyReplyCaptions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("hex");

    QTest::newRow("Success stays") << u"Success"_qs << u"Success"_qs;
    QTest::newRow("Failed stays") << u"Failed"_qs << u"Failed"_qs;
    QTest::newRow("Fail to read stays") << u"Fail to read"_qs << u"Fail to read"_qs;
    QTest::newRow("Yes is the data 59 65 73") << u"Yes"_qs << u"59 65 73 "_qs;
    QTest::newRow("Add Success is data")
        << u"Add Success"_qs << u"41 64 64 20 53 75 63 63 65 73 73 "_qs;
    QTest::newRow("success in small letters is data")
        << u"success"_qs << u"73 75 63 63 65 73 73 "_qs;
}

void TestReplyCaption::convertKeepsOnlyReplyCaptions()
{
    QFETCH(QString, line);
    QFETCH(QString, hex);
    QCOMPARE(convertResultLines({line}, true), QStringList{hex});
}

QTEST_MAIN(TestReplyCaption)
#include "tst_replycaption.moc"
