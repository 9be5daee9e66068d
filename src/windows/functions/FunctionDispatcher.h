#pragma once

#include "core/Function.h"

#include <QObject>
#include <QPointer>

class QDialog;

namespace rfid::windows {

class CardTypeWindow;
class TerminalSide;

// The handler behind the main window's function buttons. It takes the port from the
// terminal for the length of a function (isBusy()), runs the card type
// exchange or opens the function's window modally, and ends every modal
// function on the module.
class FunctionDispatcher : public QObject
{
    Q_OBJECT

public:
    using Function = core::Function;

    FunctionDispatcher(TerminalSide &terminal, QObject *parent = nullptr);
    ~FunctionDispatcher() override;

    // Runs function; returns when it has ended on the module.
    void run(Function function);

    // True while a function runs: the terminal then leaves arriving bytes in
    // the port's input buffer for the function to read.
    bool isBusy() const { return m_busy; }
    // The function started last (Card Type before any); kept after it ends.
    Function lastFunction() const { return m_lastFunction; }

    // The device went away: closes the function window that is open, and the
    // function ends without talking to the module.
    void abandon();

    // The card type window, while it is loaded.
    CardTypeWindow *cardTypeWindow() const;

    // A window outside the function buttons (the card map) takes the port
    // for one read or write, as a function does: false when a function or
    // another holder has it. portHeld() tells the main window to disable
    // what would use the port meanwhile.
    bool holdPort();
    void releasePort();
    // The terminal sends on its own (a repeat, a file) until told otherwise:
    // holdPort() refuses meanwhile, as the sends would interleave with the
    // holder's exchanges.
    void setTerminalSending(bool sending) { m_terminalSending = sending; }

signals:
    void portHeld(bool held);

private:
    void cardType();
    void reportingMode(Function function);
    void runModal(QDialog *window);
    void endFunction();
    CardTypeWindow *loadCardTypeWindow();

    TerminalSide &m_terminal;
    bool m_busy = false;
    bool m_terminalSending = false;
    Function m_lastFunction = Function::CardType;
    QPointer<CardTypeWindow> m_cardTypeWindow;
    QPointer<QDialog> m_modal;
};

} // namespace rfid::windows
