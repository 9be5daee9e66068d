/*
 * Exercises a history of sent texts, each paired with a hex flag: what gets kept, how stepping
 * back and forth through it behaves, and how it is stored in QSettings. Entries are held newest
 * first; older() walks towards the oldest and newer() returns the same way, ending at the text
 * that was typed before. Each test builds its own history, so nothing carries over between them.
 */
#include "core/SendHistory.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using rfid::core::SendHistory;
using rfid::core::SentText;

namespace {

// A step through the history and what it gives: older (Up) or newer (Down).
enum class Step { Older, Newer };

SentText text(const char *t, bool hex = false)
{
    return {QString::fromLatin1(t), hex};
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(SentText)
Q_DECLARE_METATYPE(std::optional<SentText>)

class TestSendHistory : public QObject
{
    Q_OBJECT

private slots:
    void adding_data()
    {
        // The sends are listed in the order they are made and the entries newest first, so the two
        // lists run in opposite directions.
        QTest::addColumn<QList<SentText>>("sends");
        QTest::addColumn<QList<SentText>>("entries");
        QTest::newRow("the newest send comes first")
            << QList{text("a"), text("b")} << QList{text("b"), text("a")};
        QTest::newRow("a send repeating the newest is kept once")
            << QList{text("a"), text("a"), text("b"), text("b")} << QList{text("b"), text("a")};
        // A new send is compared with the newest entry alone, so an equal one further back does
        // not stop it.
        QTest::newRow("a send repeating an older one is kept again")
            << QList{text("a"), text("b"), text("a")} << QList{text("a"), text("b"), text("a")};
        // The hex flag is part of the comparison, so equal text is not enough to count as a
        // repeat.
        QTest::newRow("the same text with Hex ticked is another send")
            << QList{text("AB"), text("AB", true)} << QList{text("AB", true), text("AB")};
        // One character over the limit, 16385. Such a send is dropped whole, not shortened, and
        // the entries before it stay.
        const SentText page{QString(16 * 1024 + 1, u'x'), false};
        QTest::newRow("a send of more than 16 Ki characters is not kept")
            << QList{text("a"), page} << QList{text("a")};
        const SentText most{QString(16 * 1024, u'x'), false};
        QTest::newRow("a send of 16 Ki characters is kept")
            << QList{text("a"), most} << QList{most, text("a")};
    }
    void adding()
    {
        QFETCH(QList<SentText>, sends);
        QFETCH(QList<SentText>, entries);
        SendHistory history;
        for (const SentText &sent : sends)
            history.add(sent);
        QCOMPARE(history.entries(), entries);
    }

    void keepsTheLastFifty()
    {
        SendHistory history;
        // The numbers differ, so no send is dropped as a repeat. Of 0 to 59 the last fifty are 10
        // to 59.
        for (int i = 0; i < 60; ++i)
            history.add({QString::number(i), false});
        QCOMPARE(history.entries().size(), 50);
        QCOMPARE(history.entries().first().text, u"59"_qs);
        QCOMPARE(history.entries().last().text, u"10"_qs);
    }

    void stepping_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<std::optional<SentText>>("last");
        // History c (newest), b (hex), a; "typed" is in the area when stepping
        // starts.
        QTest::newRow("one step back gives the newest")
            << QList{Step::Older} << std::optional(text("c"));
        QTest::newRow("three steps back give the oldest")
            << QList{Step::Older, Step::Older, Step::Older} << std::optional(text("a"));
        // The result is empty here, not the oldest entry once more.
        QTest::newRow("a step back past the oldest gives nothing")
            << QList{Step::Older, Step::Older, Step::Older, Step::Older}
            << std::optional<SentText>();
        QTest::newRow("two steps back give the hex send with its tick")
            << QList{Step::Older, Step::Older} << std::optional(text("b", true));
        QTest::newRow("back twice and forward once gives the newest again")
            << QList{Step::Older, Step::Older, Step::Newer} << std::optional(text("c"));
        // The steps give c, b, c and then the typed text, which older() was handed on the way
        // back.
        QTest::newRow("forward past the newest gives back what was typed")
            << QList{Step::Older, Step::Older, Step::Newer, Step::Newer}
            << std::optional(text("typed"));
        QTest::newRow("forward without stepping back gives nothing")
            << QList{Step::Newer} << std::optional<SentText>();
    }
    void stepping()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(std::optional<SentText>, last);
        SendHistory history;
        history.add(text("a"));
        history.add(text("b", true));
        history.add(text("c"));
        // Overwritten at every step, so just the result of the last one is compared.
        std::optional<SentText> got;
        for (Step step : steps)
            got = step == Step::Older ? history.older(text("typed")) : history.newer();
        QCOMPARE(got, last);
    }

    void aSendEndsTheStepping()
    {
        SendHistory history;
        history.add(text("a"));
        history.add(text("b"));
        QCOMPARE(history.older(text("")), text("b"));
        QCOMPARE(history.older(text("")), text("a"));
        // Adding puts the position back to the start. Had it stayed on the second entry, the next
        // step would reach the third of c, b, a and give a.
        history.add(text("c"));
        QCOMPARE(history.older(text("")), text("c"));
    }

    void survivesSaveAndLoad()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"rfidtool.conf"_qs);
        SendHistory saved;
        // The line break has to survive being written to an INI file.
        saved.add(text("line one\nline two"));
        saved.add(text("AB 02 01", true));
        {
            // QSettings writes out pending changes when it is destroyed, so the inner scope
            // finishes this save before the file is opened again.
            QSettings settings(path, QSettings::IniFormat);
            saved.save(settings);
        }
        // A shorter history saved over it leaves no entries of the longer one.
        SendHistory shorter;
        shorter.add(text("only"));
        {
            QSettings settings(path, QSettings::IniFormat);
            shorter.save(settings);
            SendHistory loaded;
            loaded.load(settings);
            QCOMPARE(loaded.entries(), shorter.entries());
            // QSettings arrays count from 1, so this is the second entry of the longer history.
            // Loading goes by the stored size and could hide a leftover, hence the look at the key
            // itself.
            QVERIFY(!settings.contains(u"terminal/history/2/text"_qs));
            // Now the longer history goes over the shorter one, and it is read back below through
            // a new settings object.
            saved.save(settings);
        }
        QSettings settings(path, QSettings::IniFormat);
        SendHistory loaded;
        loaded.load(settings);
        QCOMPARE(loaded.entries(), saved.entries());
        QCOMPARE(settings.value(u"terminal/history/size"_qs).toInt(), 2);
    }
};

QTEST_APPLESS_MAIN(TestSendHistory)
#include "tst_sendhistory.moc"
