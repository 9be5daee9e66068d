/*
 * Writes a generated stream of bytes into a pseudo-terminal, at full speed or in paced pieces, and
 * records what a correct reader must end up with. open() has to succeed before start(), which ends
 * an earlier flood and runs run() on a thread or in a forked child. run() alternates fill(), which
 * makes and counts bytes, with writeAll(), which waits for room and notes times. A child works on
 * its own copy of the members, so its results come back through a pipe to collectFromChild().
 */
#include "FloodWriter.h"

#include "BenchInfo.h"

#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace rfid::bench {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr int kChunk = 64 * 1024;
// A wait for room in the line this long means the reader had paused.
constexpr auto kPause = std::chrono::milliseconds(20);

// Raw mode stops the terminal layer from echoing, translating line ends or holding input back
// until a line is complete. Without it the reader would get other bytes than were hashed.
bool makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

// The hash doesn't depend on how the stream is cut up. Pieces of 5 and 11 bytes give the same two
// words as one of 16: the second piece first adds 3 bytes to the partial word, then supplies 8.
void StreamHash::add(const char *data, std::size_t size)
{
    std::size_t i = 0;
    // Complete a word left partial by the previous piece.
    for (; i < size && m_partialBytes != 0; ++i) {
        m_partial |= std::uint64_t(std::uint8_t(data[i])) << (8 * m_partialBytes);
        if (++m_partialBytes == 8) {
            step(m_partial);
            m_partial = 0;
            m_partialBytes = 0;
        }
    }
    // The partial word is empty here, or the data is used up and neither loop below runs.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        // Makes the word equal to one put together byte by byte above, whatever the host's byte
        // order. memcpy() allows for data that isn't aligned.
        step(qFromLittleEndian(word));
    }
    for (; i < size; ++i)
        m_partial |= std::uint64_t(std::uint8_t(data[i])) << (8 * m_partialBytes++);
}

// Leaves the state alone, so it can be asked in mid-stream and more bytes added afterwards.
std::uint64_t StreamHash::value() const
{
    if (m_partialBytes == 0)
        return m_hash;
    // The partial word and its length, so that trailing zero bytes count.
    return ((m_hash ^ m_partial) * 0x100000001b3ull ^ std::uint64_t(m_partialBytes)) *
           0x100000001b3ull;
}

