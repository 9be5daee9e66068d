#include "Link.h"

#include "Failure.h"
#include "SignalWatch.h"
#include "core/Protocol.h"

#include <QDeadlineTimer>

namespace rfid::cli {

namespace {

constexpr char kHeader = char(0xAB);

link::WaitPolicy policyOf(const Link::Settings &settings)
{
    link::WaitPolicy policy;
    policy.baudRate = settings.baud;
    policy.answerTimeMs = settings.answerTimeMs;
    policy.overrideMs = settings.timeoutMs;
    return policy;
}

} // namespace

Link::Link(Settings settings, SignalWatch *signalWatch, TraceSink trace)
    : m_settings(std::move(settings)), m_signals(signalWatch), m_trace(std::move(trace)),
      m_port(nullptr, [this](int) { return m_settings.device; }),
      m_link(m_port, policyOf(m_settings))
{
    if (m_signals) {
        connect(m_signals, &SignalWatch::raised, &m_link, &link::Link::interrupt);
        m_link.setInterruptedBy([watch = m_signals] { return watch->caught(); });
    }
    if (!m_trace)
        return;
    // The trace lists what the port itself wrote, read and dropped, so it
    // shows every byte whichever part of the program moved it.
    connect(&m_port, &serial::Port::chunkWritten, this, [this](qint64 ms, const QByteArray &bytes) {
        record(ms, core::Chunk::Written, bytes);
    });
    connect(&m_port, &serial::Port::chunkRead, this,
            [this](qint64 ms, const QByteArray &bytes) { record(ms, core::Chunk::Read, bytes); });
    connect(
        &m_port, &serial::Port::chunkDiscarded, this,
        [this](qint64 ms, const QByteArray &bytes) { record(ms, core::Chunk::Discarded, bytes); });
}

void Link::open()
{
    serial::LineSettings line;
    line.baudRate = m_settings.baud;
    m_port.setLineSettings(line);
    m_port.open();
}

bool Link::interrupted() const
{
    return (m_signals && m_signals->caught()) || m_link.interrupted();
}

void Link::record(qint64 ms, core::Chunk kind, const QByteArray &bytes)
{
    for (const core::TraceEntry &entry : m_assembler.add(ms, kind, bytes))
        m_trace(entry.line());
}

void Link::pollTrace()
{
    if (!m_trace)
        return;
    for (const core::TraceEntry &entry : m_assembler.poll(m_port.msSinceOpen()))
        m_trace(entry.line());
}

void Link::finishTrace()
{
    if (!m_trace)
        return;
    for (const core::TraceEntry &entry : m_assembler.finish())
        m_trace(entry.line());
}

void Link::send(QByteArrayView bytes)
{
    // Whatever arrived before belongs to no command: it must not be taken
    // for the answer.
    m_port.discardInput(link::Link::kMaxStrayBytes);
    m_lastSent = core::decoder::commandOf(bytes);
    m_port.write(bytes);
}

QByteArray Link::awaitRaw(int ms, bool stopOnSignal)
{
    if (!m_link.waitForInput(ms, stopOnSignal))
        throw m_link.lossError();
    QByteArray got;
    for (const auto &arrival : m_link.takeInput())
        got += arrival.bytes;
    return got;
}

void Link::keep(QByteArray &got, const QByteArray &more)
{
    const qsizetype room = qMax<qsizetype>(0, kMaxCollectBytes - got.size());
    got += more.first(qMin(room, more.size()));
    m_collectedMore += more.size() - qMin(room, more.size());
}

QByteArray Link::collect(int ms)
{
    QByteArray got;
    m_collectedMore = 0;
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && !interrupted())
        keep(got, awaitRaw(int(qMax<qint64>(1, deadline.remainingTime())), true));
    return got;
}

bool Link::frameComplete(const QByteArray &bytes)
{
    // AB, L, then L - 1 more bytes; a length byte below 02 is no frame and
    // ends it at once.
    return bytes.size() >= 2 && (quint8(bytes[1]) < 2 || bytes.size() >= quint8(bytes[1]) + 1);
}

QByteArray Link::collectReply()
{
    const QDeadlineTimer deadline(rawWaitMs());
    QByteArray got;
    m_collectedMore = 0;
    while (!deadline.hasExpired() && !interrupted()) {
        if (got.startsWith(kHeader) && frameComplete(got))
            break;
        // Bytes without a header end at the quiet gap.
        const bool unframed = !got.isEmpty() && !got.startsWith(kHeader);
        const QByteArray more = awaitRaw(unframed ? core::protocol::ReportReader::kQuietGapMs
                                                  : int(qMax<qint64>(1, deadline.remainingTime())),
                                         !unframed);
        if (more.isEmpty() && unframed)
            break;
        keep(got, more);
    }
    return got;
}

} // namespace rfid::cli
