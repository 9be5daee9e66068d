#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

// Access conditions of MIFARE Classic sectors, decoded independently of the
// simulated module's card (so a test can catch a fault in either): the three
// access bits C1 C2 C3 of each access group from trailer bytes 6-8, what they
// allow, and the inverse (chosen permissions back to bytes 6-8).
namespace rfid::card {

// Which key an operation needs.
enum class KeyRight {
    Never,
    KeyA,
    KeyB,
    KeyAOrB,
};

// "never", "key A", "key B", "key A|B".
QString rightText(KeyRight right);

// The access bits of one access group.
struct AccessBits
{
    bool c1 = false;
    bool c2 = false;
    bool c3 = false;

    // C1 C2 C3 as a number 0-7, C1 the most significant: 001 is 1.
    int code() const { return (c1 ? 4 : 0) | (c2 ? 2 : 0) | (c3 ? 1 : 0); }
    static AccessBits fromCode(int code)
    {
        return {bool(code & 4), bool(code & 2), bool(code & 1)};
    }
    // "001": C1, C2, C3 as the datasheet writes them.
    QString text() const;
    friend bool operator==(const AccessBits &, const AccessBits &) = default;
};

// Permissions of a data block.
struct DataPermissions
{
    KeyRight read = KeyRight::Never;
    KeyRight write = KeyRight::Never;
    KeyRight increment = KeyRight::Never;
    KeyRight decrement = KeyRight::Never; // decrement, transfer and restore
    friend bool operator==(const DataPermissions &, const DataPermissions &) = default;
};

// Permissions on the parts of a sector trailer. Key A is never readable.
struct TrailerPermissions
{
    KeyRight keyARead = KeyRight::Never;
    KeyRight keyAWrite = KeyRight::Never;
    KeyRight accessRead = KeyRight::Never; // the access bits and the GPB
    KeyRight accessWrite = KeyRight::Never;
    KeyRight keyBRead = KeyRight::Never;
    KeyRight keyBWrite = KeyRight::Never;
    friend bool operator==(const TrailerPermissions &, const TrailerPermissions &) = default;
};

// The datasheet's tables, as printed: a data block's and a trailer's
// permissions for each of the 8 combinations of bits.
DataPermissions dataPermissions(AccessBits bits);
TrailerPermissions trailerPermissions(AccessBits bits);

// The inverse of the tables: the bits that give exactly these permissions,
// none for a combination the card cannot express.
std::optional<AccessBits> dataBitsFor(const DataPermissions &permissions);
std::optional<AccessBits> trailerBitsFor(const TrailerPermissions &permissions);

// Where the trailer's bits let key B be read (000, 001, 010), key B is data,
// not a key: a card refuses every operation with it, so "key B" in the tables
// means never and "key A|B" means key A. This applies that rule.
bool keyBReadable(AccessBits trailerBits);
DataPermissions effectiveDataPermissions(const DataPermissions &permissions, bool keyBReadable);
TrailerPermissions effectiveTrailerPermissions(const TrailerPermissions &permissions,
                                               bool keyBReadable);

// Trailer bits under which no key may write the access bits again, which
// makes the sector's conditions final: 000, 010, 100, 110 and 111.
bool accessBitsLockedForGood(AccessBits trailerBits);

// In words, for a person and a screen reader:
// "read key A|B, write key B, increment never, decrement/transfer/restore key A|B"
QString dataPermissionsText(const DataPermissions &permissions);
// "key A: read never, write key A; access bits: read key A, write key A;
//  key B: read key A, write key A"
QString trailerPermissionsText(const TrailerPermissions &permissions);

// The access bits of a sector as trailer bytes 6-8 carry them: every bit
// twice, once inverted. byte 6 = ~C2 (high nibble) | ~C1 (low nibble),
// byte 7 = C1 | ~C3, byte 8 = C3 | C2; bit n of each nibble is access group n
// (group 3 is the trailer).
struct SectorAccess
{
    std::array<AccessBits, 4> groups; // 0-2 data blocks, 3 the trailer
    // Per group, whether each bit agrees with its inverted copy. A group
    // that disagrees takes its bits from the plain copies (bytes 7 and 8),
    // and a card treats the whole sector as locked for good.
    std::array<bool, 4> groupConsistent{true, true, true, true};

    bool consistent() const;
    AccessBits trailer() const { return groups[3]; }
    friend bool operator==(const SectorAccess &, const SectorAccess &) = default;
};

// Decodes bytes 6-8 of a trailer: trailer is the whole 16-byte block.
SectorAccess decodeAccess(QByteArrayView trailer);
// The three bytes 6-8 for these groups, copies consistent.
QByteArray encodeAccess(const std::array<AccessBits, 4> &groups);
// trailer (16 bytes) with bytes 6-8 replaced by the encoding of groups; keys
// and the GPB (byte 9) kept.
QByteArray withAccess(QByteArray trailer, const std::array<AccessBits, 4> &groups);

// Refuses writing data (16 bytes) to block when block is a sector trailer
// whose access bits disagree with their inverted copies, which locks that
// sector of a real card for good: a core::TextError of kind Refused whose
// message names the block, its sector and bytes 6 to 8.
void checkTrailerWrite(quint8 block, QByteArrayView data);

// The transport configuration: data blocks 000, trailer 001 (bytes FF 07 80).
inline constexpr std::array<AccessBits, 4> kTransportAccess{
    AccessBits{false, false, false}, AccessBits{false, false, false},
    AccessBits{false, false, false}, AccessBits{false, false, true}};

} // namespace rfid::card