FloodWriter::~FloodWriter()
{
    // The writer must have ended before its descriptors are closed, or it could write to a number
    // the system has since given to something else.
    stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool FloodWriter::open(QString *error)
{
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (!makeRaw(m_master) || !makeRaw(m_slave)) {
        *error = QStringLiteral("tcsetattr: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // A full line then makes write() return with EAGAIN instead of blocking, which lets writeAll()
    // keep looking at m_stop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

void FloodWriter::start(const Plan &plan)
{
    // The old writer is joined before the members it uses are reset. The expected counts and hash
    // are kept, so a second flood on the same line adds to them.
    stop();
    m_stop = false;
    m_done = false;
    m_written = 0;
    m_sawPause = false;
    m_mibDone.clear();
    m_plan = plan;
    if (plan.separateProcess)
        runInChild();
    else
        m_thread = std::thread([this] { run(); });
}

// A forked child has its own m_stop and can't see this one change, hence the signal. Its death
// closes the pipe, which ends collectFromChild() and lets the join return.
void FloodWriter::stop()
{
    m_stop = true;
    if (m_child > 0 && !m_done)
        ::kill(m_child, SIGTERM);
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

std::int64_t nsOf(FloodWriter::Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

FloodWriter::Clock::time_point pointOf(std::int64_t ns)
{
    return FloodWriter::Clock::time_point(
        std::chrono::duration_cast<FloodWriter::Clock::duration>(std::chrono::nanoseconds(ns)));
}

// A pipe may hand over less than was asked for, so reading goes on until size bytes are there. End
// of file before that gives false, with data possibly half filled.
bool readFull(int fd, void *data, std::size_t size)
{
    auto *at = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= std::size_t(n);
    }
    return true;
}

void writeFull(int fd, const void *data, std::size_t size)
{
    const auto *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
        size -= std::size_t(n);
    }
}

} // namespace

// The child writes as run() does, single-threaded, then sends its counts,
// hash and times back through a pipe; a thread here waits for them.
void FloodWriter::runInChild()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        std::fprintf(stderr, "pipe: %s\n", strerror(errno));
        m_done = true;
        return;
    }
    // Text still buffered would be copied by fork() and could be printed by both processes.
    std::fflush(nullptr);
    m_child = ::fork();
    if (m_child == 0) {
        ::close(fds[0]);
        run();
        // The order and number of entries must match the head[] indices in collectFromChild(). CPU
        // time travels as whole nanoseconds: 0.25 s becomes 250000000.
        const std::int64_t head[] = {m_expectedChars,
                                     m_expectedBytes,
                                     nsOf(m_firstWrite),
                                     nsOf(m_firstTaken),
                                     std::int64_t(m_threadCpu * 1e9),
                                     std::int64_t(m_mibDone.size())};
        writeFull(fds[1], head, sizeof head);
        // The hash goes back whole, a partial word included, so that a
        // flood started again on this line goes on hashing where it ended.
        writeFull(fds[1], &m_expectedHash, sizeof m_expectedHash);
        for (const auto t : m_mibDone) {
            const std::int64_t ns = nsOf(t);
            writeFull(fds[1], &ns, sizeof ns);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // With the parent's write end closed, the child's exit brings end of file, even if it was
    // killed. The descriptor is captured by value because fds ends with this call.
    m_thread = std::thread([this, fd = fds[0]] { collectFromChild(fd); });
}

void FloodWriter::collectFromChild(int resultPipe)
{
    std::int64_t head[6] = {};
    StreamHash hash;
    // Nothing is assigned until both parts have arrived whole, so a child killed before that
    // leaves the earlier expectations in place. The hash crosses as raw bytes, which works because
    // both processes run the same program.
    if (readFull(resultPipe, head, sizeof head) && readFull(resultPipe, &hash, sizeof hash)) {
        m_expectedChars = head[0];
        m_expectedBytes = head[1];
        m_expectedHash = hash;
        m_firstWrite = pointOf(head[2]);
        m_firstTaken = pointOf(head[3]);
        m_threadCpu = double(head[4]) / 1e9;
        for (std::int64_t i = 0; i < head[5]; ++i) {
            std::int64_t ns = 0;
            if (!readFull(resultPipe, &ns, sizeof ns))
                break;
            m_mibDone.push_back(pointOf(ns));
        }
    }
    ::close(resultPipe);
    int status = 0;
    ::waitpid(m_child, &status, 0);
    // m_child is cleared once the child has been reaped, and m_done is set last, when the results
    // are in place.
    m_child = -1;
    m_done = true;
}

void FloodWriter::run()
{
    const double cpuStart = bench::threadCpuSeconds();
    std::vector<char> buffer(kChunk);
    // Both times start out equal; writeAll() moves m_firstTaken later if it meets a pause.
    m_firstWrite = m_firstTaken = Clock::now();
    if (m_plan.pacedBytes > 0) {
        auto next = Clock::now();
        while (!m_stop && m_written < m_plan.totalBytes) {
            const int n =
                int(std::min<std::int64_t>(m_plan.pacedBytes, m_plan.totalBytes - m_written));
            fill(buffer.data(), n);
            if (!writeAll(buffer.data(), n))
                break;
            // Steps from the planned time, not from now, so delays don't add up: at 10 ms the
            // deadlines stay 10, 20, 30 even if a write takes 4. After a long block the sleeps
            // return at once until the plan is caught up.
            next += std::chrono::milliseconds(m_plan.pacedIntervalMs);
            std::this_thread::sleep_until(next);
        }
    } else {
        while (!m_stop && m_written < m_plan.totalBytes) {
            // Capped at kChunk, the size of buffer, and at what is left of the total.
            const int n = int(std::min<std::int64_t>(std::min(kChunk, m_plan.blockBytes),
                                                     m_plan.totalBytes - m_written));
            fill(buffer.data(), n);
            if (!writeAll(buffer.data(), n))
                break;
        }
    }
    m_threadCpu = bench::threadCpuSeconds() - cpuStart;
    m_done = true;
}

bool FloodWriter::writeAll(const char *data, int size)
{
    int at = 0;
    std::optional<Clock::time_point> blockedSince;
    while (at < size) {
        if (m_stop)
            return false;
        const ssize_t n = ::write(m_master, data + at, size_t(size - at));
        if (n > 0) {
            const auto now = Clock::now();
            // The first long wait alone counts. If the line filled at 5 ms and took bytes again at
            // 40 ms, the 35 ms exceed kPause and m_firstTaken becomes 40 ms; later waits leave it
            // there.
            if (blockedSince && !m_sawPause && now - *blockedSince >= kPause) {
                m_sawPause = true;
                m_firstTaken = now;
            }
            blockedSince.reset();
            const std::int64_t before = m_written;
            at += int(n);
            m_written += n;
            // Going from 1048000 to 1052096 bytes crosses 1048576, so one time is noted. A write
            // of at most 64 KiB can't cross two marks.
            if (m_written / kMiB != before / kMiB)
                m_mibDone.push_back(now);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            std::fprintf(stderr, "writing to the pseudo-terminal failed: %s\n", strerror(errno));
            return false;
        }
        if (!blockedSince)
            blockedSince = Clock::now();
        // The 100 ms limit bounds how long a stop request goes unseen while the reader takes
        // nothing.
        pollfd p{m_master, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return true;
}

// Fills buffer with the next bytes; counts the characters the Receive Area
// will show for them and hashes the bytes it must hold.
void FloodWriter::fill(char *buffer, int size)
{
    std::int64_t zeros = 0;
    // One xorshift step gives the next eight bytes' random values.
    std::uint64_t word = 0;
    for (int i = 0; i < size; ++i) {
        // A call begins with a fresh word and drops what is left of its last one: 12 bytes use two
        // steps and waste four values. m_random must not be zero, since xorshift would then yield
        // nothing but zeros.
        if (i % 8 == 0) {
            m_random ^= m_random << 13;
            m_random ^= m_random >> 7;
            m_random ^= m_random << 17;
            word = m_random;
        }
        const auto r = quint8(word);
        word >>= 8;
        quint8 b = r;
        switch (m_plan.content) {
        case Content::RandomBytes:
            break;
        case Content::NonZeroBytes:
            b = r == 0 ? 1 : r;
            break;
        case Content::ListReports:
            b = 0x03;
            break;
        case Content::TextLines:
            // Lines are 40 to 99 bytes with their ending: r = 200 gives 60, that is 58 printable
            // characters, then CR and LF. The count is a member, so a line can run on into the
            // next block.
            if (m_lineLeft == 0)
                m_lineLeft = 40 + r % 60;
            --m_lineLeft;
            b = m_lineLeft == 1 ? '\r' : m_lineLeft == 0 ? '\n' : char(0x20 + r % 95);
            break;
        }
        buffer[i] = char(b);
        zeros += b == 0;
    }
    // Hex text: two digits and a space a byte; plain text leaves out 00.
    m_expectedChars += m_plan.hex ? 3 * std::int64_t(size) : size - zeros;
    // The byte count and the hash include the 00 bytes that plain text leaves out.
    m_expectedBytes += size;
    m_expectedHash.add(buffer, std::size_t(size));
}

} // namespace rfid::bench
