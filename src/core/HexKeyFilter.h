#pragma once

#include <QStringView>
#include <QtGlobal>

namespace rfid::core {

// Sends keystrokes to the field that has the keyboard focus. The keys must
// arrive after the key being handled has been applied, in order, through the
// field's key-press handling like typed keys.
class KeyInjector
{
public:
    virtual ~KeyInjector() = default;

    // keys is one of the filter's key strings: "{BS}{BS}" (two backspaces),
    // "{BS}" (one), " " (one space) or "" (no key).
    virtual void inject(QStringView keys) = 0;
};

// Keeps a hex entry field in hex text form while the user types ("12 AB ").
// Called from the field's key-press handling before the key is applied: text
// is a copy of the field's text, key the key's character code (backspace 8).
// Only hex digits, the space and the backspace pass; any other key is
// swallowed by setting key to 0. A key typed after the first digit of a group
// brings an injected space; a backspace removes a whole group by injecting
// further backspaces, which come back through this filter and are let through
// by skipNextBackspace, which the caller keeps from one key to the next (set
// while an injected backspace is on its way). Works from the length of text
// alone: it assumes the caret at the end, nothing selected, and one character
// changed per key.
void hexKeyFilter(QStringView text, qint16 &key, KeyInjector &injector, bool &skipNextBackspace);

} // namespace rfid::core
