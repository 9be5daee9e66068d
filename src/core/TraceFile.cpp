#include "TraceFile.h"

#include <algorithm>

namespace rfid::core {

TraceFile::TraceFile(QObject *parent)
    : QObject(parent), m_feed([this](QList<TraceEntry> entries) { queue(std::move(entries)); })
{
}

TraceFile::~TraceFile()
{
    flush();
}

bool TraceFile::open(const QString &path, QString *reason)
{
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    if (reason)
        *reason = m_file.errorString();
    return false;
}

void TraceFile::record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes)
{
    record(msSinceOpen, direction == decoder::Direction::ToModule ? Chunk::Written : Chunk::Read,
           bytes);
}

void TraceFile::record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes)
{
    if (m_failed || !m_file.isOpen())
        return;
    m_feed.record(msSinceOpen, kind, bytes);
}

void TraceFile::queue(QList<TraceEntry> entries)
{
    if (entries.isEmpty())
        return;
    for (TraceEntry &entry : entries)
        m_queue.push_back(std::move(entry));
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TraceFile::flush, Qt::QueuedConnection);
    }
}

void TraceFile::flush()
{
    m_flushQueued = false;
    if (m_queue.empty() || m_failed)
        return;
    QByteArray out;
    for (const TraceEntry &entry : m_queue) {
        out += entry.line().toUtf8();
        out += '\n';
    }
    m_queue.clear();
    // Unbuffered, in a loop: a short write (a full disk, a file size limit)
    // is followed by the write that fails with the system's reason.
    qint64 done = 0;
    while (done < out.size()) {
        const qint64 n = m_file.write(out.constData() + done, out.size() - done);
        if (n <= 0) {
            m_failed = true;
            emit failed(m_file.errorString());
            return;
        }
        done += n;
    }
}

} // namespace rfid::core
