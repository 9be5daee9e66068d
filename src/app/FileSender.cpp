/*
 * Streams an open file to a serial port at line speed, driven by a repeating timer. open() must
 * come before start(); each tick then compares what the line could have carried since the start
 * with m_sent and writes the difference. Every ending goes through finish(), which closes the
 * file, so another run needs open() again.
 */
#include "FileSender.h"

#include "core/FileError.h"
#include "serial/LineTime.h"
#include "serial/PortError.h"
#include "serial/Port.h"

namespace rfid::app {

FileSender::FileSender(serial::Port &port, QObject *parent)
    : QObject(parent), m_port(port)
{
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FileSender::sendPiece);
}

void FileSender::open(const QString &path)
{
    m_source.open(path);
    m_sent = 0;
}

void FileSender::start()
{
    m_sent = 0;
    m_started.start();
    m_timer.start();
}

void FileSender::cancel()
{
    if (isRunning())
        finish(Outcome::Cancelled);
}

void FileSender::sendPiece()
{
    const qint64 due = serial::bytesCarriedIn(m_port.lineSettings(), m_started.elapsed()) - m_sent;
    if (due <= 0)
        return;
    QByteArray piece;
    try {
        piece = m_source.read(qMin(due, kMaxPieceBytes));
    } catch (const core::FileError &e) {
        finish(Outcome::Failed, e.message());
        return;
    }
    if (piece.isEmpty()) {
        // An empty read before the end only means no data yet, so the next tick tries again.
        if (m_source.atEnd())
            finish(Outcome::Sent);
        return;
    }
    try {
        m_port.write(piece);
    } catch (const serial::PortError &e) {
        const bool gone = e.kind() == serial::PortError::Kind::Lost ||
                          e.kind() == serial::PortError::Kind::NotOpen;
        finish(gone ? Outcome::PortGone : Outcome::Failed, e.details());
        return;
    }
    // Counted only after the write succeeded, so a refused piece is never reported as progress.
    m_sent += piece.size();
    emit progressed(m_sent);
    // The last piece has gone: say so now rather than a tick later.
    if (m_source.size() >= 0 && m_sent >= m_source.size())
        finish(Outcome::Sent);
}

void FileSender::finish(Outcome outcome, const QString &reason)
{
    // The timer and file are released before the signal, so a slot called directly sees
    // isRunning() false and may open another file.
    m_timer.stop();
    m_source.close();
    emit finished(outcome, reason);
}

} // namespace rfid::app
