/*
 * Turns what a user types into block numbers, keys, block data and EEPROM addresses and lengths,
 * or throws a TextError whose message says what is wrong. Hex fields go through byteValues(),
 * which splits and checks the tokens, and mostly through exactByteValues(), which adds the count;
 * character data is checked against CodePage. Nothing is stored between calls, so a caller brings
 * the parts of an EEPROM write together itself, with eepromSectorFit() for address and length and
 * checkInputCount() for input and length.
 */
#include "FieldRules.h"

#include "CodePage.h"
#include "HexText.h"

namespace rfid::core {
namespace {

// A card block's size: the card layer's kBlockBytes, out of this layer's reach.
constexpr int kBlockBytes = 16;

QString quoted(QStringView text)
{
    return u'"' + text.toString() + u'"';
}

// A token of hex digits only whose value fits in a byte (leading zeros are
// allowed, as the hex text readers allow them).
std::optional<quint8> byteToken(QStringView token)
{
    int value = 0;
    for (const QChar c : token) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // The range is tested after each digit, so a long token cannot overflow value: 100 gives
        // 1, 16 and then 256 and is refused, while 00F gives 15.
        value = value * 16 + digit;
        if (value > 0xFF)
            return std::nullopt;
    }
    return quint8(value);
}

// Every token of a field that takes hex text, each a byte value. field names
// the field in the refusal ("the key").
QByteArray byteValues(QStringView text, QStringView field)
{
    QByteArray bytes;
    for (QStringView token : splitHexTokens(text)) {
        const std::optional<quint8> b = byteToken(token);
        if (!b) {
            throw TextError::refused(
                QStringLiteral("%1 in %2 is not a byte value: a byte is one or two hex "
                               "digits, 00 to FF.")
                    .arg(quoted(token), field));
        }
        bytes.append(char(*b));
    }
    return bytes;
}

// Exactly count byte values; what describes the field and an example.
QByteArray exactByteValues(QStringView text, int count, QStringView field, QStringView what)
{
    // A bad token is reported before a wrong count. field must not be empty, as its first letter
    // is made a capital for the message.
    const QByteArray bytes = byteValues(text, field);
    if (bytes.size() != count) {
        QString fieldName = field.toString();
        fieldName[0] = fieldName[0].toUpper();
        throw TextError::refused(QStringLiteral("%1 must be %2; %3 holds %4.")
                                     .arg(fieldName, what, quoted(text.trimmed()))
                                     .arg(bytes.size() == 1
                                              ? QStringLiteral("1 value")
                                              : QStringLiteral("%1 values").arg(bytes.size())));
    }
    return bytes;
}

} // namespace

quint8 blockNumber(QStringView text)
{
    const QStringView digits = text.trimmed();
    if (digits.isEmpty()) {
        throw TextError::refused(
            QStringLiteral("Enter a block number: a decimal number from 0 to 255."));
    }
    int value = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits[i];
        if (c < u'0' || c > u'9') {
            throw TextError::refused(
                QStringLiteral("The block number %1 is not decimal: %2 is not a digit 0 to 9. "
                               "Blocks are numbered 0 to 255.")
                    .arg(quoted(digits), CodePage::describeCharacter(digits, i)));
        }
        // Leading zeros are allowed, and the limit is checked digit by digit, so no length of
        // input can overflow value. In 300x the refusal is for block 300, before the x is reached.
        value = value * 10 + (c.unicode() - u'0');
        if (value > 255) {
            throw TextError::refused(
                QStringLiteral("There is no block %1: blocks are numbered 0 to 255.")
                    .arg(digits.toString()));
        }
    }
    return quint8(value);
}

// The block number is decimal when typed but hex here, without a leading zero: 10 gives A and 16
// gives 10.
QString blockToken(quint8 block)
{
    return QString::number(block, 16).toUpper();
}

QByteArray keyBytes(QStringView text)
{
    // Checked first, so that six tokens are certain when back() is called below.
    const QByteArray key =
        exactByteValues(text, 6, u"the key", u"six byte values, such as FF FF FF FF FF FF");
    // The field spaces the pairs as they are typed, so a last token of one
    // digit is a key typed one digit short ("A0 A1 A2 A3 A4 A" from
    // A0A1A2A3A4A), not a byte meant as 0A.
    const QStringView last = splitHexTokens(text).back();
    if (last.size() == 1) {
        throw TextError::refused(
            QStringLiteral("The key needs six bytes of two hex digits each, such as FF FF FF FF "
                           "FF FF; %1 ends in the single digit %2.")
                .arg(quoted(text.trimmed()), quoted(last)));
    }
    return key;
}

