#include "Link.h"

#include "core/HexText.h"
#include "core/ProtocolDecoder.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace rfid::link {

namespace protocol = core::protocol;
using protocol::Command;

QString Failure::text(Command command) const
{
    const QString name = protocol::commandName(command);
    switch (kind) {
    case Kind::NoReply:
        return seen.isEmpty()
                   ? QStringLiteral("no reply to %1 within %2 ms").arg(name).arg(budgetMs)
                   : QStringLiteral("no reply to %1 within %2 ms; what came instead: %3")
                         .arg(name)
                         .arg(budgetMs)
                         .arg(core::cappedHex(seen, Link::kShownBytes));
    case Kind::Incomplete:
        return QStringLiteral("the reply to %1 was incomplete after %2 ms: %3")
            .arg(name)
            .arg(waitedMs)
            .arg(core::cappedHex(seen, Link::kShownBytes));
    case Kind::WriteRefused:
    case Kind::PortLost:
        return portError ? portError->details() : QStringLiteral("the port failed");
    case Kind::Interrupted:
        return QStringLiteral("%1 interrupted").arg(name);
    }
    Q_UNREACHABLE();
    return {};
}

Link::Link(serial::Port &port, WaitPolicy policy, UserInput input, QObject *parent)
    : QObject(parent), m_port(port), m_policy(policy), m_input(input)
{
    connect(&m_port, &serial::Port::deviceLost, this,
            [this](const QString &, const QString &reason) { m_lossReason = reason; });
}

serial::PortError Link::lossError() const
{
    return serial::PortError(serial::PortError::Kind::Lost, m_port.deviceName(),
                             m_lossReason.isEmpty() ? QStringLiteral("the device went away")
                                                    : m_lossReason);
}

bool Link::portOpen() const
{
    return m_port.isOpen();
}

void Link::interrupt()
{
    m_interrupted = true;
    if (m_loop)
        m_loop->quit();
}

bool Link::waitForInput(int ms, bool interruptible)
{
    if (!m_port.isOpen())
        return false;
    if (ms == 0 || m_port.bytesAvailable() > 0 || (interruptible && m_interrupted))
        return m_port.isOpen();
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_port, &serial::Port::readyRead, &loop, &QEventLoop::quit);
    connect(&m_port, &serial::Port::deviceLost, &loop, &QEventLoop::quit);
    if (ms > 0)
        deadline.start(ms);
    QEventLoop *outer = std::exchange(m_loop, interruptible ? &loop : nullptr);
    // The windows repaint and the trace follows meanwhile; clicks and keys wait
    // when the caller holds them back, so nothing new starts.
    loop.exec(m_input == UserInput::HeldBack ? QEventLoop::ExcludeUserInputEvents
                                             : QEventLoop::AllEvents);
    m_loop = outer;
    return m_port.isOpen();
}

QList<serial::Port::Arrival> Link::takeInput()
{
    const qint64 held = m_port.bytesAvailable();
    if (held > kMaxHeldBytes)
        m_discardedBytes += m_port.discardInput(held - kMaxHeldBytes);
    return m_port.readArrivals(kMaxChunkBytes);
}

std::optional<Failure> Link::write(const QByteArray &frame, bool stoppable)
{
    if (stoppable && m_stopped && m_stopped())
        m_interrupted = true;
    if (stoppable && m_interrupted)
        return Failure{.kind = Failure::Kind::Interrupted};
    // Whatever waits now belongs to no command: it must not be taken for the
    // coming reply.
    m_port.discardInput(kMaxStrayBytes);
    try {
        m_port.write(frame);
    } catch (const serial::PortError &e) {
        const bool lost = e.kind() == serial::PortError::Kind::Lost ||
                          e.kind() == serial::PortError::Kind::NotOpen;
        return Failure{.kind = lost ? Failure::Kind::PortLost : Failure::Kind::WriteRefused,
                       .portError = e};
    }
    ++m_exchanges;
    m_lastWriteBytes = frame.size();
    m_lastWriteMs = m_port.msSinceOpen();
    return std::nullopt;
}

bool Link::feed(protocol::FrameReader &reader, QByteArray &other)
{
    const QList<serial::Port::Arrival> arrivals = takeInput();
    for (const auto &arrival : arrivals)
        reader.feed(arrival.bytes, arrival.ms);
    for (const protocol::Piece &piece : reader.take()) {
        if (piece.kind != protocol::Piece::Kind::Reply && other.size() <= kShownBytes)
            other += piece.bytes.first(qMin(piece.bytes.size(), kShownBytes + 1 - other.size()));
    }
    return !arrivals.isEmpty();
}

Answer Link::request(Command command, const protocol::Parameters &p)
{
    const QByteArray frame = protocol::frame(command, p);
    const int largest = protocol::largestReply(command, p.count);
    return exchange(command, frame, largest, m_policy.budgetMs(frame.size(), largest), true);
}

