/*
 * Checks the conversions between bytes, hex text and Windows-1252 text against tables of input and
 * expected output. The readers of hex text are held apart: hexToText takes a double space between
 * tokens as an empty token, parseHexBytes and countBytes collapse runs of spaces, and hexDigitsOf
 * ignores spaces but wants an exact number of digits. The writers differ too, since formatBytes
 * and textToHex put a space after the last byte and spacedHex does not. Refusals come as a
 * TextError with a kind and a message, or from hexDigitsOf as an empty optional. A round trip over
 * all 256 byte values ties both directions together.
 */
#include "Bytes.h"
#include "core/HexText.h"
#include "core/TextError.h"

#include <QTest>

using namespace rfid::core;

namespace {

} // namespace

class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    void formatBytesTable_data();
    void formatBytesTable();
    void formatBytesTooMany();

    void textToHexTable_data();
    void textToHexTable();
    void textToHexRefusesCharWithoutCode();
    void textToHexCountOutOfRange();

    void hexToTextTable_data();
    void hexToTextTable();
    void hexToTextOverflowNamesToken();

    void countBytesTable_data();
    void countBytesTable();

    void parseHexBytesTable_data();
    void parseHexBytesTable();
    void parseHexBytesErrors_data();
    void parseHexBytesErrors();

    void allByteValuesRoundTrip();

    void hexDigitsOfTable_data();
    void hexDigitsOfTable();
    void shownHexTable_data();
    void shownHexTable();
    void cappedHexTable_data();
    void cappedHexTable();
    void hexNumberTable_data();
    void hexNumberTable();
};

void TestHexText::formatBytesTable_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("expected");

    QTest::newRow("abc hex") << bytes({0x61, 0x62, 0x63}) << true << u"61 62 63 "_qs;
    QTest::newRow("abc plain") << bytes({0x61, 0x62, 0x63}) << false << u"abc"_qs;
    QTest::newRow("two-digit rule")
        << bytes({0x00, 0x0F, 0x10, 0xFF}) << true << u"00 0F 10 FF "_qs;
    // Plain output drops a 00 byte while hex output keeps it, so plain text cannot always be
    // turned back into the same bytes.
    QTest::newRow("plain skips 00") << bytes({0x61, 0x00, 0x62}) << false << u"ab"_qs;
    QTest::newRow("empty hex") << QByteArray() << true << QString();
    QTest::newRow("empty plain") << QByteArray() << false << QString();
    QTest::newRow("zeros plain") << bytes({0, 0}) << false << QString();
    QTest::newRow("zeros hex") << bytes({0, 0}) << true << u"00 00 "_qs;
    QTest::newRow("failure reply") << bytes({0xAB, 0x02, 0xFC}) << true << u"AB 02 FC "_qs;
    QTest::newRow("odd count") << bytes({1, 2, 3}) << true << u"01 02 03 "_qs;
    // Byte 80 is the euro sign in Windows-1252. 81 and 9D have no character there and come out as
    // the control characters of the same number.
    QTest::newRow("1252 euro and controls")
        << bytes({0x80, 0x81, 0x9D, 0xE9}) << false << u"\u20AC\u0081\u009D\u00E9"_qs;
}

void TestHexText::formatBytesTable()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, hex);
    QFETCH(QString, expected);
    QCOMPARE(formatBytes(input, hex), expected);
}

void TestHexText::formatBytesTooMany()
{
    // The limit counts input bytes and not the characters produced: 32,767 bytes pass and give
    // 98,301 characters.
    QCOMPARE(formatBytes(QByteArray(32767, 'a'), true).size(), 32767 * 3);
    try {
        // One byte more is refused in plain mode as well. The QFAIL after the call is reached only
        // if nothing was thrown.
        formatBytes(QByteArray(32768, 'a'), false);
        QFAIL("32,768 bytes were formatted");
    } catch (const TextError &e) {
        QCOMPARE(e.kind(), TextError::Kind::Overflow);
        QVERIFY2(e.message().contains(u"32767"), qPrintable(e.message()));
    }
}

