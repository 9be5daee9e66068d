#pragma once

#include "widgets/MessageBox.h"

namespace rfid::windows {

// The product's message box, modal: the windows show their news in it.
using widgets::showMessage;

// Title of the boxes that carry the application's own title.
inline constexpr char16_t kAppTitle[] = u"RFID Software";

} // namespace rfid::windows
