#include "ReportSession.h"

#include "Link.h"

#include <QDeadlineTimer>

namespace rfid::link {

ReportSession::ReportSession(Link &link, core::protocol::Command mode)
    : m_link(link), m_reader(mode, link.port().lineSettings().baudRate)
{
}

QList<core::protocol::Report> ReportSession::poll()
{
    for (const auto &arrival : m_link.takeInput())
        m_reader.feed(arrival.bytes, arrival.ms);
    return m_reader.take(m_link.port().msSinceOpen());
}

QList<core::protocol::Report> ReportSession::next(int waitMs)
{
    const QDeadlineTimer firstByte =
        waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs);
    while (true) {
        QList<core::protocol::Report> reports = poll();
        if (!reports.isEmpty() || m_link.interrupted())
            return reports;
        int ms = 0;
        if (const qint64 closesAt = m_reader.closesAt(); closesAt >= 0) {
            // A report is open: it closes at its pause, unless more comes.
            ms = int(qMax<qint64>(1, closesAt - m_link.port().msSinceOpen()));
        } else {
            if (firstByte.hasExpired())
                return {};
            ms = firstByte.isForever() ? -1 : int(qMax<qint64>(1, firstByte.remainingTime()));
        }
        if (!m_link.waitForInput(ms))
            return finish();
    }
}

QList<core::protocol::Report> ReportSession::finish()
{
    return m_reader.finish();
}

} // namespace rfid::link
