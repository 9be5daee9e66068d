#include "Link.h"

#include "Failure.h"
#include "Output.h"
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
    connect(&m_port, &serial::SerialComponent::discarded, this,
            [this](qint64, const QByteArray &bytes) { traceIn(bytes, core::Chunk::Discarded); });
}

void Link::open()
{
    serial::LineSettings line;
    line.baudRate = m_settings.baud;
    m_port.setLineSettings(line);
    m_port.setPortOpen(true);
    m_sinceOpen.start();
}

bool Link::interrupted() const
{
    return m_signals && m_signals->caught();
}

void Link::boundHeldInput()
{
    const qint64 held = m_port.inBufferCount();
    if (held > kMaxHeldBytes)
        m_discardedBytes += m_port.discardInput(held - kMaxHeldBytes);
}

QByteArray Link::awaitInput(int ms, bool stopOnSignal)
{
    boundHeldInput();
    QByteArray got = m_port.input(kMaxChunkBytes);
    if (got.isEmpty() && ms != 0 && m_port.portOpen() && !(stopOnSignal && interrupted())) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&m_port, &serial::SerialComponent::readyRead, &loop, &QEventLoop::quit);
        connect(&m_port, &serial::SerialComponent::deviceLost, &loop, &QEventLoop::quit);
        if (stopOnSignal && m_signals)
            connect(m_signals, &SignalWatch::raised, &loop, &QEventLoop::quit);
        if (ms > 0)
            deadline.start(ms);
        loop.exec();
        got = m_port.input(kMaxChunkBytes);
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
        traceIn(stale, core::Chunk::Discarded);
    m_lastSent = core::decoder::commandOf(bytes);
    if (m_trace)
        traceEntries(
            m_assembler.add(m_sinceOpen.elapsed(), core::Chunk::Written, bytes.toByteArray()));
    m_port.output(bytes);
    ++m_exchanges;
}

void Link::traceIn(const QByteArray &bytes, core::Chunk kind)
{
    if (m_trace && !bytes.isEmpty())
        traceEntries(m_assembler.add(m_sinceOpen.elapsed(), kind, bytes));
}

void Link::traceEntries(const QList<core::TraceEntry> &entries)
{
    for (const core::TraceEntry &entry : entries)
        m_trace(entry.line());
}

bool Link::frameComplete(const QByteArray &bytes)
{
    // AB, L, then L - 1 more bytes; a length byte below 02 is no frame and
    // ends it at once.
    return bytes.size() >= 2 && (quint8(bytes[1]) < 2 || bytes.size() >= quint8(bytes[1]) + 1);
}

QByteArray Link::exchange(QByteArrayView command)
{
    // A signal before the command stops it from being sent; one that comes
    // while the reply is awaited lets the exchange finish (or time out), so
    // that the EndFunction sent next cannot run together with its reply.
    if (interrupted())
        throw Interrupted();
    write(command);
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    core::protocol::FrameReader reader(m_lastSent);
    while (!reader.replyFound()) {
        if (deadline.hasExpired()) {
            if (interrupted())
                throw Interrupted();
            const QString name = core::decoder::commandName(m_lastSent);
            reader.finish({});
            const QList<core::protocol::Piece> held = reader.take();
            throw NoReply(held.isEmpty() || held.back().bytes.isEmpty()
                              ? QStringLiteral("no reply to %1 within %2 ms")
                                    .arg(name)
                                    .arg(m_settings.timeoutMs)
                              : QStringLiteral("the reply to %1 was incomplete after %2 ms: %3")
                                    .arg(name)
                                    .arg(m_settings.timeoutMs)
                                    .arg(cappedHex(held.back().bytes, kShownBytes)));
        }
        const QByteArray got = awaitInput(int(qMax<qint64>(1, deadline.remainingTime())), false);
        traceIn(got);
        reader.feed(got, m_sinceOpen.elapsed());
        reader.take();
    }
    if (interrupted())
        throw Interrupted();
    return reader.reply();
}

void Link::send(QByteArrayView bytes)
{
    write(bytes);
}

