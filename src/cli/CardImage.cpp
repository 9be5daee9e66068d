#include "CardImage.h"

#include "core/FieldRules.h"
#include "core/HexText.h"

#include <algorithm>

namespace rfid::cli {

QList<Sector> sectorsOf(int blocks)
{
    QList<Sector> sectors;
    for (int block = 0; block < blocks; ++block) {
        const int number = core::sectorOfBlock(block);
        if (sectors.isEmpty() || sectors.back().number != number)
            sectors.append({number, block, 0});
        ++sectors.back().blocks;
    }
    return sectors;
}

QByteArray trailerForImage(QByteArray read, const QByteArray *keyA, const QByteArray *keyB)
{
    // Key A: bytes 0-5; access bits: 6-8; GPB: 9; key B: 10-15.
    if (keyA)
        read.replace(0, 6, *keyA);
    if (keyB && read.sliced(10, 6) == QByteArray(6, '\0'))
        read.replace(10, 6, *keyB);
    return read;
}

namespace {

QString blockList(const QList<int> &blocks)
{
    constexpr int kShown = 6;
    QStringList shown;
    for (qsizetype i = 0; i < qMin<qsizetype>(blocks.size(), kShown); ++i)
        shown.append(QString::number(blocks[i]));
    if (blocks.size() > kShown)
        shown.append(QStringLiteral("..."));
    return shown.join(QStringLiteral(", "));
}

} // namespace

QStringList imageProblems(const QByteArray &image)
{
    QStringList problems;
    const auto byte = [&](int i) { return quint8(image[i]); };
    const quint8 bcc = byte(0) ^ byte(1) ^ byte(2) ^ byte(3);
    if (bcc != byte(4)) {
        problems.append(
            QStringLiteral("block 0's check byte (BCC, byte 4) is %1, but its UID "
                           "%2 gives %3")
                .arg(core::hexByte(byte(4)), core::spacedHex(image.first(4)), core::hexByte(bcc)));
    }
    QList<int> badTrailers;
    for (const Sector &sector : sectorsOf(int(image.size() / kBlockBytes))) {
        const QByteArrayView whole(image.constData() + sector.firstBlock * kBlockBytes,
                                   sector.blocks * kBlockBytes);
        if (std::all_of(whole.begin(), whole.end(), [](char c) { return c == 0; }))
            continue;
        if (!core::accessBitsConsistent(whole.last(kBlockBytes)))
            badTrailers.append(sector.trailer());
    }
    if (!badTrailers.isEmpty()) {
        problems.append(QStringLiteral("the access bits of %1 disagree with their inverted copies "
                                       "(block %2)")
                            .arg(badTrailers.size() == 1
                                     ? QStringLiteral("1 trailer")
                                     : QStringLiteral("%1 trailers").arg(badTrailers.size()),
                                 blockList(badTrailers)));
    }
    return problems;
}

} // namespace rfid::cli
