#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

namespace rfid::core {

// A file a user names, read a piece at a time without ever blocking the
// caller: a regular file, a device or a named pipe. Only the piece asked for
// is in memory.
class FileSource
{
public:
    FileSource() = default;
    ~FileSource();
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    // Opens path for reading (a folder is refused). Throws FileError with the
    // reason alone (the caller names the file).
    void open(const QString &path);
    void close();

    // The file's length in bytes, or -1 where it is not known beforehand (a
    // pipe, a device).
    qint64 size() const { return m_size; }
    bool atEnd() const { return m_ended; }

    // At most maxBytes of what can be read now; empty when nothing is there
    // yet (a pipe whose writer is slow) or at the end (atEnd()). Throws
    // FileError on a read error, and for a named pipe that no program has
    // opened for writing within kPipePartnerWaitMs of open().
    QByteArray read(qint64 maxBytes);

private:
    int m_fd = -1;
    qint64 m_size = -1;
    bool m_ended = false;
    bool m_pipe = false;
    // A pipe reads as ended until a writer opens it: the end counts only
    // once a writer has been seen.
    bool m_writerSeen = false;
    QElapsedTimer m_opened;
};

} // namespace rfid::core
