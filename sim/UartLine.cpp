#include "sim/UartLine.h"

#include <cmath>

namespace rfid::sim {
namespace {

constexpr int kBitsPerCharacter = 10; // start, 8 data, stop

// The line's level at time t (in the sender's bit times): idle is 1.
bool levelAt(const Bytes &sent, double t)
{
    if (t < 0)
        return true;
    const auto bit = std::size_t(std::floor(t));
    const std::size_t character = bit / kBitsPerCharacter;
    if (character >= sent.size())
        return true;
    const std::size_t position = bit % kBitsPerCharacter;
    if (position == 0)
        return false; // start bit
    if (position == kBitsPerCharacter - 1)
        return true; // stop bit
    return (sent[character] >> (position - 1)) & 1;
}

} // namespace

Bytes heardAtRate(const Bytes &sent, int sentBaud, int heardBaud)
{
    if (sentBaud <= 0 || heardBaud <= 0 || sentBaud == heardBaud)
        return sent;
    // The receiver's bit time in the sender's bit times; it looks for an
    // edge at 16 times its own rate, as UARTs do.
    const double bit = double(sentBaud) / heardBaud;
    const double step = bit / 16;
    const double end = double(sent.size() * kBitsPerCharacter);
    Bytes heard;
    double t = 0;
    bool wasHigh = true;
    while (t < end) {
        const bool high = levelAt(sent, t);
        if (!(wasHigh && !high)) {
            wasHigh = high;
            t += step;
            continue;
        }
        // A start bit: the data bits in the middle of each bit time.
        std::uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
            if (levelAt(sent, t + bit * (1.5 + i)))
                byte = std::uint8_t(byte | (1 << i));
        }
        heard.push_back(byte);
        // After the stop bit's middle; a 0 there (framing error) must go
        // back to 1 before the next start bit counts.
        t += bit * 9.5;
        wasHigh = levelAt(sent, t);
    }
    return heard;
}

} // namespace rfid::sim
