#pragma once

#include "ProtocolDecoder.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>

namespace rfid::core {

// One chunk that crossed the serial line, as the port handed it over.
struct TraceEntry
{
    qint64 msSinceOpen = 0;
    decoder::Direction direction = decoder::Direction::ToModule;
    QByteArray bytes;
    // What the tool wrote last before this chunk: a read means something only
    // against it (03 is Add Success only in AddToListMode).
    decoder::Command lastSent = decoder::Command::None;

    // The trace line (decoder::traceLine), without a line break.
    QString line() const;
};

// Gives each chunk its decoding context: the command of the last chunk
// written (None after a write that is not exactly one command).
class TraceContext
{
public:
    TraceEntry entry(qint64 msSinceOpen, decoder::Direction direction, QByteArray bytes);

private:
    decoder::Command m_lastSent = decoder::Command::None;
};

// The protocol trace as a list model: one row per chunk written to or read
// from the port, oldest first, each shown as its trace line.
//
// record() is what the port's hook calls, inside an exchange, between a
// write and the 200 ms wait: it only queues the bytes. The queue becomes rows
// once per turn of the event loop (or at flush()), in one insertion, and the
// lines are made only when a row is asked for. Bounded: past the limits the
// oldest entries go, and dropped() counts them.
class TraceLog : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Limits
    {
        qsizetype entries = 100'000;
        // Bytes held, counting kEntryOverhead for each entry: a device that
        // floods in large chunks must not take gigabytes.
        qsizetype bytes = 64 * 1024 * 1024;
    };
    static constexpr qsizetype kEntryOverhead = 64;
    // A row shows at most this many characters; line() and text() give all.
    static constexpr qsizetype kShownChars = 240;

    explicit TraceLog(QObject *parent = nullptr) : TraceLog(Limits{}, parent) {}
    explicit TraceLog(Limits limits, QObject *parent = nullptr);

    // Queues a chunk; it becomes a row at the next turn of the event loop.
    void record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes);
    // Turns the queue into rows now.
    void flush();
    // Removes every row; the dropped count starts again at 0.
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const TraceEntry &entry(int row) const { return m_entries[size_t(row)]; }
    QString line(int row) const { return entry(row).line(); }
    // The lines of rows (in the order given), each ending in a line break.
    QString text(const QList<int> &rows) const;
    // Every line, each ending in a line break.
    QString text() const;
    // Entries dropped to keep within the limits since the start or the last
    // clear(), including queued ones that never became rows.
    qint64 dropped() const { return m_dropped; }
    const Limits &limits() const { return m_limits; }

signals:
    // After a flush that added rows or dropped entries, and after clear().
    void changed();

private:
    static qsizetype cost(const TraceEntry &entry) { return entry.bytes.size() + kEntryOverhead; }
    // How many entries from the front of the held and queued ones (held first)
    // must go so that the rest fits the limits; at least one entry stays.
    qsizetype excess() const;
    void trimQueue();

    Limits m_limits;
    TraceContext m_context;
    std::deque<TraceEntry> m_entries;
    std::deque<TraceEntry> m_queue;
    qsizetype m_entryBytes = 0;
    qsizetype m_queueBytes = 0;
    qint64 m_dropped = 0;
    bool m_flushQueued = false;
};

} // namespace rfid::core
