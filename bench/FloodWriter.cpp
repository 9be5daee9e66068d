#include "FloodWriter.h"

#include "BenchInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace rfid::bench {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr int kChunk = 64 * 1024;
// A wait for room in the line this long means the reader had paused.
constexpr auto kPause = std::chrono::milliseconds(20);

bool makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

std::uint64_t fnv1a(std::uint64_t hash, const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= std::uint8_t(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

FloodWriter::~FloodWriter()
{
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
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

void FloodWriter::start(const Plan &plan)
{
    stop();
    m_stop = false;
    m_done = false;
    m_written = 0;
    m_sawPause = false;
    m_mibDone.clear();
    m_plan = plan;
    m_thread = std::thread([this] { run(); });
}

void FloodWriter::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FloodWriter::run()
{
    const double cpuStart = bench::threadCpuSeconds();
    std::vector<char> buffer(kChunk);
    m_firstWrite = m_firstTaken = Clock::now();
    if (m_plan.pacedBytes > 0) {
        auto next = Clock::now();
        while (!m_stop && m_written < m_plan.totalBytes) {
            const int n =
                int(std::min<std::int64_t>(m_plan.pacedBytes, m_plan.totalBytes - m_written));
            fill(buffer.data(), n);
            if (!writeAll(buffer.data(), n))
                break;
            next += std::chrono::milliseconds(m_plan.pacedIntervalMs);
            std::this_thread::sleep_until(next);
        }
    } else {
        while (!m_stop && m_written < m_plan.totalBytes) {
            const int n = int(std::min<std::int64_t>(kChunk, m_plan.totalBytes - m_written));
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
            if (blockedSince && !m_sawPause && now - *blockedSince >= kPause) {
                m_sawPause = true;
                m_firstTaken = now;
            }
            blockedSince.reset();
            const std::int64_t before = m_written;
            at += int(n);
            m_written += n;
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
    for (int i = 0; i < size; ++i) {
        m_random ^= m_random << 13;
        m_random ^= m_random >> 7;
        m_random ^= m_random << 17;
        const auto r = quint8(m_random >> 24);
        quint8 b = r;
        switch (m_plan.content) {
        case Content::RandomBytes:
            break;
        case Content::NonZeroBytes:
            b = r == 0 ? 1 : r;
            break;
        case Content::TextLines:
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
    m_expectedBytes += size;
    m_expectedHash = fnv1a(m_expectedHash, buffer, std::size_t(size));
}

} // namespace rfid::bench
