/*
 * Recognises the value block pattern in 16 bytes and builds it; decodeValueBlock gives back the
 * value and address that encodeValueBlock was given.
 */
#include "ValueBlock.h"

#include "Layout.h"

#include <QtEndian>

namespace rfid::card {

std::optional<ValueBlock> decodeValueBlock(QByteArrayView block)
{
    if (block.size() != kBlockBytes)
        return std::nullopt;
    const auto byte = [&](int i) { return quint8(block[i]); };
    for (int i = 0; i < 4; ++i) {
        // The cast matters because ~ works on int: ~0x0A is -11, and only as quint8 does it become
        // 0xF5, which a stored byte can equal.
        if (byte(i) != byte(8 + i) || byte(i) != quint8(~byte(4 + i)))
            return std::nullopt;
    }
    // Address bytes 12-15: address, ~address, address, ~address.
    if (byte(12) != byte(14) || byte(13) != byte(15) || byte(12) != quint8(~byte(13)))
        return std::nullopt;
    return ValueBlock{qFromLittleEndian<qint32>(block.data()), byte(12)};
}

QByteArray encodeValueBlock(ValueBlock value)
{
    QByteArray out(kBlockBytes, '\0');
    qToLittleEndian<qint32>(value.value, out.data());
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = char(~quint8(out[i]));
        out[8 + i] = out[i];
    }
    out[12] = char(value.address);
    out[13] = char(~value.address);
    out[14] = char(value.address);
    out[15] = char(~value.address);
    return out;
}

} // namespace rfid::card
