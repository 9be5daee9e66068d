// The token reader and hexToText on arbitrary text, against a plain
// restatement of their rules, and hexToText's reading of formatBytes.
//
// Input: a mode byte (bits 0-1 the text encoding), then the text. The limit of
// 32,767 tokens is left to the unit tests: texts that long run a thousand
// times slower and would take over the corpus.
#include "FuzzInput.h"
#include "HexReference.h"
#include "Windows1252.h"
#include "core/HexText.h"
#include "core/TextError.h"

using namespace rfid;
using rfid::fuzz::check;

namespace {

void checkToken(QStringView token)
{
    const std::optional<int> expected = fuzz::tokenValue(token);
    try {
        const quint8 value = core::readHexToken(token);
        check(expected && *expected == value, "readHexToken value");
    } catch (const core::TextError &e) {
        check(!expected, "readHexToken overflow only above FF");
        check(e.kind() == core::TextError::Kind::Overflow, "readHexToken error kind");
        check(!e.message().isEmpty(), "readHexToken message");
    }
}

void checkHexToText(QStringView text)
{
    const QList<QStringView> tokens = fuzz::literalTokens(text);
    bool overflows = tokens.size() > core::kMaxCount;
    for (QStringView token : tokens)
        overflows = overflows || !fuzz::tokenValue(token);
    try {
        const QString result = core::hexToText(text);
        check(!overflows, "hexToText accepts a token above FF or too many tokens");
        check(result.size() == tokens.size(), "hexToText gives one character per token");
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const QChar expected =
                fuzz::windows1252::character(quint8(*fuzz::tokenValue(tokens[i])));
            check(result[i] == expected, "hexToText character of a token");
        }
    } catch (const core::TextError &e) {
        check(overflows, "hexToText refuses a valid text");
        check(e.kind() == core::TextError::Kind::Overflow, "hexToText error kind");
    }
}

// formatBytes' hex text reads back as the bytes' characters, 00 included.
void checkFormatRoundTrip(QByteArrayView bytes)
{
    if (bytes.size() > core::kMaxCount)
        return;
    const QString hex = core::formatBytes(bytes, true);
    check(hex.size() == 3 * bytes.size(), "formatBytes hex length");
    QString characters;
    for (const char byte : bytes)
        characters += fuzz::windows1252::character(quint8(byte));
    check(core::hexToText(hex) == characters, "hexToText(formatBytes)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    const QByteArrayView rest = in.bytes();
    const QString text = fuzz::textFromBytes(rest, mode);

    checkToken(text);
    for (QStringView token : fuzz::literalTokens(text))
        checkToken(token);
    checkHexToText(text);
    checkFormatRoundTrip(rest);
    return 0;
}
