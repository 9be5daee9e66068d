/*
 * Checks the rules that turn typed text into block numbers, keys, block data and EEPROM addresses,
 * lengths and input. A rule either returns a value or throws TextError; outcome() catches the
 * throw, so that a test can look at both results in the same way. Rows in the data tables mark a
 * refusal with a value no accepted text can give (-1 or an empty array) and name a fragment the
 * message must contain.
 */
#include "core/FieldRules.h"

#include <QTest>
#include <optional>

using namespace rfid::core;

namespace {

// What a rule gave: its value, or the message it was refused with.
template<typename T> struct Outcome
{
    std::optional<T> value;
    QString refusal;
};

// Runs the rule inside the try, so a throw skips the assignment and leaves value empty. The type
// of value follows from what the rule returns, which lets one helper serve rules that give numbers
// and rules that give byte arrays.
template<typename Rule> auto outcome(Rule rule)
{
    Outcome<decltype(rule())> out;
    try {
        out.value = rule();
    } catch (const TextError &e) {
        out.refusal = e.message();
        // A TextError of another kind still ends up in refusal, but marked, so the mark is seen
        // where a failing check prints the message.
        if (e.kind() != TextError::Kind::Refused)
            out.refusal.prepend(u"(not a refusal) "_qs);
    }
    return out;
}

// The message a check that gives nothing was refused with; null when it passed.
template<typename Check> QString refusalOf(Check check)
{
    try {
        check();
    } catch (const TextError &e) {
        return e.message();
    }
    return {};
}

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

class TestFieldRules : public QObject
{
    Q_OBJECT

private slots:
    void blockNumber_data();
    void blockNumber();
    void keyBytes_data();
    void keyBytes();
    void blockData_data();
    void blockData();
    void eepromByteFields_data();
    void eepromByteFields();
    void eepromSectorFit_data();
    void eepromSectorFit();
    void eepromInput_data();
    void eepromInput();
};

void TestFieldRules::blockNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("block"); // -1: refused
    // A fragment of the refusal, not its whole text, so the rest of the wording may change.
    // Accepted rows leave it empty and it is not read for them.
    QTest::addColumn<QString>("named");

    QTest::newRow("start text 00") << u"00"_qs << 0 << QString();
    // Read as hex this text would give 18, so the row fails if the base ever changes.
    QTest::newRow("12 is decimal twelve") << u"12"_qs << 12 << QString();
    QTest::newRow("spaces trimmed") << u" 7 "_qs << 7 << QString();
    QTest::newRow("leading zeros") << u"007"_qs << 7 << QString();
    QTest::newRow("last S70 block") << u"255"_qs << 255 << QString();
    QTest::newRow("past the last block") << u"256"_qs << -1 << u"256"_qs;
    // With no character to blame, the refusal has to state the range instead.
    QTest::newRow("empty") << QString() << -1 << u"0 to 255"_qs;
    QTest::newRow("spaces only") << u"   "_qs << -1 << u"0 to 255"_qs;
    QTest::newRow("hex letter") << u"0A"_qs << -1 << u"'A'"_qs;
    QTest::newRow("lower-case hex") << u"ff"_qs << -1 << u"'f'"_qs;
    // Trimming takes only the outer spaces. The space in the middle is named by its code point,
    // where the letters above are quoted.
    QTest::newRow("inner space") << u"1 2"_qs << -1 << u"U+0020"_qs;
}

void TestFieldRules::blockNumber()
{
    QFETCH(QString, text);
    QFETCH(int, block);
    QFETCH(QString, named);

    // The qualified name is needed: inside the class, plain blockNumber finds the test slot, which
    // takes no argument.
    const auto result = outcome([&] { return rfid::core::blockNumber(text); });
    if (block < 0) {
        QVERIFY(!result.value);
        QVERIFY2(result.refusal.contains(named), qPrintable(result.refusal));
    } else {
        QVERIFY2(result.value.has_value(), qPrintable(result.refusal));
        QCOMPARE(int(*result.value), block);
    }
}

