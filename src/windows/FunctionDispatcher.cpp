/*
 * Runs one function per button click. click() raises FunctionBusy for the length of the call and
 * either does the card type exchange itself or opens a dialog through runModal(), whose nested
 * event loop keeps click() from returning until the dialog closes. A modal function then finishes
 * in endFunction(), which tells the module so; the card type function sends no such command. Form2
 * is not modal and outlives the click, so it is held by a QPointer that turns null once the window
 * has deleted itself.
 */
#include "FunctionDispatcher.h"

#include "Exchange.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "Form5.h"
#include "Host.h"
#include "MessageBox.h"
#include "UiSleep.h"
#include "core/Protocol.h"
#include "core/SharedState.h"

#include <QDialog>

namespace rfid::windows {

namespace protocol = core::protocol;

FunctionDispatcher::FunctionDispatcher(Host &host, QObject *parent) : QObject(parent), m_host(host)
{
}

// Form2 is created without a parent, so no other object deletes it if it is still loaded here.
FunctionDispatcher::~FunctionDispatcher()
{
    if (m_form2)
        delete m_form2.data();
}

void FunctionDispatcher::click(qint16 index)
{
    FunctionBusy = true;
    CurrentFunction = index;
    switch (index) {
    case 0:
        cardType();
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        // The button index doubles as the mode number given to protocol::modeCommand().
        reportingMode(index);
        break;
    case 5:
        runModal(new Form4(m_host, m_host.hostWindow()));
        break;
    case 6:
        runModal(new Form5(m_host, m_host.hostWindow()));
        break;
    default:
        break;
    }
    FunctionBusy = false;
}

void FunctionDispatcher::abandon()
{
    // reject() just ends the exec() loop in runModal(), which is still on the stack and deletes
    // the window itself. Deleting it here would pull the dialog from under that loop.
    if (m_modal)
        m_modal->reject();
}

Form2 *FunctionDispatcher::loadForm2()
{
    // Once closed, the window is unloaded: the next load starts from the design
    // colours even if its deletion is still pending.
    if (m_form2 && !m_form2->isVisible())
        delete m_form2.data();
    if (!m_form2) {
        m_form2 = new Form2();
        m_form2->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_form2;
}

void FunctionDispatcher::cardType()
{
    QWidget *window = m_host.hostWindow();
    m_host.clearReceiveArea();
    showMessage(window, QStringLiteral("Please put the card on the module, then click OK"),
                QStringLiteral("Tips"));
    Exchange exchange(m_host);
    // The message box ran an event loop while it waited for OK, so the device may have gone in the
    // meantime.
    if (exchange.portLost())
        return;
    exchange.send(protocol::kCardTypeRequest.toString());
    const QString reply = Exchange::replyText(exchange.readOnce());
    if (exchange.portLost())
        return;
    // Recolouring loads the window; an unknown card shows it all the same.
    Form2 *form2 = loadForm2();
    switch (protocol::cardType(reply)) {
    case protocol::CardType::S50:
        form2->showCardType(Form2::Lit::S50);
        break;
    case protocol::CardType::S70:
        form2->showCardType(Form2::Lit::S70);
        break;
    case protocol::CardType::Unknown:
        showMessage(window, QStringLiteral("Unkown card"), QStringLiteral("Error"));
        break;
    }
    form2->show();
    form2->raise();
}

void FunctionDispatcher::reportingMode(qint16 index)
{
    Exchange exchange(m_host);
    exchange.send(protocol::modeCommand(index).toString());
    // The window opens only if the port survived the mode command; otherwise the function ends
    // here without endFunction().
    if (exchange.portLost())
        return;
    runModal(new Form3(m_host, m_host.hostWindow()));
}

void FunctionDispatcher::runModal(QDialog *window)
{
    m_modal = window;
    window->exec();
    // Deleting the dialog also clears m_modal, so a later abandon() finds nothing to close.
    delete window;
    endFunction();
}

void FunctionDispatcher::endFunction()
{
    Exchange exchange(m_host);
    if (exchange.portLost())
        return;
    exchange.send(protocol::kEndFunction.toString());
    m_host.EmptyInputBuffer();
}

} // namespace rfid::windows
