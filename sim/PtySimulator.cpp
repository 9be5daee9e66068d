#include "sim/PtySimulator.h"

#include "sim/UartLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace rfid::sim {

namespace {

constexpr int kLongestWaitMs = 60'000;

std::string systemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// A new pty starts cooked (echo, line editing, CR/LF translation): make it
// raw before anyone opens it. posix_openpt with O_CLOEXEC rather than openpty,
// so that a process started by the tool's tests cannot inherit the master and
// keep the device alive after stop().
int openRawMaster(std::string &slavePath, std::string *error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        *error = systemError("posix_openpt");
        return -1;
    }
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        *error = systemError("pseudo-terminal setup");
        close(master);
        return -1;
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave < 0 || tcgetattr(slave, &settings) != 0) {
        *error = systemError(name);
        if (slave >= 0)
            close(slave);
        close(master);
        return -1;
    }
    cfmakeraw(&settings);
    const bool raw = tcsetattr(slave, TCSANOW, &settings) == 0;
    close(slave);
    if (!raw || fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
        *error = systemError("raw mode");
        close(master);
        return -1;
    }
    slavePath = name;
    return master;
}

// The rate of a termios speed code, in bits per second; 0 for B0 (hang up)
// and for codes this table does not know.
int baudOf(speed_t speed)
{
    static constexpr std::pair<speed_t, int> kRates[] = {
        {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
        {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
        {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
        {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
        {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
        {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
        {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
        {B3500000, 3500000}, {B4000000, 4000000},
    };
    for (const auto &[code, baud] : kRates) {
        if (code == speed)
            return baud;
    }
    return 0;
}

// The master reports POLLHUP, whatever it is asked for, while no descriptor
// of the slave side is open.
bool slaveHungUp(int master)
{
    pollfd fd{master, 0, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLHUP);
}

// A serial port's close discards what came in and nobody read; a pty keeps
// it, both ways, for whoever opens it next: what the tool wrote and the
// module has not taken (the master's input) and what the module sent and the
// tool has not read (the slave's input, reached through a descriptor of our
// own that opens no path).
void discardUnread(int master)
{
    tcflush(master, TCIFLUSH);
    const int slave = ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
        tcflush(slave, TCIFLUSH);
        close(slave);
    }
}

bool moreToRead(int master)
{
    pollfd fd{master, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

} // namespace

// What the thread knows of the pty from one round to the next.
struct PtySimulator::Port
{
    bool toolHasIt = false; // the slave side is open
    bool readable = false;  // read at the start of the next round
    // Set while bytes the receiver had no room for wait in the pty: when it
    // filled up (see Engine::feed()).
    std::optional<Millis> waitingSince;
};

PtySimulator::PtySimulator() : m_epoch(std::chrono::steady_clock::now())
{
    m_engine.placeCard(Card(CardType::S50, kDefaultUid), 0);
    m_engine.setPacing(Pacing{true, Pacing::kDefaultProcessing}, 0);
}

PtySimulator::~PtySimulator()
{
    stop();
}

Millis PtySimulator::now() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_epoch;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

bool PtySimulator::start(std::string *error)
{
    std::lock_guard life(m_lifecycle);
    if (m_thread.joinable())
        return true;
    std::string reason, path;
    const int master = openRawMaster(path, &reason);
    const int wakeFd = master < 0 ? -1 : eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (master >= 0 && wakeFd < 0) {
        reason = systemError("eventfd");
        close(master);
    }
    if (master < 0 || wakeFd < 0) {
        if (error)
            *error = reason;
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_engine.reset(now());
        m_slavePath = path;
        m_master = master;
        m_wakeFd = wakeFd;
        m_stopping = false;
    }
    m_thread = std::thread(&PtySimulator::run, this, master, wakeFd);
    return true;
}

void PtySimulator::stop()
{
    std::lock_guard life(m_lifecycle);
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        wake();
    }
    m_thread.join();
    int master, wakeFd;
    {
        std::lock_guard lock(m_mutex);
        master = std::exchange(m_master, -1);
        wakeFd = std::exchange(m_wakeFd, -1);
        m_slavePath.clear();
        m_toolHasPort = false;
    }
    close(master);
    close(wakeFd);
}

bool PtySimulator::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_master >= 0;
}

std::string PtySimulator::slavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_slavePath;
}

bool PtySimulator::toolHasPortOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_toolHasPort;
}

// Called with m_mutex held after a change that may have queued a write.
void PtySimulator::wake()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wakeFd, &one, sizeof one);
}

void PtySimulator::run(int master, int wakeFd)
{
    Port port;
    for (;;) {
        readLineRate(master);
        if (!port.toolHasIt)
            lookForTool(master, port);
        if (port.readable)
            readIn(master, port);
        std::vector<Bytes> writes;
        std::optional<Millis> deadline;
        bool takeInput = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            const Millis at = now();
            writes = m_engine.poll(at);
            deadline = m_engine.nextDeadline();
            takeInput = m_engine.receiveRoom(at, port.waitingSince) > 0;
            const auto room = m_engine.receiveRoomAt();
            if (!takeInput && room)
                deadline = deadline ? std::min(*deadline, *room) : *room;
        }
        writeOut(master, writes, port);

        // A paced reply asks for the next byte about every byte time; waking
        // at least a millisecond apart writes what is due in small pieces
        // without spinning.
        int timeout = -1;
        if (deadline)
            timeout = int(std::clamp<Millis>(*deadline - now(), 1, kLongestWaitMs));
        if (!port.toolHasIt)
            timeout = timeout < 0 ? kHangUpRecheckMs : std::min(timeout, kHangUpRecheckMs);
        // A master nobody holds the slave of is left out: poll would report
        // it at once, forever. While the receiver is full the master is
        // watched for a hang-up only; its bytes stay in the pty.
        const short events = takeInput ? POLLIN : 0;
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {port.toolHasIt ? master : -1, events, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const auto got = read(wakeFd, &count, sizeof count);
        }
        if (fds[1].revents & (POLLHUP | POLLERR))
            hangUp(master, port);
        port.readable =
            port.toolHasIt && ((fds[1].revents & POLLIN) || port.waitingSince.has_value());
    }
}

