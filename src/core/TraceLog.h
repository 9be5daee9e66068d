#pragma once

#include "FrameReader.h"
#include "ProtocolDecoder.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

namespace rfid::core {

// One line of the trace: a chunk written to the module, or a frame, report
// or run of stray bytes read from it.
struct TraceEntry
{
    qint64 msSinceOpen = 0; // a read: the arrival of its last byte
    decoder::Direction direction = decoder::Direction::ToModule;
    QByteArray bytes;
    // What the tool wrote last before this entry: a read means something only
    // against it (03 is Add Success only in AddToListMode).
    decoder::Command lastSent = decoder::Command::None;
    // The reading when the assembler already knows it (stray bytes, reports,
    // discarded bytes); empty: decode the bytes when the line is shown.
    QString reading;
    // A long run of stray bytes keeps only its first bytes: how many more
    // followed them, counted on the line with the ones it does not show.
    qint64 bytesNotKept = 0;

    // The trace line (decoder::traceLine), without a line break.
    QString line() const;
};

// How a chunk crossed the line: written by the tool, read by a caller, or
// read only to be dropped (what waited before a command, or after
// EndFunction).
enum class Chunk { Written, Read, Discarded };

// Stray pieces in a row (bytes with no header, false headers, a frame given
// up) as one trace entry, so that a device that floods the line makes one
// line, not one a byte. Bounded whatever the run's length: it keeps the first
// decoder::kMaxLineBytes bytes and counts the rest, and names its first
// kNamedReasons different reasons.
class StrayRun
{
public:
    static constexpr qsizetype kNamedReasons = 4;

    bool isOpen() const { return m_size > 0; }
    // Arrival of the run's last byte, in milliseconds since the port opened.
    qint64 lastMs() const { return m_lastMs; }
    // Whether the run is of bytes read only to be dropped (Chunk::Discarded).
    bool discarded() const { return m_discarded; }

    // Adds a piece; label says what it is on a line of its own ("stray" or
    // "unrecognised"), the piece's why what made it so.
    void add(const protocol::Piece &piece, const QString &label, bool discarded);
    // The run as an entry (lastSent: the command it came after); the run is
    // empty again.
    TraceEntry take(decoder::Command lastSent);

private:
    struct Reason
    {
        QString label;
        QString why;
        bool operator==(const Reason &) const = default;
    };
    QString reading() const;

    QByteArray m_kept;
    qint64 m_size = 0;
    qint64 m_lastMs = 0;
    bool m_discarded = false;
    QList<Reason> m_reasons;
    bool m_moreReasons = false;
};

// Turns the chunks of the port into trace entries, reading them as the
// windows and the command line do (core::FrameReader, core::ReportReader):
// a reply read in two pieces is one entry with the time of its last piece,
// and in a reporting mode each report (the bytes between two quiet gaps) is
// one entry. Stray and unrecognised bytes in a row are one entry (StrayRun)
// with the reasons, until a frame, a report, a written command, a change
// between read and discarded bytes or a pause of kPauseMs ends the run.
// Holds at most one frame or one report, and one bounded run.
class TraceAssembler
{
public:
    // A run of stray bytes ends when the line has been quiet this long after
    // its last byte: the gap that ends a report.
    static constexpr qint64 kPauseMs = protocol::ReportReader::kQuietGapMs;

    // The entries a chunk completes, in order.
    QList<TraceEntry> add(qint64 ms, Chunk kind, const QByteArray &bytes);
    // The entries time completes by now: a report after its quiet gap, a run
    // of stray bytes after its pause.
    QList<TraceEntry> poll(qint64 now);
    // Everything held, as entries, for the end of the trace: the open report,
    // the run of stray bytes and a frame begun, given up.
    QList<TraceEntry> finish();
    // When poll() has something to do; -1 for nothing.
    qint64 nextDeadline() const;

private:
    void flushHeld(const QString &why, QList<TraceEntry> &out);
    void readFrames(qint64 ms, const QByteArray &bytes, bool discarded, QList<TraceEntry> &out);
    void addReports(const QList<protocol::Report> &reports, bool discarded, QList<TraceEntry> &out);
    // An entry of its own: the open run ends before it.
    void append(TraceEntry entry, bool discarded, QList<TraceEntry> &out);
    void addStray(const protocol::Piece &piece, const QString &label, bool discarded,
                  QList<TraceEntry> &out);
    void closeRun(QList<TraceEntry> &out);
    TraceEntry readEntry(qint64 ms, QByteArray bytes, QString reading = {}) const;

    // The trace is not told the line's rate: reports pause as at 9600 baud,
    // the module's usual rate.
    static constexpr qint32 kBaudRate = 9600;

    decoder::Command m_lastSent = decoder::Command::None;
    protocol::FrameReader m_frames;
    // Whether the last bytes fed to m_frames were discarded: what a frame
    // begun and given up was.
    bool m_heldDiscarded = false;
    protocol::ReportReader m_reports{protocol::Command::None, kBaudRate};
    StrayRun m_run;
};

// A TraceAssembler fed from the port, for the trace's list and its file:
// the entries each chunk completes go to sink at once, and a report or a run
// of stray bytes whose quiet gap passes with nothing else arriving is closed
// on the port's clock by a timer.
class TraceFeed
{
public:
    using Sink = std::function<void(QList<TraceEntry>)>;
    explicit TraceFeed(Sink sink);

    void record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes);
    // The port's clock (milliseconds since it opened); without one, a report
    // or a run of stray bytes closes only when the next chunk comes.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Gives sink everything still held (TraceAssembler::finish()).
    void finish();

private:
    void closeDue();
    void schedule(qint64 now, qint64 soonestMs);

    Sink m_sink;
    TraceAssembler m_assembler;
    std::function<qint64()> m_clock;
    QTimer m_timer;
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
    // A row shows at most this many characters; line() and text() give the
    // whole line (itself bounded: decoder::kMaxLineBytes).
    static constexpr qsizetype kShownChars = 240;

    explicit TraceLog(QObject *parent = nullptr) : TraceLog(Limits{}, parent) {}
    explicit TraceLog(Limits limits, QObject *parent = nullptr);

    // Queues a chunk; its entries become rows at the next turn of the event
    // loop.
    void record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes);
    void record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes);
    // The port's clock (milliseconds since it opened), for closing a report
    // or a run of stray bytes after its quiet gap while nothing else arrives.
    void setClock(std::function<qint64()> clock) { m_feed.setClock(std::move(clock)); }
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

    void queue(QList<TraceEntry> entries);

    Limits m_limits;
    TraceFeed m_feed;
    std::deque<TraceEntry> m_entries;
    std::deque<TraceEntry> m_queue;
    qsizetype m_entryBytes = 0;
    qsizetype m_queueBytes = 0;
    qint64 m_dropped = 0;
    bool m_flushQueued = false;
};

} // namespace rfid::core
