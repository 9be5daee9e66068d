#pragma once

#include "sim/LineTime.h"

namespace rfid::sim {

// When the bytes the tool wrote have really arrived. A pseudo-terminal hands
// over a whole write at once, but on a serial line each byte takes its line
// time: a byte read at t has arrived at max(t, previous byte's arrival) plus
// one byte time. Arrivals are kept as a run of back-to-back bytes from a start
// time, so that rounding to milliseconds does not add up over a long write.
class ArrivalClock
{
public:
    // A new rate applies to the bytes after those already timed.
    void setLineTime(const LineTime &line)
    {
        if (line == m_line)
            return;
        m_runStart = lastArrival();
        m_runBytes = 0;
        m_line = line;
    }
    const LineTime &lineTime() const { return m_line; }

    // The arrival of the next byte, there to be taken from the pty at readAt.
    Millis arrive(Millis readAt)
    {
        if (m_line.isInstant() || readAt >= lastArrival()) {
            m_runStart = std::max(readAt, m_runStart);
            m_runBytes = 0;
        }
        ++m_runBytes;
        return lastArrival();
    }
    void reset()
    {
        m_runStart = 0;
        m_runBytes = 0;
    }

    // When the last byte timed so far has arrived (or arrives).
    Millis lastArrival() const { return m_runStart + m_line.duration(m_runBytes); }
    // How many more bytes, there to be taken from readAt on, have arrived by
    // the time by: after the bytes already timed when those are still on
    // their way at readAt, else in a new run from readAt. Not for an instant
    // line, where every byte arrives when read.
    std::int64_t arrivingBy(Millis by, Millis readAt) const
    {
        if (readAt >= lastArrival())
            return m_line.bytesIn(by - readAt);
        return std::max<std::int64_t>(m_line.bytesIn(by - m_runStart) - m_runBytes, 0);
    }

private:
    LineTime m_line;
    Millis m_runStart = 0;
    std::int64_t m_runBytes = 0;
};

} // namespace rfid::sim
