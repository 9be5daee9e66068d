#include "TraceLog.h"

#include "HexText.h"
#include "TraceLine.h"

#include <algorithm>

namespace rfid::core {

QString TraceEntry::line() const
{
    if (!reading.isEmpty())
        return decoder::traceLine(msSinceOpen, direction, bytes, reading, bytesNotKept);
    return decoder::traceLine(msSinceOpen, direction, bytes, lastSent);
}

namespace {

void markDiscarded(TraceEntry &entry)
{
    const QString reading =
        entry.reading.isEmpty()
            ? decoder::decode(entry.direction, entry.bytes, entry.lastSent).text()
            : entry.reading;
    entry.reading = QStringLiteral("discarded: ") + reading;
}

} // namespace

void StrayRun::add(const protocol::Piece &piece, const QString &label, bool discarded)
{
    if (piece.bytes.isEmpty())
        return;
    if (!isOpen())
        m_discarded = discarded;
    const qsizetype room = qMax<qsizetype>(0, decoder::kMaxLineBytes - m_kept.size());
    m_kept.append(piece.bytes.first(qMin(room, piece.bytes.size())));
    m_size += piece.bytes.size();
    m_lastMs = piece.ms;
    const Reason reason{label, piece.why};
    if (m_reasons.contains(reason))
        return;
    if (m_reasons.size() < kNamedReasons)
        m_reasons.append(reason);
    else
        m_moreReasons = true;
}

QString StrayRun::reading() const
{
    // "stray: false header: …; no frame: no header AB": a label is said once
    // for the reasons that follow it.
    QString text;
    const QString *label = nullptr;
    for (const Reason &reason : m_reasons) {
        if (label)
            text += QStringLiteral("; ");
        if (!label || *label != reason.label)
            text += reason.label + QStringLiteral(": ");
        text += reason.why;
        label = &reason.label;
    }
    if (m_moreReasons)
        text += QStringLiteral("; \u2026");
    return m_discarded ? QStringLiteral("discarded: ") + text : text;
}

TraceEntry StrayRun::take(decoder::Command lastSent)
{
    TraceEntry entry{m_lastMs,  decoder::Direction::FromModule, m_kept, lastSent,
                     reading(), m_size - m_kept.size()};
    *this = {};
    return entry;
}

TraceEntry TraceAssembler::readEntry(qint64 ms, QByteArray bytes, QString reading) const
{
    return {ms, decoder::Direction::FromModule, std::move(bytes), m_lastSent, std::move(reading)};
}

QList<TraceEntry> TraceAssembler::add(qint64 ms, Chunk kind, const QByteArray &bytes)
{
    QList<TraceEntry> out;
    if (kind == Chunk::Written) {
        flushHeld(QStringLiteral("incomplete when the next command was sent"), out);
        out.append({ms, decoder::Direction::ToModule, bytes, m_lastSent, {}});
        m_lastSent = decoder::commandOf(bytes);
        m_frames = protocol::FrameReader(protocol::isFramed(m_lastSent) ? m_lastSent
                                                                        : protocol::Command::None);
        m_reports = protocol::ReportReader(
            protocol::isMode(m_lastSent) ? m_lastSent : protocol::Command::None, kBaudRate);
        return out;
    }
    if (m_run.isOpen() && ms - m_run.lastMs() >= kPauseMs)
        closeRun(out);
    const bool discarded = kind == Chunk::Discarded;
    if (protocol::isMode(m_lastSent) && !discarded) {
        // A report's bytes: the stray ones before them are over.
        closeRun(out);
        m_reports.feed(bytes, ms);
        addReports(m_reports.take(ms), false, out);
    } else {
        addReports(m_reports.finish(), discarded, out);
        readFrames(ms, bytes, discarded, out);
    }
    return out;
}

QList<TraceEntry> TraceAssembler::poll(qint64 now)
{
    QList<TraceEntry> out;
    if (m_run.isOpen() && now - m_run.lastMs() >= kPauseMs)
        closeRun(out);
    addReports(m_reports.take(now), false, out);
    return out;
}

QList<TraceEntry> TraceAssembler::finish()
{
    QList<TraceEntry> out;
    flushHeld(QStringLiteral("incomplete when the trace ended"), out);
    return out;
}

qint64 TraceAssembler::nextDeadline() const
{
    const qint64 report = m_reports.closesAt();
    if (!m_run.isOpen())
        return report;
    const qint64 run = m_run.lastMs() + kPauseMs;
    return report < 0 ? run : qMin(report, run);
}

void TraceAssembler::flushHeld(const QString &why, QList<TraceEntry> &out)
{
    addReports(m_reports.finish(), false, out);
    m_frames.finish(why);
    for (const protocol::Piece &piece : m_frames.take())
        addStray(piece, QStringLiteral("unrecognised"), m_heldDiscarded, out);
    closeRun(out);
}

void TraceAssembler::readFrames(qint64 ms, const QByteArray &bytes, bool discarded,
                                QList<TraceEntry> &out)
{
    if (!bytes.isEmpty())
        m_heldDiscarded = discarded;
    m_frames.feed(bytes, ms);
    for (protocol::Piece &piece : m_frames.take()) {
        switch (piece.kind) {
        case protocol::Piece::Kind::Reply:
            append(readEntry(piece.ms, std::move(piece.bytes)), discarded, out);
            break;
        case protocol::Piece::Kind::Frame:
            if (piece.why.isEmpty()) {
                append(readEntry(piece.ms, std::move(piece.bytes)), discarded, out);
            } else {
                const QString reading =
                    decoder::decode(decoder::Direction::FromModule, piece.bytes).text();
                append(readEntry(piece.ms, std::move(piece.bytes),
                                 QStringLiteral("stray, %1: %2").arg(piece.why, reading)),
                       discarded, out);
            }
            break;
        case protocol::Piece::Kind::Stray:
            addStray(piece, QStringLiteral("stray"), discarded, out);
            break;
        }
    }
}

void TraceAssembler::addReports(const QList<protocol::Report> &reports, bool discarded,
                                QList<TraceEntry> &out)
{
    for (const protocol::Report &report : reports) {
        QStringList parts;
        for (qsizetype i = 0; i < report.results.size(); ++i) {
            const protocol::Meaning meaning = report.meanings[i];
            parts.append(protocol::carriesData(meaning)
                             ? protocol::words(meaning) + u' ' + spacedHex(report.results[i])
                             : protocol::words(meaning));
        }
        if (!report.why.isEmpty())
            parts.append(QStringLiteral("not shown: ") + report.why);
        append(readEntry(report.lastMs, report.bytes, parts.join(QStringLiteral("; "))), discarded,
               out);
    }
}

void TraceAssembler::append(TraceEntry entry, bool discarded, QList<TraceEntry> &out)
{
    closeRun(out);
    if (discarded)
        markDiscarded(entry);
    out.append(std::move(entry));
}

void TraceAssembler::addStray(const protocol::Piece &piece, const QString &label, bool discarded,
                              QList<TraceEntry> &out)
{
    if (m_run.isOpen() && (m_run.discarded() != discarded || piece.ms - m_run.lastMs() >= kPauseMs))
        closeRun(out);
    m_run.add(piece, label, discarded);
}

void TraceAssembler::closeRun(QList<TraceEntry> &out)
{
    if (m_run.isOpen())
        out.append(m_run.take(m_lastSent));
}

TraceFeed::TraceFeed(Sink sink) : m_sink(std::move(sink))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { closeDue(); });
}