void TestHexText::textToHexTable_data()
{
    QTest::addColumn<QString>("text");
    // The number of bytes wanted. Shorter text is filled up with 00 and longer text is cut, so the
    // result has three characters for each byte counted.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact") << u"abc"_qs << 3 << u"61 62 63 "_qs;
    QTest::newRow("padded") << u"abc"_qs << 5 << u"61 62 63 00 00 "_qs;
    QTest::newRow("cut") << u"abcdef"_qs << 3 << u"61 62 63 "_qs;
    QTest::newRow("empty") << QString() << 2 << u"00 00 "_qs;
    // A line break is two characters and takes two of the four bytes.
    QTest::newRow("line break") << u"a\r\nb"_qs << 4 << u"61 0D 0A 62 "_qs;
    QTest::newRow("1252 high") << u"\u20AC\u00FF"_qs << 2 << u"80 FF "_qs;
    // U+4E2D has no single-byte code, but it is the third character and the count stops at two, so
    // nothing is thrown.
    QTest::newRow("no code past count is not looked at") << u"ab\u4E2D"_qs << 2 << u"61 62 "_qs;
}

void TestHexText::textToHexTable()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(textToHex(text, count), expected);
}

void TestHexText::textToHexRefusesCharWithoutCode()
{
    // U+0080 is refused although its number fits a byte, because byte 80 belongs to the euro sign.
    // U+1F600 is a surrogate pair inside a QString, and the message has to name the whole code
    // point and not one half.
    const QString texts[] = {u"a\u4E2Db"_qs, u"\U0001F600"_qs, u"\u0080"_qs};
    const QString named[] = {u"U+4E2D"_qs, u"U+1F600"_qs, u"U+0080"_qs};
    for (int i = 0; i < 3; ++i) {
        try {
            // The count of 3 reaches the refused character in each of the texts; with a smaller
            // count the first one could pass, as a character past the count is not looked at.
            textToHex(texts[i], 3);
            QFAIL("a character without a single-byte code was converted");
        } catch (const TextError &e) {
            QCOMPARE(e.kind(), TextError::Kind::Overflow);
            QVERIFY2(e.message().contains(named[i]), qPrintable(e.message()));
        }
    }
}

void TestHexText::textToHexCountOutOfRange()
{
    // A count of 0 is refused and does not give an empty text. 32768 is one above the limit that
    // formatBytes keeps as well.
    QVERIFY_THROWS_EXCEPTION(TextError, textToHex(u"a", 0));
    QVERIFY_THROWS_EXCEPTION(TextError, textToHex(u"a", 32768));
}

void TestHexText::hexToTextTable_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("expected");

    // The trailing space adds no empty token, so the output of formatBytes reads back without an
    // extra 00.
    QTest::newRow("plain") << u"61 62 63 "_qs << u"abc"_qs;
    QTest::newRow("leading spaces") << u"  61 62 63"_qs << u"abc"_qs;
    // A second space between tokens stands for an empty token that reads as 00, so two numbers
    // give three characters. The _qs literal keeps the embedded zero, and the comparison covers
    // what follows it.
    QTest::newRow("double space is an empty token") << u"61  62"_qs << u"a\u0000b"_qs;
    QTest::newRow("one digit") << u"6 62"_qs << u"\u0006b"_qs;
    QTest::newRow("A") << u"A"_qs << u"\u000A"_qs;
    // A token is worth its leading hex digits: zz has none and gives 0, while 4G stops at the G
    // and gives 4.
    QTest::newRow("zz reads 0") << u"zz"_qs << u"\u0000"_qs;
    QTest::newRow("4G reads 4") << u"4G"_qs << u"\u0004"_qs;
    // The limit is on the value and not on the number of digits, so 00FF is still one byte.
    QTest::newRow("leading zeros") << u"00FF"_qs << u"\u00FF"_qs;
    QTest::newRow("lower case") << u"ab"_qs << u"\u00AB"_qs;
    QTest::newRow("spaces only") << u"    "_qs << QString();
    // The space in front of a line break makes no empty token, unlike a second space between two
    // numbers.
    QTest::newRow("lines keep every byte") << u"41 42 \r\n43 44 \r\n"_qs << u"ABCD"_qs;
    QTest::newRow("tab separates") << u"41\t42"_qs << u"AB"_qs;
    QTest::newRow("1252 high") << u"80 9D"_qs << u"\u20AC\u009D"_qs;
}

void TestHexText::hexToTextTable()
{
    QFETCH(QString, hex);
    QFETCH(QString, expected);
    QCOMPARE(hexToText(hex), expected);
}

void TestHexText::hexToTextOverflowNamesToken()
{
    try {
        // 100 in hex is 256, one above FF. The message has to name both the token and the limit.
        hexToText(u"41 100 42");
        QFAIL("token 100 was read as a byte");
    } catch (const TextError &e) {
        QCOMPARE(e.kind(), TextError::Kind::Overflow);
        QVERIFY2(e.message().contains(u"100"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"FF"), qPrintable(e.message()));
    }
    // Built with one token too many. Taking off the last 41 and its space leaves 32,767 tokens,
    // which are accepted.
    QString many;
    for (int i = 0; i < 32768; ++i)
        many += u"41 ";
    QVERIFY_THROWS_EXCEPTION(TextError, hexToText(many));
    many.chop(3);
    QCOMPARE(hexToText(many).size(), 32767);
}

