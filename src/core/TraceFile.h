#pragma once

#include "ProtocolDecoder.h"
#include "TraceLog.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace rfid::core {

// Writes the protocol trace to a file as it happens: the same lines as the
// trace window (TraceEntry::line()), each ending in LF.
//
// Like TraceLog, record() only queues; the lines are made and written once
// per turn of the event loop, at flush() and when the writer goes, which
// also writes what the trace still holds (a run of stray bytes before its
// pause, a frame begun). The file is flushed after each batch, so `tail -f`
// follows it.
class TraceFile : public QObject
{
    Q_OBJECT

public:
    explicit TraceFile(QObject *parent = nullptr);
    ~TraceFile() override;

    // Creates the file, or empties one that holds a trace this tool wrote
    // before (or nothing). Any other existing file is refused, never emptied:
    // a mistyped name must not cost a document. A pipe or a character device
    // (/dev/stderr) is written as it is, but a named pipe that no program
    // reads from is refused after a moment (kPipePartnerWaitMs) instead of
    // waited for; a block device or a folder is refused. False, with the
    // reason, if the file cannot be written.
    bool open(const QString &path, QString *reason);
    // Whether the bytes begin as a trace file does: "<ms> ms  ->  " or "<-".
    static bool looksLikeTrace(QByteArrayView head);
    QString fileName() const { return m_file.fileName(); }

    void record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes);
    void record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes);
    // The port's clock, for closing a report or a run of stray bytes after
    // its quiet gap.
    void setClock(std::function<qint64()> clock) { m_feed.setClock(std::move(clock)); }
    void flush();

signals:
    // Writing stopped: the disk is full, the file went away... Emitted once;
    // later chunks are not written.
    void failed(const QString &reason);

private:
    void queue(QList<TraceEntry> entries);

    QFile m_file;
    TraceFeed m_feed;
    std::vector<TraceEntry> m_queue;
    bool m_flushQueued = false;
    bool m_failed = false;
};

} // namespace rfid::core
