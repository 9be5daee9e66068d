/*
 * Builds the box in one place, then either blocks on it or leaves it open to delete itself.
 */
#include "MessageBox.h"

#include <QMessageBox>

namespace rfid::widgets {

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const Message &message)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, message.title, message.text,
                                             QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("MessageBox"));
    if (!message.informative.isEmpty())
        box->setInformativeText(message.informative);
    box->setAccessibleName(message.title);
    return box;
}

void showMessage(QWidget *parent, const Message &message)
{
    // The temporary owner lives until the statement ends, so the box is destroyed just after
    // exec() returns.
    messageBox(parent, message)->exec();
}

void openMessage(QWidget *parent, const Message &message)
{
    // Released because the box must outlive this call; WA_DeleteOnClose takes over freeing it.
    QMessageBox *box = messageBox(parent, message).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace rfid::widgets
