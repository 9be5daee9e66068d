#include "ManufacturerBlock.h"

#include "Layout.h"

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

ManufacturerBlock decodeManufacturerBlock(QByteArrayView block, int uidBytes)
{
    Q_ASSERT(block.size() == kBlockBytes && (uidBytes == 4 || uidBytes == 7));
    ManufacturerBlock out;
    out.uid = block.first(uidBytes).toByteArray();
    // A 4-byte UID is followed by its BCC; a 7-byte one by SAK at once.
    const int sakAt = uidBytes == 4 ? 5 : 7;
    if (uidBytes == 4)
        out.bcc = quint8(block[4]);
    out.sak = quint8(block[sakAt]);
    out.atqa = block.sliced(sakAt + 1, 2).toByteArray();
    out.maker = block.sliced(sakAt + 3).toByteArray();
    return out;
}

} // namespace rfid::card
