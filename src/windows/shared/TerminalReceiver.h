#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <functional>

namespace rfid::serial {
class Port;
}

namespace rfid::windows {

// The terminal's side of the port: when bytes arrive and no function holds
// the port, it waits for the rest of a reply (200 ms on the user interface
// thread, like every exchange) and then drains everything waiting into show.
// A device that keeps sending is drained in slices that let the event loop
// in, so the window never freezes. Bytes that come within kStreamResumeMs of
// the end of a drain that was taking a stream continue that stream: they are
// taken at once, without a new reply wait.
class TerminalReceiver : public QObject
{
    Q_OBJECT

public:
    // busy() tells whether a function holds the port; show() takes each chunk
    // read, in order.
    TerminalReceiver(serial::Port &port, std::function<bool()> busy,
                     std::function<void(QByteArrayView)> show, QObject *parent = nullptr);

    // The port's receive event.
    void bytesArrived();

    // While the terminal sends on a timer (a repeat, a file), bytes are shown
    // as they come, without the reply wait: the wait holds the whole window,
    // so it would hold the next send back with it.
    void setWaitsForReplies(bool waits) { m_waitsForReplies = waits; }

    // What may wait in the port while a function holds it; the oldest bytes
    // past it are discarded (and traced as discarded).
    static constexpr qint64 kMaxHeldWhileBusy = 1024 * 1024;
    // How long after a streaming drain ended new bytes still belong to the
    // stream, in milliseconds. A flooding writer that fell behind for a moment
    // (its process descheduled, a disk write) comes back well within it; a
    // reply to a command typed by a person does not.
    static constexpr int kStreamResumeMs = 50;

private:
    void drain();
    // Drains until what is waiting is shown, letting the event loop in every
    // sliceMs of work (after the first piece when sliceMs is 0).
    void drainFor(int sliceMs);
    bool streamGoesOn() const;

    serial::Port &m_port;
    std::function<bool()> m_busy;
    std::function<void(QByteArrayView)> m_show;
    bool m_drainQueued = false;
    bool m_waitsForReplies = true;
    // The drain is taking a stream: bytes came while it ran.
    bool m_streaming = false;
    // Started when a streaming drain ended; invalid otherwise.
    QElapsedTimer m_streamEnded;
};

} // namespace rfid::windows
