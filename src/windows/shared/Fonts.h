#pragma once

namespace rfid::windows {

// The windows ask for "Arial Narrow" and SimSun. Linux has neither by that
// name: map them to the installed faces that stand in for them (Liberation
// Sans Narrow; AR PL UMing, then WenQuanYi Zen Hei). Call once at start-up.
void installFontSubstitutions();

} // namespace rfid::windows
