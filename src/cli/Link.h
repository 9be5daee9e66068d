#pragma once

#include "core/ProtocolDecoder.h"
#include "serial/SerialComponent.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace rfid::cli {

class SignalWatch;

// The line to the module for a program without a user interface thread to
// keep alive: the product's serial component (opening, line settings, error
// reasons and hints, write path, device-loss detection), with waits that
// end as soon as the reply is complete.
//
// Each wait runs a local event loop that stops on arriving bytes, the
// deadline, a signal (SignalWatch) or the device's loss. Nothing waits a
// fixed time:
// - a framed reply is complete when its length byte says so;
// - an unframed report (a mode's result byte, a serial number) is complete
//   when the line has been quiet for kQuietGapMs after its last byte.
class Link : public QObject
{
    Q_OBJECT

public:
    // Longer than the pause inside a reply the module splits in two writes
    // (about 30 ms), far shorter than two cards presented one after the other.
    static constexpr int kQuietGapMs = 60;

    struct Settings
    {
        QString device;
        qint32 baud = 9600;
        int timeoutMs = 1000;
    };
    using TraceSink = std::function<void(const QString &line)>;

    // trace gets one line per chunk written or read; null for none.
    Link(Settings settings, SignalWatch *signalWatch, TraceSink trace);

    // Throws serial::PortError.
    void open();
    const QString &device() const { return m_settings.device; }
    int timeoutMs() const { return m_settings.timeoutMs; }

    // Writes command and reads its framed reply (AB, L, then L - 1 bytes).
    // Bytes waiting before the command are read, traced and dropped; noise
    // before the reply's header and bytes after its end are traced and
    // dropped. Throws NoReply, Interrupted, serial::PortError.
    QByteArray exchange(QByteArrayView command);

    // Writes bytes with no reply expected (a mode command). Throws PortError.
    void send(QByteArrayView bytes);

    // The next unframed report: waits up to waitMs for its first byte (< 0:
    // until a signal), then until the quiet gap. Nothing when the wait ended
    // without a byte or a signal arrived (interrupted() then tells).
    std::optional<QByteArray> readReport(int waitMs);

    // Everything that arrives within ms, as one chunk (raw send).
    QByteArray collect(int ms);

    // A raw reply: complete as a framed reply when it starts with AB,
    // otherwise at the quiet gap; what came by the time-out if it never
    // completes.
    QByteArray collectReply();

    // Sends EndFunction and waits for its reply; never throws (it runs on the
    // way out of errors and signals too). False when it could not be sent.
    bool endFunction();

    bool interrupted() const;
    int exchanges() const { return m_exchanges; }
    core::decoder::Command lastSent() const { return m_lastSent; }

private:
    // Waits until bytes arrive (returned), ms pass (< 0: no limit), a
    // signal arrives or the device is lost (PortError). Bytes already waiting
    // are returned at once.
    QByteArray awaitInput(int ms, bool stopOnSignal = true);
    void write(QByteArrayView bytes);
    void traceIn(QByteArrayView bytes);
    static bool frameComplete(const QByteArray &bytes);

    Settings m_settings;
    SignalWatch *m_signals;
    TraceSink m_trace;
    serial::SerialComponent m_port;
    QElapsedTimer m_sinceOpen;
    core::decoder::Command m_lastSent = core::decoder::Command::None;
    QString m_lossReason;
    int m_exchanges = 0;
};

} // namespace rfid::cli
