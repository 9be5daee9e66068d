#pragma once

#include "sim/Types.h"

#include <algorithm>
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
// command is ignored) and has as many bytes as its length byte says. Once its
// last byte is in, it is taken after the complete-frame delay (by default the
// inter-byte gap; the module's processing time when the line is paced). A
// frame followed by more bytes within that delay is too long, and a frame
// still short of its length when the line has been quiet for kInterByteGap is
// cut short: both are bad, and the bytes up to the next gap go with them. A
// mode command is a byte 02 to 05 with a gap after it, and before it a gap or
// a unit just taken.
class FrameReceiver
{
public:
    static constexpr Millis kInterByteGap = 50;

    // How long after its last byte a complete frame is taken (0 or more).
    void setCompleteFrameDelay(Millis delay) { m_completeDelay = std::max<Millis>(delay, 0); }
    Millis completeFrameDelay() const { return m_completeDelay; }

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
    Millis quietNeeded() const;

    State m_state = State::Hunting;
    Bytes m_bytes;
    std::size_t m_expected = 0;
    std::optional<Millis> m_lastByte;
    Millis m_completeDelay = kInterByteGap;
    bool m_unitTaken = false; // since the last byte
};

} // namespace rfid::sim
