#pragma once

#include "ProtocolDecoder.h"

#include <QByteArrayView>
#include <QString>

namespace rfid::core::decoder {

// One line of a protocol trace: the time since the port was opened in
// milliseconds, the direction ("->" to the module, "<-" from it), the bytes in
// hex and what the decoder reads in them:
//
//      52 ms  ->  AB 02 01  CardTypeRequest
//     104 ms  <-  AB 04 01 04 00  S50
//
// No line break at the end. At most kMaxLineBytes bytes are shown in hex (a
// whole frame of the largest kind), then "… N more bytes" for the rest, so
// that a run of any length from a chatty device makes a line of bounded
// length.
QString traceLine(qint64 msSinceOpen, Direction direction, QByteArrayView bytes,
                  const Decoding &reading);
inline constexpr qsizetype kMaxLineBytes = 256;

// The same with a reading in words. bytesNotKept counts bytes of a long run
// that followed bytes but were not kept; the line counts them with the rest.
QString traceLine(qint64 msSinceOpen, Direction direction, QByteArrayView bytes,
                  const QString &reading, qint64 bytesNotKept = 0);

// The same, decoding the bytes with lastSent as the context.
QString traceLine(qint64 msSinceOpen, Direction direction, QByteArrayView bytes,
                  Command lastSent = Command::None);

} // namespace rfid::core::decoder
