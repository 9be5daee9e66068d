/*
 * Turns the raw bytes of a fuzz case into a QString by one of four routes, chosen by the low two
 * bits of the mode. No route rejects its input, so malformed bytes still give a text.
 */
#include "FuzzInput.h"

#include <QStringList>

namespace rfid::fuzz {
namespace {

QString utf16(QByteArrayView bytes)
{
    // The division drops an odd last byte: 5 bytes give 2 code units, and the loop reads no
    // further than index 3.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = std::uint8_t(bytes[2 * i]);
        const auto high = std::uint8_t(bytes[2 * i + 1]);
        // Low byte first: AC 20 gives 0x20AC.
        text[i] = QChar(char16_t(low | high << 8));
    }
    return text;
}

QString alphabet(QByteArrayView bytes)
{
    // "€" has a code (80), U+0100 and U+4E2D do not; U+1F600 is a surrogate
    // pair; U+00A0 and U+3000 are spaces to Unicode but not to hex text.
    static const QStringList pieces = {
        u"0"_qs,      u"1"_qs,      u"2"_qs,      u"5"_qs,          u"9"_qs,
        u"A"_qs,      u"B"_qs,      u"F"_qs,      u"a"_qs,          u"c"_qs,
        u"f"_qs,      u"0"_qs,      u"F"_qs,      u" "_qs,          u" "_qs,
        u" "_qs,      u"\r"_qs,     u"\n"_qs,     u"\t"_qs,         u"G"_qs,
        u"x"_qs,      u"-"_qs,      u"\u00A0"_qs, u"\u3000"_qs,     QString(QChar(u'\0')),
        u"\u20AC"_qs, u"\u0100"_qs, u"\u4E2D"_qs, u"\U0001F600"_qs, u"\u00FF"_qs,
        u"\u0081"_qs, u"\uFFFF"_qs};
    QString text;
    // The unsigned cast keeps the index from going negative; with 32 pieces, byte 0x23 (35) picks
    // index 3, "5".
    for (const char b : bytes)
        text += pieces[std::uint8_t(b) % pieces.size()];
    return text;
}

} // namespace

QString textFromBytes(QByteArrayView bytes, std::uint8_t mode)
{
    switch (mode & 3) {
    case 0:
        return QString::fromUtf8(bytes);
    case 1:
        return utf16(bytes);
    case 2:
        return QString::fromLatin1(bytes);
    default:
        return alphabet(bytes);
    }
}

} // namespace rfid::fuzz
