// SendHex's parsing (parseHexBytes, one write of its bytes) on arbitrary text
// against a plain restatement of the sender's rules, and the round trip of
// bytes through formatBytes laid out as a user might type or paste them.
//
// Input: a mode byte (bits 0-1 the text encoding), a layout byte for the round
// trip, then the text, which is also the round trip's bytes. The limit of
// 32,767 tokens is left to the unit tests: texts that long run a thousand
// times slower and would take over the corpus.
#include "FuzzInput.h"
#include "HexReference.h"
#include "core/HexText.h"
#include "core/TextError.h"

using namespace rfid;
using rfid::fuzz::check;

namespace {

void checkParse(QStringView text)
{
    const QList<QStringView> tokens = fuzz::collapsedTokens(text);
    check(core::splitHexTokens(text) == tokens, "splitHexTokens");
    // The first token above FF, which the error must name.
    QStringView notAByte;
    for (QStringView token : tokens) {
        if (!fuzz::tokenValue(token)) {
            notAByte = token;
            break;
        }
    }
    const bool overflows = tokens.size() > core::kMaxCount || !notAByte.isNull();
    try {
        const QByteArray bytes = core::parseHexBytes(text);
        check(!tokens.isEmpty() && !overflows, "parseHexBytes accepts a bad text");
        check(bytes.size() == tokens.size(), "parseHexBytes gives one byte per token");
        for (qsizetype i = 0; i < tokens.size(); ++i)
            check(quint8(bytes[i]) == *fuzz::tokenValue(tokens[i]), "parseHexBytes byte");
    } catch (const core::TextError &e) {
        if (tokens.isEmpty())
            check(e.kind() == core::TextError::Kind::OutOfRange, "no token is out of range");
        else
            check(overflows && e.kind() == core::TextError::Kind::Overflow, "overflow");
        if (!notAByte.isNull())
            check(e.message().contains(notAByte.first(qMin<qsizetype>(notAByte.size(), 24))),
                  "the error names the token that is not a byte");
        check(!e.message().isEmpty(), "parseHexBytes message");
    }
}

// The hex text of bytes, each token and separator varied by layout and the
// byte: lower case, one digit below 10, leading zeros, runs of spaces, line
// breaks and tabs, blanks at both ends. The sender reads them all the same.
QString laidOut(QByteArrayView bytes, std::uint8_t layout)
{
    static const QStringView separators[] = {u" ", u"  ", u"\r\n", u"\t", u" \n  "};
    QString text = (layout & 1) ? u"  "_qs : QString();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = std::uint8_t(bytes[i]);
        const std::uint8_t pick = std::uint8_t(b ^ layout ^ i);
        QString token = QString::number(b, 16);
        if (!(pick & 2))
            token = token.toUpper();
        if ((pick & 4) && token.size() == 1)
            token.prepend(u'0');
        if ((pick & 0x18) == 0x18)
            token.prepend(u"00"_qs);
        text += token;
        if (i + 1 < bytes.size() || (layout & 2))
            text += separators[(pick >> 5) % 5];
    }
    return text;
}

void checkRoundTrip(QByteArrayView bytes, std::uint8_t layout)
{
    if (bytes.isEmpty() || bytes.size() > core::kMaxCount)
        return;
    check(core::parseHexBytes(core::formatBytes(bytes, true)) == bytes,
          "parseHexBytes(formatBytes)");
    check(core::parseHexBytes(laidOut(bytes, layout)) == bytes, "parseHexBytes(laid out)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    const std::uint8_t layout = in.byte();
    const QByteArrayView rest = in.bytes();
    const QString text = fuzz::textFromBytes(rest, mode);

    checkParse(text);
    checkRoundTrip(rest, layout);
    return 0;
}
