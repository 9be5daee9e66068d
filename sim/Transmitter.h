#pragma once

#include "sim/LineTime.h"
#include "sim/Types.h"

#include <deque>
#include <optional>
#include <vector>

namespace rfid::sim {

// The module's sending side: one message on the line at a time, each byte
// handed out once its line time has passed, so that what the pty delivers at
// once reaches the tool at the pace of a serial line. A message may come in
// pieces with pauses between them (a split reply); nothing else goes out
// between its pieces. With an instant line time every piece is one write at
// its time, as a pty would carry it.
//
// Clock-free like the engine: told the time, never reading a clock.
class Transmitter
{
public:
    // Bytes queued and not yet sent beyond which new messages are dropped, as
    // by a module whose transmit buffer is full (a flood of reports at a fast
    // auto-tap on a slow line would otherwise grow without end).
    static constexpr std::size_t kQueueLimit = 4096;

    struct Piece
    {
        Bytes bytes;
        Millis pauseBefore = 0; // after the previous piece's last byte
    };

    // Queues a message that may start at due (messages go out in the order of
    // their due times; equal times keep their order). False when the queue is
    // full and the message was dropped.
    bool queue(Millis due, std::vector<Piece> pieces);
    // Unasked bytes (line noise): they wait for the line to be free and never
    // go inside a message. At most one such write waits; a newer one replaces
    // it, so that noise faster than the line cannot pile up.
    void queueNoise(Millis due, Bytes bytes);
    // The line rate for what is sent from now on; bytes already out keep
    // their times.
    void setLineTime(const LineTime &line, Millis now);
    // The writes due by now, oldest first.
    std::vector<Bytes> poll(Millis now);
    // When poll() next has a byte to give.
    std::optional<Millis> nextDeadline() const;
    // True while a message is queued or on its way.
    bool isBusy() const { return m_active || !m_queue.empty(); }
    void clear();

private:
    struct Message
    {
        Millis due;
        std::deque<Piece> pieces;
    };

    std::optional<Message> *nextCandidate();
    bool startNext(Millis now);
    bool sendDue(Millis now, std::vector<Bytes> &writes);
    void finishPiece();
    std::size_t queuedBytes() const;

    LineTime m_line;
    std::deque<Message> m_queue; // by due time
    std::optional<Message> m_noise;
    std::optional<Message> m_active;
    Millis m_pieceStart = 0;     // when the current piece's first byte began
    std::size_t m_pieceBase = 0; // bytes of the piece sent before m_pieceStart
    std::size_t m_sent = 0;      // bytes of the current piece handed out
    Millis m_lineFree = 0;       // when the last byte sent has crossed the line
};

} // namespace rfid::sim
