/*
 * Models the card's memory as a flat list of 16-byte blocks and puts the sector layout and the
 * access rules on top of it. A read or write first checks the block number, then authenticate()
 * compares the key with the one in the sector's trailer and hands back the decoded access codes,
 * and these decide what the key may do. Trailers take a path of their own, as their parts have
 * separate rights. Keys and access bits live only in the trailer blocks, so a trailer write takes
 * effect from the next call on.
 */
#include "sim/Card.h"

#include <algorithm>

namespace rfid::sim {

namespace {

// Sectors 0-31 have 4 blocks; an S70's sectors 32-39 have 16 (blocks 128-255).
constexpr int kSmallSectors = 32;
constexpr int kSmallSectorBlocks = 4;
constexpr int kLargeSectorBlocks = 16;
constexpr int kFirstLargeBlock = kSmallSectors * kSmallSectorBlocks;

constexpr int kAccessOffset = 6;
constexpr int kGpbOffset = 9;
constexpr int kKeyBOffset = 10;
constexpr std::uint8_t kTransportGpb = 0x69;

// Only bytes 6 to 9 are replaced after the fill, so key A and key B both stay all FF.
BlockData transportTrailer()
{
    BlockData trailer;
    trailer.fill(0xFF);
    const auto access = encodeAccessBits(kTransportCodes);
    std::copy(access.begin(), access.end(), trailer.begin() + kAccessOffset);
    trailer[kGpbOffset] = kTransportGpb;
    return trailer;
}

bool keyMatches(const BlockData &trailer, int offset, const Key &key)
{
    return std::equal(key.begin(), key.end(), trailer.begin() + offset);
}

void copyPart(const BlockData &from, BlockData &to, int offset, int size)
{
    std::copy_n(from.begin() + offset, size, to.begin() + offset);
}

} // namespace

BlockData manufacturerBlock(CardType type, const Uid &uid)
{
    BlockData block{};
    std::copy(uid.begin(), uid.end(), block.begin());
    block[4] = uid[0] ^ uid[1] ^ uid[2] ^ uid[3];
    block[5] = type == CardType::S50 ? 0x08 : 0x18;
    block[6] = type == CardType::S50 ? 0x04 : 0x02;
    block[7] = 0x00;
    constexpr std::array<std::uint8_t, 8> kMaker{0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
    std::copy(kMaker.begin(), kMaker.end(), block.begin() + 8);
    return block;
}

Card::Card(CardType type, const Uid &uid)
    : m_type(type), m_blocks(type == CardType::S50 ? 64 : 256, BlockData{})
{
    m_blocks[0] = manufacturerBlock(type, uid);
    // The sector helpers need m_type, which is already set here. Sector 0's trailer is block 3, so
    // the manufacturer block written above is left alone.
    for (int sector = 0; sector < sectorCount(); ++sector)
        m_blocks[trailerOfSector(sector)] = transportTrailer();
}

Uid Card::uid() const
{
    Uid uid;
    std::copy_n(m_blocks[0].begin(), uid.size(), uid.begin());
    return uid;
}

int Card::sectorCount() const
{
    return m_type == CardType::S50 ? 16 : 40;
}

int Card::sectorOfBlock(int block) const
{
    if (block < kFirstLargeBlock)
        return block / kSmallSectorBlocks;
    // Block 150 is 22 blocks past 128, and 22 / 16 is 1, so it lies in sector 33.
    return kSmallSectors + (block - kFirstLargeBlock) / kLargeSectorBlocks;
}

int Card::firstBlockOfSector(int sector) const
{
    if (sector < kSmallSectors)
        return sector * kSmallSectorBlocks;
    return kFirstLargeBlock + (sector - kSmallSectors) * kLargeSectorBlocks;
}

int Card::blocksInSector(int sector) const
{
    return sector < kSmallSectors ? kSmallSectorBlocks : kLargeSectorBlocks;
}

int Card::trailerOfSector(int sector) const
{
    // Sector 33 starts at block 144 and has 16 blocks, so its trailer is block 159.
    return firstBlockOfSector(sector) + blocksInSector(sector) - 1;
}

bool Card::isTrailer(int block) const
{
    return block == trailerOfSector(sectorOfBlock(block));
}

int Card::accessGroup(int block) const
{
    const int sector = sectorOfBlock(block);
    if (isTrailer(block))
        return 3;
    const int offset = block - firstBlockOfSector(sector);
    // Block 133 has offset 5 in sector 32 and falls in group 1. The division stays within 0 to 2,
    // because offset 15, which would give 3, is the trailer and has returned above.
    return blocksInSector(sector) == kSmallSectorBlocks ? offset : offset / 5;
}

bool Card::isSectorLocked(int sector) const
{
    const BlockData &trailer = m_blocks[trailerOfSector(sector)];
    return !decodeAccessBits(trailer[6], trailer[7], trailer[8]);
}

// Returns the codes rather than a bool so that the caller judges its rights by the same trailer
// bytes that were checked here. A sector with inconsistent access bytes refuses both keys.
std::optional<AccessCodes> Card::authenticate(int sector, KeyType keyType, const Key &key) const
{
    const BlockData &trailer = m_blocks[trailerOfSector(sector)];
    const auto codes = decodeAccessBits(trailer[6], trailer[7], trailer[8]);
    if (!codes)
        return std::nullopt;
    if (keyType == KeyType::A)
        return keyMatches(trailer, 0, key) ? codes : std::nullopt;
    // Tested before the bytes are compared: under the transport code 001 key B is refused even
    // when it matches.
    if (keyBIsData((*codes)[3]))
        return std::nullopt;
    return keyMatches(trailer, kKeyBOffset, key) ? codes : std::nullopt;
}

std::optional<BlockData> Card::read(int block, KeyType keyType, const Key &key) const
{
    // Must come before the sector arithmetic, which has no range check of its own, and before
    // m_blocks is indexed with [], which has none either.
    if (block < 0 || block >= blockCount())
        return std::nullopt;
    const auto codes = authenticate(sectorOfBlock(block), keyType, key);
    if (!codes)
        return std::nullopt;
    if (isTrailer(block))
        return readTrailer(block, *codes, keyType);
    if (!permits(dataRights((*codes)[accessGroup(block)]).read, keyType))
        return std::nullopt;
    return m_blocks[block];
}

std::optional<BlockData> Card::readTrailer(int block, const AccessCodes &codes,
                                           KeyType keyType) const
{
    const TrailerRights rights = trailerRights(codes[3]);
    // Starts as zeros, so a part that is not copied below reads as 00. Key A is never copied, and
    // the read succeeds even if nothing else is.
    BlockData out{};
    if (permits(rights.readAccessBits, keyType))
        copyPart(m_blocks[block], out, kAccessOffset, 4);
    if (permits(rights.readKeyB, keyType))
        copyPart(m_blocks[block], out, kKeyBOffset, 6);
    return out;
}

bool Card::write(int block, KeyType keyType, const Key &key, const BlockData &data)
{
    // Block 0 is refused here together with negative numbers, before any key is looked at.
    if (block <= 0 || block >= blockCount())
        return false;
    const auto codes = authenticate(sectorOfBlock(block), keyType, key);
    if (!codes)
        return false;
    if (isTrailer(block))
        return writeTrailer(block, *codes, keyType, data);
    if (!permits(dataRights((*codes)[accessGroup(block)]).write, keyType))
        return false;
    m_blocks[block] = data;
    return true;
}

bool Card::writeTrailer(int block, const AccessCodes &codes, KeyType keyType, const BlockData &data)
{
    // The rights come from the codes decoded before the write, so new access bits in data do not
    // change which other parts of the same write are stored.
    const TrailerRights rights = trailerRights(codes[3]);
    const bool keyA = permits(rights.writeKeyA, keyType);
    const bool accessBits = permits(rights.writeAccessBits, keyType);
    const bool keyB = permits(rights.writeKeyB, keyType);
    // One permitted part is enough for success. Under code 100, key B replaces both keys and
    // returns true while the access bits keep their old value.
    if (!keyA && !accessBits && !keyB)
        return false;
    BlockData &trailer = m_blocks[block];
    if (keyA)
        copyPart(data, trailer, 0, 6);
    if (accessBits)
        copyPart(data, trailer, kAccessOffset, 4);
    if (keyB)
        copyPart(data, trailer, kKeyBOffset, 6);
    return true;
}

} // namespace rfid::sim
