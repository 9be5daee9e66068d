#include "OutputFile.h"

#include "FileAccess.h"
#include "FileError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace rfid::core {

namespace {

// QTemporaryFile opens buffered; unbuffered, a short write (a full disk, a
// file size limit) fails the write that meets it, with the system's reason,
// instead of a later flush that has lost it.
class UnbufferedTemporaryFile : public QTemporaryFile
{
public:
    using QTemporaryFile::QTemporaryFile;
    bool openUnbuffered() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

} // namespace

OutputFile::OutputFile(QString name, QString path)
    : m_name(std::move(name)), m_path(std::move(path))
{
    const QFileInfo info(m_path);
    // A rename would replace the link, not the file it names, and writing
    // through it would reach a file that may be anyone's: a link to a file
    // (or to nothing yet) is refused. A link to a device or a pipe
    // (/dev/stdout) is written directly, as the device is.
    if (info.isSymLink() && (!info.exists() || info.isFile()))
        fail(QStringLiteral("is a symbolic link to %1; give the file itself")
                 .arg(info.symLinkTarget().isEmpty() ? QStringLiteral("nothing")
                                                     : info.symLinkTarget()));
    if (!info.exists() || info.isFile()) {
        // QTemporaryFile creates its file with O_EXCL and mode 0600.
        auto file = std::make_unique<UnbufferedTemporaryFile>(
            info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
        if (!file->openUnbuffered())
            fail(file->errorString());
        m_save = std::move(file);
        return;
    }
    m_direct = std::make_unique<QFile>(m_path);
    try {
        openForWritingWithoutWaiting(*m_direct, QIODevice::WriteOnly | QIODevice::Unbuffered);
    } catch (const FileError &e) {
        fail(e.message());
    }
}

void OutputFile::fail(const QString &reason) const
{
    throw FileError(m_name.isEmpty() ? QStringLiteral("%1: %2").arg(m_path, reason)
                                     : QStringLiteral("%1 %2: %3").arg(m_name, m_path, reason));
}

void OutputFile::writeAll(QByteArrayView bytes)
{
    QFileDevice &device = m_save ? static_cast<QFileDevice &>(*m_save) : *m_direct;
    // Unbuffered, and written in a loop: a short write (a full disk, a file
    // size limit) then shows here, where a buffered flush would count it as
    // written and let the short file replace the old one.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            const QString reason = QStringLiteral("%1 (after %2 of %3 bytes)")
                                       .arg(device.errorString())
                                       .arg(done)
                                       .arg(bytes.size());
            discard();
            fail(reason);
        }
        done += n;
    }
    if (m_save) {
        const QString reason = commit();
        m_save.reset();
        if (!reason.isEmpty())
            fail(reason);
        return;
    }
    const bool flushed = m_direct->flush();
    m_direct->close();
    if (!flushed || m_direct->error() != QFileDevice::NoError)
        fail(m_direct->errorString());
}

QString OutputFile::commit()
{
    if (!m_save->flush())
        return m_save->errorString();
    if (::fsync(m_save->handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // rename() replaces the target in one step: a reader sees the old file
    // or the new one, never a part.
    const QByteArray from = QFile::encodeName(m_save->fileName());
    const QByteArray to = QFile::encodeName(m_path);
    if (std::rename(from.constData(), to.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    m_save->setAutoRemove(false);
    m_save->close();
    return {};
}

void OutputFile::discard()
{
    // The temporary file removes itself.
    m_save.reset();
    m_direct.reset();
}

} // namespace rfid::core
