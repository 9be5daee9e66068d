/*
 * Plays the device at the far end of a serial line over a pseudo-terminal. ScriptedPeer's thread
 * collects what arrives at the master and compares it with the first rule in the queue; on a match
 * it sends that rule's timed writes and drops the rule. The mutex guards the rules, the received
 * bytes and the stop flag, which the test's thread shares. stop() wakes the thread through a pipe
 * and joins it.
 */
#include "Pty.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace rfid::test {
namespace {

// In its default mode a terminal echoes input, gathers it into lines and translates carriage
// returns, which would alter binary data.
void makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
}

void writeAll(int fd, const QByteArray &bytes)
{
    // One write() may take only part of the bytes, so the rest is offered again; an error other
    // than EINTR ends the attempt without a report.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

Pty::~Pty()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool Pty::open(QString *error)
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    makeRaw(m_master);
    makeRaw(m_slave);
    // Keep the slave open until the tool has opened it, so the raw settings
    // stay; the tool restores what it found when it closes.
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

// Closes the slave held here as well as the master. Each descriptor becomes -1, so a second call
// does nothing.
void Pty::closeMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

speed_t lineSpeed(const QString &slavePath)
{
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
    const int fd = ::open(slavePath.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY);
    if (fd < 0)
        return B0;
    termios tio{};
    const bool read = tcgetattr(fd, &tio) == 0;
    ::close(fd);
    return read ? cfgetospeed(&tio) : B0;
}

ScriptedPeer::~ScriptedPeer()
{
    stop();
}

bool ScriptedPeer::start(QString *error)
{
    if (!m_pty.open(error))
        return false;
    // The pipe must exist before the thread starts, since run() polls its read end.
    if (::pipe(m_wakePipe) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void ScriptedPeer::stop()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        // The byte ends a poll() in progress early. A reply already being sent is finished first,
        // delays included, before join() returns.
        const char c = 'x';
        [[maybe_unused]] const auto n = ::write(m_wakePipe[1], &c, 1);
        m_thread.join();
    }
    for (int &fd : m_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void ScriptedPeer::expect(const QByteArray &request, const QByteArray &reply, int delayMs)
{
    expect(request, QList<TimedWrite>{{delayMs, reply}});
}

void ScriptedPeer::expect(const QByteArray &request, const QList<TimedWrite> &writes)
{
    std::lock_guard lock(m_mutex);
    // Rules are answered strictly in the order they were added; a later one is not looked at until
    // those before it have matched.
    m_rules.push_back({request, writes});
}

void ScriptedPeer::send(const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_pty.masterFd() >= 0)
        writeAll(m_pty.masterFd(), bytes);
}

QByteArray ScriptedPeer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedPeer::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    // Reset together with the buffer: an offset past its end would make the slice in run()
    // invalid.
    m_matchFrom = 0;
}

bool ScriptedPeer::waitForReceived(qsizetype n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The count covers everything since the last clearReceived(), not just bytes that arrive
    // during the wait.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= n; });
}

void ScriptedPeer::closeMaster()
{
    std::lock_guard lock(m_mutex);
    m_pty.closeMaster();
}

void ScriptedPeer::run()
{
    char buffer[4096];
    for (;;) {
        int master;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            master = m_pty.masterFd();
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // With no master, only the first entry is passed; poll() ignores its negative descriptor,
        // so the call just waits 50 ms.
        const int ready = ::poll(fds, master >= 0 ? 2 : 1, 50);
        if (ready <= 0 || master < 0 || !(fds[0].revents & POLLIN))
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        std::unique_lock lock(m_mutex);
        m_received.append(buffer, n);
        while (!m_rules.empty()) {
            const Rule &rule = m_rules.front();
            // Only bytes after the last match count, and a request may come in pieces: for AB 02
            // 01, a read of AB matches nothing, then 02 01 completes it and m_matchFrom moves from
            // 0 to 3.
            const QByteArrayView pending = QByteArrayView(m_received).sliced(m_matchFrom);
            if (!pending.endsWith(rule.request))
                break;
            m_matchFrom = m_received.size();
            // Copied because pop_front() destroys the rule that the reference names.
            const Rule answered = rule;
            m_rules.pop_front();
            // send() takes the same non-recursive mutex, so holding it here would deadlock;
            // releasing it also lets the test call received() during the delays.
            lock.unlock();
            const auto received = std::chrono::steady_clock::now();
            for (const TimedWrite &write : answered.writes) {
                // Delays count from the match, not from the previous write: writes at 10 and 30 ms
                // are due 20 ms apart.
                std::this_thread::sleep_until(received + std::chrono::milliseconds(write.afterMs));
                send(write.bytes);
            }
            lock.lock();
        }
        m_changed.notify_all();
    }
}

} // namespace rfid::test
