#pragma once

#include <QByteArrayView>
#include <QString>

class QWidget;

namespace rfid::serial {
class Port;
}

namespace rfid::windows {

// The main window's side as the function windows and the dispatcher see it:
// the terminal's serial port, its two public operations, its Receive Area and
// the window their boxes belong to. The windows never own or open the port;
// they talk to the module over it through link::Link.
// Named for the role, not for MainWindow that plays it, and not for the port
// alone: it also clears the Receive Area and parents the windows' boxes.
class TerminalSide
{
public:
    virtual ~TerminalSide() = default;

    // Reads and discards everything waiting in the port's input buffer.
    virtual void emptyInputBuffer() = 0;
    virtual serial::Port &port() = 0;
    virtual void clearReceiveArea() = 0;
    virtual QWidget *terminalWindow() = 0;
};

} // namespace rfid::windows
