/*
 * Splits hex text into tokens in two ways and reads a token's value. Both splitters trim the ends
 * first and differ in how they treat a run of blanks inside. The tokens are views into the
 * caller's text, which must outlive them.
 */
#include "HexReference.h"

namespace rfid::fuzz {
namespace {

// Gives -1 for anything but a hex digit, which ends the run in tokenValue().
int digitValue(QChar c)
{
    const QString digits = QStringLiteral("0123456789ABCDEF");
    return int(digits.indexOf(c.toUpper()));
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t';
}

bool isBlank(QChar c)
{
    return c == u' ' || isBreak(c);
}

std::optional<int> tokenValue(QStringView token)
{
    // Only ASCII letters count: toUpper() maps some other letters into A-F.
    qsizetype run = 0;
    while (run < token.size() && token[run].unicode() < 0x80 && digitValue(token[run]) >= 0)
        ++run;
    QStringView digits = token.first(run);
    while (digits.startsWith(u'0'))
        digits = digits.sliced(1);
    // With leading zeros gone, three digits mean at least 0x100: "0100" gives nothing, "00FF"
    // gives 255.
    if (digits.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits)
        value = value * 16 + digitValue(c);
    return value;
}

QList<QStringView> collapsedTokens(QStringView text)
{
    QList<QStringView> tokens;
    text = trimmedBlanks(text);
    qsizetype start = 0;
    // Goes one step past the end, so the last token is closed as if a blank followed.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBlank(text[i]))
            continue;
        if (i > start)
            tokens.append(text.sliced(start, i - start));
        start = i + 1;
    }
    return tokens;
}

QList<QStringView> literalTokens(QStringView text)
{
    QList<QStringView> tokens;
    text = trimmedBlanks(text);
    if (text.isEmpty())
        return tokens;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isBlank(text[i])) {
            ++i;
            continue;
        }
        tokens.append(text.sliced(start, i - start));
        qsizetype end = i;
        bool hasBreak = false;
        // isBreak() stands first so that end++ always runs; after the || it would be skipped once
        // hasBreak is true, and the loop would never end.
        while (end < text.size() && isBlank(text[end]))
            hasBreak = isBreak(text[end++]) || hasBreak;
        if (hasBreak) {
            i = end;
        } else {
            // Each space but the last starts an empty token.
            for (qsizetype k = i + 1; k < end; ++k)
                tokens.append(text.sliced(k, 0));
            i = end;
        }
        start = i;
    }
    // Trimming left a non-blank at the end, so this last token is never empty.
    tokens.append(text.sliced(start));
    return tokens;
}

} // namespace rfid::fuzz
