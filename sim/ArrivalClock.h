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

    // The arrival of the next byte, read from the pty at readAt.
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

private:
    Millis lastArrival() const { return m_runStart + m_line.duration(m_runBytes); }

    LineTime m_line;
    Millis m_runStart = 0;
    std::int64_t m_runBytes = 0;
};

} // namespace rfid::sim
