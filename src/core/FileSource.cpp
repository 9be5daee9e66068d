/*
 * Reads a file through a non-blocking descriptor that the caller polls with read() until atEnd().
 * open() takes over the descriptor only once its checks pass, so a failed open leaves the source
 * closed and at its end. read() closes the descriptor itself when the data runs out.
 */
#include "FileSource.h"

#include "FileAccess.h"
#include "FileError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rfid::core {
namespace {

[[noreturn]] void failWithErrno(int error)
{
    throw FileError(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

FileSource::~FileSource()
{
    close();
}

void FileSource::open(const QString &path)
{
    close();
    // Non-blocking throughout: opening a pipe does not wait for its writer,
    // and a read never waits for data.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failWithErrno(errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        failWithErrno(error);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(QStringLiteral("it is a folder"));
    }
    m_fd = fd;
    m_size = S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    m_pipe = S_ISFIFO(st.st_mode);
    m_writerSeen = false;
    m_ended = false;
    m_opened.start();
}

void FileSource::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Makes read() return empty and atEnd() true; m_size keeps its last value.
    m_ended = true;
}

QByteArray FileSource::read(qint64 maxBytes)
{
    if (m_fd < 0 || m_ended || maxBytes <= 0)
        return {};
    QByteArray piece(qsizetype(maxBytes), Qt::Uninitialized);
    ssize_t n = 0;
    do
        n = ::read(m_fd, piece.data(), size_t(piece.size()));
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) {
        // On a pipe, EAGAIN means a writer holds the other end but has sent nothing, so a later 0
        // is the real end.
        m_writerSeen = true;
        return {};
    }
    if (n < 0)
        failWithErrno(errno);
    if (n == 0 && m_pipe && !m_writerSeen) {
        // The wait is spread over calls: each returns empty until 1000 ms after open().
        if (m_opened.elapsed() >= kPipePartnerWaitMs)
            throw FileError(QStringLiteral("a named pipe that no program writes to"));
        return {};
    }
    if (n == 0) {
        close();
        return {};
    }
    m_writerSeen = true;
    piece.resize(n);
    return piece;
}

} // namespace rfid::core
