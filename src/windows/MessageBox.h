#pragma once

#include <QString>

class QWidget;

namespace rfid::windows {

// The product's message box: modal, OK only, no icon. informative, when
// given, shows as a second paragraph (the device and the system's reason).
void showMessage(QWidget *parent, const QString &text, const QString &title,
                 const QString &informative = {});

// Title of the boxes that carry the application's own title.
inline constexpr char16_t kAppTitle[] = u"RFID Software";

} // namespace rfid::windows