void TestHexText::countBytesTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("expected");

    QTest::newRow("runs of spaces") << u"  AB   CD "_qs << true << 2;
    QTest::newRow("empty hex") << QString() << true << 0;
    QTest::newRow("spaces hex") << u" "_qs << true << 0;
    QTest::newRow("tokens are not read") << u"XYZ"_qs << true << 1;
    // countBytes finds two tokens here, while hexToText makes three characters of the same text.
    QTest::newRow("double space counts once") << u"61  62"_qs << true << 2;
    QTest::newRow("plain") << u"abc"_qs << false << 3;
    // Without hex the count is the number of characters, and spaces are characters like the
    // others.
    QTest::newRow("plain spaces") << u"  "_qs << false << 2;
    QTest::newRow("hex over lines") << u"11 22\r\n33 44"_qs << true << 4;
}

void TestHexText::countBytesTable()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(int, expected);
    QCOMPARE(countBytes(text, hex), expected);
}

void TestHexText::parseHexBytesTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // A run of spaces is one separator here, so no 00 appears between the numbers as it would in
    // hexToText.
    QTest::newRow("runs collapse") << u"  ab  2   FF "_qs << bytes({0xAB, 0x02, 0xFF});
    QTest::newRow("token rule") << u"AB ZZ 1G"_qs << bytes({0xAB, 0x00, 0x01});
    // The x ends the number after the leading 0, so the prefix costs the value: the byte is 00 and
    // not 41.
    QTest::newRow("0x41 is one token read by its leading digit, 0")
        << u"0x41 42"_qs << bytes({0x00, 0x42});
    QTest::newRow("one-digit block") << u"AB 1A 04 0 00"_qs << bytes({0xAB, 0x1A, 0x04, 0, 0});
    QTest::newRow("several lines") << u"AB 02\r\n01"_qs << bytes({0xAB, 0x02, 0x01});
}

void TestHexText::parseHexBytesTable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(rfid::core::parseHexBytes(text), expected);
}

void TestHexText::parseHexBytesErrors_data()
{
    QTest::addColumn<QString>("text");
    // The kind is carried as int, so the column needs no metatype for the enum.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("named");

    QString tooMany;
    for (int i = 0; i < 32768; ++i)
        tooMany += u"1 ";
    // Text without a token is an error here, and of another kind than a value or a count that is
    // too large. hexToText gives an empty text for spaces instead.
    QTest::newRow("empty") << QString() << int(TextError::Kind::OutOfRange) << QString();
    QTest::newRow("spaces only") << u"   "_qs << int(TextError::Kind::OutOfRange) << QString();
    QTest::newRow("token above FF") << u"AB 100"_qs << int(TextError::Kind::Overflow) << u"100"_qs;
    // 32 hex digits are 128 bits, more than a 64-bit integer holds. The token has to be refused
    // and must not wrap round into the range of a byte.
    QTest::newRow("long token") << u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"_qs
                                << int(TextError::Kind::Overflow) << u"FFFF"_qs;
    QTest::newRow("32768 tokens") << tooMany << int(TextError::Kind::Overflow) << u"32767"_qs;
}

void TestHexText::parseHexBytesErrors()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, named);
    try {
        rfid::core::parseHexBytes(text);
        QFAIL("the text was accepted");
    } catch (const TextError &e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
}

void TestHexText::allByteValuesRoundTrip()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Hex mode is needed, because plain output would drop the byte 00.
    const QString hex = formatBytes(all, true);
    QCOMPARE(hex.size(), 256 * 3);
    const QString text = hexToText(hex);
    QCOMPARE(text.size(), 256);
    // This holds only if the 256 bytes give 256 different characters: two bytes sharing one could
    // not both come back.
    QCOMPARE(textToHex(text, 256), hex);
    QCOMPARE(rfid::core::parseHexBytes(hex), all);
}

void TestHexText::shownHexTable_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("spaced");
    QTest::addColumn<QString>("compact");

    QTest::newRow("nothing") << QByteArray() << QString() << QString();
    // Spaces stand between bytes only, so a single byte has none, where formatBytes would add one
    // behind it.
    QTest::newRow("one byte has no space") << bytes({0x0F}) << u"0F"_qs << u"0F"_qs;
    QTest::newRow("upper case, two digits each")
        << bytes({0x00, 0x0a, 0xbc, 0xFF}) << u"00 0A BC FF"_qs << u"000ABCFF"_qs;
    QTest::newRow("failure reply") << bytes({0xAB, 0x02, 0xFC}) << u"AB 02 FC"_qs << u"AB02FC"_qs;
}

