#pragma once

#include "CommandLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The command line's values, checked with the same rules as the windows
// (block numbers, six-byte keys, the EEPROM's range) before anything is sent.
// Every function throws UsageError with a message that names the argument.
namespace rfid::cli::arguments {

// A value as the command line gave it: the name it goes by in messages
// ("--key", "BLOCK", "--eeprom LEN") and its text. Given by field
// ({.name = ..., .text = ...}) so that the two cannot change places.
struct Argument
{
    QString name;
    QString text;
};

// The values a number may take, both ends included: {.min = ..., .max = ...}.
struct Range
{
    int min = 0;
    int max = 0;
};

// The value of option (its name, "--key") in inv.
Argument option(const Invocation &inv, const QString &name);

// HEX, DATA: an even number of hex digits; spaces (and colons) between bytes
// are allowed. "AB0201" and "AB 02 01" are the same three bytes.
QByteArray hexBytes(const Argument &argument);

// BLOCK: decimal 0 to 255.
quint8 block(const Argument &argument);

// A key: exactly six bytes in hex.
QByteArray key(const Argument &argument);

// --keys FILE, the file's path as text: a key list as card::readKeyFile reads
// it (one 12-hex-digit key per line, # comments, a key given again dropped, at
// most card::kMaxKeyFileBytes), its errors prefixed with the name.
QList<QByteArray> keyFile(const Argument &file);

// ADDR: hex 0000 to FFFF, with or without 0x.
int eepromAddress(const Argument &argument);

// A count: decimal, or hex with 0x; within range.
int count(const Argument &argument, Range range);

// An EEPROM byte count: hex, with or without 0x ("10" and "0x10" are 16),
// within range.
int eepromCount(const Argument &argument, Range range);

// Milliseconds: decimal, within range.
int milliseconds(const Argument &argument, Range range);

// The whole content of the file whose path is file's text, of at most
// maxBytes bytes, or UsageError naming it; a larger file is refused after
// reading maxBytes + 1 bytes.
QByteArray fileContent(const Argument &file, qint64 maxBytes);

} // namespace rfid::cli::arguments
