#pragma once

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace rfid::test {

// A named pipe made for a test: false when mkfifo fails.
inline bool makeNamedPipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// For a call that must not wait forever on a named pipe with nobody at the
// other end: if the call is still running after afterMs, a thread opens the
// other end itself, so that the call returns and the test fails on
// rescued() instead of hanging until its time-out.
class PipeRescue
{
public:
    enum class OtherEnd { Reader, Writer };

    PipeRescue(const QString &path, OtherEnd end, int afterMs = 5000)
        : m_thread([this, path = QFile::encodeName(path), end, afterMs] {
              std::unique_lock lock(m_mutex);
              if (m_stop.wait_for(lock, std::chrono::milliseconds(afterMs),
                                  [this] { return m_done; }))
                  return;
              m_rescued = true;
              m_fd = ::open(path.constData(),
                            (end == OtherEnd::Reader ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
              if (end == OtherEnd::Writer && m_fd >= 0) {
                  ::close(m_fd); // the reader sees the end of the file
                  m_fd = -1;
              }
          })
    {
    }

    ~PipeRescue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stop.notify_all();
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Whether the call under test had to be let go.
    bool rescued() const { return m_rescued; }

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_done = false;
    std::atomic<bool> m_rescued{false};
    int m_fd = -1;
    std::thread m_thread;
};

} // namespace rfid::test
