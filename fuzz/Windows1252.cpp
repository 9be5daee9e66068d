/*
 * Turns a byte into its character by range test and table lookup, and back by searching the same
 * table, so the two directions agree for all 256 bytes.
 */
#include "Windows1252.h"

namespace rfid::fuzz::windows1252 {
namespace {

// Bytes 80 to 9F. Bytes 00-7F are ASCII and A0-FF are U+00A0-U+00FF.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

QChar character(quint8 byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(char16_t(byte));
}

std::optional<quint8> byteOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return quint8(u);
    // U+0080 to U+009F are searched too: U+0081 is found at index 1 and gives 81, but U+0080 has
    // no entry and gives nothing.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == u)
            return quint8(0x80 + i);
    }
    return std::nullopt;
}

// Empty text gives an empty array, which callers must tell apart from nothing.
std::optional<QByteArray> encode(QStringView text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const std::optional<quint8> byte = byteOf(c);
        if (!byte)
            return std::nullopt;
        bytes.append(char(*byte));
    }
    return bytes;
}

} // namespace rfid::fuzz::windows1252
