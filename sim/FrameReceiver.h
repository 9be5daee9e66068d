#pragma once

#include "sim/Types.h"

#include <optional>

namespace rfid::sim {

// One unit the module took from the line, decided once the line has been
// quiet for the inter-byte gap.
struct Received
{
    enum class Kind {
        Frame,       // AB, length, code, parameters; bytes = code and parameters
        ModeCommand, // a lone byte 02, 03, 04 or 05; bytes = that byte
        BadLength,   // the frame's length byte disagreed with what arrived;
                     // bytes = its code byte, or empty when none arrived
    };
    Kind kind;
    Bytes bytes;
    Millis at; // when the closing gap ended
};

// Splits the byte stream from the tool into frames and mode commands.
//
// A frame starts at a header byte AB (anything before it that is not a mode
// command is ignored) and has as many bytes as its length byte says. It counts
// only when the line then stays quiet for kInterByteGap: a frame still short
// of its length at the gap, or followed by more bytes within the gap, is bad,
// and the bytes up to the next gap go with it. A mode command is a byte 02 to
// 05 with a gap before and after it.
class FrameReceiver
{
public:
    static constexpr Millis kInterByteGap = 50;

    // A byte received at now (times never decrease). Gives the unit that the
    // gap before this byte completed, if any.
    std::optional<Received> push(std::uint8_t byte, Millis now);
    // The pending unit once its closing gap has passed by now.
    std::optional<Received> expire(Millis now);
    // When expire() will have something to give; nothing while idle.
    std::optional<Millis> deadline() const;
    // Forgets any partial frame.
    void reset();

private:
    enum class State { Hunting, ModeCandidate, Length, Body, Complete, Discard };

    void hunt(std::uint8_t byte, bool afterGap);
    void take(std::uint8_t byte);

    State m_state = State::Hunting;
    Bytes m_bytes;
    std::size_t m_expected = 0;
    std::optional<Millis> m_lastByte;
};

} // namespace rfid::sim
