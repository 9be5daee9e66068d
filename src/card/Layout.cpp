#include "Layout.h"

namespace rfid::card {
namespace {

// S70 numbering: 32 sectors of 4 blocks, then sectors of 16.
constexpr int kSmallSectors = 32;
constexpr int kSmallSectorBlocks = 4;
constexpr int kLargeSectorBlocks = 16;
constexpr int kFirstLargeBlock = kSmallSectors * kSmallSectorBlocks; // 128

} // namespace

int blockCount(CardKind kind)
{
    switch (kind) {
    case CardKind::S50:
        return kS50Blocks;
    case CardKind::S70:
        return kS70Blocks;
    }
    Q_UNREACHABLE();
    return kS50Blocks;
}

int sectorCount(CardKind kind)
{
    return int(sectorsOf(kind).size());
}

QString kindName(CardKind kind)
{
    switch (kind) {
    case CardKind::S50:
        return QStringLiteral("S50");
    case CardKind::S70:
        return QStringLiteral("S70");
    }
    Q_UNREACHABLE();
    return QString();
}

std::optional<CardKind> kindWithBlocks(int blocks)
{
    if (blocks == kS50Blocks)
        return CardKind::S50;
    if (blocks == kS70Blocks)
        return CardKind::S70;
    return std::nullopt;
}

Sector sectorOfBlock(int block)
{
    Q_ASSERT(block >= 0 && block < kS70Blocks);
    if (block < kFirstLargeBlock) {
        const int number = block / kSmallSectorBlocks;
        return {number, number * kSmallSectorBlocks, kSmallSectorBlocks};
    }
    const int large = (block - kFirstLargeBlock) / kLargeSectorBlocks;
    return {kSmallSectors + large, kFirstLargeBlock + large * kLargeSectorBlocks,
            kLargeSectorBlocks};
}

QList<Sector> sectorsOf(int blocks)
{
    QList<Sector> sectors;
    for (int block = 0; block < blocks && block < kS70Blocks;) {
        const Sector sector = sectorOfBlock(block);
        if (sector.trailer() >= blocks)
            break;
        sectors.append(sector);
        block = sector.trailer() + 1;
    }
    return sectors;
}

QList<Sector> sectorsOf(CardKind kind)
{
    return sectorsOf(blockCount(kind));
}

bool isTrailer(int block)
{
    return sectorOfBlock(block).trailer() == block;
}

int accessGroupOf(int block)
{
    const Sector sector = sectorOfBlock(block);
    const int index = block - sector.firstBlock;
    if (sector.blocks == kSmallSectorBlocks)
        return index;
    return block == sector.trailer() ? 3 : index / 5;
}

QList<int> blocksOfGroup(const Sector &sector, int group)
{
    QList<int> blocks;
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        if (accessGroupOf(block) == group)
            blocks.append(block);
    }
    return blocks;
}

} // namespace rfid::card
