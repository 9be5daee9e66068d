/*
 * Turns raw bytes into hex text and hex text back into bytes, and works out how many bytes an
 * entry field stands for. Formatting fills strings of a size computed beforehand through a pointer
 * that two small digit writers move forward. Parsing cuts the text into views at blanks and reads
 * each view as one byte; hexToText does its own cutting because there an empty token counts. Wrong
 * counts and values above FF leave as a TextError, while hexDigitsOf answers with an empty
 * optional instead.
 */
#include "HexText.h"

#include "CodePage.h"
#include "TextError.h"

namespace rfid::core {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

bool isSpace(QChar c)
{
    return c == u' ';
}

// Characters that separate tokens besides the space: line breaks and tabs.
bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t';
}

bool isBlank(QChar c)
{
    return isSpace(c) || isBreak(c);
}

// The result is a view into the caller's text, not a copy. Blank-only text ends the first loop
// with begin equal to end, so the second loop does not run and the view is empty.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString shortened(QStringView token)
{
    constexpr qsizetype kShown = 24;
    if (token.size() <= kShown)
        return token.toString();
    return token.first(kShown).toString() + QStringLiteral("...");
}

[[noreturn]] void throwTooMany(const char *what)
{
    throw TextError(TextError::Kind::Overflow, QStringLiteral("Overflow: more than %1 %2 in one go")
                                                   .arg(kMaxCount)
                                                   .arg(QLatin1StringView(what)));
}

// Writes exactly two characters, high half first, and moves the caller's pointer past them. There
// is no bounds check, so the caller must have sized the buffer for all its bytes.
void appendDigits(QChar *&out, quint8 b)
{
    *out++ = QLatin1Char(kDigits[b >> 4]);
    *out++ = QLatin1Char(kDigits[b & 0x0F]);
}

void appendHex(QChar *&out, quint8 b)
{
    appendDigits(out, b);
    *out++ = QLatin1Char(' ');
}

QString bytesToHex(QByteArrayView bytes)
{
    // Three characters per byte is exactly what appendHex writes, so no character stays
    // uninitialized: 4 bytes fill 12 characters.
    QString text(bytes.size() * 3, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        appendHex(out, quint8(b));
    return text;
}

} // namespace

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

quint8 readHexToken(QStringView token)
{
    int value = 0;
    for (const QChar c : token) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        // Checking after each digit keeps value at 4095 or less (255 * 16 + 15), so a token of any
        // length cannot overflow the int. Leading zeros are harmless: "00FF" is 255, while "100"
        // throws at its third digit.
        if (value > 0xFF) {
            throw TextError(TextError::Kind::Overflow,
                            QStringLiteral("Overflow: token %1 is not a byte (00 to FF)")
                                .arg(shortened(token)));
        }
    }
    return quint8(value);
}

// The tokens are views into hexText, so its characters must outlive the list.
QList<QStringView> splitHexTokens(QStringView hexText)
{
    QList<QStringView> tokens;
    const QStringView text = trimBlanks(hexText);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        // The trimmed text starts and ends with a non-blank and each pass skips the whole run of
        // blanks, so no token is empty.
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        tokens.append(text.sliced(start, i - start));
        while (i < text.size() && isBlank(text[i]))
            ++i;
    }
    return tokens;
}

QByteArray parseHexBytes(QStringView hexText)
{
    const QList<QStringView> tokens = splitHexTokens(hexText);
    if (tokens.isEmpty()) {
        throw TextError(TextError::Kind::OutOfRange,
                        QStringLiteral("Out of range: there is no hex value to send"));
    }
    if (tokens.size() > kMaxCount)
        throwTooMany("hex values");
    QByteArray bytes(tokens.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < tokens.size(); ++i)
        bytes[i] = char(readHexToken(tokens[i]));
    return bytes;
}