// Called while nobody was seen holding the slave side: the tool may have
// opened it since.
void PtySimulator::lookForTool(int master, Port &port)
{
    if (slaveHungUp(master))
        return;
    port.toolHasIt = true;
    port.readable = true;
    std::lock_guard lock(m_mutex);
    m_toolHasPort = true;
}

// The tool has closed the slave side: nothing of this opening may reach the
// next one.
void PtySimulator::hangUp(int master, Port &port)
{
    discardUnread(master);
    port = Port{};
    std::lock_guard lock(m_mutex);
    m_toolHasPort = false;
    m_engine.hangUp();
}

// Reads what the receiver has room for; paced, the rest stays in the pty.
void PtySimulator::readIn(int master, Port &port)
{
    std::uint8_t buffer[512];
    for (;;) {
        readLineRate(master);
        std::size_t room;
        Millis readAt;
        {
            std::lock_guard lock(m_mutex);
            const Millis at = now();
            readAt = port.waitingSince.value_or(at);
            room = std::min(m_engine.receiveRoom(at, readAt), sizeof buffer);
        }
        if (room == 0) {
            port.waitingSince = moreToRead(master) ? std::optional(readAt) : std::nullopt;
            return;
        }
        const ssize_t got = read(master, buffer, room);
        if (got > 0) {
            std::lock_guard lock(m_mutex);
            const Bytes heard =
                heardAtRate(Bytes(buffer, buffer + got), m_toolBaud, m_engine.baudRate());
            m_engine.feed(heard.data(), heard.size(), now(), readAt);
            keep(buffer, std::size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        port.waitingSince.reset();
        if (got == 0 || errno != EAGAIN)
            hangUp(master, port); // EIO: the last holder of the slave side closed it
        return;
    }
}

// The master side reports the line settings the tool made on the slave side
// (also once the tool has closed it), so the rate needs no second descriptor.
void PtySimulator::readLineRate(int master)
{
    termios settings{};
    if (tcgetattr(master, &settings) != 0)
        return;
    const int baud = baudOf(cfgetospeed(&settings));
    if (baud == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_toolBaud = baud;
    const int module = m_engine.pacing().moduleBaud > 0 ? m_engine.pacing().moduleBaud : baud;
    if (module != m_engine.baudRate())
        m_engine.setBaudRate(module, now());
}

// Keeps the tail of what the tool sent; a deque drops its front cheaply.
void PtySimulator::keep(const std::uint8_t *data, std::size_t size)
{
    m_received.insert(m_received.end(), data, data + size);
    if (m_received.size() > kReceivedKept)
        m_received.erase(m_received.begin(), m_received.end() - std::ptrdiff_t(kReceivedKept));
}

// Each element is one write(). What the tool's side has no room for, or what
// nobody is there to read, is lost as on a real line: a pty would otherwise
// keep it for the next opener.
void PtySimulator::writeOut(int master, const std::vector<Bytes> &writes, Port &port)
{
    if (writes.empty() || !port.toolHasIt)
        return;
    if (slaveHungUp(master)) {
        hangUp(master, port);
        return;
    }
    int moduleBaud = 0;
    int toolBaud = 0;
    {
        std::lock_guard lock(m_mutex);
        moduleBaud = m_engine.baudRate();
        toolBaud = m_toolBaud;
    }
    for (const Bytes &sent : writes) {
        const Bytes bytes = heardAtRate(sent, moduleBaud, toolBaud);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
    }
}

void PtySimulator::placeCard(CardType type, const Uid &uid)
{
    placeCard(Card(type, uid));
}

void PtySimulator::placeCard(const Card &card)
{
    std::lock_guard lock(m_mutex);
    m_engine.placeCard(card, now());
    wake();
}

void PtySimulator::removeCard()
{
    std::lock_guard lock(m_mutex);
    m_engine.removeCard();
}

bool PtySimulator::tap()
{
    std::lock_guard lock(m_mutex);
    const bool presented = m_engine.tap(now());
    wake();
    return presented;
}

void PtySimulator::setAutoTap(Millis interval)
{
    std::lock_guard lock(m_mutex);
    m_engine.setAutoTapInterval(interval, now());
    wake();
}

Millis PtySimulator::autoTap() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.autoTapInterval();
}

std::optional<Card> PtySimulator::card() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.card();
}

std::optional<BlockData> PtySimulator::block(int block) const
{
    std::lock_guard lock(m_mutex);
    const auto &card = m_engine.card();
    if (!card || block < 0 || block >= card->blockCount())
        return std::nullopt;
    return card->rawBlock(block);
}

bool PtySimulator::setBlock(int block, const BlockData &data)
{
    std::lock_guard lock(m_mutex);
    Card *card = m_engine.cardOnModule();
    if (!card || block < 0 || block >= card->blockCount())
        return false;
    card->setRawBlock(block, data);
    return true;
}

std::vector<Uid> PtySimulator::listedUids() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.cardList().uids();
}

