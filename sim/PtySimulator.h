#pragma once

#include "sim/Card.h"
#include "sim/Engine.h"
#include "sim/Types.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rfid::sim {

// The simulated module on a pseudo-terminal, run by a thread of its own so that
// a caller whose thread sleeps (the tool's windows sleep 200 ms per exchange)
// still gets timely answers. The tool opens slavePath(); the simulator keeps
// the master side. Every public function may be called from any thread.
//
// Starts with an S50 card in transport state, UID kDefaultUid, on the module.
// While nobody holds the slave side open, what the module writes is dropped
// rather than left for the next opener, as on a real line. When the tool lets
// go of the slave side (its last descriptor closes), the module forgets what
// it has taken and not acted on and what it has not yet sent (see
// Engine::hangUp()), and the bytes the tool wrote and the module has not
// taken are discarded from the pty: a new opening starts clean.
//
// Paced by default, as a real module on a real line (see Pacing): the rate is
// the one the tool set on the slave side, read from the master side each time
// bytes come in or go out, so that a change of rate by the tool takes effect
// at once. Paced, the module reads from the pty only as fast as the line
// carries the bytes (Engine::kReceiveFifo); the rest waits in the kernel's
// buffer, whose limit holds the tool's writes back as a real port's would.
// setPacing() turns line time off for the instant answers of the benchmarks
// made before it: every byte is then read as soon as it is there.
// With Pacing::moduleBaud set, the module keeps its own rate: while the tool's
// differs, each side gets what a UART at its rate makes of the other's bits
// (heardAtRate()), so the module hears garbage and does not answer.
class PtySimulator
{
public:
    static constexpr Uid kDefaultUid{0x4A, 0x6B, 0x2C, 0x91};

    PtySimulator();
    ~PtySimulator(); // stop()
    PtySimulator(const PtySimulator &) = delete;
    PtySimulator &operator=(const PtySimulator &) = delete;

    // Opens a new pseudo-terminal in raw mode and starts the thread. False,
    // with the reason in *error when given, if the pty cannot be made. Does
    // nothing and returns true while already running.
    bool start(std::string *error = nullptr);
    // Ends the thread and closes the master side: the device is gone for the
    // tool. Card, list, EEPROM and options stay; start() brings the module
    // back on a new pseudo-terminal (slavePath() may change) with its protocol
    // state reset as after a power cycle.
    void stop();
    // Device loss as the tool sees it: the same as stop().
    void closeMaster() { stop(); }
    bool isRunning() const;
    // The path the tool opens, such as /dev/pts/5; empty while stopped.
    std::string slavePath() const;
    // Whether the tool holds the slave side open, as the simulator last saw
    // it: a hang-up is seen at once, an opening within kHangUpRecheckMs.
    bool toolHasPortOpen() const;
    static constexpr int kHangUpRecheckMs = 20;

    // The card field. placeCard replaces any card and counts as a presentation;
    // tap() presents the lying card again (false when there is none).
    void placeCard(CardType type, const Uid &uid = kDefaultUid);
    void placeCard(const Card &card);
    void removeCard();
    bool tap();
    // > 0: present the card every so many milliseconds; 0 stops it.
    void setAutoTap(Millis interval);
    Millis autoTap() const;

    // A copy of the card on the module, if any.
    std::optional<Card> card() const;
    // Raw block access, without keys or access bits; nothing / false when no
    // card lies on the module or the block does not exist.
    std::optional<BlockData> block(int block) const;
    bool setBlock(int block, const BlockData &data);

    std::vector<Uid> listedUids() const;
    void setListedUids(const std::vector<Uid> &uids);

    // Raw EEPROM access; the range must lie inside 0000-FFFF (else
    // std::out_of_range).
    Bytes eeprom(int address, int count) const;
    void setEeprom(int address, const Bytes &data);

    Mode mode() const;
    FaultOptions options() const;
    void setOptions(const FaultOptions &options);
    Pacing pacing() const;
    void setPacing(const Pacing &pacing);
    // The module's rate, in bits per second: Pacing::moduleBaud when set,
    // else the rate last read from the pty.
    int baudRate() const;
    // The rate the tool set on the pty, as last read; 0 before any.
    int toolBaudRate() const;

    // The last bytes the tool has sent, at most kReceivedKept of them, over
    // all starts, since construction or the last clearReceived().
    static constexpr std::size_t kReceivedKept = 1 << 20;
    Bytes received() const;
    void clearReceived();

private:
    struct Port;

    Millis now() const;
    void wake();
    void run(int master, int wakeFd);
    void lookForTool(int master, Port &port);
    void hangUp(int master, Port &port);
    void readIn(int master, Port &port);
    void writeOut(int master, const std::vector<Bytes> &writes, Port &port);
    void readLineRate(int master);
    void keep(const std::uint8_t *data, std::size_t size);

    const std::chrono::steady_clock::time_point m_epoch;
    mutable std::mutex m_mutex;
    Engine m_engine;
    std::deque<std::uint8_t> m_received; // at most kReceivedKept
    std::string m_slavePath;

    std::mutex m_lifecycle; // serialises start() and stop()
    std::thread m_thread;
    int m_master = -1;
    int m_wakeFd = -1;          // eventfd that wakes the thread; under m_mutex
    bool m_stopping = false;    // under m_mutex
    bool m_toolHasPort = false; // under m_mutex; set by the thread
    int m_toolBaud = 0;         // under m_mutex; set by the thread
};

} // namespace rfid::sim
