#pragma once

#include <QDialog>

namespace rfid::windows {

// A function window that runs exchanges with the module: the card block and
// EEPROM windows. A close asked for while an exchange waits for its reply
// (the close box, Esc) takes effect when the exchange is over, so EndFunction
// never runs into a pending reply.
class FunctionDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    void reject() override;

protected:
    // Runs an exchange; see the class comment.
    template<typename Run> void exchanging(Run run)
    {
        m_exchanging = true;
        run();
        m_exchanging = false;
        if (m_closeAsked) {
            m_closeAsked = false;
            QDialog::reject();
        }
    }

    // The "Error" box of a refused field; nothing is sent.
    void refuse(const QString &why);

private:
    bool m_exchanging = false;
    bool m_closeAsked = false;
};

} // namespace rfid::windows
