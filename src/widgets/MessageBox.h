#pragma once

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace rfid::widgets {

// The product's message box: no icon, OK only, the title as its accessible
// name (screen readers announce the box by it), objectName "MessageBox".
// informative, when given, shows as a second paragraph (the device and the
// system's reason, or what happens next).

// The box, not yet shown, for a caller that adds a button of its own.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const QString &text, const QString &title,
                                        const QString &informative = {});

// Shows the box and waits until it is closed (application modal).
void showMessage(QWidget *parent, const QString &text, const QString &title,
                 const QString &informative = {});

// Shows the box and returns at once, for news that arrives while bytes keep
// coming: modal to parent's window only, and deleted when closed.
void openMessage(QWidget *parent, const QString &text, const QString &title,
                 const QString &informative = {});

} // namespace rfid::widgets
