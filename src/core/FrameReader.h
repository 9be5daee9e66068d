#pragma once

#include "Protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Reading what the module sends, as it arrives: bytes and their arrival
// times in, frames, reports and stray bytes out. Pure; the windows, the
// command line and the protocol trace each wait in their own way and feed
// what they read here.
namespace rfid::core::protocol {

// A run of bytes read from the module and what became of it.
struct Piece
{
    enum class Kind {
        Reply, // the reply to the command sent
        Frame, // a whole frame of another reply (late, doubled...): skipped whole
        Stray, // bytes that are no frame at all
    };
    Kind kind = Kind::Stray;
    QByteArray bytes;
    qint64 ms = 0; // arrival of its last byte
    QString why;   // Frame and Stray: why it is not the reply
};

// Finds the reply to one framed command in the bytes that follow it.
//
// A reply begins with AB, a length byte and a code that fit one of the
// command's reply rows (a ReadEeprom data reply may carry any n >= 1 bytes);
// it is complete when its length byte is satisfied. Bytes before it that are
// no such head are stray; an AB whose length and code fit no reply of the
// command is a false header, and the search goes on from the next byte. A
// whole frame of another known reply (a late reply to an earlier command) is
// skipped whole, never searched inside. Whatever follows the reply is read on
// the same way. At most one frame (256 bytes) is ever held.
//
// A head that fits some reply but is not yet complete may be a false header
// whose length byte asks for more than will ever come (AB 40 09 before a
// block reply). It gives way as soon as a whole reply to the command sent
// has arrived after its AB: that AB becomes a stray byte and the search goes
// on from the byte after it. A pause alone never abandons a head (a module
// may write a reply in two pieces some 30 ms apart); the caller does, with
// abandonBegun(), when its wait for the reply ends.
class FrameReader
{
public:
    // expected: the framed command sent; with None (or a mode) every frame
    // of a known reply is a Frame piece.
    explicit FrameReader(Command expected = Command::None) : m_expected(expected) {}

    Command expected() const { return m_expected; }
    void feed(QByteArrayView bytes, qint64 ms);
    // The pieces finished since the last call, in order of arrival.
    QList<Piece> take();

    bool replyFound() const { return m_replyFound; }
    // The reply, once found.
    const QByteArray &reply() const { return m_reply; }
    // A frame has begun (AB and at least the head) and lacks bytes.
    bool frameBegun() const { return !m_held.isEmpty(); }
    // The begun frame's bytes so far; empty when nothing is begun.
    const QByteArray &held() const { return m_held; }
    // Bytes the frame begun still lacks: for a head not yet whole, the
    // largest reply of the command less what came; 0 when nothing is begun.
    int missing(int largestReply) const;
    // Held bytes become a Stray piece that says why.
    void finish(const QString &why);
    // The wait for the reply is over while a frame is begun: the begun
    // frame's AB becomes a Stray piece that says why, and the bytes held
    // after it are searched again (they may hold the reply, begin another
    // frame or be stray).
    void abandonBegun(const QString &why);

private:
    void scan();
    bool replyAfterHead(QByteArrayView head);
    QString falseHeader(quint8 length, quint8 code);
    void emitPiece(Piece::Kind kind, qsizetype at, qsizetype size, QString why);

    Command m_expected;
    // The bytes not yet given out; once scan() returns, a begun frame
    // starting with its AB, or nothing.
    QByteArray m_held;
    // Where, from the begun frame's AB, the search for a whole reply after
    // it resumes: the bytes before cannot start one, whatever comes next.
    qsizetype m_searchFrom = 1;
    // The last false header's length and code and why: a flood of the same
    // false header shares one string.
    quint16 m_falseHead = 0xFFFF;
    QString m_falseWhy;
    qint64 m_lastMs = 0;
    bool m_replyFound = false;
    QByteArray m_reply;
    QList<Piece> m_done;
};

// One report of a mode: the bytes the module sent for one presentation,
// between two pauses of the line.
struct Report
{
    QByteArray bytes;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    // The results it holds, each its bytes and meaning; none when the report
    // is refused, and why says why.
    QList<QByteArray> results;
    QList<Meaning> meanings;
    QString why;
};

// Cuts what arrives in a reporting mode into reports at the line's pauses,
// measured between the bytes' arrival times, not between polls, and judges
// each as soon as it is closed:
// - a report that is a whole number of results (four bytes a serial number,
//   one byte a list result) closes once the line has paused for pauseMs()
//   after its last byte, so a module reporting every 40 ms gives one report
//   each time;
// - any report closes at the quiet gap (gapMs), whole or not; the bytes after
//   it begin the next report;
// - a report that never pauses is cut at kMaxReportBytes.
// A report is shown whole or refused whole: it is refused when it was cut at
// the size limit, is not a whole number of results, holds more than
// kMaxResultsInReport results, holds any result the mode does not give, or is
// a framed reply. Noise at full speed does not pause, and so comes in
// reports too long to be taken for results.
class ReportReader
{
public:
    // Between 40 and 60 ms: longer than the pause inside a reply that a
    // module writes in two pieces (about 30 ms), far shorter than two cards
    // presented one after the other.
    static constexpr int kQuietGapMs = 50;
    static constexpr qsizetype kMaxReportBytes = 4096;
    // A module reports one presentation at a time and pauses after it: more
    // results than this with no pause between them are noise.
    static constexpr int kMaxResultsInReport = 8;

    // baudRate: the line's rate, in bits a second; the pause that closes a
    // whole report is the line time of five bytes at it (at least 1 ms, at
    // most the gap). With baudRate <= 0 (not known) only the gap closes a
    // report. gapMs: the quiet gap, in milliseconds.
    ReportReader(Command mode, qint32 baudRate, int gapMs = kQuietGapMs);

    Command mode() const { return m_mode; }
    // The pause after which a whole report closes, in milliseconds.
    int pauseMs() const { return m_pauseMs; }
    // Bytes that arrived at ms. A pause before them that closes the open
    // report closes it before they are added.
    void feed(QByteArrayView bytes, qint64 ms);
    // Reports closed by now (a pause since the open report's last byte).
    QList<Report> take(qint64 now);
    // Closes the open report, pause or not (the window closes).
    QList<Report> finish();
    // The earliest time the open report may close: its last byte's arrival
    // plus pauseMs() when it is a whole number of results, plus the gap
    // otherwise; -1 when none is open.
    qint64 closesAt() const;

private:
    bool closedBy(qint64 now) const;
    bool whole() const;
    void close(bool cut);
    Report judge(QByteArray bytes, qint64 firstMs, qint64 lastMs, bool cut) const;
    QString refusal(QByteArrayView bytes, bool cut) const;

    Command m_mode;
    int m_gapMs;
    int m_pauseMs;
    QByteArray m_open;
    qint64 m_firstMs = 0;
    qint64 m_lastMs = 0;
    QList<Report> m_closed;
};

// Line time of n bytes at a rate, 10 bits a byte (start, 8 data, stop), in
// whole milliseconds rounded up.
int lineTimeMs(qsizetype bytes, qint32 baudRate);

} // namespace rfid::core::protocol
