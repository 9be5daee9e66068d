#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Block 0 of a card with a 4-byte UID: UID (bytes 0-3), BCC (4, the XOR of
// the UID bytes), SAK (5), ATQA (6-7, as stored: 04 00 for S50, 02 00 for
// S70), then the maker's data (8-15). With a 7-byte UID: UID (0-6), SAK (7),
// ATQA (8-9), the maker's data (10-15), and no BCC. It is read-only on real
// cards.
namespace rfid::card {

struct ManufacturerBlock
{
    QByteArray uid; // 4 or 7 bytes
    quint8 bcc = 0; // as stored; only a 4-byte UID has one
    quint8 sak = 0;
    QByteArray atqa;  // 2 bytes, in block order
    QByteArray maker; // 8 bytes

    bool hasBcc() const { return uid.size() == 4; }
    quint8 expectedBcc() const;
    // True for a 7-byte UID, which has no BCC to be wrong.
    bool bccOk() const { return !hasBcc() || bcc == expectedBcc(); }
};

// block must hold 16 bytes, uidBytes be 4 or 7 (asserted).
ManufacturerBlock decodeManufacturerBlock(QByteArrayView block, int uidBytes = 4);

// The BCC of a 4-byte UID.
quint8 bccOf(QByteArrayView uid);

} // namespace rfid::card
