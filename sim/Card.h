#pragma once

#include "sim/AccessConditions.h"
#include "sim/Types.h"

#include <optional>
#include <vector>

namespace rfid::sim {

// A MIFARE Classic card: S50 (1K, 16 sectors of 4 blocks) or S70 (4K, 32
// sectors of 4 blocks, then 8 sectors of 16 blocks). The last block of each
// sector is its trailer: key A (bytes 0-5), access bits (6-8), the
// general-purpose byte (9) and key B (10-15). Reads and writes authenticate
// with one key and obey the sector's access conditions as a real card does.
class Card
{
public:
    // A card in transport state: every key FF FF FF FF FF FF, access bytes
    // FF 07 80, GPB 69, data blocks zero, block 0 holding the UID.
    Card(CardType type, const Uid &uid);

    CardType type() const { return m_type; }
    Uid uid() const;
    int blockCount() const { return static_cast<int>(m_blocks.size()); }
    int sectorCount() const;

    int sectorOfBlock(int block) const;
    int firstBlockOfSector(int sector) const;
    int blocksInSector(int sector) const;
    int trailerOfSector(int sector) const;
    bool isTrailer(int block) const;
    // The access group whose bits rule this block: 0-2 for data, 3 for the
    // trailer. In 16-block sectors data blocks share groups in runs of five.
    int accessGroup(int block) const;

    // Sector whose access bytes are inconsistent: nothing in it can be accessed.
    bool isSectorLocked(int sector) const;

    // What ReadBlock returns, or nothing when the block does not exist, the key
    // is wrong or cannot authenticate, or the access bits forbid the read. In a
    // trailer key A reads as zeros, and key B too where it is not readable.
    std::optional<BlockData> read(int block, KeyType keyType, const Key &key) const;

    // WriteBlock: false for block 0, a missing block, a wrong key or a write the
    // access bits forbid. A trailer write stores only the parts (key A, access
    // bits with GPB, key B) that the key may write and fails when it may write
    // none; access bits whose inverted copies disagree lock the sector.
    bool write(int block, KeyType keyType, const Key &key, const BlockData &data);

    // Raw access for tests and the console, with no authentication.
    const BlockData &rawBlock(int block) const { return m_blocks.at(block); }
    void setRawBlock(int block, const BlockData &data) { m_blocks.at(block) = data; }

private:
    // The sector's access codes when the key authenticates, else nothing.
    std::optional<AccessCodes> authenticate(int sector, KeyType keyType, const Key &key) const;
    std::optional<BlockData> readTrailer(int block, const AccessCodes &codes,
                                         KeyType keyType) const;
    bool writeTrailer(int block, const AccessCodes &codes, KeyType keyType, const BlockData &data);

    CardType m_type;
    std::vector<BlockData> m_blocks;
};

// The manufacturer block 0: UID, BCC (XOR of the UID bytes), SAK (08 for S50,
// 18 for S70), ATQA as stored (04 00 or 02 00), then fixed maker bytes.
BlockData manufacturerBlock(CardType type, const Uid &uid);

} // namespace rfid::sim
