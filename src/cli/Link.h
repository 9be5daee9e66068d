#pragma once

#include "core/ProtocolDecoder.h"
#include "core/TraceLog.h"
#include "link/Link.h"
#include "serial/Port.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace rfid::cli {

class SignalWatch;

// The port of a command-line run: the product's serial port (opening,
// line settings, error reasons and hints, device-loss detection), the
// module's link over it (link::Link: every command and its reply), the
// protocol trace of everything the port writes, reads and drops, and raw
// sends for `send`. A signal (SignalWatch) interrupts the link's wait.
class Link : public QObject
{
    Q_OBJECT

public:
    // Bytes of a stray or incomplete reply shown in a message; the rest is
    // counted.
    static constexpr qsizetype kShownBytes = link::Link::kShownBytes;
    // A raw send's wait for its answer when the user gave no --timeout: raw
    // bytes are no command of the protocol, so they have no budget.
    static constexpr int kRawWaitMs = 1000;

    struct Settings
    {
        QString device;
        qint32 baud = serial::kDefaultBaudRate;
        std::optional<int> timeoutMs; // replaces every reply's budget
        int answerTimeMs = link::WaitPolicy::kDefaultAnswerTimeMs;
    };
    using TraceSink = std::function<void(const QString &line)>;

    // trace gets the protocol trace's lines (core::TraceAssembler); null for
    // none.
    Link(Settings settings, SignalWatch *signalWatch, TraceSink trace);

    // Throws serial::PortError.
    void open();
    const QString &device() const { return m_settings.device; }
    const Settings &settings() const { return m_settings; }

    // The module's link: every command goes through it.
    link::Link &module() { return m_link; }

    // Writes raw bytes (send). Throws PortError.
    void send(QByteArrayView bytes);
    // Everything that arrives within ms, as one chunk (raw send): at most
    // kMaxCollectBytes; collectedMore() counts the bytes past them, read and
    // traced but not kept.
    QByteArray collect(int ms);
    static constexpr qsizetype kMaxCollectBytes = 64 * 1024;
    qint64 collectedMore() const { return m_collectedMore; }
    // A raw reply: complete as a framed reply when it starts with AB,
    // otherwise at the quiet gap; what came by the time-out if it never
    // completes.
    QByteArray collectReply();
    int rawWaitMs() const { return m_settings.timeoutMs.value_or(kRawWaitMs); }

    // Bytes dropped unread because more than the link holds waited.
    qint64 discardedBytes() const { return m_link.discardedBytes(); }
    bool interrupted() const;
    // Every write so far: the link's commands and raw sends.
    int exchanges() const { return m_link.exchanges(); }
    core::decoder::Command lastSent() const { return m_lastSent; }
    // Closes the report lines of the trace whose quiet gap has passed.
    void pollTrace();
    // Gives the trace what it still holds (a run of stray bytes, a frame
    // begun): the program is ending.
    void finishTrace();

private:
    QByteArray awaitRaw(int ms, bool stopOnSignal);
    void keep(QByteArray &got, const QByteArray &more);
    void record(qint64 ms, core::Chunk kind, const QByteArray &bytes);
    static bool frameComplete(const QByteArray &bytes);

    Settings m_settings;
    SignalWatch *m_signals;
    TraceSink m_trace;
    serial::Port m_port;
    link::Link m_link;
    core::decoder::Command m_lastSent = core::decoder::Command::None;
    core::TraceAssembler m_assembler;
    qint64 m_collectedMore = 0;
};

} // namespace rfid::cli