QString formatBytes(QByteArrayView bytes, bool hex)
{
    if (bytes.size() > kMaxCount)
        throwTooMany("bytes");
    if (hex)
        return bytesToHex(bytes);
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        if (b != 0)
            text.append(CodePage::toChar(quint8(b)));
    }
    return text;
}

QString spacedHex(QByteArrayView bytes)
{
    QString text = bytesToHex(bytes);
    // With no bytes there is no trailing space, and chop() leaves the empty text as it is.
    text.chop(1);
    return text;
}

QString compactHex(QByteArrayView bytes)
{
    QString text(bytes.size() * 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        appendDigits(out, quint8(b));
    return text;
}

QString cappedHex(QByteArrayView bytes, qsizetype maxBytes, qint64 notKept)
{
    const QByteArrayView shown = bytes.first(qMin(bytes.size(), maxBytes));
    // Adds what is cut here to what the caller had dropped already: 10 bytes with maxBytes 4 and
    // notKept 3 give "9 more bytes".
    const qint64 rest = bytes.size() - shown.size() + notKept;
    if (rest <= 0)
        return spacedHex(shown);
    return spacedHex(shown) + QStringLiteral(" \u2026 %1 more bytes").arg(rest);
}

QString hexNumber(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString hexByte(quint8 byte)
{
    return hexNumber(byte, 2);
}

QString hexAddress(quint16 address)
{
    return hexNumber(address, 4);
}

QString textToHex(QStringView text, int count)
{
    if (count < 1 || count > kMaxCount) {
        throw TextError(TextError::Kind::OutOfRange,
                        QStringLiteral("Out of range: %1 bytes asked for, 1 to %2 allowed")
                            .arg(count)
                            .arg(kMaxCount));
    }
    QByteArray bytes(count, '\0');
    // Characters beyond count are dropped before encoding, so the copy below fits as long as each
    // character encodes to one byte. A shorter text leaves the 00 tail of bytes in place.
    const qsizetype used = qMin<qsizetype>(count, text.size());
    const QByteArray encoded = CodePage::encode(text.first(used));
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    return bytesToHex(bytes);
}

QString hexToText(QStringView hexText)
{
    const QStringView text = trimBlanks(hexText);
    QString result;
    if (text.isEmpty())
        return result;
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        // Tested before the append, so exactly kMaxCount tokens pass and the next one throws.
        if (result.size() == kMaxCount)
            throwTooMany("hex values");
        result.append(CodePage::toChar(readHexToken(text.sliced(start, i - start))));
        if (i == text.size())
            break;
        // A lone space ends the token; a line break or tab swallows the whole
        // run of blanks around it, so layout never adds a byte.
        qsizetype runEnd = i;
        bool hasBreak = false;
        while (runEnd < text.size() && isBlank(text[runEnd])) {
            hasBreak = hasBreak || isBreak(text[runEnd]);
            ++runEnd;
        }
        // In "41  42" the step of one lands on the second space, which yields an empty token and
        // so three characters: 41, 00, 42. In "41 \n 42" the whole run is skipped and there are
        // two.
        i = hasBreak ? runEnd : i + 1;
    }
    return result;
}

int countBytes(QStringView text, bool hex)
{
    // The limit is on characters in hex mode too, so a long hex text throws well before it holds
    // kMaxCount tokens.
    if (text.size() > kMaxCount)
        throwTooMany("characters");
    if (!hex)
        return int(text.size());
    return int(splitHexTokens(text).size());
}

std::optional<QByteArray> hexDigitsOf(QStringView text, int bytes)
{
    QByteArray digits;
    for (const QChar c : text) {
        // Only the space is skipped; a tab or line break fails the digit test below and gives no
        // result.
        if (c == u' ')
            continue;
        if (hexDigitValue(c) < 0)
            return std::nullopt;
        digits += char(c.unicode());
    }
    if (digits.size() != 2 * bytes)
        return std::nullopt;
    return QByteArray::fromHex(digits);
}

} // namespace rfid::core
