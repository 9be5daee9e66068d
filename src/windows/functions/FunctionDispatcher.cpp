#include "windows/functions/FunctionDispatcher.h"

#include "core/Protocol.h"
#include "link/CardAccess.h"
#include "serial/Port.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/shared/LinkWaits.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/TerminalSide.h"
#include "windows/shared/UiSleep.h"

#include <QDialog>

namespace rfid::windows {

namespace protocol = core::protocol;

FunctionDispatcher::FunctionDispatcher(TerminalSide &terminal, QObject *parent)
    : QObject(parent), m_terminal(terminal)
{
}

FunctionDispatcher::~FunctionDispatcher()
{
    if (m_cardTypeWindow)
        delete m_cardTypeWindow.data();
}

// What each function runs: an exchange, or a window shown modally. No
// default: a new Function is a compile error here until it is given its work.
void FunctionDispatcher::run(Function function)
{
    m_busy = true;
    m_lastFunction = function;
    switch (function) {
    case Function::CardType:
        cardType();
        break;
    case Function::CardSerialNumbers:
    case Function::AddToList:
    case Function::RemoveFromList:
    case Function::CheckList:
        reportingMode(function);
        break;
    case Function::CardBlock:
        runModal(new CardBlockWindow(m_terminal, m_terminal.terminalWindow()));
        break;
    case Function::Eeprom:
        runModal(new EepromWindow(m_terminal, m_terminal.terminalWindow()));
        break;
    }
    m_busy = false;
}

bool FunctionDispatcher::holdPort()
{
    if (m_busy || m_terminalSending)
        return false;
    m_busy = true;
    emit portHeld(true);
    return true;
}

void FunctionDispatcher::releasePort()
{
    m_busy = false;
    emit portHeld(false);
}

CardTypeWindow *FunctionDispatcher::cardTypeWindow() const
{
    return m_cardTypeWindow;
}

void FunctionDispatcher::abandon()
{
    if (m_modal)
        m_modal->reject();
}

CardTypeWindow *FunctionDispatcher::loadCardTypeWindow()
{
    // Once closed, the window is unloaded: the next load starts with neither
    // label lit even if its deletion is still pending.
    if (m_cardTypeWindow && !m_cardTypeWindow->isVisible())
        delete m_cardTypeWindow.data();
    if (!m_cardTypeWindow) {
        m_cardTypeWindow = new CardTypeWindow();
        m_cardTypeWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_cardTypeWindow;
}

void FunctionDispatcher::cardType()
{
    QWidget *window = m_terminal.terminalWindow();
    m_terminal.clearReceiveArea();
    showMessage(window, {.title = tr("Tips"),
                         .text = tr("Please put the card on the module, then click OK")});
    if (!m_terminal.port().isOpen())
        return;
    const link::CardTypeReading reading = link::cardTypeOf(
        functionRequest(m_terminal, protocol::Command::CardTypeRequest, protocol::Parameters{}));
    if (reading.answer.portLost())
        return;
    // Recolouring loads the window; an unknown card shows it all the same.
    CardTypeWindow *cardTypeWindow = loadCardTypeWindow();
    if (reading.kind == card::CardKind::S50)
        cardTypeWindow->showCardType(CardTypeWindow::Lit::S50);
    else if (reading.kind == card::CardKind::S70)
        cardTypeWindow->showCardType(CardTypeWindow::Lit::S70);
    else // verbatim, misspelling included: people and tests find the box by it
        showMessage(window, {.title = tr("Error"), .text = tr("Unkown card")});
    cardTypeWindow->show();
    cardTypeWindow->raise();
}

void FunctionDispatcher::reportingMode(Function function)
{
    const link::WaitPolicy waits = functionWindowWaits(m_terminal.port());
    link::Link link(m_terminal.port(), waits, link::Link::UserInput::HeldBack);
    const protocol::Command mode = protocol::modeCommand(function);
    const std::optional<link::Failure> failure = link.sendMode(mode);
    if (failure && failure->kind == link::Failure::Kind::PortLost)
        return;
    showRefusedWrite(m_terminal.terminalWindow(), failure);
    // The module's first report waits in the port for the window's poll.
    uiSleep(waits.pauseMs(protocol::frame(mode).size()));
    runModal(new CardListWindow(m_terminal, function, m_terminal.terminalWindow()));
}

void FunctionDispatcher::runModal(QDialog *window)
{
    m_modal = window;
    window->exec();
    delete window;
    endFunction();
}

void FunctionDispatcher::endFunction()
{
    if (!m_terminal.port().isOpen())
        return;
    link::Link link(m_terminal.port(), functionWindowWaits(m_terminal.port()),
                    link::Link::UserInput::HeldBack);
    // The reply is not judged here: whatever follows EndFunction is dropped.
    const link::EndResult end = link.endFunction();
    showRefusedWrite(m_terminal.terminalWindow(), end.failure);
    m_terminal.emptyInputBuffer();
}

} // namespace rfid::windows
