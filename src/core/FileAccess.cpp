#include "FileAccess.h"

#include "FileError.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rfid::core {
namespace {

constexpr int kPipePollMs = 10;

[[noreturn]] void failWithErrno(int error)
{
    throw FileError(QString::fromLocal8Bit(std::strerror(error)));
}

// Closes the descriptor however the read ends.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A read that a signal interrupted is taken up again.
qint64 readSome(int fd, char *into, qint64 bytes)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size_t(bytes));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void makeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        failWithErrno(errno);
}

// A pipe opened without waiting reads as ended (0) while no program has
// its other end open, and as empty for now (EAGAIN) once one has. What a
// writer has already sent goes into content.
void waitForWriter(int fd, QByteArray &content, qint64 maxBytes)
{
    const QDeadlineTimer deadline(kPipePartnerWaitMs);
    for (;;) {
        char chunk[4096];
        const qint64 n = readSome(fd, chunk, qMin<qint64>(sizeof chunk, maxBytes));
        if (n > 0) {
            content.append(chunk, n);
            return;
        }
        if (n < 0 && errno == EAGAIN)
            return;
        if (n < 0)
            failWithErrno(errno);
        if (deadline.hasExpired())
            throw FileError(QStringLiteral("a named pipe that no program writes to"));
        QThread::msleep(kPipePollMs);
    }
}

} // namespace

QByteArray readAtMost(const QString &path, qint64 maxBytes)
{
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        failWithErrno(errno);
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0)
        failWithErrno(errno);
    if (S_ISDIR(st.st_mode))
        throw FileError(QStringLiteral("it is a folder"));
    QByteArray content;
    if (S_ISFIFO(st.st_mode))
        waitForWriter(file.fd, content, maxBytes);
    makeBlocking(file.fd);
    while (content.size() < maxBytes) {
        const qsizetype at = content.size();
        content.resize(qMin<qint64>(maxBytes, at + 64 * 1024));
        const qint64 n = readSome(file.fd, content.data() + at, content.size() - at);
        if (n < 0)
            failWithErrno(errno);
        content.resize(at + n);
        if (n == 0)
            break;
    }
    return content;
}

void openForWritingWithoutWaiting(QFile &file, QIODevice::OpenMode mode)
{
    const QByteArray path = QFile::encodeName(file.fileName());
    struct stat st
    {
    };
    const bool pipe = ::stat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    const QDeadlineTimer deadline(kPipePartnerWaitMs);
    int fd = -1;
    for (;;) {
        fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                          (mode & QIODevice::Append ? O_APPEND : 0));
        if (fd >= 0)
            break;
        // ENXIO: a pipe with no reader (a device that is not there also says so).
        if (!pipe || errno != ENXIO)
            failWithErrno(errno);
        if (deadline.hasExpired())
            throw FileError(QStringLiteral("a named pipe that no program reads from"));
        QThread::msleep(kPipePollMs);
    }
    try {
        makeBlocking(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // O_APPEND is on the descriptor already; QFile would seek to the end for
    // Append, which a pipe refuses.
    if (!file.open(fd, (mode | QIODevice::WriteOnly) & ~QIODevice::Append,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(file.errorString());
    }
}

} // namespace rfid::core
