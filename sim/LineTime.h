#pragma once

#include "sim/Types.h"

#include <algorithm>
#include <cstdint>

namespace rfid::sim {

// Time on the serial line at the rate the tool set: every byte takes ten bit
// times (start bit, 8 data bits, stop bit; the pty is always 8N1). Rate 0
// means no line time: bytes move at once.
class LineTime
{
public:
    static constexpr int kBitsPerByte = 10;
    static constexpr int kMaxBaud = 4'000'000;

    LineTime() = default;
    explicit LineTime(int baud) : m_baud(std::clamp(baud, 0, kMaxBaud)) {}

    int baud() const { return m_baud; }
    bool isInstant() const { return m_baud == 0; }

    // Milliseconds until count bytes have crossed the line, rounded up: the
    // last of them is complete only then.
    Millis duration(std::int64_t count) const
    {
        if (isInstant() || count <= 0)
            return 0;
        const std::int64_t bits = count * kBitsPerByte * 1000;
        return (bits + m_baud - 1) / m_baud;
    }
    // Whole bytes that cross the line in elapsed milliseconds.
    std::int64_t bytesIn(Millis elapsed) const
    {
        if (elapsed < 0)
            return 0;
        return elapsed * m_baud / (kBitsPerByte * 1000);
    }

    bool operator==(const LineTime &) const = default;

private:
    int m_baud = 0;
};

} // namespace rfid::sim