QByteArray blockData(QStringView text)
{
    // Characters past the 16th are dropped before the check, so they cannot cause a refusal.
    // Shorter text is filled with zero bytes: AB becomes 41 42 and 14 zeros, and empty text 16
    // zeros.
    const QStringView used = text.first(qMin<qsizetype>(text.size(), kBlockBytes));
    const qsizetype bad = CodePage::firstUnencodable(used);
    if (bad >= 0) {
        throw TextError::refused(
            QStringLiteral("The data character %1 has no single-byte code, so it cannot be "
                           "written to the card.")
                .arg(CodePage::describeCharacter(used, bad)));
    }
    QByteArray bytes = CodePage::encode(used);
    bytes.append(kBlockBytes - bytes.size(), '\0');
    return bytes;
}

quint16 eepromAddress(QStringView text)
{
    const QByteArray bytes = exactByteValues(text, 2, u"the address",
                                             u"two byte values, high byte first (such as 01 F0)");
    // The casts to quint8 stop sign extension: where char is signed, F0 would be negative and its
    // set upper bits would overwrite the high byte. 01 F0 gives 496.
    return quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
}

quint8 eepromReadCount(QStringView text)
{
    // 00 is accepted here, unlike in eepromWriteLength().
    return quint8(exactByteValues(text, 1, u"the length", u"one byte value, 00 to FF")[0]);
}

quint8 eepromWriteLength(QStringView text)
{
    const int length = quint8(exactByteValues(text, 1, u"the length", u"one value, 01 to FA")[0]);
    if (length == 0) {
        throw TextError::refused(
            QStringLiteral("The length 00 writes nothing: a write takes 01 to FA bytes."));
    }
    if (length > kMaxEepromWrite) {
        throw TextError::refused(
            QStringLiteral("The length %1 is more than FA, the most bytes that one write can "
                           "carry.")
                .arg(hexByte(quint8(length))));
    }
    return quint8(length);
}

// length must be at least 1. The last address is worked out as int because quint16 would wrap
// round: FFF0 with 17 bytes ends at 10000, past the end. That case is tested first, so a write
// that also crosses a sector is reported as PastEnd.
SectorFit eepromSectorFit(quint16 address, int length)
{
    const int last = int(address) + length - 1;
    if (last >= kEepromEnd)
        return SectorFit::PastEnd;
    if (address / kEepromSectorBytes != last / kEepromSectorBytes)
        return SectorFit::CrossesSectors;
    return SectorFit::InOneSector;
}

QString pastEndRefusal(quint16 address, int length)
{
    return QStringLiteral("The write runs past FFFF, the last EEPROM address: %1 bytes from %2 "
                          "would end at %3.")
        .arg(hexNumber(uint(length), 2), hexAddress(address),
             QString::number(int(address) + length - 1, 16).toUpper());
}

// Counts the bytes that the input stands for: 41 42 is 2 in hex mode and 5 as text, where each
// character, the space too, becomes one byte.
int eepromInputBytes(QStringView input, bool hex)
{
    if (hex) {
        return int(byteValues(input, u"the Input").size());
    }
    const qsizetype bad = CodePage::firstUnencodable(input);
    if (bad >= 0) {
        throw TextError::refused(
            QStringLiteral("The Input character %1 has no single-byte code, so it cannot be "
                           "written.")
                .arg(CodePage::describeCharacter(input, bad)));
    }
    return int(input.size());
}

// The two must match exactly; the input is neither cut nor padded, in contrast to blockData().
void checkInputCount(int inputBytes, int length, bool hex)
{
    if (inputBytes == length)
        return;
    const QString held = hex ? QStringLiteral("%1 hex values").arg(inputBytes)
                             : QStringLiteral("%1 characters").arg(inputBytes);
    throw TextError::refused(
        QStringLiteral("The Input holds %1 but the length is %2 (%3 bytes). Correct the "
                       "length, or press Auto to set it from the Input.")
            .arg(held, hexNumber(uint(length), 2))
            .arg(length));
}

} // namespace rfid::core
