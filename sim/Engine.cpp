/*
 * Plays the module's side of the serial protocol on a clock that the caller supplies. feed() gives
 * each byte an arrival time and pushes it into the receiver; a finished unit goes to execute(),
 * which switches the mode or runs a framed command. Answers and card reports pass through send()
 * to the transmitter, and poll() hands them out when due. poll() also finishes units that were
 * waiting for time to pass and runs the auto-tap and noise timers. Timed calls that change state
 * go through advanceTo(), so the clock never runs backwards.
 */
#include "sim/Engine.h"

#include <algorithm>
#include <cstdint>

namespace rfid::sim {

namespace {

// Command codes; a failure answer carries the complement FF - code.
constexpr std::uint8_t kCardTypeRequest = 0x01;
constexpr std::uint8_t kReadBlock = 0x03;
constexpr std::uint8_t kWriteBlock = 0x04;
constexpr std::uint8_t kReadEeprom = 0x09;
constexpr std::uint8_t kWriteEeprom = 0x0A;
constexpr std::uint8_t kEndFunction = 0x10;

// Mode commands, which double as the success reports of the list modes.
constexpr std::uint8_t kSerialNumberMode = 0x02;
// 03 and 04 are also the codes of kReadBlock and kWriteBlock; the kind of the received unit, not
// the byte, tells execute() which is meant.
constexpr std::uint8_t kAddToListMode = 0x03;
constexpr std::uint8_t kCheckListMode = 0x04;
constexpr std::uint8_t kRemoveFromListMode = 0x05;

// A reply's length byte counts itself, the code and the data, so a ReadEeprom
// answer can carry at most FF - 2 bytes.
constexpr int kMaxReplyData = 0xFF - 2;

std::uint8_t failed(std::uint8_t code)
{
    // For example, a failed ReadBlock (03) answers FC and a failed WriteEeprom (0A) answers F5.
    return static_cast<std::uint8_t>(0xFF - code);
}

// Layout: AB, length, code, data. The S50 card type answer is AB 04 01 04 00, where the length 04
// counts itself, the code and two data bytes. Data must stay within kMaxReplyData, or the length
// byte wraps.
Bytes frame(std::uint8_t code, const Bytes &data = {})
{
    Bytes out(data.size() + 3);
    out[0] = 0xAB;
    out[1] = static_cast<std::uint8_t>(data.size() + 2);
    out[2] = code;
    std::copy(data.begin(), data.end(), out.begin() + 3);
    return out;
}

std::optional<KeyType> keyType(std::uint8_t byte)
{
    if (byte == 0x00)
        return KeyType::A;
    if (byte == 0x01)
        return KeyType::B;
    return std::nullopt;
}

// Nothing is checked here: the caller must already know that offset + N bytes are present.
template<std::size_t N> std::array<std::uint8_t, N> slice(const Bytes &bytes, std::size_t offset)
{
    std::array<std::uint8_t, N> out;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
    return out;
}

int address(std::uint8_t high, std::uint8_t low)
{
    return (high << 8) | low;
}

} // namespace

Millis Engine::advanceTo(Millis now)
{
    m_now = std::max(m_now, now);
    return m_now;
}

void Engine::feed(const std::uint8_t *data, std::size_t size, Millis now,
                  std::optional<Millis> readAt)
{
    now = advanceTo(now);
    // All bytes of one call share this start time; the arrival clock spaces them out from there
    // when the line is paced.
    const Millis from = std::min(readAt.value_or(now), now);
    for (std::size_t i = 0; i < size; ++i) {
        // A unit is executed before the next byte is pushed, so several commands in one read take
        // effect in order.
        if (const auto unit = m_receiver.push(data[i], m_arrivals.arrive(from)))
            execute(*unit);
    }
}

std::size_t Engine::receiveRoom(Millis now, std::optional<Millis> readAt) const
{
    if (m_arrivals.lineTime().isInstant())
        return SIZE_MAX;
    // With the last taken byte due 15 ms from now the receiver counts as full; at 10 ms or less it
    // takes bytes again, up to 20 ms ahead.
    if (m_arrivals.lastArrival() - now > kReceiveRefill)
        return 0;
    const Millis from = std::min(readAt.value_or(now), now);
    // At least one byte is allowed, since at a low rate a single byte can take longer than the
    // whole FIFO time and nothing would ever be taken.
    return std::size_t(std::max<std::int64_t>(m_arrivals.arrivingBy(now + kReceiveFifo, from), 1));
}

std::optional<Millis> Engine::receiveRoomAt() const
{
    if (m_arrivals.lineTime().isInstant())
        return std::nullopt;
    // The first moment at which the fullness test in receiveRoom() no longer holds.
    return m_arrivals.lastArrival() - kReceiveRefill;
}

std::vector<Bytes> Engine::poll(Millis now)
{
    now = advanceTo(now);
    // The order matters: expired units and timers queue their output first and the transmitter is
    // asked last, so what they queue can leave in this same call if it is due.
    if (const auto unit = m_receiver.expire(now))
        execute(*unit);
    runTimers(now);
    return m_transmitter.poll(now);
}

std::optional<Millis> Engine::nextDeadline() const
{
    // Each source that poll() serves has to be considered here, or a caller sleeping until the
    // deadline would miss it. A timer with interval 0 is off, and its leftover next time must not
    // count.
    std::optional<Millis> next = m_receiver.deadline();
    const auto consider = [&next](Millis at) { next = next ? std::min(*next, at) : at; };
    if (const auto sending = m_transmitter.nextDeadline())
        consider(*sending);
    if (m_autoTapInterval > 0)
        consider(m_nextAutoTap);
    if (m_faults.noiseInterval > 0)
        consider(m_nextNoise);
    return next;
}

void Engine::hangUp()
{
    m_receiver.reset();
    m_arrivals.reset();
    m_transmitter.clear();
}

void Engine::reset(Millis now)
{
    now = advanceTo(now);
    hangUp();
    m_mode = Mode::Idle;
    // Both counters restart, so "every Nth" is counted afresh, and both timers wait a full
    // interval from now.
    m_commands = 0;
    m_acceptedWrites = 0;
    m_nextAutoTap = now + m_autoTapInterval;
    m_nextNoise = now + m_faults.noiseInterval;
}

void Engine::placeCard(const Card &card, Millis now)
{
    m_card = card;
    present(advanceTo(now));
}

void Engine::removeCard()
{
    m_card.reset();
}

bool Engine::tap(Millis now)
{
    if (!m_card)
        return false;
    present(advanceTo(now));
    return true;
}

void Engine::setPacing(const Pacing &pacing, Millis now)
{
    m_pacing = pacing;
    m_pacing.processing = std::clamp<Millis>(pacing.processing, 0, Pacing::kMaxProcessing);
    // Paced, a complete frame waits for the processing time; unpaced, for the inter-byte gap.
    m_receiver.setCompleteFrameDelay(m_pacing.paced ? m_pacing.processing
                                                    : FrameReceiver::kInterByteGap);
    applyLineTime(advanceTo(now));
}

void Engine::setBaudRate(int baud, Millis now)
{
    m_baud = std::clamp(baud, 0, LineTime::kMaxBaud);
    applyLineTime(advanceTo(now));
}

void Engine::applyLineTime(Millis now)
{
    // Unpaced, rate 0 makes the line instant. m_baud keeps the tool's rate meanwhile, so turning
    // pacing on later picks it up. Both directions get the same line time.
    const LineTime line(m_pacing.paced ? m_baud : 0);
    m_arrivals.setLineTime(line);
    m_transmitter.setLineTime(line, now);
}

void Engine::setFaults(const FaultOptions &faults, Millis now)
{
    m_faults = faults;
    // Out-of-range numbers are pulled to the nearest limit: a delay of -5 becomes 0. Every call
    // also reseeds the noise and restarts its interval, even if only another option changed.
    m_faults.replyDelay = std::clamp<Millis>(faults.replyDelay, 0, FaultOptions::kMaxReplyDelay);
    m_faults.noiseInterval =
        std::clamp<Millis>(faults.noiseInterval, 0, FaultOptions::kMaxNoiseInterval);
    m_faults.ignoreEvery = std::clamp(faults.ignoreEvery, 0, FaultOptions::kMaxIgnoreEvery);
    m_faults.dropWrites = std::clamp(faults.dropWrites, 0, FaultOptions::kMaxDropWrites);
    m_noise.seed(faults.noiseSeed);
    m_nextNoise = advanceTo(now) + m_faults.noiseInterval;
}

void Engine::setAutoTapInterval(Millis interval, Millis now)
{
    m_autoTapInterval = std::clamp<Millis>(interval, 0, kMaxAutoTapInterval);
    m_nextAutoTap = advanceTo(now) + m_autoTapInterval;
}

void Engine::execute(const Received &unit)
{
    // Every unit counts, ignored and malformed ones too. With ignoreEvery at 3, units 3, 6 and 9
    // stop here, before any effect, so an ignored mode command leaves the old mode active.
    ++m_commands;
    if (m_faults.ignoreEvery > 0 && m_commands % std::uint64_t(m_faults.ignoreEvery) == 0)
        return;
    // The unit's own time is passed on rather than the current one, so a late poll() does not move
    // the reply's due time.
    switch (unit.kind) {
    case Received::Kind::ModeCommand:
        enterMode(unit.bytes.front(), unit.at);
        break;
    case Received::Kind::Frame:
        runFrame(unit.bytes, unit.at);
        break;
    case Received::Kind::BadLength:
        // The tool computes WriteEeprom's length byte from its count field, so
        // a mismatch with the data sent is a user's mistake worth a failure
        // answer; any other malformed frame is dropped.
        if (unit.bytes == Bytes{kWriteEeprom})
            send(frame(failed(kWriteEeprom)), unit.at);
        break;
    }
}

void Engine::runFrame(const Bytes &command, Millis at)
{
    // The first byte is the code, so the command must not be empty. The read and write methods
    // answer a wrong parameter count with a failure, while stray parameters on a card type request
    // or end function, like an unknown code, get silence.
    const Bytes params(command.begin() + 1, command.end());
    switch (command.front()) {
    case kCardTypeRequest:
        if (params.empty())
            send(cardType(), at);
        break;
    case kReadBlock:
        send(readBlock(params), at);
        break;
    case kWriteBlock:
        send(writeBlock(params), at);
        break;
    case kReadEeprom:
        send(readEeprom(params), at);
        break;
    case kWriteEeprom:
        send(writeEeprom(params), at);
        break;
    case kEndFunction:
        if (params.empty()) {
            m_mode = Mode::Idle;
            send(frame(kEndFunction), at);
        }
        break;
    default:
        break;
    }
}

Bytes Engine::cardType() const
{
    if (!m_card)
        return frame(failed(kCardTypeRequest));
    // Card type answer: the ATQA as the module reports it.
    return frame(kCardTypeRequest,
                 m_card->type() == CardType::S50 ? Bytes{0x04, 0x00} : Bytes{0x02, 0x00});
}

// The size is tested before params[1] is touched, and exactly 8 bytes also make the key slice
// valid. A missing card, a bad key type and a refused read all give the same failure answer.
Bytes Engine::readBlock(const Bytes &params) const
{
    // block, key type, key (6)
    const auto type = params.size() == 8 ? keyType(params[1]) : std::nullopt;
    if (!m_card || !type)
        return frame(failed(kReadBlock));
    const auto data = m_card->read(params[0], *type, slice<6>(params, 2));
    if (!data)
        return frame(failed(kReadBlock));
    return frame(kReadBlock, Bytes(data->begin(), data->end()));
}

Bytes Engine::writeBlock(const Bytes &params)
{
    // block, key type, key (6), data (16)
    const auto type = params.size() == 24 ? keyType(params[1]) : std::nullopt;
    if (!m_card || !type)
        return frame(failed(kWriteBlock));
    // The write is really carried out and then undone from this copy, so the card's own checks
    // decide whether it succeeds, and only accepted writes are counted.
    const Card before = *m_card;
    if (!m_card->write(params[0], *type, slice<6>(params, 2), slice<16>(params, 8)))
        return frame(failed(kWriteBlock));
    if (dropsAcceptedWrite())
        *m_card = before;
    return frame(kWriteBlock);
}

Bytes Engine::readEeprom(const Bytes &params) const
{
    // address high, address low, count
    if (params.size() != 3 || params[2] > kMaxReplyData)
        return frame(failed(kReadEeprom));
    // A count of 0 or a range past the end comes back empty from the EEPROM and becomes a failure
    // answer.
    const auto data = m_eeprom.read(address(params[0], params[1]), params[2]);
    return data ? frame(kReadEeprom, *data) : frame(failed(kReadEeprom));
}

Bytes Engine::writeEeprom(const Bytes &params)
{
    // cover flag, address high, address low, data (n)
    if (params.size() < 3 || params[0] > 0x01)
        return frame(failed(kWriteEeprom));
    const Bytes data(params.begin() + 3, params.end());
    const int at = address(params[1], params[2]);
    // Must be read before the write. Whatever range write() accepts, read() accepts too, so an
    // accepted write has its old bytes here.
    const std::optional<Bytes> before = m_eeprom.read(at, int(data.size()));
    if (!m_eeprom.write(at, data, params[0] == 0x01))
        return frame(failed(kWriteEeprom));
    // The counter call stands first so that each accepted write is counted. Restoring needs cover,
    // because the target now holds the new data, which need not be FF.
    if (dropsAcceptedWrite() && before)
        m_eeprom.write(at, *before, true);
    return frame(kWriteEeprom);
}

bool Engine::dropsAcceptedWrite()
{
    // One count serves card and EEPROM together: with dropWrites at 2, a block write followed by
    // an EEPROM write loses the latter.
    ++m_acceptedWrites;
    return m_faults.dropWrites > 0 && m_acceptedWrites % std::uint64_t(m_faults.dropWrites) == 0;
}

void Engine::enterMode(std::uint8_t command, Millis at)
{
    switch (command) {
    case kSerialNumberMode:
        m_mode = Mode::SerialNumber;
        present(at); // a card already lying there is reported once
        break;
    case kAddToListMode:
        // Unlike serial number mode, the list modes do not touch a card already lying there; it is
        // handled at its next presentation.
        m_mode = Mode::AddToList;
        break;
    case kCheckListMode:
        m_mode = Mode::CheckList;
        break;
    case kRemoveFromListMode:
        m_mode = Mode::RemoveFromList;
        break;
    default:
        break;
    }
}

void Engine::present(Millis at)
{
    if (!m_card)
        return;
    const Uid uid = m_card->uid();
    // Reports are a single bare byte without a frame: adding a UID sends 03, or FC when the list
    // refuses it.
    const auto report = [&](bool ok, std::uint8_t code) {
        send(Bytes{ok ? code : failed(code)}, at);
    };
    switch (m_mode) {
    case Mode::Idle:
        break;
    case Mode::SerialNumber:
        // Sent as the bare UID bytes, with no header or length.
        send(Bytes(uid.begin(), uid.end()), at);
        break;
    case Mode::AddToList:
        report(m_list.add(uid), kAddToListMode);
        break;
    case Mode::RemoveFromList:
        report(m_list.remove(uid), kRemoveFromListMode);
        break;
    case Mode::CheckList:
        report(m_list.contains(uid), kCheckListMode);
        break;
    }
}

void Engine::send(const Bytes &bytes, Millis at)
{
    const Millis due = at + m_faults.replyDelay;
    if (!m_faults.splitReplies || bytes.size() < 2) {
        m_transmitter.queue(due, {{bytes, 0}});
        return;
    }
    // With an odd size the second half is the longer one: 5 bytes go as 2 and 3. Both are queued
    // in one call, as parts of one message.
    const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
    m_transmitter.queue(due,
                        {{Bytes(bytes.begin(), half), 0}, {Bytes(half, bytes.end()), kSplitPause}});
}

void Engine::runTimers(Millis now)
{
    // Ticks missed by a late poll are run as one, at the latest tick's time.
    if (m_autoTapInterval > 0 && now >= m_nextAutoTap) {
        // Finds the latest tick not after now. With an interval of 100, a tick due at 1000 and a
        // poll at 1250, the tick is 1200 and the next 1300, so the rhythm holds and only one
        // presentation is made.
        const Millis tick = now - (now - m_nextAutoTap) % m_autoTapInterval;
        m_nextAutoTap = tick + m_autoTapInterval;
        present(tick);
    }
    if (m_faults.noiseInterval > 0 && now >= m_nextNoise) {
        const Millis tick = now - (now - m_nextNoise) % m_faults.noiseInterval;
        m_nextNoise = tick + m_faults.noiseInterval;
        std::uniform_int_distribution<int> count(1, 3), value(0, 0xFF);
        Bytes noise(static_cast<std::size_t>(count(m_noise)));
        for (auto &byte : noise)
            byte = static_cast<std::uint8_t>(value(m_noise));
        // Noise bypasses send(), so the reply delay and reply splitting do not apply to it.
        m_transmitter.queueNoise(tick, std::move(noise));
    }
}

} // namespace rfid::sim
