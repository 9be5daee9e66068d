#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace rfid::core {

// A file the user named for a card image, a partial image, EEPROM bytes or
// keys: opened before anything is sent, so that a name that cannot be
// written costs no exchange with the card.
//
// A regular file (or a new name) is written to a temporary file beside it
// that is renamed over it once every byte is on disk, so a full disk or a
// failure part way leaves an existing file as it was. What it writes holds
// keys or card data, so the file is its owner's alone (0600), also when it
// replaces one that others could read: the temporary file is created 0600,
// never with a wider mode first (a reader that opened it in between would
// keep reading what comes in). Anything else (a device, a pipe, a terminal) is
// written directly, its mode left alone, with every write and the close
// checked; it is never replaced by a renamed file, which as root would
// replace the device node itself. A named pipe that no program reads from is
// refused instead of waited for.
class OutputFile
{
public:
    // name: how the user gave it ("-o"), leading the path in messages; may
    // be empty. Throws FileError ("-o card.mfd: reason") when it cannot be
    // opened.
    OutputFile(QString name, QString path);

    const QString &path() const { return m_path; }
    bool replacedWhole() const { return m_save != nullptr; }

    // Writes all bytes and closes (renames into place). Throws FileError;
    // an existing regular file is then left untouched.
    void writeAll(QByteArrayView bytes);
    // Gives up: an existing file is left untouched; a device gets nothing.
    void discard();

private:
    [[noreturn]] void fail(const QString &reason) const;
    // Syncs the temporary file and renames it over the target; the reason
    // when that fails.
    QString commit();

    QString m_name;
    QString m_path;
    std::unique_ptr<QTemporaryFile> m_save;
    std::unique_ptr<QFile> m_direct;
};

} // namespace rfid::core