void PtySimulator::setListedUids(const std::vector<Uid> &uids)
{
    std::lock_guard lock(m_mutex);
    m_engine.cardList().assign(uids);
}

Bytes PtySimulator::eeprom(int address, int count) const
{
    std::lock_guard lock(m_mutex);
    return m_engine.eeprom().bytes(address, count);
}

void PtySimulator::setEeprom(int address, const Bytes &data)
{
    std::lock_guard lock(m_mutex);
    m_engine.eeprom().setBytes(address, data);
}

Mode PtySimulator::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.mode();
}

FaultOptions PtySimulator::options() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.faults();
}

void PtySimulator::setOptions(const FaultOptions &options)
{
    std::lock_guard lock(m_mutex);
    m_engine.setFaults(options, now());
    wake();
}

Pacing PtySimulator::pacing() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.pacing();
}

void PtySimulator::setPacing(const Pacing &pacing)
{
    std::lock_guard lock(m_mutex);
    m_engine.setPacing(pacing, now());
    wake();
}

int PtySimulator::toolBaudRate() const
{
    std::lock_guard lock(m_mutex);
    return m_toolBaud;
}

int PtySimulator::baudRate() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.baudRate();
}

Bytes PtySimulator::received() const
{
    std::lock_guard lock(m_mutex);
    return Bytes(m_received.begin(), m_received.end());
}

void PtySimulator::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

} // namespace rfid::sim
