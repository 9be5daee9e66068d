#include "TraceLine.h"

#include "HexText.h"

namespace rfid::core::decoder {

QString traceLine(qint64 msSinceOpen, Direction direction, QByteArrayView bytes,
                  const QString &reading, qint64 bytesNotKept)
{
    const QString hex = cappedHex(bytes, kMaxLineBytes, bytesNotKept);
    return QStringLiteral("%1 ms  %2  %3  %4")
        .arg(msSinceOpen, 7)
        .arg(direction == Direction::ToModule ? QStringLiteral("->") : QStringLiteral("<-"),
             hex.isEmpty() ? QStringLiteral("(nothing)") : hex, reading);
}

QString traceLine(qint64 msSinceOpen, Direction direction, QByteArrayView bytes,
                  const Decoding &reading)
{
    return traceLine(msSinceOpen, direction, bytes, reading.text());
}

QString traceLine(qint64 msSinceOpen, Direction direction, QByteArrayView bytes, Command lastSent)
{
    return traceLine(msSinceOpen, direction, bytes, decode(direction, bytes, lastSent));
}

} // namespace rfid::core::decoder
