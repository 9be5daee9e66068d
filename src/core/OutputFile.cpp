#include "OutputFile.h"

#include "FileAccess.h"
#include "FileError.h"

#include <QFileInfo>

namespace rfid::core {

OutputFile::OutputFile(QString name, QString path)
    : m_name(std::move(name)), m_path(std::move(path))
{
    const QFileInfo info(m_path);
    // QSaveFile would write through a link into the file it names, which may
    // be anyone's: a link to a file (or to nothing yet) is refused. A link to
    // a device or a pipe (/dev/stdout) is written directly, as the device is.
    if (info.isSymLink() && (!info.exists() || info.isFile()))
        fail(QStringLiteral("is a symbolic link to %1; give the file itself")
                 .arg(info.symLinkTarget().isEmpty() ? QStringLiteral("nothing")
                                                     : info.symLinkTarget()));
    if (!info.exists() || info.isFile()) {
        m_save = std::make_unique<QSaveFile>(m_path);
        if (!m_save->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail(m_save->errorString());
        // The temporary file takes the mode of the one it replaces, or the
        // umask's; set before the first byte goes in.
        if (!m_save->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            const QString reason = m_save->errorString();
            discard();
            fail(reason);
        }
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
        const bool committed = m_save->commit();
        const QString reason = m_save->errorString();
        m_save.reset();
        if (!committed)
            fail(reason);
        return;
    }
    const bool flushed = m_direct->flush();
    m_direct->close();
    if (!flushed || m_direct->error() != QFileDevice::NoError)
        fail(m_direct->errorString());
}

void OutputFile::discard()
{
    if (m_save)
        m_save->cancelWriting();
    m_save.reset();
    m_direct.reset();
}

} // namespace rfid::core
