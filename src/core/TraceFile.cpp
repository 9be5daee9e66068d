#include "TraceFile.h"

#include "FileAccess.h"
#include "FileError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <sys/stat.h>

namespace rfid::core {

TraceFile::TraceFile(QObject *parent)
    : QObject(parent), m_feed([this](QList<TraceEntry> entries) { queue(std::move(entries)); })
{
}

TraceFile::~TraceFile()
{
    m_feed.finish();
    flush();
}

bool TraceFile::looksLikeTrace(QByteArrayView head)
{
    static const QRegularExpression line(QStringLiteral("^ *\\d+ ms  (->|<-)  "));
    return line.match(QString::fromLatin1(head.first(qMin(head.size(), qsizetype(64))))).hasMatch();
}

namespace {

// Why the existing file at path must not be written, or empty when it may.
// A regular file may be emptied (*truncate) only when it holds a trace; a
// pipe or a character device is written as it is (*device).
QString refusal(const QString &path, bool *truncate, bool *device)
{
    *truncate = false;
    *device = false;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // a new file
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("it is a block device");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    *device = !S_ISREG(st.st_mode);
    if (*device || st.st_size == 0)
        return {};
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return existing.errorString();
    if (!TraceFile::looksLikeTrace(existing.read(64)))
        return QStringLiteral("it exists and is not a trace; name a new file or remove it first");
    *truncate = true;
    return {};
}

} // namespace

bool TraceFile::open(const QString &path, QString *reason)
{
    bool truncate = false;
    bool device = false;
    const QString refused = refusal(path, &truncate, &device);
    if (!refused.isEmpty()) {
        if (reason)
            *reason = refused;
        return false;
    }
    m_file.setFileName(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered |
        (truncate ? QIODevice::Truncate : QIODevice::OpenMode{QIODevice::Append});
    if (device) {
        // A named pipe would block an ordinary open until a reader comes.
        try {
            openForWritingWithoutWaiting(m_file, mode);
            return true;
        } catch (const FileError &e) {
            if (reason)
                *reason = e.message();
            return false;
        }
    }
    // A trace holds the keys that went to the module: a new file is its
    // owner's alone. A file that is there already keeps the mode its owner
    // gave it.
    if (m_file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    if (reason)
        *reason = m_file.errorString();
    return false;
}

void TraceFile::record(qint64 msSinceOpen, decoder::Direction direction, const QByteArray &bytes)
{
    record(msSinceOpen, direction == decoder::Direction::ToModule ? Chunk::Written : Chunk::Read,
           bytes);
}

void TraceFile::record(qint64 msSinceOpen, Chunk kind, const QByteArray &bytes)
{
    if (m_failed || !m_file.isOpen())
        return;
    m_feed.record(msSinceOpen, kind, bytes);
}

void TraceFile::queue(QList<TraceEntry> entries)
{
    if (entries.isEmpty())
        return;
    for (TraceEntry &entry : entries)
        m_queue.push_back(std::move(entry));
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TraceFile::flush, Qt::QueuedConnection);
    }
}

void TraceFile::flush()
{
    m_flushQueued = false;
    if (m_queue.empty() || m_failed)
        return;
    QByteArray out;
    for (const TraceEntry &entry : m_queue) {
        out += entry.line().toUtf8();
        out += '\n';
    }
    m_queue.clear();
    // Unbuffered, in a loop: a short write (a full disk, a file size limit)
    // is followed by the write that fails with the system's reason.
    qint64 done = 0;
    while (done < out.size()) {
        const qint64 n = m_file.write(out.constData() + done, out.size() - done);
        if (n <= 0) {
            m_failed = true;
            emit failed(m_file.errorString());
            return;
        }
        done += n;
    }
}

} // namespace rfid::core