void TraceFeed::record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes)
{
    m_sink(m_assembler.add(msSinceOpen, kind, bytes));
    if (m_clock)
        schedule(m_clock(), 0);
}

void TraceFeed::finish()
{
    m_timer.stop();
    m_sink(m_assembler.finish());
}

void TraceFeed::closeDue()
{
    if (!m_clock)
        return;
    const qint64 now = m_clock();
    m_sink(m_assembler.poll(now));
    schedule(now, 1);
}

void TraceFeed::schedule(qint64 now, qint64 soonestMs)
{
    const qint64 deadline = m_assembler.nextDeadline();
    if (deadline >= 0)
        m_timer.start(int(std::clamp<qint64>(deadline - now, soonestMs, 1000)));
}

TraceLog::TraceLog(Limits limits, QObject *parent)
    : QAbstractListModel(parent), m_limits(limits),
      m_feed([this](QList<TraceEntry> entries) { queue(std::move(entries)); })
{
}

void TraceLog::record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes)
{
    record(msSinceOpen, direction == decoder::Direction::ToModule ? Chunk::Written : Chunk::Read,
           bytes);
}

void TraceLog::record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes)
{
    // The reading is taken now, in line order; decoding a frame waits for
    // its row to be shown.
    m_feed.record(msSinceOpen, kind, bytes);
}

void TraceLog::queue(QList<TraceEntry> entries)
{
    if (entries.isEmpty())
        return;
    for (TraceEntry &entry : entries) {
        m_queue.push_back(std::move(entry));
        m_queueBytes += cost(m_queue.back());
    }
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