Answer Link::requestFrame(Command command, const QByteArray &frame, int largestReply)
{
    return exchange(command, frame, largestReply, m_policy.budgetMs(frame.size(), largestReply),
                    true);
}

Answer Link::exchange(Command command, const QByteArray &frame, int largestReply, int budgetMs,
                      bool interruptible)
{
    QElapsedTimer waited;
    waited.start();
    if (auto failure = write(frame, interruptible))
        return {.failure = failure};
    if (const int pause = m_policy.pauseMs(frame.size()); pause > 0)
        QThread::msleep(unsigned(pause)); // no events meanwhile: the reply waits in the port

    protocol::FrameReader reader(command);
    QByteArray other;
    QDeadlineTimer deadline(qMax(0, budgetMs - int(waited.elapsed())));
    QByteArray begun;
    while (true) {
        const bool arrived = feed(reader, other);
        if (reader.replyFound())
            break;
        if (arrived && reader.frameBegun()) {
            // A begun frame waits at least for the line time of what it
            // still lacks, from its latest bytes: never less than the budget.
            begun = reader.held();
            const QDeadlineTimer frameEnd(m_policy.begunFrameMs(reader.missing(largestReply)));
            if (frameEnd.deadline() > deadline.deadline())
                deadline = frameEnd;
        }
        if (deadline.hasExpired()) {
            // Held heads that never completed give way: what follows their
            // AB may still hold the reply.
            while (reader.frameBegun() && !reader.replyFound())
                reader.abandonBegun(QStringLiteral("gave up: the frame did not complete in time"));
            feed(reader, other);
            break;
        }
        if (!waitForInput(int(qMax<qint64>(1, deadline.remainingTime())), interruptible))
            return {.failure = Failure{.kind = Failure::Kind::PortLost,
                                       .waitedMs = int(waited.elapsed()),
                                       .portError = lossError()}};
        if (interruptible && m_interrupted)
            return {.failure = Failure{.kind = Failure::Kind::Interrupted,
                                       .seen = reader.frameBegun() ? reader.held() : other,
                                       .waitedMs = int(waited.elapsed())}};
    }
    if (reader.replyFound()) {
        const QByteArray &bytes = reader.reply();
        return {.reply = Reply{.meaning = protocol::replyMeaning(command, bytes),
                               .data = bytes.sliced(protocol::kReplyHeadBytes),
                               .frame = bytes}};
    }
    Failure failure{.waitedMs = int(waited.elapsed()), .budgetMs = budgetMs};
    if (!begun.isEmpty()) {
        failure.kind = Failure::Kind::Incomplete;
        failure.seen = begun;
    } else {
        failure.seen = other.first(qMin(other.size(), kShownBytes));
    }
    return {.failure = failure};
}

std::optional<Failure> Link::sendMode(Command mode)
{
    return write(protocol::frame(mode), true);
}

void Link::waitForLineToClear()
{
    if (m_lastWriteMs < 0)
        return;
    const qint64 clearAt = m_lastWriteMs + m_policy.lineTimeMs(m_lastWriteBytes);
    const qint64 now = m_port.msSinceOpen();
    if (clearAt > now)
        QThread::msleep(unsigned(clearAt - now));
}

EndResult Link::endFunction()
{
    waitForLineToClear();
    WaitPolicy own = m_policy;
    own.overrideMs.reset();
    const QByteArray frame = protocol::endFunction();
    const int largest = protocol::largestReply(Command::EndFunction);
    const Answer answer =
        exchange(Command::EndFunction, frame, largest, own.budgetMs(frame.size(), largest), false);
    if (answer.replied()) {
        if (answer.meaning() == protocol::Meaning::EndFunctionDone)
            return {};
        const core::decoder::Decoding reading = core::decoder::decode(
            core::decoder::Direction::FromModule, answer.reply->frame, Command::EndFunction);
        return {EndResult::Outcome::Refused,
                QStringLiteral("EndFunction: %1 (%2)")
                    .arg(reading.recognised() ? reading.frames.front().text
                                              : QStringLiteral("unrecognised reply"),
                         core::cappedHex(answer.reply->frame, kShownBytes))};
    }
    const Failure &failure = *answer.failure;
    switch (failure.kind) {
    case Failure::Kind::NoReply:
        // Some modules answer nothing: that is no failure.
        if (failure.seen.isEmpty())
            return {};
        [[fallthrough]];
    case Failure::Kind::Incomplete:
        return {EndResult::Outcome::Refused,
                QStringLiteral("EndFunction: answered by %1, not AB 02 10")
                    .arg(core::cappedHex(failure.seen, kShownBytes))};
    case Failure::Kind::WriteRefused:
    case Failure::Kind::PortLost:
    case Failure::Kind::Interrupted:
        break;
    }
    return {EndResult::Outcome::NotSent,
            QStringLiteral("EndFunction not sent: %1").arg(failure.text(Command::EndFunction)),
            failure};
}

} // namespace rfid::link
