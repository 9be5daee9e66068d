/*
 * Translates between the access bits of a sector trailer and the permissions they stand for.
 * decodeAccess turns bytes 6 to 8 into four groups of bits, each group's code picks a table row,
 * and the effective permissions then apply the key B rule to that row. The way back searches the
 * same tables for a matching row and packs the groups with encodeAccess. checkTrailerWrite uses
 * the decoder to stop a trailer write whose copies disagree.
 */
#include "AccessConditions.h"

#include "Layout.h"
#include "core/HexText.h"
#include "core/TextError.h"

#include <QStringList>

namespace rfid::card {
namespace {

constexpr KeyRight N = KeyRight::Never;
constexpr KeyRight A = KeyRight::KeyA;
constexpr KeyRight B = KeyRight::KeyB;
constexpr KeyRight AB = KeyRight::KeyAOrB;

// The datasheet's access tables, indexed by C1 C2 C3 read as a number.
constexpr DataPermissions kDataTable[8] = {
    {AB, AB, AB, AB}, // 000 transport configuration
    {AB, N, N, AB},   // 001 value block, decrement only
    {AB, N, N, N},    // 010 read only
    {B, B, N, N},     // 011
    {AB, B, N, N},    // 100
    {B, N, N, N},     // 101
    {AB, B, B, AB},   // 110 value block
    {N, N, N, N},     // 111
};

// keyARead, keyAWrite, accessRead, accessWrite, keyBRead, keyBWrite.
constexpr TrailerPermissions kTrailerTable[8] = {
    {N, A, A, N, A, A},  // 000
    {N, A, A, A, A, A},  // 001 transport configuration
    {N, N, A, N, A, N},  // 010
    {N, B, AB, B, N, B}, // 011
    {N, B, AB, N, N, B}, // 100
    {N, N, AB, B, N, N}, // 101
    {N, N, AB, N, N, N}, // 110
    {N, N, AB, N, N, N}, // 111
};

// Under a readable key B, key B authenticates nothing.
KeyRight withoutKeyB(KeyRight right)
{
    // There is no default case, so a compiler can warn when KeyRight gains a value.
    switch (right) {
    case KeyRight::KeyB:
        return KeyRight::Never;
    case KeyRight::KeyAOrB:
        return KeyRight::KeyA;
    case KeyRight::Never:
    case KeyRight::KeyA:
        return right;
    }
    Q_UNREACHABLE();
    return right;
}

bool bit(quint8 byte, int n)
{
    return (byte >> n) & 1;
}

} // namespace

QString rightText(KeyRight right)
{
    switch (right) {
    case KeyRight::Never:
        return QStringLiteral("never");
    case KeyRight::KeyA:
        return QStringLiteral("key A");
    case KeyRight::KeyB:
        return QStringLiteral("key B");
    case KeyRight::KeyAOrB:
        return QStringLiteral("key A|B");
    }
    Q_UNREACHABLE();
    return QString();
}

QString AccessBits::text() const
{
    // Padding keeps the leading zeros: code 1 prints as 001.
    return QString::number(code(), 2).rightJustified(3, u'0');
}

DataPermissions dataPermissions(AccessBits bits)
{
    return kDataTable[bits.code()];
}

TrailerPermissions trailerPermissions(AccessBits bits)
{
    return kTrailerTable[bits.code()];
}

// Expects permissions as the table has them, not effective ones: 011 under a readable key B
// becomes never for all four rights, which would be found as 111. The rows all differ, so bits
// survive the round trip.
std::optional<AccessBits> dataBitsFor(const DataPermissions &permissions)
{
    for (int code = 0; code < 8; ++code) {
        if (kDataTable[code] == permissions)
            return AccessBits::fromCode(code);
    }
    return std::nullopt;
}

// Bits 111 come back from a round trip as 110, so compare permissions here, not bits.
std::optional<AccessBits> trailerBitsFor(const TrailerPermissions &permissions)
{
    // 110 and 111 give the same permissions; the first one found (110) is
    // as final as the other.
    for (int code = 0; code < 8; ++code) {
        if (kTrailerTable[code] == permissions)
            return AccessBits::fromCode(code);
    }
    return std::nullopt;
}

bool keyBReadable(AccessBits trailerBits)
{
    return trailerPermissions(trailerBits).keyBRead != KeyRight::Never;
}

// keyBReadable comes from the sector's trailer bits, not from this block's own. When it is true,
// row 110 (key A|B, key B, key B, key A|B) becomes key A, never, never, key A.
DataPermissions effectiveDataPermissions(const DataPermissions &p, bool keyBReadable)
{
    if (!keyBReadable)
        return p;
    return {withoutKeyB(p.read), withoutKeyB(p.write), withoutKeyB(p.increment),
            withoutKeyB(p.decrement)};
}

// The table rows with a readable key B grant nothing to key B, so a row paired with its own
// keyBReadable comes out unchanged.
TrailerPermissions effectiveTrailerPermissions(const TrailerPermissions &p, bool keyBReadable)
{
    if (!keyBReadable)
        return p;
    return {withoutKeyB(p.keyARead),    withoutKeyB(p.keyAWrite), withoutKeyB(p.accessRead),
            withoutKeyB(p.accessWrite), withoutKeyB(p.keyBRead),  withoutKeyB(p.keyBWrite)};
}

bool accessBitsLockedForGood(AccessBits trailerBits)
{
    // The table's right is enough here: the rows that give accessWrite to key B (011 and 101) keep
    // key B unreadable, so it still works as a key.
    return trailerPermissions(trailerBits).accessWrite == KeyRight::Never;
}

QString dataPermissionsText(const DataPermissions &p)
{
    return QStringLiteral("read %1, write %2, increment %3, decrement/transfer/restore %4")
        .arg(rightText(p.read), rightText(p.write), rightText(p.increment), rightText(p.decrement));
}

QString trailerPermissionsText(const TrailerPermissions &p)
{
    return QStringLiteral("key A: read %1, write %2; access bits: read %3, write %4; "
                          "key B: read %5, write %6")
        .arg(rightText(p.keyARead), rightText(p.keyAWrite), rightText(p.accessRead),
             rightText(p.accessWrite), rightText(p.keyBRead), rightText(p.keyBWrite));
}

bool SectorAccess::consistent() const
{
    for (const bool ok : groupConsistent) {
        if (!ok)
            return false;
    }
    return true;
}

// For bytes FF 07 80, the high nibble of 07 and the low nibble of 80 are 0, so C1 and C2 are 0 in
// all groups; the high nibble 8 sets C3 in group 3 alone. That gives 000 for the data groups and
// 001 for the trailer.
SectorAccess decodeAccess(QByteArrayView trailer)
{
    Q_ASSERT(trailer.size() == kBlockBytes);
    const quint8 b6 = quint8(trailer[6]);
    const quint8 b7 = quint8(trailer[7]);
    const quint8 b8 = quint8(trailer[8]);
    SectorAccess out;
    for (int n = 0; n < 4; ++n) {
        // Plain copies: C1 in byte 7's high nibble, C2 in byte 8's low, C3
        // in byte 8's high. Inverted: ~C1 in byte 6's low nibble, ~C2 in its
        // high, ~C3 in byte 7's low.
        const bool c1 = bit(b7, 4 + n);
        const bool c2 = bit(b8, n);
        const bool c3 = bit(b8, 4 + n);
        out.groups[n] = {c1, c2, c3};
        // The copies are inverted, so they agree when the bits differ.
        out.groupConsistent[n] = c1 != bit(b6, n) && c2 != bit(b6, 4 + n) && c3 != bit(b7, n);
    }
    return out;
}

// Collects one bit from each group into a nibble per C bit, group n at bit n. kTransportAccess
// gives c1 = 0, c2 = 0 and c3 = 8, which pack to FF, 07 and 80.
QByteArray encodeAccess(const std::array<AccessBits, 4> &groups)
{
    quint8 c1 = 0;
    quint8 c2 = 0;
    quint8 c3 = 0;
    for (int n = 0; n < 4; ++n) {
        c1 |= quint8(groups[n].c1) << n;
        c2 |= quint8(groups[n].c2) << n;
        c3 |= quint8(groups[n].c3) << n;
    }
    // The mask drops the high bits that ~ sets, which would otherwise spill into the neighbouring
    // nibble.
    const auto inverted = [](quint8 nibble) { return quint8(~nibble & 0x0F); };
    QByteArray out(3, '\0');
    out[0] = char((inverted(c2) << 4) | inverted(c1));
    out[1] = char((c1 << 4) | inverted(c3));
    out[2] = char((c3 << 4) | c2);
    return out;
}

QByteArray withAccess(QByteArray trailer, const std::array<AccessBits, 4> &groups)
{
    Q_ASSERT(trailer.size() == kBlockBytes);
    trailer.replace(6, 3, encodeAccess(groups));
    return trailer;
}

void checkTrailerWrite(quint8 block, QByteArrayView data)
{
    // Other blocks return before decoding, since their bytes 6 to 8 are plain data. Consistent
    // bits pass even when they make the conditions final; accessBitsLockedForGood tells that.
    if (!isTrailer(block) || decodeAccess(data).consistent())
        return;
    const QString access = core::formatBytes(data.sliced(kAccessOffset, 3), true).trimmed();
    throw core::TextError::refused(
        QStringLiteral("Block %1 is the trailer of sector %2. Its access bits (bytes 6 to 8: "
                       "%3) do not match their inverted copies, and writing them would lock "
                       "sector %2 of the card for good.")
            .arg(block)
            .arg(sectorOfBlock(block).number)
            .arg(access));
}

} // namespace rfid::card
