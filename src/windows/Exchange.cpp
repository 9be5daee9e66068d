#include "Exchange.h"

#include "TerminalSide.h"
#include "UiSleep.h"
#include "core/FrameReader.h"
#include "core/HexText.h"
#include "serial/SerialComponent.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace rfid::windows {

namespace protocol = core::protocol;

int Exchange::lineTimeMs(qsizetype bytes) const
{
    return protocol::lineTimeMs(bytes, m_terminal.port().lineSettings().baudRate);
}

void Exchange::send(const QByteArray &frame)
{
    serial::SerialComponent &port = m_terminal.port();
    port.discardInput(kMaxStrayBytes);
    m_sentBytes = frame.size();
    m_terminal.writeCommand(frame);
    if (m_waiting == Waiting::DesignFloor)
        uiSleep(lineTimeMs(frame.size()) + kReplyWaitMs);
}

namespace {

void feedWaiting(serial::SerialComponent &port, protocol::FrameReader &reader)
{
    for (const auto &piece : port.inputStamped())
        reader.feed(piece.bytes, piece.ms);
    reader.take(); // strays and other frames: the trace lists them
}

} // namespace

QByteArray Exchange::request(protocol::Command command, const QByteArray &frame, int largestReply)
{
    send(frame);
    if (portLost())
        return {};
    protocol::FrameReader reader(command);
    feedWaiting(m_terminal.port(), reader);
    if (!reader.replyFound())
        waitForReply(reader, largestReply);
    return reader.reply();
}

void Exchange::waitForReply(protocol::FrameReader &reader, int largestReply)
{
    serial::SerialComponent &port = m_terminal.port();
    bool begun = reader.frameBegun();
    QDeadlineTimer deadline(lineTimeMs(reader.missing(largestReply)) + kReplyMarginMs);
    if (!begun)
        deadline.setRemainingTime(lineTimeMs(largestReply) + kReplyMarginMs);
    // Without the floor the command itself is still on the line: its own
    // line time comes first.
    if (!begun && m_waiting == Waiting::ByFrames)
        deadline.setRemainingTime(deadline.remainingTime() + lineTimeMs(m_sentBytes));
    const QEventLoop::ProcessEventsFlags input =
        m_waiting == Waiting::ByFrames ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    while (!reader.replyFound() && !deadline.hasExpired() && !portLost()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&port, &serial::SerialComponent::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&port, &serial::SerialComponent::deviceLost, &loop, &QEventLoop::quit);
        timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        // The window repaints and the trace follows. With the floor, clicks
        // and keys wait until the exchange is over, so nothing new starts
        // meanwhile; ByFrames callers disable what must not start.
        loop.exec(input);
        if (portLost())
            return;
        feedWaiting(port, reader);
        if (!begun && reader.frameBegun()) {
            // The reply has begun: its length byte says how much is to come.
            begun = true;
            deadline.setRemainingTime(lineTimeMs(reader.missing(largestReply)) + kReplyMarginMs);
        }
    }
}

bool Exchange::portLost() const
{
    return !m_terminal.port().portOpen();
}

QString Exchange::formatAll(QByteArrayView bytes, bool hex)
{
    // formatBytes takes at most 32,767 bytes a call; a flood can bring more.
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += core::kMaxCount)
        text += core::formatBytes(
            bytes.sliced(at, qMin<qsizetype>(core::kMaxCount, bytes.size() - at)), hex);
    return text;
}

} // namespace rfid::windows