void TestHexText::shownHexTable()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, spaced);
    QFETCH(QString, compact);
    QCOMPARE(spacedHex(input), spaced);
    QCOMPARE(compactHex(input), compact);
}

void TestHexText::cappedHexTable_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("shorter than the cap") << bytes({1, 2}) << 3 << u"01 02"_qs;
    QTest::newRow("exactly the cap") << bytes({1, 2, 3}) << 3 << u"01 02 03"_qs;
    // The cap counts bytes and not characters. The first three are shown and the rest is given as
    // a number, 4 - 3 = 1.
    QTest::newRow("one over the cap")
        << bytes({1, 2, 3, 4}) << 3 << u"01 02 03 \u2026 1 more bytes"_qs;
    QTest::newRow("far over the cap")
        << QByteArray(1000, '\xEE') << 2 << u"EE EE \u2026 998 more bytes"_qs;
    QTest::newRow("nothing") << QByteArray() << 3 << QString();
}

void TestHexText::cappedHexTable()
{
    QFETCH(QByteArray, input);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QCOMPARE(cappedHex(input, maxBytes), expected);
}

// hexByte and hexAddress are the two- and four-digit rows.
void TestHexText::hexNumberTable_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("byte zero") << 0u << 2 << u"00"_qs;
    QTest::newRow("byte padded, upper case") << 0x0Fu << 2 << u"0F"_qs;
    QTest::newRow("byte FA") << 0xFAu << 2 << u"FA"_qs;
    // The digits are a least width: 0x100 needs three, and none is cut off.
    QTest::newRow("count wider than two digits keeps them") << 0x100u << 2 << u"100"_qs;
    QTest::newRow("address padded") << 0x1F0u << 4 << u"01F0"_qs;
    QTest::newRow("last address") << 0xFFFFu << 4 << u"FFFF"_qs;
    QTest::newRow("address zero") << 0u << 4 << u"0000"_qs;
}

void TestHexText::hexNumberTable()
{
    QFETCH(uint, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(hexNumber(value, digits), expected);
    // 0x100 is left out because the cast to quint8 would make it 0, which hexByte could only show
    // as 00.
    if (digits == 2 && value <= 0xFF)
        QCOMPARE(hexByte(quint8(value)), expected);
    if (digits == 4)
        QCOMPARE(hexAddress(quint16(value)), expected);
}

// A field that holds exactly a key's 12 or a block's 32 hex digits.
void TestHexText::hexDigitsOfTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("expected"); // empty: refused

    const QByteArray key = QByteArray::fromHex("A0A1A2A3A4A5");
    QTest::newRow("key, spaced in pairs") << u"A0 A1 A2 A3 A4 A5"_qs << 6 << key;
    QTest::newRow("key, compact, lower case") << u"a0a1a2a3a4a5"_qs << 6 << key;
    // Spaces need not stand between bytes. Without them 12 digits remain, two for each of the 6
    // bytes.
    QTest::newRow("key, spaces anywhere") << u" A0A 1A2A3 A4A5 "_qs << 6 << key;
    QTest::newRow("key, a digit short") << u"A0A1A2A3A4A"_qs << 6 << QByteArray();
    QTest::newRow("key, a digit too many") << u"A0A1A2A3A4A5F"_qs << 6 << QByteArray();
    // One wrong character refuses the whole text; there is no reading by leading digits as in
    // parseHexBytes.
    QTest::newRow("key, not a hex digit") << u"A0A1A2A3A4AG"_qs << 6 << QByteArray();
    // A tab separates bytes for hexToText but is refused here.
    QTest::newRow("key, a tab") << u"A0A1A2\tA3A4A5"_qs << 6 << QByteArray();
    QTest::newRow("block of 16 bytes") << u"00112233445566778899AABBCCDDEEFF"_qs << 16
                                       << QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    QTest::newRow("empty") << QString() << 6 << QByteArray();
}

void TestHexText::hexDigitsOfTable()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QByteArray, expected);
    const std::optional<QByteArray> got = hexDigitsOf(text, bytes);
    // No row asks for zero bytes, so an empty expected value can stand for a refusal without being
    // mistaken for a result.
    QCOMPARE(got.has_value(), !expected.isEmpty());
    if (got)
        QCOMPARE(*got, expected);
}

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hextext.moc"
