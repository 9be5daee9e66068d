#include "sim/FrameReceiver.h"

#include <algorithm>

namespace rfid::sim {

namespace {

constexpr std::uint8_t kHeader = 0xAB;

bool isModeByte(std::uint8_t byte)
{
    return byte >= 0x02 && byte <= 0x05;
}

} // namespace

std::optional<Received> FrameReceiver::push(std::uint8_t byte, Millis now)
{
    std::optional<Received> done = expire(now);
    // A unit just taken counts as a pause: paced, a frame is answered before
    // the gap has passed, and the tool may send a mode command right after
    // the answer.
    const bool afterGap = done || m_unitTaken || !m_lastByte || now - *m_lastByte >= kInterByteGap;
    m_unitTaken = false;
    m_lastByte = now;
    take(byte);
    if (m_state == State::Hunting)
        hunt(byte, afterGap);
    return done;
}

void FrameReceiver::take(std::uint8_t byte)
{
    switch (m_state) {
    case State::Hunting:
        break;
    case State::ModeCandidate:
        // Not alone after all: the mode byte was noise; look at this byte afresh.
        m_state = State::Hunting;
        break;
    case State::Length:
        if (byte < 2) { // no room for a code byte: not a frame
            m_state = State::Hunting;
            break;
        }
        m_expected = std::size_t(byte) - 1;
        m_state = State::Body;
        break;
    case State::Body:
        m_bytes.push_back(byte);
        if (m_bytes.size() == m_expected)
            m_state = State::Complete;
        break;
    case State::Complete:
        m_state = State::Discard; // longer than its length byte says
        break;
    case State::Discard:
        break;
    }
}

void FrameReceiver::hunt(std::uint8_t byte, bool afterGap)
{
    // Outside a frame only a header or a lone mode byte starts something;
    // every other byte is ignored.
    if (byte == kHeader) {
        m_bytes.clear();
        m_state = State::Length;
    } else if (afterGap && isModeByte(byte)) {
        m_bytes.assign(1, byte);
        m_state = State::ModeCandidate;
    }
}

std::optional<Received> FrameReceiver::expire(Millis now)
{
    if (m_state == State::Hunting || !m_lastByte || now - *m_lastByte < quietNeeded())
        return std::nullopt;
    const State state = m_state;
    const Millis at = *m_lastByte + quietNeeded();
    m_state = State::Hunting;
    m_unitTaken = true;
    switch (state) {
    case State::ModeCandidate:
        return Received{Received::Kind::ModeCommand, m_bytes, at};
    case State::Complete:
        return Received{Received::Kind::Frame, m_bytes, at};
    case State::Body:
    case State::Discard: {
        const std::size_t codeBytes = std::min<std::size_t>(m_bytes.size(), 1);
        return Received{Received::Kind::BadLength,
                        Bytes(m_bytes.begin(), m_bytes.begin() + codeBytes), at};
    }
    case State::Length:
    case State::Hunting:
        break;
    }
    return std::nullopt;
}

std::optional<Millis> FrameReceiver::deadline() const
{
    if (m_state == State::Hunting || !m_lastByte)
        return std::nullopt;
    return *m_lastByte + quietNeeded();
}

// A frame its length byte says is whole waits only for the complete-frame
// delay; anything the length byte does not describe waits for the gap.
Millis FrameReceiver::quietNeeded() const
{
    return m_state == State::Complete ? m_completeDelay : kInterByteGap;
}

void FrameReceiver::reset()
{
    m_state = State::Hunting;
    m_bytes.clear();
    m_lastByte.reset();
    m_unitTaken = false;
}

} // namespace rfid::sim
