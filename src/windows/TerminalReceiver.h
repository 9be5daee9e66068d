#pragma once

#include <QByteArrayView>
#include <QObject>
#include <functional>

namespace rfid::serial {
class SerialComponent;
}

namespace rfid::windows {

// The terminal's side of the port: when bytes arrive and no function holds
// the port, it waits for the rest of a reply (200 ms on the user interface
// thread, like every exchange) and then drains everything waiting into show.
// A device that keeps sending is drained in slices that let the event loop
// in, so the window never freezes.
class TerminalReceiver : public QObject
{
    Q_OBJECT

public:
    // busy() tells whether a function holds the port; show() takes each chunk
    // read, in order.
    TerminalReceiver(serial::SerialComponent &port, std::function<bool()> busy,
                     std::function<void(QByteArrayView)> show, QObject *parent = nullptr);

    // The port's receive event.
    void bytesArrived();

    // What may wait in the port while a function holds it; the oldest bytes
    // past it are discarded (and traced as discarded).
    static constexpr qint64 kMaxHeldWhileBusy = 1024 * 1024;

private:
    void drain();
    // True when bytes are waiting; a streaming line gets kStreamGapMs to
    // deliver more.
    bool bytesWaiting(bool streaming);

    serial::SerialComponent &m_port;
    std::function<bool()> m_busy;
    std::function<void(QByteArrayView)> m_show;
    bool m_drainQueued = false;
};

} // namespace rfid::windows
