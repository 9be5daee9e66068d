/*
 * Checks the mapping between bytes and characters in CodePage in both directions. One test walks
 * all 256 byte values, a table pins single characters to their codes, and the last two tests look
 * at text that cannot be encoded. The tests share no state, so they can run in any order.
 */
#include "core/CodePage.h"
#include "core/TextError.h"

#include <QTest>

using namespace rfid::core;

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void everyByteHasOneCharacterAndBack()
    {
        QSet<QChar> seen;
        for (int b = 0; b < 256; ++b) {
            const QChar c = CodePage::toChar(quint8(b));
            QVERIFY2(!seen.contains(c), qPrintable(QString::number(b, 16)));
            seen.insert(c);
            QCOMPARE(CodePage::toByte(c), std::optional<quint8>(quint8(b)));
        }
    }

    void knownCharacters_data()
    {
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<int>("byte");
        QTest::newRow("euro") << QChar(0x20AC) << 0x80;
        // An unassigned byte maps to the code point of the same number; without that the round
        // trip over 256 bytes would fail.
        QTest::newRow("unassigned 81") << QChar(0x0081) << 0x81;
        QTest::newRow("unassigned 8D") << QChar(0x008D) << 0x8D;
        QTest::newRow("unassigned 8F") << QChar(0x008F) << 0x8F;
        QTest::newRow("unassigned 90") << QChar(0x0090) << 0x90;
        QTest::newRow("unassigned 9D") << QChar(0x009D) << 0x9D;
        QTest::newRow("Y diaeresis") << QChar(0x0178) << 0x9F;
        QTest::newRow("nbsp") << QChar(0x00A0) << 0xA0;
        QTest::newRow("NUL") << QChar(0) << 0;
    }
    void knownCharacters()
    {
        QFETCH(QChar, ch);
        QFETCH(int, byte);
        QCOMPARE(CodePage::toByte(ch), std::optional<quint8>(quint8(byte)));
    }

    void charactersWithoutCode()
    {
        // Bytes 80 and 9F belong to U+20AC and U+0178, which leaves U+0080 and U+009F without a
        // byte; D83D is half a surrogate pair.
        for (char16_t u :
             {char16_t(0x80), char16_t(0x9F), char16_t(0x4E2D), char16_t(0x0100), char16_t(0xD83D)})
            QVERIFY(!CodePage::toByte(QChar(u)));
        QCOMPARE(CodePage::firstUnencodable(u"ab\u4E2Dc"), 2);
        QCOMPARE(CodePage::firstUnencodable(u"abc"), -1);
    }

    void encodeNamesTheCharacter()
    {
        try {
            // The emoji is two UTF-16 units, and the message must name the joined code point, not
            // its first half.
            CodePage::encode(u"ok \U0001F600");
            QFAIL("an emoji was encoded");
        } catch (const TextError &e) {
            QVERIFY2(e.message().contains(u"U+1F600"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"\U0001F600"), qPrintable(e.message()));
        }
    }
};

QTEST_APPLESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
