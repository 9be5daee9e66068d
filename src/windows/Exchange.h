#pragma once

#include "core/FrameReader.h"
#include "core/Protocol.h"

#include <QByteArray>
#include <QString>

namespace rfid::windows {

class TerminalSide;

// One exchange with the module, on the user interface thread:
//
// 1. What is waiting on the port belongs to no command (a late reply, a
//    report, noise): it is read once, at most kMaxStrayBytes, and dropped;
//    the trace lists it as discarded.
// 2. The command goes out in one write.
// 3. The thread sleeps the design's 200 ms, counted from when the command
//    has left the port: its own time on the line at 10 bits a byte comes
//    first.
// 4. The reply is read by frames (core::FrameReader). A reply still
//    incomplete, or not yet begun, is waited for with the event loop running
//    (no user input is taken meanwhile): the bytes it still lacks at 10
//    bits each, or the whole reply's line time when nothing has come, plus
//    kReplyMarginMs. Only then is it given up.
//
// The dispatcher is busy meanwhile, so the terminal leaves the bytes alone.
//
// Waiting::ByFrames leaves out step 3 and lets user input in during step 4:
// for a window that reads many blocks in a row and stays usable meanwhile
// (the card map), which itself disables what must not start during it.
class Exchange
{
public:
    enum class Waiting {
        DesignFloor, // the function windows: 200 ms, then frames; no user input
        ByFrames,    // frames only, from the moment the command is written
    };

    // Bounds the read of step 1, so a flooding device cannot hold a command
    // back for long.
    static constexpr qint64 kMaxStrayBytes = 64 * 1024;
    // Time a module may take beyond the line time of the bytes still missing.
    static constexpr int kReplyMarginMs = 100;

    explicit Exchange(TerminalSide &terminal, Waiting waiting = Waiting::DesignFloor)
        : m_terminal(terminal), m_waiting(waiting)
    {
    }

    // Steps 1 to 3 (1 and 2 with ByFrames): for commands whose answer is read elsewhere (a mode's
    // reports, EndFunction's discarded reply).
    void send(const QByteArray &frame);

    // Steps 1 to 4: the reply frame to command, or nothing when none came
    // in time. largestReply bounds the wait for a reply that has not begun
    // (core::protocol::largestReply).
    QByteArray request(core::protocol::Command command, const QByteArray &frame, int largestReply);

    // The device went away during the exchange (already reported to the
    // user by the main window): the function ends without another word.
    bool portLost() const;

    // Plain text (00 skipped) or hex text of any number of bytes.
    static QString formatAll(QByteArrayView bytes, bool hex);

private:
    int lineTimeMs(qsizetype bytes) const;
    void waitForReply(core::protocol::FrameReader &reader, int largestReply);

    TerminalSide &m_terminal;
    Waiting m_waiting;
    qsizetype m_sentBytes = 0;
};

} // namespace rfid::windows