void TestFieldRules::keyBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("key"); // empty: refused
    QTest::addColumn<QString>("named");

    QTest::newRow("factory key") << u"FF FF FF FF FF FF"_qs << bytes("FFFFFFFFFFFF") << QString();
    QTest::newRow("typed, final space")
        << u"a0 a1 a2 a3 a4 a5 "_qs << bytes("A0A1A2A3A4A5") << QString();
    // Values are counted, not digits. The first five have one digit each, and 00FF has four but is
    // still 255, so it fits a byte and gives FF.
    QTest::newRow("one digit and zero-led values")
        << u" 1 2 3 4 5 00FF"_qs << bytes("0102030405FF") << QString();
    QTest::newRow("five values") << u"FF FF FF FF FF "_qs << QByteArray() << u"5 values"_qs;
    QTest::newRow("seven values") << u"01 02 03 04 05 06 07"_qs << QByteArray() << u"7 values"_qs;
    QTest::newRow("empty") << QString() << QByteArray() << u"0 values"_qs;
    // 1FF is 511, more than a byte holds. Six values are present, so the refusal comes from the
    // size and not from the count.
    QTest::newRow("three digits") << u"FF FF FF FF FF 1FF"_qs << QByteArray() << u"\"1FF\""_qs;
    QTest::newRow("not hex") << u"FF FF GG FF FF FF"_qs << QByteArray() << u"\"GG\""_qs;
    QTest::newRow("eleven digits: the last byte has one")
        << u"A0 A1 A2 A3 A4 A"_qs << QByteArray() << u"two hex digits each"_qs;
    // Single digits pass in the first five places, as in the row ending in 00FF, but not in the
    // last one, even with a space typed after it.
    QTest::newRow("one digit last, after a final space")
        << u"1 2 3 4 5 6 "_qs << QByteArray() << u"single digit \"6\""_qs;
}

void TestFieldRules::keyBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, key);
    QFETCH(QString, named);

    const auto result = outcome([&] { return rfid::core::keyBytes(text); });
    // An accepted key has six bytes, so an empty array is free to mean a refusal.
    if (key.isEmpty()) {
        QVERIFY(!result.value);
        QVERIFY2(result.refusal.contains(named), qPrintable(result.refusal));
    } else {
        QVERIFY2(result.value.has_value(), qPrintable(result.refusal));
        QCOMPARE(*result.value, key);
    }
}

void TestFieldRules::blockData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("data"); // empty: refused
    QTest::addColumn<QString>("named");

    // Two characters give 48 69, and fourteen 00 bytes fill the block up to sixteen.
    QTest::newRow("Hi padded with 00")
        << u"Hi"_qs << bytes("48690000000000000000000000000000") << QString();
    // Empty text is accepted. The expected data is sixteen zero bytes, not an empty array, so the
    // test does not take this row for a refusal.
    QTest::newRow("empty is sixteen 00") << QString() << QByteArray(16, '\0') << QString();
    QTest::newRow("sixteen characters fill the block")
        << u"0123456789abcdef"_qs << QByteArray("0123456789abcdef") << QString();
    // The euro sign becomes the one byte 80 and U+00FF the byte FF; in UTF-8 the two would take
    // five bytes.
    QTest::newRow("code page character")
        << u"\u20AC\u00FF"_qs << bytes("80FF0000000000000000000000000000") << QString();
    QTest::newRow("no single-byte code") << u"a\u4E2D"_qs << QByteArray() << u"'\u4E2D'"_qs;
}

void TestFieldRules::blockData()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, data);
    QFETCH(QString, named);

    const auto result = outcome([&] { return rfid::core::blockData(text); });
    if (data.isEmpty()) {
        QVERIFY(!result.value);
        QVERIFY2(result.refusal.contains(named), qPrintable(result.refusal));
    } else {
        QVERIFY2(result.value.has_value(), qPrintable(result.refusal));
        QCOMPARE(*result.value, data);
    }
}

