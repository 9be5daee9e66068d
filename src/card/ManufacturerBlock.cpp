#include "ManufacturerBlock.h"

namespace rfid::card {

quint8 bccOf(QByteArrayView uid)
{
    quint8 bcc = 0;
    for (const char c : uid)
        bcc ^= quint8(c);
    return bcc;
}

quint8 ManufacturerBlock::expectedBcc() const
{
    return bccOf(uid);
}

ManufacturerBlock decodeManufacturerBlock(QByteArrayView block)
{
    Q_ASSERT(block.size() == 16);
    ManufacturerBlock out;
    out.uid = block.first(4).toByteArray();
    out.bcc = quint8(block[4]);
    out.sak = quint8(block[5]);
    out.atqa = block.sliced(6, 2).toByteArray();
    out.maker = block.sliced(8).toByteArray();
    return out;
}

} // namespace rfid::card
