#pragma once

#include "sim/ArrivalClock.h"
#include "sim/Card.h"
#include "sim/CardList.h"
#include "sim/Eeprom.h"
#include "sim/FrameReceiver.h"
#include "sim/Transmitter.h"
#include "sim/Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

namespace rfid::sim {

// How the module keeps line time. Unpaced (the default), bytes from the tool
// count as arrived when read, every frame is taken once the line has been
// quiet for the inter-byte gap, and replies are written whole at once. Paced,
// bytes arrive one line time apart at the rate the tool set, a complete frame
// is answered the processing time after its last byte, and replies leave at
// the line rate.
struct Pacing
{
    static constexpr Millis kDefaultProcessing = 10;
    static constexpr Millis kMaxProcessing = 10'000;

    bool paced = false;
    Millis processing = kDefaultProcessing; // 0 to kMaxProcessing
    // The module's own rate, in bits per second; 0: the rate the tool sets,
    // whatever it is. A tool at another rate hears garbage and is not
    // understood (see PtySimulator).
    int moduleBaud = 0;

    bool operator==(const Pacing &) const = default;
};

// Misbehaviour on request, for robustness tests of the tool. setFaults()
// clamps the numbers into these ranges.
struct FaultOptions
{
    static constexpr Millis kMaxReplyDelay = 600'000;
    static constexpr Millis kMaxNoiseInterval = 600'000;
    static constexpr int kMaxIgnoreEvery = 1'000'000;
    static constexpr int kMaxDropWrites = 1'000'000;

    Millis replyDelay = 0;     // every reply and report leaves this much later
    bool splitReplies = false; // replies of two bytes or more go in two halves, kSplitPause between
    Millis noiseInterval = 0;  // > 0: one to three random bytes, unasked, at this interval
    int ignoreEvery = 0;       // > 0: every Nth command gets neither an answer nor an effect
    // > 0: every Nth write the card or the EEPROM accepts (WriteBlock,
    // WriteEeprom) is acknowledged as done, but the old bytes stay: a module
    // that loses writes.
    int dropWrites = 0;
    std::uint32_t noiseSeed = 1; // the noise is reproducible from this seed

    bool operator==(const FaultOptions &) const = default;
};

// The module's protocol engine, with no I/O: bytes from the tool go in through
// feed(), the writes the module makes come out of poll(), and both are told the
// current time (times never decrease; an earlier time is taken as the latest
// one seen). Between calls nothing happens by itself: call poll() again at
// nextDeadline() at the latest.
//
// Framed commands are answered once the inter-byte gap after them has passed,
// or when paced the processing time after their last byte (see FrameReceiver
// and Pacing), also while a reporting mode is active. A mode command switches
// the mode at once, from any mode; it has no answer of its own. What the
// module sends goes out through a Transmitter, one message at a time.
class Engine
{
public:
    static constexpr Millis kSplitPause = 30;
    static constexpr Millis kMaxAutoTapInterval = 86'400'000; // a day

    // Paced, the module takes bytes from the line like a UART with a small
    // receive FIFO: the bytes it has taken and that are still on their way
    // reach at most kReceiveFifo of line time past now (or one byte, when a
    // byte takes longer), and once it holds more than kReceiveRefill it takes
    // nothing until it has drained to that. What it does not take stays with
    // the sender (on the pty: in the kernel's buffer, which holds the writer
    // back), so a flood never becomes a backlog of line time in the module.
    static constexpr Millis kReceiveFifo = 20;   // ms of line time
    static constexpr Millis kReceiveRefill = 10; // ms of line time

    // Bytes received from the tool at now. They were there to be taken from
    // readAt on: by default now, for bytes the tool has just written; earlier
    // for bytes that waited with the sender while the receiver was full
    // (readAt is then when it filled up), which follow the bytes before them
    // back to back however late they are fed. readAt is clamped to now.
    void feed(const std::uint8_t *data, std::size_t size, Millis now,
              std::optional<Millis> readAt = std::nullopt);
    // How many bytes the module takes from the line at now, to be fed with
    // the same readAt: 0 while the receiver is full; SIZE_MAX unpaced.
    std::size_t receiveRoom(Millis now, std::optional<Millis> readAt = std::nullopt) const;
    // When a full receiver takes bytes again; nothing unpaced.
    std::optional<Millis> receiveRoomAt() const;
    // Handles everything due by now and gives the writes due by then, oldest
    // first; each element is one write to the line.
    std::vector<Bytes> poll(Millis now);
    // When poll() next has something to do; nothing while only new input or a
    // change of the card field can make something happen.
    std::optional<Millis> nextDeadline() const;
    // The tool has let go of the line (closed its port): what the module has
    // taken and not yet acted on (a partial or unanswered frame, a mode byte
    // waiting for its gap) and everything not yet sent are dropped, so that
    // the next opening starts clean. Mode, card, list, EEPROM, options and
    // timers stay.
    void hangUp();
    // Power cycle of the protocol side: as hangUp(), and the mode is left.
    // Card, list, EEPROM and options stay.
    void reset(Millis now);

    // One card at most lies on the module. Placing a card is a presentation;
    // tap() presents the card lying there again (false when there is none).
    void placeCard(const Card &card, Millis now);
    void removeCard();
    bool tap(Millis now);
    const std::optional<Card> &card() const { return m_card; }
    Card *cardOnModule() { return m_card ? &*m_card : nullptr; }

    Eeprom &eeprom() { return m_eeprom; }
    const Eeprom &eeprom() const { return m_eeprom; }
    CardList &cardList() { return m_list; }
    const CardList &cardList() const { return m_list; }
    Mode mode() const { return m_mode; }

    const Pacing &pacing() const { return m_pacing; }
    void setPacing(const Pacing &pacing, Millis now);
    // The rate the tool set on the line, in bits per second; paced, it times
    // the bytes read from now on and the bytes still to send.
    int baudRate() const { return m_baud; }
    void setBaudRate(int baud, Millis now);

    const FaultOptions &faults() const { return m_faults; }
    void setFaults(const FaultOptions &faults, Millis now);
    // > 0: the card lying on the module is presented at this interval.
    Millis autoTapInterval() const { return m_autoTapInterval; }
    void setAutoTapInterval(Millis interval, Millis now);

private:
    Millis advanceTo(Millis now);
    void execute(const Received &unit);
    void runFrame(const Bytes &frame, Millis at);
    void enterMode(std::uint8_t command, Millis at);
    void present(Millis at);
    void send(const Bytes &bytes, Millis at);
    void runTimers(Millis now);
    void applyLineTime(Millis now);

    Bytes cardType() const;
    Bytes readBlock(const Bytes &params) const;
    Bytes writeBlock(const Bytes &params);
    Bytes readEeprom(const Bytes &params) const;
    Bytes writeEeprom(const Bytes &params);
    // Counts a write the card or EEPROM accepted; true when --drop-writes
    // says this one is to be lost.
    bool dropsAcceptedWrite();

    FrameReceiver m_receiver;
    ArrivalClock m_arrivals;
    Transmitter m_transmitter;
    Pacing m_pacing;
    int m_baud = 9600;
    std::optional<Card> m_card;
    Eeprom m_eeprom;
    CardList m_list;
    Mode m_mode = Mode::Idle;

    FaultOptions m_faults;
    std::uint64_t m_commands = 0;
    std::uint64_t m_acceptedWrites = 0;
    std::mt19937 m_noise;
    Millis m_nextNoise = 0;
    Millis m_autoTapInterval = 0;
    Millis m_nextAutoTap = 0;

    Millis m_now = 0;
};

} // namespace rfid::sim
