#include "HexKeyFilter.h"

namespace rfid::core {
namespace {

constexpr qint16 kBackspace = 0x08;

bool isHexEntryKey(qint16 key)
{
    return key == 0x20 || (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x46) ||
           (key >= 0x61 && key <= 0x66);
}

// The typed backspace removes one character; the injected ones complete the
// group. L mod 3 = 0: the group, its space and the typed one take three;
// L mod 3 = 2: the two digits take two; L mod 3 = 1: the lone digit takes one.
void filterBackspace(qsizetype length, KeyInjector &injector, bool &skipNextBackspace)
{
    if (skipNextBackspace) {
        skipNextBackspace = false;
        return;
    }
    // An empty field has nothing to remove; injecting backspaces there would
    // only arm the flag for whatever the user types next.
    if (length == 0)
        return;
    switch (length % 3) {
    case 0:
        injector.inject(u"{BS}{BS}");
        skipNextBackspace = true;
        break;
    case 1:
        skipNextBackspace = false;
        injector.inject(u"");
        break;
    case 2:
        injector.inject(u"{BS}");
        skipNextBackspace = true;
        break;
    }
}

} // namespace

void hexKeyFilter(QStringView text, qint16 &key, KeyInjector &injector, bool &skipNextBackspace)
{
    // The whole length counts, also beyond 32,767 characters (only the
    // multi-line fields get there): the rule needs nothing but L mod 3.
    const qsizetype length = text.size();
    if (key == kBackspace) {
        filterBackspace(length, injector, skipNextBackspace);
        return;
    }
    if (!isHexEntryKey(key)) {
        key = 0;
        return;
    }
    if (length % 3 == 1)
        injector.inject(u" ");
}

} // namespace rfid::core
