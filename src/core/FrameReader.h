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

// One report of a mode: the bytes between two quiet gaps of the line.
struct Report
{
    QByteArray bytes;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    // The results it holds, each its bytes and meaning (none when the report
    // is not a whole number of results); why says what was not shown.
    QList<QByteArray> results;
    QList<Meaning> meanings;
    QString why;
};

// Cuts what arrives in a reporting mode into reports at the line's quiet
// gaps, measured between the bytes' arrival times, not between polls. A
// report is judged when the line has been quiet for the gap after its last
// byte: a whole number of results (four bytes a serial number, one byte a
// list result) gives each result; any other length gives none, and why says
// so. A report that never meets a gap is judged at kMaxReportBytes.
class ReportReader
{
public:
    // Between 40 and 60 ms: longer than the pause inside a reply that a
    // module writes in two pieces (about 30 ms), far shorter than two cards
    // presented one after the other.
    static constexpr int kQuietGapMs = 50;
    static constexpr qsizetype kMaxReportBytes = 4096;

    explicit ReportReader(Command mode, int gapMs = kQuietGapMs) : m_mode(mode), m_gapMs(gapMs) {}

    Command mode() const { return m_mode; }
    // Bytes that arrived at ms. A gap before them closes the open report.
    void feed(QByteArrayView bytes, qint64 ms);
    // Reports closed by now (a quiet gap since the open report's last byte).
    QList<Report> take(qint64 now);
    // Closes the open report, gap or not (the window closes).
    QList<Report> finish();
    // When the open report will be closed by its gap; -1 when none is open.
    qint64 closesAt() const;

private:
    void close();
    Report judge(QByteArray bytes, qint64 firstMs, qint64 lastMs) const;

    Command m_mode;
    int m_gapMs;
    QByteArray m_open;
    qint64 m_firstMs = 0;
    qint64 m_lastMs = 0;
    QList<Report> m_closed;
};

// Line time of n bytes at a rate, 10 bits a byte (start, 8 data, stop), in
// whole milliseconds rounded up.
int lineTimeMs(qsizetype bytes, qint32 baudRate);

} // namespace rfid::core::protocol
