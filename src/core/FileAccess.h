#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Opening the files a user names (card files, key files, outputs, the
// trace) so that none can hang the program. A named pipe blocks an ordinary
// open until a program opens its other end; these give such a program a
// moment (kPipePartnerWaitMs) and then refuse the pipe instead of waiting
// forever.
namespace rfid::core {

inline constexpr int kPipePartnerWaitMs = 1000;

// At most maxBytes bytes of the file at path, in order; a caller that must
// tell a file that is too big asks for one byte more than it accepts, so
// that /dev/zero or a pipe that never ends is never read whole. A named
// pipe that no program writes to within kPipePartnerWaitMs is refused.
// Throws FileError with the reason alone (the caller names the file).
QByteArray readAtMost(const QString &path, qint64 maxBytes);

// Opens file (by its fileName(), an existing device or named pipe) for
// writing with mode's other flags (Unbuffered, Append...). A named pipe that
// no program reads from within kPipePartnerWaitMs is refused. Throws
// FileError with the reason alone.
void openForWritingWithoutWaiting(QFile &file, QIODevice::OpenMode mode);

} // namespace rfid::core
