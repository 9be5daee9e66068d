#include "Link.h"

#include "Failure.h"
#include "SignalWatch.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "core/TraceLine.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace rfid::cli {

using core::decoder::Command;
using core::decoder::Direction;
using serial::PortError;

namespace {

constexpr char kHeader = char(0xAB);

} // namespace

Link::Link(Settings settings, SignalWatch *signalWatch, TraceSink trace)
    : m_settings(std::move(settings)), m_signals(signalWatch), m_trace(std::move(trace)),
      m_port(nullptr, [this](int) { return m_settings.device; })
{
    connect(&m_port, &serial::SerialComponent::deviceLost, this,
            [this](const QString &, const QString &reason) { m_lossReason = reason; });
}

void Link::open()
{
    m_port.setSettings(QStringLiteral("%1,n,8,1").arg(m_settings.baud));
    m_port.setInputMode(serial::SerialComponent::InputMode::Binary);
    m_port.setPortOpen(true);
    m_sinceOpen.start();
}

bool Link::interrupted() const
{
    return m_signals && m_signals->caught();
}

QByteArray Link::awaitInput(int ms, bool stopOnSignal)
{
    QByteArray got = m_port.input();
    if (got.isEmpty() && ms != 0 && m_port.portOpen() && !(stopOnSignal && interrupted())) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&m_port, &serial::SerialComponent::onComm, &loop, &QEventLoop::quit);
        connect(&m_port, &serial::SerialComponent::deviceLost, &loop, &QEventLoop::quit);
        if (stopOnSignal && m_signals)
            connect(m_signals, &SignalWatch::raised, &loop, &QEventLoop::quit);
        if (ms > 0)
            deadline.start(ms);
        loop.exec();
        got = m_port.input();
    }
    if (!m_port.portOpen()) {
        throw PortError(PortError::Kind::Lost, m_settings.device,
                        m_lossReason.isEmpty() ? QStringLiteral("the device went away")
                                               : m_lossReason);
    }
    return got;
}

void Link::write(QByteArrayView bytes)
{
    // Whatever arrived since the last exchange belongs to no command: a late
    // reply, a report, noise. It must not be taken for the coming reply.
    const QByteArray stale = m_port.input();
    if (!stale.isEmpty())
        traceIn(stale);
    m_lastSent = core::decoder::commandOf(bytes);
    if (m_trace)
        m_trace(core::decoder::traceLine(m_sinceOpen.elapsed(), Direction::ToModule, bytes));
    m_port.output(bytes);
    ++m_exchanges;
}

void Link::traceIn(QByteArrayView bytes)
{
    if (m_trace && !bytes.isEmpty())
        m_trace(core::decoder::traceLine(m_sinceOpen.elapsed(), Direction::FromModule, bytes,
                                         m_lastSent));
}

bool Link::frameComplete(const QByteArray &bytes)
{
    // AB, L, then L - 1 more bytes; a length byte below 02 is no frame and
    // ends it at once.
    return bytes.size() >= 2 && (quint8(bytes[1]) < 2 || bytes.size() >= quint8(bytes[1]) + 1);
}

QByteArray Link::exchange(QByteArrayView command)
{
    write(command);
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    QByteArray reply;
    while (!frameComplete(reply)) {
        if (interrupted())
            throw Interrupted();
        if (deadline.hasExpired()) {
            traceIn(reply);
            const QString name = core::decoder::commandName(m_lastSent);
            throw NoReply(reply.isEmpty()
                              ? QStringLiteral("no reply to %1 within %2 ms")
                                    .arg(name)
                                    .arg(m_settings.timeoutMs)
                              : QStringLiteral("the reply to %1 was incomplete after %2 ms: %3")
                                    .arg(name)
                                    .arg(m_settings.timeoutMs)
                                    .arg(core::formatBytes(reply, true).trimmed()));
        }
        reply += awaitInput(int(qMax<qint64>(1, deadline.remainingTime())));
        const qsizetype header = reply.indexOf(kHeader);
        if (header != 0 && !reply.isEmpty()) {
            // Bytes before the header belong to nothing.
            traceIn(reply.first(header < 0 ? reply.size() : header));
            reply.remove(0, header < 0 ? reply.size() : header);
        }
    }
    const qsizetype size = quint8(reply[1]) < 2 ? 2 : quint8(reply[1]) + 1;
    traceIn(reply.first(size));
    if (reply.size() > size)
        traceIn(reply.sliced(size));
    return reply.first(size);
}

void Link::send(QByteArrayView bytes)
{
    write(bytes);
}

std::optional<QByteArray> Link::readReport(int waitMs)
{
    QByteArray report = awaitInput(waitMs);
    if (report.isEmpty())
        return std::nullopt;
    // The rest of the report follows within the quiet gap; the time-out
    // bounds a line that never goes quiet.
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray more = awaitInput(kQuietGapMs, false);
        if (more.isEmpty())
            break;
        report += more;
    }
    traceIn(report);
    return report;
}

QByteArray Link::collect(int ms)
{
    QByteArray got;
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && !interrupted())
        got += awaitInput(int(qMax<qint64>(1, deadline.remainingTime())));
    traceIn(got);
    return got;
}

QByteArray Link::collectReply()
{
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    QByteArray got;
    while (!deadline.hasExpired() && !interrupted()) {
        if (got.startsWith(kHeader) && frameComplete(got))
            break;
        // Bytes without a header end at the quiet gap.
        const bool unframed = !got.isEmpty() && !got.startsWith(kHeader);
        const QByteArray more = awaitInput(
            unframed ? kQuietGapMs : int(qMax<qint64>(1, deadline.remainingTime())), !unframed);
        if (more.isEmpty() && unframed)
            break;
        got += more;
    }
    traceIn(got);
    return got;
}

bool Link::endFunction()
{
    try {
        write(core::parseHexBytes(core::protocol::kEndFunction));
        // The module answers AB 02 10; a module that does not is waited for
        // no longer than the time-out, and a signal does not cut it short.
        const QDeadlineTimer deadline(m_settings.timeoutMs);
        QByteArray reply;
        while (!frameComplete(reply) && !deadline.hasExpired())
            reply += awaitInput(int(qMax<qint64>(1, deadline.remainingTime())), false);
        traceIn(reply);
        return true;
    } catch (const PortError &) {
        return false;
    }
}

} // namespace rfid::cli
