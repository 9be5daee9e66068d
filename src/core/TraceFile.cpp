#include "TraceFile.h"

namespace rfid::core {

TraceFile::TraceFile(QObject *parent) : QObject(parent) {}

TraceFile::~TraceFile()
{
    flush();
}

bool TraceFile::open(const QString &path, QString *reason)
{
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    if (reason)
        *reason = m_file.errorString();
    return false;
}

void TraceFile::record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes)
{
    if (m_failed || !m_file.isOpen())
        return;
    m_queue.push_back(m_context.entry(msSinceOpen, direction, bytes));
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
    if (m_file.write(out) != out.size() || !m_file.flush()) {
        m_failed = true;
        emit failed(m_file.errorString());
    }
}

} // namespace rfid::core
