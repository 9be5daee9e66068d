#pragma once

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace rfid::widgets {

// The product's message box: no icon, OK only, the title as its accessible
// name (screen readers announce the box by it), objectName "MessageBox".

// What a box says, in QMessageBox's order. Written with designated
// initialisers ({.title = ..., .text = ...}) so that the three texts cannot
// be given in the wrong places.
struct Message
{
    QString title;
    QString text;
    // A second paragraph, when given: the device and the system's reason, or
    // what happens next.
    QString informative = {};
};

// The box, not yet shown, for a caller that adds a button of its own.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const Message &message);

// Shows the box and waits until it is closed (application modal).
void showMessage(QWidget *parent, const Message &message);

// Shows the box and returns at once, for news that arrives while bytes keep
// coming: modal to parent's window only, and deleted when closed.
void openMessage(QWidget *parent, const Message &message);

} // namespace rfid::widgets
