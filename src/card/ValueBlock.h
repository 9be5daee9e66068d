#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Value blocks: a data block holding a signed 32-bit value for the card's
// increment, decrement, transfer and restore operations. Layout: value
// (4 bytes, least significant first), its bitwise inverse, the value again,
// then an address byte, its inverse, the address, its inverse.
namespace rfid::card {

struct ValueBlock
{
    qint32 value = 0;
    quint8 address = 0;
    friend bool operator==(const ValueBlock &, const ValueBlock &) = default;
};

// The value and address when block (16 bytes) has the value block pattern,
// none otherwise (a copy that disagrees, or not 16 bytes).
std::optional<ValueBlock> decodeValueBlock(QByteArrayView block);

// The 16 bytes of a value block.
QByteArray encodeValueBlock(ValueBlock value);

} // namespace rfid::card
