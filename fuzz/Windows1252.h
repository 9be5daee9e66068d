#pragma once

#include <QByteArray>
#include <QChar>
#include <QStringView>
#include <optional>

// Windows-1252 written out as a table, apart from src/core, so that the
// fuzzers compare the product's code page with a second statement of it. The
// five bytes the code page leaves unassigned (81, 8D, 8F, 90, 9D) stand for
// the C1 control characters of the same number.
namespace rfid::fuzz::windows1252 {

QChar character(quint8 byte);
// The byte of a character, or nothing when the code page has none.
std::optional<quint8> byteOf(QChar c);

// Every character's byte, or nothing when one has none.
std::optional<QByteArray> encode(QStringView text);

} // namespace rfid::fuzz::windows1252
