#pragma once

#include "TextError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// What the card block and EEPROM windows check before a frame goes out, so
// that no frame lies about its length byte or addresses a block the user did
// not mean (the card layer's checkTrailerWrite() keeps a write from locking a
// card sector for good). Every refusal is a TextError of kind
// Refused whose message is a sentence for the window's "Error" box that names
// the offending text, character or block.
namespace rfid::core {

// Card block window.

// The block number field: a decimal number from 0 to 255 once spaces are
// trimmed (every block of an S70 card). Hex letters, inner spaces and the
// empty text are refused.
quint8 blockNumber(QStringView text);

// The block's token in a ReadBlock or WriteBlock frame text: upper-case hex
// without leading zeros (12 gives "C").
QString blockToken(quint8 block);

// The key field: exactly six byte values (hex tokens of hex digits only, each
// at most FF), the bytes in the order typed. The last token must have two
// digits or more: one digit there is a key typed a digit short.
QByteArray keyBytes(QStringView text);

// The 16 data bytes of a block write: the single-byte code of each character
// of text, then 00 up to 16 bytes. Characters past the 16th are not used; a
// character with no single-byte code is refused by name.
QByteArray blockData(QStringView text);

// EEPROM window.

inline constexpr int kEepromSectorBytes = 512;
inline constexpr int kEepromEnd = 0x10000; // one past the last address FFFF
// A WriteEeprom length byte n + 5 must fit in one byte.
inline constexpr int kMaxEepromWrite = 0xFA;

// The address field: exactly two byte values, high byte first.
quint16 eepromAddress(QStringView text);

// The READ length field: exactly one byte value.
quint8 eepromReadCount(QStringView text);

// The WRITE length field: one value from 01 to FA.
quint8 eepromWriteLength(QStringView text);

enum class SectorFit {
    InOneSector,
    CrossesSectors, // the first and the last byte written lie in two sectors
    PastEnd,        // the last byte would lie past FFFF
};

// Where a write of length bytes (at least 1) from address lands: its last
// byte is address + length - 1, so a write ending on a sector's last byte
// stays in that sector.
SectorFit eepromSectorFit(quint16 address, int length);

// The refusal of a write past FFFF, naming where it would end.
QString pastEndRefusal(quint16 address, int length);

// The WRITE Input's bytes: in hex mode every token must be a byte value; in
// plain mode every character must have a single-byte code. Gives the count.
int eepromInputBytes(QStringView input, bool hex);

// Refuses an Input whose byte count differs from the length field.
void checkInputCount(int inputBytes, int length, bool hex);

} // namespace rfid::core
