/*
 * Paces outgoing messages over a simulated serial line by working out, at each poll, how many
 * bytes have had time to cross. poll() makes a waiting message active once it is due and the line
 * is free, then hands out its pieces until one is unfinished. m_pieceStart, m_pieceBase and m_sent
 * place the current piece in time, and m_lineFree carries the end of one piece over to whatever
 * follows.
 */
#include "sim/Transmitter.h"

#include <algorithm>

namespace rfid::sim {

bool Transmitter::queue(Millis due, std::vector<Piece> pieces)
{
    std::size_t size = 0;
    for (const Piece &piece : pieces)
        size += piece.bytes.size();
    // Having nothing to send counts as success, and a message without bytes never enters m_queue.
    if (size == 0)
        return true;
    // Only waiting messages count, not the active one: with 4000 bytes queued, 96 more fit and 97
    // are refused.
    if (queuedBytes() + size > kQueueLimit)
        return false;
    const auto later = std::upper_bound(m_queue.begin(), m_queue.end(), due,
                                        [](Millis at, const Message &m) { return at < m.due; });
    m_queue.insert(later, Message{due, std::deque<Piece>(pieces.begin(), pieces.end())});
    return true;
}

void Transmitter::queueNoise(Millis due, Bytes bytes)
{
    if (!bytes.empty())
        m_noise = Message{due, {Piece{std::move(bytes), 0}}};
}

void Transmitter::setLineTime(const LineTime &line, Millis now)
{
    if (line == m_line)
        return;
    // Bytes handed out so far keep their times; the rest of the piece goes at
    // the new rate from now.
    if (m_active && m_pieceStart <= now) {
        // With 10 of 30 bytes out, the base becomes 10 and later polls add only what the new rate
        // carries from now. A piece whose start is still ahead needs no such split.
        m_pieceBase = m_sent;
        m_pieceStart = now;
    }
    m_line = line;
}

std::vector<Bytes> Transmitter::poll(Millis now)
{
    std::vector<Bytes> writes;
    while ((m_active || startNext(now)) && sendDue(now, writes)) {
    }
    return writes;
}

// The queued message due first, or the waiting noise when it is due earlier.
std::optional<Transmitter::Message> *Transmitter::nextCandidate()
{
    // On a tie the queued message goes first; nullptr sends startNext() to the queue.
    if (m_noise && (m_queue.empty() || m_noise->due < m_queue.front().due))
        return &m_noise;
    return nullptr;
}

bool Transmitter::startNext(Millis now)
{
    std::optional<Message> *noise = nextCandidate();
    if (!noise && m_queue.empty())
        return false;
    const Millis due = noise ? (*noise)->due : m_queue.front().due;
    // The piece starts at its scheduled time, not at the poll: due at 100 with the line taken
    // until 130 gives 130, and a poll at 150 then counts 20 ms of bytes.
    const Millis start = std::max(due, m_lineFree);
    if (start > now)
        return false;
    if (noise) {
        m_active = std::move(**noise);
        // A moved-from optional still holds a value, so without the reset the noise would be a
        // candidate again.
        noise->reset();
    } else {
        m_active = std::move(m_queue.front());
        m_queue.pop_front();
    }
    m_pieceStart = start;
    m_pieceBase = 0;
    m_sent = 0;
    return true;
}

// Hands out the bytes of the current piece whose time has come; true when
// the piece is done.
bool Transmitter::sendDue(Millis now, std::vector<Bytes> &writes)
{
    if (m_pieceStart > now)
        return false;
    const Bytes &bytes = m_active->pieces.front().bytes;
    std::size_t due = bytes.size();
    if (!m_line.isInstant()) {
        const auto crossed = std::size_t(m_line.bytesIn(now - m_pieceStart));
        due = std::min(bytes.size(), m_pieceBase + crossed);
    }
    if (due > m_sent) {
        writes.emplace_back(bytes.begin() + std::ptrdiff_t(m_sent),
                            bytes.begin() + std::ptrdiff_t(due));
        m_sent = due;
    }
    if (m_sent < bytes.size())
        return false;
    finishPiece();
    return true;
}

void Transmitter::finishPiece()
{
    auto &pieces = m_active->pieces;
    // Reckoned from the schedule, so a late poll does not delay what follows. Bytes before
    // m_pieceBase went out before m_pieceStart and are left out.
    m_lineFree =
        m_pieceStart + m_line.duration(std::int64_t(pieces.front().bytes.size() - m_pieceBase));
    pieces.pop_front();
    m_pieceBase = 0;
    m_sent = 0;
    if (pieces.empty()) {
        m_active.reset();
        return;
    }
    m_pieceStart = m_lineFree + pieces.front().pauseBefore;
}

std::optional<Millis> Transmitter::nextDeadline() const
{
    Millis start = 0;
    std::size_t after = 1; // the byte whose time is asked for, counted from start
    if (m_active) {
        start = m_pieceStart;
        // With base 10 and 14 bytes out, the next is the fifth byte since m_pieceStart.
        after = m_sent - m_pieceBase + 1;
    } else if (!m_queue.empty() || m_noise) {
        Millis due = m_noise ? m_noise->due : m_queue.front().due;
        if (!m_queue.empty())
            due = std::min(due, m_queue.front().due);
        start = std::max(due, m_lineFree);
    } else {
        return std::nullopt;
    }
    return m_line.isInstant() ? start : start + m_line.duration(std::int64_t(after));
}

std::size_t Transmitter::queuedBytes() const
{
    std::size_t size = 0;
    for (const Message &message : m_queue) {
        for (const Piece &piece : message.pieces)
            size += piece.bytes.size();
    }
    return size;
}

void Transmitter::clear()
{
    m_queue.clear();
    m_noise.reset();
    m_active.reset();
    m_pieceStart = 0;
    m_pieceBase = 0;
    m_sent = 0;
    // A leftover value would hold back the next message.
    m_lineFree = 0;
}

} // namespace rfid::sim
