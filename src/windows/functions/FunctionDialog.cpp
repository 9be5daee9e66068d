/*
 * Defers a close requested during an exchange by recording it in m_closeAsked, which exchanging()
 * acts on once the run returns.
 */
#include "windows/functions/FunctionDialog.h"

#include "windows/shared/MessageBox.h"

namespace rfid::windows {

void FunctionDialog::reject()
{
    if (m_exchanging) {
        m_closeAsked = true;
        return;
    }
    QDialog::reject();
}

void FunctionDialog::refuse(const QString &why)
{
    showMessage(this, {.title = tr("Error"), .text = why});
}

} // namespace rfid::windows
