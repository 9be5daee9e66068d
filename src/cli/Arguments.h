#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The command line's values, checked with the same rules as the windows
// (block numbers, six-byte keys, the EEPROM's range) before anything is sent.
// Every function throws UsageError with a message that names the argument.
namespace rfid::cli::arguments {

// HEX, DATA: an even number of hex digits; spaces (and colons) between bytes
// are allowed. "AB0201" and "AB 02 01" are the same three bytes.
QByteArray hexBytes(const QString &name, const QString &text);

// BLOCK: decimal 0 to 255.
quint8 block(const QString &name, const QString &text);

// A key: exactly six bytes in hex.
QByteArray key(const QString &name, const QString &text);

// --keys FILE: a key list as card::readKeyFile reads it (one 12-hex-digit
// key per line, # comments, a key given again dropped, at most
// card::kMaxKeyFileBytes), its errors prefixed with name.
QList<QByteArray> keyFile(const QString &name, const QString &path);

// ADDR: hex 0000 to FFFF, with or without 0x.
int eepromAddress(const QString &name, const QString &text);

// A count: decimal, or hex with 0x; from min to max.
int count(const QString &name, const QString &text, int min, int max);

// An EEPROM byte count: hex, with or without 0x ("10" and "0x10" are 16),
// from min to max.
int eepromCount(const QString &name, const QString &text, int min, int max);

// Milliseconds: decimal, from min to max.
int milliseconds(const QString &name, const QString &text, int min, int max);

// The whole content of a file of at most maxBytes bytes, or UsageError
// naming it; a larger file is refused after reading maxBytes + 1 bytes.
QByteArray fileContent(const QString &name, const QString &path, qint64 maxBytes);

} // namespace rfid::cli::arguments
