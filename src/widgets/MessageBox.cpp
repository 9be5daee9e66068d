#include "MessageBox.h"

#include <QMessageBox>

namespace rfid::widgets {

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const QString &text, const QString &title,
                                        const QString &informative)
{
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("MessageBox"));
    if (!informative.isEmpty())
        box->setInformativeText(informative);
    box->setAccessibleName(title);
    return box;
}

void showMessage(QWidget *parent, const QString &text, const QString &title,
                 const QString &informative)
{
    messageBox(parent, text, title, informative)->exec();
}

void openMessage(QWidget *parent, const QString &text, const QString &title,
                 const QString &informative)
{
    QMessageBox *box = messageBox(parent, text, title, informative).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace rfid::widgets
