#pragma once

#include <QList>
#include <QString>
#include <optional>

// The memory of MIFARE Classic S50 (1K) and S70 (4K) cards: blocks of 16
// bytes grouped in sectors whose last block is the sector trailer (key A,
// access bits, GPB, key B).
namespace rfid::card {

enum class CardKind {
    S50, // 16 sectors of 4 blocks: 64 blocks, 1024 bytes
    S70, // 32 sectors of 4 blocks, then 8 of 16: 256 blocks, 4096 bytes
};

inline constexpr int kBlockBytes = 16;
inline constexpr int kKeyBytes = 6;
inline constexpr int kS50Blocks = 64;
inline constexpr int kS70Blocks = 256;

// Byte offsets in a sector trailer.
inline constexpr int kKeyAOffset = 0;   // key A, bytes 0-5
inline constexpr int kAccessOffset = 6; // access bits, bytes 6-8
inline constexpr int kGpbOffset = 9;    // general purpose byte
inline constexpr int kKeyBOffset = 10;  // key B, bytes 10-15

int blockCount(CardKind kind);  // 64 or 256
int sectorCount(CardKind kind); // 16 or 40
// "S50" or "S70".
QString kindName(CardKind kind);
// The kind with so many blocks (64 or 256), or none.
std::optional<CardKind> kindWithBlocks(int blocks);

struct Sector
{
    int number = 0;
    int firstBlock = 0;
    int blocks = 0; // 4, or 16 in an S70's last 8 sectors

    int trailer() const { return firstBlock + blocks - 1; }
    bool contains(int block) const { return block >= firstBlock && block <= trailer(); }
    friend bool operator==(const Sector &, const Sector &) = default;
};

// The sectors of a card, in order.
QList<Sector> sectorsOf(CardKind kind);
// The sectors of a card of so many blocks (64 or 256; any other count gives
// the 4- and 16-block sectors that fit in it).
QList<Sector> sectorsOf(int blocks);

// Blocks 0 to 255 by S70 numbering, which S50 shares for blocks 0 to 63:
// sectors 0-31 hold blocks 0-127 in fours, sectors 32-39 blocks 128-255 in
// sixteens. block outside 0-255 is a programming error (asserted).
Sector sectorOfBlock(int block);
bool isTrailer(int block);

// The access group of a block within its sector: the index (0-3) of its bits
// C1, C2 and C3 in the access bytes. In 4-block sectors the block's own
// position; in 16-block sectors data blocks share groups in runs of five
// (0-4, 5-9, 10-14) and the trailer is group 3.
int accessGroupOf(int block);
// The blocks of sector that share access group (0-3).
QList<int> blocksOfGroup(const Sector &sector, int group);

} // namespace rfid::card
