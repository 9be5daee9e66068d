#include "TraceLog.h"

#include "TraceLine.h"

namespace rfid::core {

QString TraceEntry::line() const
{
    return decoder::traceLine(msSinceOpen, direction, bytes, lastSent);
}

TraceEntry TraceContext::entry(qint64 msSinceOpen, decoder::Direction direction, QByteArray bytes)
{
    if (direction == decoder::Direction::ToModule)
        m_lastSent = decoder::commandOf(bytes);
    return {msSinceOpen, direction, std::move(bytes), m_lastSent};
}

TraceLog::TraceLog(Limits limits, QObject *parent) : QAbstractListModel(parent), m_limits(limits) {}

void TraceLog::record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes)
{
    // The context is taken now, in line order; decoding waits for the row to
    // be shown.
    m_queue.push_back(m_context.entry(msSinceOpen, direction, bytes));
    m_queueBytes += cost(m_queue.back());
    trimQueue();
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TraceLog::flush, Qt::QueuedConnection);
    }
}

void TraceLog::trimQueue()
{
    // A loop that reads a flood without returning to the event loop must not
    // grow the queue past what could be shown.
    while (m_queue.size() > 1 &&
           (qsizetype(m_queue.size()) > m_limits.entries || m_queueBytes > m_limits.bytes)) {
        m_queueBytes -= cost(m_queue.front());
        m_queue.pop_front();
        ++m_dropped;
    }
}

qsizetype TraceLog::excess() const
{
    const qsizetype total = qsizetype(m_entries.size() + m_queue.size());
    qsizetype bytes = m_entryBytes + m_queueBytes;
    qsizetype drop = 0;
    while (drop < total - 1 && (total - drop > m_limits.entries || bytes > m_limits.bytes)) {
        const size_t at = size_t(drop);
        bytes -= cost(at < m_entries.size() ? m_entries[at] : m_queue[at - m_entries.size()]);
        ++drop;
    }
    return drop;
}

void TraceLog::flush()
{
    m_flushQueued = false;
    if (m_queue.empty())
        return;
    const qsizetype drop = excess();
    const qsizetype fromRows = qMin(drop, qsizetype(m_entries.size()));
    if (fromRows > 0) {
        beginRemoveRows({}, 0, int(fromRows - 1));
        for (qsizetype i = 0; i < fromRows; ++i) {
            m_entryBytes -= cost(m_entries.front());
            m_entries.pop_front();
        }
        endRemoveRows();
    }
    for (qsizetype i = fromRows; i < drop; ++i) {
        m_queueBytes -= cost(m_queue.front());
        m_queue.pop_front();
    }
    m_dropped += drop;
    const int first = int(m_entries.size());
    beginInsertRows({}, first, first + int(m_queue.size()) - 1);
    for (TraceEntry &entry : m_queue) {
        m_entryBytes += cost(entry);
        m_entries.push_back(std::move(entry));
    }
    m_queue.clear();
    m_queueBytes = 0;
    endInsertRows();
    emit changed();
}

void TraceLog::clear()
{
    beginResetModel();
    m_entries.clear();
    m_queue.clear();
    m_entryBytes = 0;
    m_queueBytes = 0;
    m_dropped = 0;
    endResetModel();
    emit changed();
}

int TraceLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TraceLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        QString shown = line(index.row());
        if (shown.size() > kShownChars) {
            shown.truncate(kShownChars);
            shown += QStringLiteral(" \u2026");
        }
        return shown;
    }
    if (role == Qt::AccessibleTextRole)
        return line(index.row());
    return {};
}

QString TraceLog::text(const QList<int> &rows) const
{
    QString all;
    for (int row : rows) {
        all += line(row);
        all += u'\n';
    }
    return all;
}

QString TraceLog::text() const
{
    QString all;
    for (const TraceEntry &entry : m_entries) {
        all += entry.line();
        all += u'\n';
    }
    return all;
}

} // namespace rfid::core
