// countBytes and textToHex on arbitrary text and counts.
//
// Input: a mode byte (bits 0-1 the text encoding; bit 2 takes the count word
// less 16,384, which reaches counts outside 1 to 32,767, else bits 4-7 shift
// the count word right, so that small counts, which run fast, are common), a
// count word (little-endian), then the text. Texts past 32,767 characters are
// left to the unit tests: they run a thousand times slower and would take
// over the corpus.
#include "FuzzInput.h"
#include "HexReference.h"
#include "Windows1252.h"
#include "core/HexText.h"
#include "core/TextError.h"

using namespace rfid;
using rfid::fuzz::check;

namespace {

// Hex text of bytes: two upper-case digits and a space each.
QString hexTextOf(const QByteArray &bytes)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    QString text;
    for (const char byte : bytes) {
        text += QChar(digits[quint8(byte) >> 4]);
        text += QChar(digits[quint8(byte) & 0x0F]);
        text += u' ';
    }
    return text;
}

void checkCountBytes(QStringView text)
{
    const bool tooLong = text.size() > core::kMaxCount;
    try {
        check(core::countBytes(text, false) == text.size(), "countBytes plain");
        check(core::countBytes(text, true) == fuzz::collapsedTokens(text).size(), "countBytes hex");
        check(!tooLong, "countBytes accepts more than 32767 characters");
    } catch (const core::TextError &e) {
        check(tooLong && e.kind() == core::TextError::Kind::Overflow, "countBytes error");
    }
}

void checkTextToHex(QStringView text, int count)
{
    const bool countValid = count >= 1 && count <= core::kMaxCount;
    const QStringView used = text.first(qMin(text.size(), qsizetype(qMax(count, 0))));
    const std::optional<QByteArray> codes = fuzz::windows1252::encode(used);
    try {
        const QString hex = core::textToHex(text, count);
        check(countValid, "textToHex accepts a count outside 1 to 32767");
        check(codes.has_value(), "textToHex accepts a character without a Windows-1252 byte");
        check(hex.size() == 3 * qsizetype(count), "textToHex gives three characters a byte");
        // The characters' codes, then 00 up to count; compared as text, as the
        // sender reading a 32,767-byte hex text back would be slow to fuzz.
        const qsizetype head = 3 * codes->size();
        check(hex.first(head) == hexTextOf(*codes), "textToHex character codes");
        check(hex.sliced(head) == u"00 "_qs.repeated(count - codes->size()), "textToHex padding");
        if (count <= 256) {
            QByteArray expected = *codes;
            expected.append(count - codes->size(), '\0');
            check(core::parseHexBytes(hex) == expected, "textToHex read back");
        }
    } catch (const core::TextError &e) {
        if (!countValid) {
            check(e.kind() == core::TextError::Kind::OutOfRange, "textToHex count error kind");
        } else {
            check(!codes.has_value(), "textToHex refuses a text of Windows-1252 characters");
            check(e.kind() == core::TextError::Kind::Overflow, "textToHex character error kind");
        }
        check(!e.message().isEmpty(), "textToHex message");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    const std::uint16_t word = in.word();
    const QString text = fuzz::textFromBytes(in.bytes(), mode);
    const int count = (mode & 4) ? int(word) - 16384 : 1 + (word >> (mode >> 4)) % core::kMaxCount;

    checkCountBytes(text);
    checkTextToHex(text, count);
    return 0;
}
