#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Block 0 of a card with a 4-byte UID: UID (bytes 0-3), BCC (4, the XOR of
// the UID bytes), SAK (5), ATQA (6-7, as stored: 04 00 for S50, 02 00 for
// S70), then the maker's data (8-15). It is read-only on real cards.
namespace rfid::card {

struct ManufacturerBlock
{
    QByteArray uid; // 4 bytes
    quint8 bcc = 0; // as stored
    quint8 sak = 0;
    QByteArray atqa;  // 2 bytes, in block order
    QByteArray maker; // 8 bytes

    quint8 expectedBcc() const;
    bool bccOk() const { return bcc == expectedBcc(); }
};

// block must hold 16 bytes (asserted).
ManufacturerBlock decodeManufacturerBlock(QByteArrayView block);

// The BCC of a 4-byte UID.
quint8 bccOf(QByteArrayView uid);

} // namespace rfid::card
