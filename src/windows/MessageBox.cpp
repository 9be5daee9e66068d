/*
 * Builds the box on the stack and runs it with exec(), so the caller does not go on until the user
 * has dismissed it.
 */
#include "MessageBox.h"

#include <QMessageBox>

namespace rfid::windows {

void showMessage(QWidget *parent, const QString &text, const QString &title,
                 const QString &informative)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    box.setAccessibleName(title);
    box.exec();
}

} // namespace rfid::windows
