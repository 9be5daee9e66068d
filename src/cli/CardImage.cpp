#include "CardImage.h"

#include "core/FieldRules.h"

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

} // namespace rfid::cli
