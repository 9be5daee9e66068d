/*
 * Converts between UTF-16 text and single Windows-1252 bytes. toChar() and toByte() are inverses
 * and hold the whole mapping, with one shared table for bytes 80 to 9F; outside it a byte and its
 * character have the same number. decode(), encode() and firstUnencodable() apply them one UTF-16
 * unit at a time, so text and bytes have equal length.
 */
#include "CodePage.h"

#include "TextError.h"

#include <array>

namespace rfid::core::CodePage {
namespace {

// Characters of bytes 80 to 9F; the rest of the byte range maps to the
// Unicode code point of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

QChar toChar(quint8 byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(char16_t(byte));
}

std::optional<quint8> toByte(QChar ch)
{
    const char16_t u = ch.unicode();
    // U+0080 to U+009F must go through the table: U+0081 is found there as byte 81, but U+0080 is
    // not, because byte 80 stands for U+20AC.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return quint8(u);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == u)
            return quint8(0x80 + i);
    }
    return std::nullopt;
}

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        *out++ = toChar(quint8(b));
    return text;
}

qsizetype firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!toByte(text[i]))
            return i;
    }
    return -1;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = toByte(text[i]);
        if (!b) {
            throw TextError(TextError::Kind::Overflow,
                            QStringLiteral("Overflow: the character %1 has no single-byte code "
                                           "in the Windows-1252 code page")
                                .arg(describeCharacter(text, i)));
        }
        bytes[i] = char(*b);
    }
    return bytes;
}

QString describeCharacter(QStringView text, qsizetype index)
{
    char32_t code = text[index].unicode();
    QString shown(text[index]);
    // Only a high surrogate followed by a low one is joined, and the bounds check comes before the
    // look at the next unit. D83D DE00 becomes U+1F600; half a pair is named by its own code
    // alone, as it is not printable.
    if (text[index].isHighSurrogate() && index + 1 < text.size() &&
        text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[index], text[index + 1]);
        shown = text.mid(index, 2).toString();
    }
    const bool printable = QChar::isPrint(code);
    const QString codeText = QStringLiteral("U+%1")
                                 .arg(uint(code), code > 0xFFFF ? 5 : 4, 16, QLatin1Char('0'))
                                 .toUpper();
    if (!printable)
        return codeText;
    return QStringLiteral("'%1' (%2)").arg(shown, codeText);
}

} // namespace rfid::core::CodePage
