#pragma once

#include "core/FileSource.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace rfid::serial {
class Port;
}

namespace rfid::app {

// Sends a file's bytes to the port no faster than the line carries them at
// the port's rate, a piece at a time. A pseudo-terminal or a USB adapter
// takes bytes at once whatever the rate, so the pace is kept here: by any
// moment, no more bytes have gone out than the line could carry since the
// start (a stalled event loop is made up later, in pieces of at most
// kMaxPieceBytes).
class FileSender : public QObject
{
    Q_OBJECT

public:
    // Pieces are written every kTickMs; one piece is at most this many bytes.
    static constexpr int kTickMs = 20;
    static constexpr qint64 kMaxPieceBytes = 4096;

    // PortGone: the port closed or its device went away, which the main
    // window reports itself.
    enum class Outcome { Sent, Cancelled, PortGone, Failed };

    explicit FileSender(serial::Port &port, QObject *parent = nullptr);

    // Opens path; throws FileError with the reason alone.
    void open(const QString &path);
    // The open file's length, -1 when not known beforehand (a pipe).
    qint64 size() const { return m_source.size(); }

    // Starts sending the open file; the port must be open.
    void start();
    // Stops before the next piece; finished() says Cancelled.
    void cancel();
    bool isRunning() const { return m_timer.isActive(); }
    // Bytes handed to the port so far.
    qint64 sent() const { return m_sent; }

signals:
    void progressed(qint64 sent);
    // reason says why for Failed (a read or port error).
    void finished(rfid::app::FileSender::Outcome outcome, const QString &reason);

private:
    void sendPiece();
    void finish(Outcome outcome, const QString &reason = {});

    serial::Port &m_port;
    core::FileSource m_source;
    QTimer m_timer;
    QElapsedTimer m_started;
    qint64 m_sent = 0;
};

} // namespace rfid::app
