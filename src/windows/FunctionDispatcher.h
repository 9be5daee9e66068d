#pragma once

#include <QObject>
#include <QPointer>

class QDialog;

namespace rfid::windows {

class Form2;
class Host;

// The handler behind the seven function buttons. It takes the port from the
// terminal for the length of a function (FunctionBusy), records the function
// (CurrentFunction), runs the card type exchange or opens the function's
// window modally, and ends every modal function on the module.
class FunctionDispatcher : public QObject
{
    Q_OBJECT

public:
    FunctionDispatcher(Host &host, QObject *parent = nullptr);
    ~FunctionDispatcher() override;

    // Click of function button index (0 to 6).
    void click(qint16 index);

    // The device went away: closes the function window that is open, and the
    // function ends without talking to the module.
    void abandon();

    // The card type window, while it is loaded.
    Form2 *cardTypeWindow() const { return m_form2; }

private:
    void cardType();
    void reportingMode(qint16 index);
    void runModal(QDialog *window);
    void endFunction();
    Form2 *loadForm2();

    Host &m_host;
    QPointer<Form2> m_form2;
    QPointer<QDialog> m_modal;
};

} // namespace rfid::windows
