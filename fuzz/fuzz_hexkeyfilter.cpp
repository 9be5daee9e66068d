// hexKeyFilter over random key sequences typed into a model field: each key
// goes through the filter, then is applied as a line edit applies it at the
// end of its text (a full field refuses a character, a backspace removes the
// last one), then the keys the filter injected go through the same way, in
// order, before the next typed key.
//
// Input: a byte choosing the field's maximum length (3, 6, 18 or none), then
// the typed keys, one byte each from a table of the keys that matter (hex
// digits, space, backspace, a few refused ones); a byte F0 or above instead
// takes the next two bytes as any 16-bit key code.
#include "FuzzInput.h"
#include "ModelHexField.h"
#include "core/HexKeyFilter.h"

#include <QList>

using namespace rfid;
using rfid::fuzz::check;

namespace {

constexpr qint16 kBackspace = 8;
// A typed backspace brings at most two more (a whole group); a digit one space.
constexpr int kMaxInjectedPerKey = 2;

qint16 nextKey(fuzz::FuzzInput &in)
{
    static constexpr char16_t keys[] = u"0123456789ABCDEFabcdef \b\b\b\b G g\r\t\x7F\x00\x1B";
    const std::uint8_t b = in.byte();
    if (b >= 0xF0)
        return qint16(in.word());
    return qint16(keys[b % (std::size(keys) - 1)]);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The hex text form kept while only digits and backspaces are typed: "12 AB 3".
bool isGrouped(const QString &text)
{
    if (text.size() % 3 == 2)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((i % 3 == 2) != (text[i] == u' ') || (i % 3 != 2 && !isHexDigit(text[i])))
            return false;
    }
    return true;
}

// While the text is grouped: a digit adds itself and completes its group with a
// space, a backspace removes the last group whole (or the lone digit after a
// group), a full field takes nothing.
QString groupedAfter(const QString &before, qint16 key, int maxLength)
{
    if (key == kBackspace)
        return before.first(before.isEmpty() ? 0 : (before.size() - 1) / 3 * 3);
    if (!isHexDigit(QChar(char16_t(key))) || before.size() == maxLength)
        return before;
    return before + QChar(char16_t(key)) + (before.size() % 3 == 1 ? u" "_qs : QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    static constexpr int limits[] = {3, 6, 18, -1};
    const int maxLength = limits[in.byte() % 4];
    testsupport::ModelHexField field;
    field.maxLength = maxLength;
    bool grouped = true; // no space typed yet
    while (!in.atEnd()) {
        const qint16 key = nextKey(in);
        const QString before = field.text;
        const int injected = field.type(key);
        const QString &after = field.text;
        check(!field.ranAway() && injected <= kMaxInjectedPerKey, "endless injection");
        check(field.unknownInjections() == 0, "unknown injected key string");
        check(!field.skipNextBackspace, "skip-next-backspace state left set after a key");
        check(maxLength < 0 || after.size() <= maxLength, "text beyond the field's limit");
        for (const QChar c : after)
            check(c == u' ' || isHexDigit(c), "a key other than a hex digit or space got in");
        grouped = grouped && key != u' ';
        if (grouped) {
            check(isGrouped(after), "hex text form lost");
            check(after == groupedAfter(before, key, maxLength), "group rule");
        }
    }
    return 0;
}