std::optional<core::protocol::Report> Link::readReport(int waitMs)
{
    QByteArray first = awaitInput(waitMs);
    if (first.isEmpty())
        return std::nullopt;
    core::protocol::ReportReader reader(m_lastSent, m_settings.baud);
    traceIn(first);
    reader.feed(first, m_sinceOpen.elapsed());
    // The rest of the report follows within the quiet gap; the time-out
    // bounds a line that never goes quiet, and so does the report's size
    // limit: a line that never goes quiet gives its reports as they are cut,
    // never a whole time-out's worth of bytes at once.
    QList<core::protocol::Report> reports;
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    while (!deadline.hasExpired() && reports.isEmpty()) {
        const QByteArray more = awaitInput(kQuietGapMs, false);
        if (more.isEmpty())
            break;
        traceIn(more);
        reader.feed(more, m_sinceOpen.elapsed());
        reports = reader.take(m_sinceOpen.elapsed());
    }
    if (m_trace)
        traceEntries(m_assembler.poll(m_sinceOpen.elapsed()));
    reports += reader.finish();
    // A cut report's results all count, and so do its refusals.
    core::protocol::Report all = reports.front();
    for (qsizetype i = 1; i < reports.size(); ++i) {
        all.bytes += reports[i].bytes;
        all.lastMs = reports[i].lastMs;
        all.results += reports[i].results;
        all.meanings += reports[i].meanings;
        if (!reports[i].why.isEmpty())
            all.why += (all.why.isEmpty() ? QString() : QStringLiteral("; ")) + reports[i].why;
    }
    return all;
}

void Link::keep(QByteArray &got, const QByteArray &more)
{
    traceIn(more);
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
        keep(got, awaitInput(int(qMax<qint64>(1, deadline.remainingTime()))));
    return got;
}

QByteArray Link::collectReply()
{
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    QByteArray got;
    m_collectedMore = 0;
    while (!deadline.hasExpired() && !interrupted()) {
        if (got.startsWith(kHeader) && frameComplete(got))
            break;
        // Bytes without a header end at the quiet gap.
        const bool unframed = !got.isEmpty() && !got.startsWith(kHeader);
        const QByteArray more = awaitInput(
            unframed ? kQuietGapMs : int(qMax<qint64>(1, deadline.remainingTime())), !unframed);
        if (more.isEmpty() && unframed)
            break;
        keep(got, more);
    }
    return got;
}

Link::EndResult Link::endFunction()
{
    try {
        write(core::protocol::endFunction());
        // The module answers AB 02 10; a module that does not is waited for
        // no longer than the time-out, and a signal does not cut it short.
        const QDeadlineTimer deadline(m_settings.timeoutMs);
        core::protocol::FrameReader reader(m_lastSent);
        // A reporting mode may still send results before the reply; bytes
        // matter only when no reply comes at all.
        QByteArray other;
        while (!reader.replyFound() && !deadline.hasExpired()) {
            const QByteArray got =
                awaitInput(int(qMax<qint64>(1, deadline.remainingTime())), false);
            traceIn(got);
            reader.feed(got, m_sinceOpen.elapsed());
            for (const core::protocol::Piece &piece : reader.take()) {
                if (other.size() < kShownBytes + 1)
                    other += piece.bytes;
            }
        }
        if (!reader.replyFound()) {
            reader.finish({});
            for (const core::protocol::Piece &piece : reader.take())
                other += piece.bytes;
        }
        if (!reader.replyFound() && !other.isEmpty())
            return {EndResult::Refused, QStringLiteral("EndFunction: answered by %1, not AB 02 10")
                                            .arg(cappedHex(other, kShownBytes))};
        // Some modules answer nothing: that is no failure.
        if (!reader.replyFound())
            return {EndResult::Ended, {}};
        const QByteArray reply = reader.reply();
        const core::decoder::Decoding reading =
            core::decoder::decode(Direction::FromModule, reply, m_lastSent);
        if (reading.recognised() &&
            reading.frames.front().meaning == core::decoder::Meaning::EndFunctionDone)
            return {EndResult::Ended, {}};
        return {EndResult::Refused,
                QStringLiteral("EndFunction: %1 (%2)")
                    .arg(reading.recognised() ? reading.frames.front().text
                                              : QStringLiteral("unrecognised reply"),
                         cappedHex(reply, kShownBytes))};
    } catch (const PortError &e) {
        return {EndResult::NotSent, QStringLiteral("EndFunction not sent: %1").arg(e.details())};
    }
}

} // namespace rfid::cli
