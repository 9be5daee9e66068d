#pragma once

#include <QByteArrayView>
#include <QString>

class QWidget;

namespace rfid::serial {
class SerialComponent;
}

namespace rfid::windows {

// What the function windows reach of the main window: its serial port and its
// two public operations. The windows never own or open the port.
class Host
{
public:
    virtual ~Host() = default;

    // Writes a command's bytes in one write; reports its own failures in a
    // message box and returns normally.
    virtual void writeCommand(QByteArrayView frame) = 0;
    // Reads and discards everything waiting in the port's input buffer.
    virtual void emptyInputBuffer() = 0;
    virtual serial::SerialComponent &port() = 0;
    virtual void clearReceiveArea() = 0;
    virtual QWidget *hostWindow() = 0;
};

} // namespace rfid::windows