// One table serves three rules, since all of them take typed hex bytes and give a number; the
// first column picks the rule.
void TestFieldRules::eepromByteFields_data()
{
    QTest::addColumn<QString>("field"); // address, read count or write length
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: refused
    QTest::addColumn<QString>("named");

    QTest::newRow("address as typed") << u"address"_qs << u"00 10 "_qs << 0x0010 << QString();
    // The first value is the high byte: 01 and F0 give 1 * 256 + 240 = 496. The two bytes must be
    // typed apart, as the row with 01F0 in one piece shows.
    QTest::newRow("address high byte first") << u"address"_qs << u"1 F0"_qs << 0x01F0 << QString();
    QTest::newRow("address top") << u"address"_qs << u"FF FF"_qs << 0xFFFF << QString();
    QTest::newRow("address as one number") << u"address"_qs << u"01F0"_qs << -1 << u"\"01F0\""_qs;
    QTest::newRow("address of one byte") << u"address"_qs << u"12 "_qs << -1 << u"1 value"_qs;
    QTest::newRow("address of three bytes")
        << u"address"_qs << u"12 34 56"_qs << -1 << u"3 values"_qs;
    QTest::newRow("address not hex") << u"address"_qs << u"GG 00"_qs << -1 << u"\"GG\""_qs;
    QTest::newRow("address spaces only") << u"address"_qs << u"   "_qs << -1 << u"0 values"_qs;

    QTest::newRow("read count 04") << u"read"_qs << u"04 "_qs << 4 << QString();
    // Zero is a valid count for reading but is refused as a length for writing further down.
    QTest::newRow("read count 00") << u"read"_qs << u"00"_qs << 0 << QString();
    QTest::newRow("read count FF") << u"read"_qs << u"FF"_qs << 255 << QString();
    QTest::newRow("read count 100") << u"read"_qs << u"100"_qs << -1 << u"\"100\""_qs;
    QTest::newRow("read count of two values") << u"read"_qs << u"1 2"_qs << -1 << u"2 values"_qs;

    QTest::newRow("write length 01") << u"write"_qs << u"1"_qs << 1 << QString();
    // Written lengths run from 01 to FA, which is 250. The rows with 00 and FB stand just outside
    // the two ends.
    QTest::newRow("write length FA") << u"write"_qs << u"FA "_qs << 0xFA << QString();
    QTest::newRow("write length 00") << u"write"_qs << u"00 "_qs << -1 << u"00"_qs;
    QTest::newRow("write length FB") << u"write"_qs << u"FB "_qs << -1 << u"FB"_qs;
    QTest::newRow("write length of two values") << u"write"_qs << u"1 2"_qs << -1 << u"2 values"_qs;
}

void TestFieldRules::eepromByteFields()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, named);

    // The return type is spelled out because the lambda has several return statements, which would
    // otherwise have to agree on one type.
    const Outcome<int> r = outcome([&]() -> int {
        if (field == u"address")
            return eepromAddress(text);
        if (field == u"read")
            return eepromReadCount(text);
        // Any other field name lands here, so a misspelt one in the table would test the write
        // length.
        return eepromWriteLength(text);
    });
    const std::optional<int> got = r.value;
    const QString error = r.refusal;
    if (value < 0) {
        QVERIFY(!got);
        QVERIFY2(error.contains(named), qPrintable(error));
    } else {
        QVERIFY2(got.has_value(), qPrintable(error));
        QCOMPARE(*got, value);
    }
}

void TestFieldRules::eepromSectorFit_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("length");
    QTest::addColumn<SectorFit>("fit");

    // A sector is 200 hex (512) bytes. The last byte written is address + length - 1: 01F0 + 10 -
    // 1 = 01FF is still in sector 0, while a length of 11 reaches 0200.
    QTest::newRow("ends on the sector's last byte") << 0x01F0 << 0x10 << SectorFit::InOneSector;
    QTest::newRow("one byte into the next sector") << 0x01F0 << 0x11 << SectorFit::CrossesSectors;
    QTest::newRow("01F0 + 0F") << 0x01F0 << 0x0F << SectorFit::InOneSector;
    QTest::newRow("0000 + FF") << 0x0000 << 0xFF << SectorFit::InOneSector;
    QTest::newRow("last byte of sector 0 alone") << 0x01FF << 0x01 << SectorFit::InOneSector;
    QTest::newRow("01FF + 02") << 0x01FF << 0x02 << SectorFit::CrossesSectors;
    QTest::newRow("0200 + 10") << 0x0200 << 0x10 << SectorFit::InOneSector;
    // The longest one-byte length from 0101 ends exactly on 01FF; starting one byte later moves
    // the end to 0200.
    QTest::newRow("0101 + FF ends on 01FF") << 0x0101 << 0xFF << SectorFit::InOneSector;
    QTest::newRow("0102 + FF") << 0x0102 << 0xFF << SectorFit::CrossesSectors;
    // Held in a signed 16-bit number, 8000 would be negative and the sector arithmetic could go
    // wrong.
    QTest::newRow("upper half is unsigned") << 0x8000 << 0x10 << SectorFit::InOneSector;
    QTest::newRow("crossing in the upper half") << 0x81F8 << 0x10 << SectorFit::CrossesSectors;
    QTest::newRow("ends on FFFF") << 0xFFF0 << 0x10 << SectorFit::InOneSector;
    QTest::newRow("FFFF + 01") << 0xFFFF << 0x01 << SectorFit::InOneSector;
    // FFF1 + 10 - 1 is 10000, one past the last address. This must be reported as PastEnd,
    // although the range leaves its sector as well.
    QTest::newRow("runs past FFFF") << 0xFFF1 << 0x10 << SectorFit::PastEnd;
    QTest::newRow("FFFF + 02") << 0xFFFF << 0x02 << SectorFit::PastEnd;
}

