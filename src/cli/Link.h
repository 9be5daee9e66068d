#pragma once

#include "core/FrameReader.h"
#include "core/ProtocolDecoder.h"
#include "core/TraceLog.h"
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
// - a framed reply is found and completed by core::FrameReader: stray bytes,
//   false headers and whole frames of other replies are passed over;
// - a report of a mode (result bytes, serial numbers) ends when the line has
//   been quiet for kQuietGapMs after its last byte, and is judged by
//   core::ReportReader as the windows judge it.
class Link : public QObject
{
    Q_OBJECT

public:
    static constexpr int kQuietGapMs = core::protocol::ReportReader::kQuietGapMs;
    // Bytes of a stray or incomplete reply shown in a message; the rest is
    // counted.
    static constexpr qsizetype kShownBytes = 64;
    // The most read from the port in one go, so that a device flooding the
    // line is read and judged in pieces of bounded size.
    static constexpr qint64 kMaxChunkBytes = 64 * 1024;
    // The most left waiting in the port between reads. A device that sends
    // faster than the command reads would otherwise grow the port's buffer
    // without end; the oldest bytes past this go, traced as discarded and
    // counted by discardedBytes().
    static constexpr qint64 kMaxHeldBytes = 1024 * 1024;

    struct Settings
    {
        QString device;
        qint32 baud = 9600;
        int timeoutMs = 1000;
    };
    using TraceSink = std::function<void(const QString &line)>;

    // trace gets the protocol trace's lines (core::TraceAssembler); null for
    // none.
    Link(Settings settings, SignalWatch *signalWatch, TraceSink trace);

    // Throws serial::PortError.
    void open();
    const QString &device() const { return m_settings.device; }
    int timeoutMs() const { return m_settings.timeoutMs; }

    // Writes command and reads its framed reply (AB, L, then L - 1 bytes).
    // Bytes waiting before the command are read, traced and dropped; bytes
    // around the reply are traced and dropped. Throws NoReply, Interrupted,
    // serial::PortError.
    QByteArray exchange(QByteArrayView command);

    // Writes bytes with no reply expected (a mode command). Throws PortError.
    void send(QByteArrayView bytes);

    // The next report of the mode sent last: waits up to waitMs for its
    // first byte (< 0: until a signal), then until the quiet gap, and judges
    // it. Nothing when the wait ended without a byte or a signal arrived
    // (interrupted() then tells).
    std::optional<core::protocol::Report> readReport(int waitMs);

    // Everything that arrives within ms, as one chunk (raw send): at most
    // kMaxCollectBytes; collectedMore() counts the bytes past them, read and
    // traced but not kept.
    QByteArray collect(int ms);
    static constexpr qsizetype kMaxCollectBytes = 64 * 1024;
    qint64 collectedMore() const { return m_collectedMore; }
    // Bytes dropped unread because more than kMaxHeldBytes waited.
    qint64 discardedBytes() const { return m_discardedBytes; }

    // A raw reply: complete as a framed reply when it starts with AB,
    // otherwise at the quiet gap; what came by the time-out if it never
    // completes.
    QByteArray collectReply();

    // Sends EndFunction and waits for its reply (AB 02 10); never throws (it
    // runs on the way out of errors and signals too). No reply at all counts
    // as ended: some modules answer nothing.
    struct EndResult
    {
        enum Outcome { Ended, Refused, NotSent } outcome = Ended;
        QString problem; // for the user; empty when ended
    };
    EndResult endFunction();

    bool interrupted() const;
    int exchanges() const { return m_exchanges; }
    core::decoder::Command lastSent() const { return m_lastSent; }

private:
    // Waits until bytes arrive (returned), ms pass (< 0: no limit), a
    // signal arrives or the device is lost (PortError). Bytes already waiting
    // are returned at once.
    QByteArray awaitInput(int ms, bool stopOnSignal = true);
    void boundHeldInput();
    void write(QByteArrayView bytes);
    void traceIn(const QByteArray &bytes, core::Chunk kind = core::Chunk::Read);
    void keep(QByteArray &got, const QByteArray &more);
    void traceEntries(const QList<core::TraceEntry> &entries);
    static bool frameComplete(const QByteArray &bytes);

    Settings m_settings;
    SignalWatch *m_signals;
    TraceSink m_trace;
    serial::SerialComponent m_port;
    QElapsedTimer m_sinceOpen;
    core::decoder::Command m_lastSent = core::decoder::Command::None;
    core::TraceAssembler m_assembler;
    QString m_lossReason;
    int m_exchanges = 0;
    qint64 m_collectedMore = 0;
    qint64 m_discardedBytes = 0;
};

} // namespace rfid::cli