void TestFieldRules::eepromSectorFit()
{
    QFETCH(int, address);
    QFETCH(int, length);
    QFETCH(SectorFit, fit);

    QCOMPARE(rfid::core::eepromSectorFit(quint16(address), length), fit);
    if (fit == SectorFit::PastEnd) {
        // The sum is made in int and does not wrap at 16 bits, so the message has to show five
        // digits, such as 10000 for FFF1 with length 10.
        const QString why = pastEndRefusal(quint16(address), length);
        QVERIFY2(why.contains(QString::number(address + length - 1, 16).toUpper()),
                 qPrintable(why));
    }
}

void TestFieldRules::eepromInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("count"); // -1: refused
    QTest::addColumn<QString>("named");

    QTest::newRow("hex as typed") << u"11 22 33 44 "_qs << true << 4 << QString();
    QTest::newRow("hex over lines") << u"11 22\r\n33"_qs << true << 3 << QString();
    // No values is a count of 0 and no refusal, whereas in plain text the same three spaces count
    // as three bytes.
    QTest::newRow("hex spaces only") << u"   "_qs << true << 0 << QString();
    QTest::newRow("hex value too big") << u"11 123"_qs << true << -1 << u"\"123\""_qs;
    QTest::newRow("hex not hex") << u"zz"_qs << true << -1 << u"\"zz\""_qs;
    QTest::newRow("plain AB") << u"AB"_qs << false << 2 << QString();
    // Plain text keeps its line break, so CR and LF add two bytes to a and b; in hex input a line
    // break only separates values.
    QTest::newRow("plain line break is two bytes") << u"a\r\nb"_qs << false << 4 << QString();
    QTest::newRow("plain spaces count") << u"   "_qs << false << 3 << QString();
    QTest::newRow("plain no single-byte code") << u"ok\u4E2D"_qs << false << -1 << u"'\u4E2D'"_qs;
}

void TestFieldRules::eepromInput()
{
    QFETCH(QString, input);
    QFETCH(bool, hex);
    QFETCH(int, count);
    QFETCH(QString, named);

    const auto result = outcome([&] { return eepromInputBytes(input, hex); });
    if (count < 0) {
        QVERIFY(!result.value);
        QVERIFY2(result.refusal.contains(named), qPrintable(result.refusal));
        // A refused input has no count, so the checks on the count below do not apply.
        return;
    }
    QVERIFY2(result.value.has_value(), qPrintable(result.refusal));
    QCOMPARE(*result.value, count);
    // The same number on both sides must pass, and that includes the row with 0 values.
    QVERIFY(refusalOf([&] { checkInputCount(count, count, hex); }).isNull());
    // No row has ten values, so a length of 0A disagrees with each accepted count and must be
    // refused.
    const QString mismatch = refusalOf([&] { checkInputCount(count, 0x0A, hex); });
    QVERIFY2(mismatch.contains(u"0A (10 bytes)"_qs), qPrintable(mismatch));
    QVERIFY2(
        mismatch.contains(hex ? u"%1 hex values"_qs.arg(count) : u"%1 characters"_qs.arg(count)),
        qPrintable(mismatch));
}

QTEST_APPLESS_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
