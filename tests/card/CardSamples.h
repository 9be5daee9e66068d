#pragma once

#include "card/CardImage.h"

#include <QByteArray>

// Whole cards written out for the card tests, with bytes that differ from
// block to block so a block put in the wrong place shows.
namespace samples {

using namespace rfid::card;

// Block 0 of the simulated module's default card, with its SAK and ATQA.
inline QByteArray manufacturerBlock(CardKind kind)
{
    return QByteArray::fromHex(kind == CardKind::S50 ? "4A6B2C91 9C 08 0400 6263646566676869"
                                                     : "4A6B2C91 9C 18 0200 6263646566676869");
}

// A card with every block read: data blocks of counting bytes, a value
// block (-100 at address 7) in block 5, and per sector its own key A
// (A0..A4, sector) and key B (B0..B4, sector) around transport access bits,
// or 78 77 88 in odd sectors.
inline CardImage wholeCard(CardKind kind)
{
    CardImage image(kind);
    for (const Sector &sector : image.sectors()) {
        for (int block = sector.firstBlock; block < sector.trailer(); ++block) {
            QByteArray data(16, '\0');
            for (int i = 0; i < 16; ++i)
                data[i] = char(block * 16 + i * 7);
            image.setBlock(block, data);
        }
        QByteArray trailer = QByteArray::fromHex(sector.number % 2 ? "A0A1A2A3A400 787788 69 "
                                                                     "B0B1B2B3B400"
                                                                   : "A0A1A2A3A400 FF0780 69 "
                                                                     "B0B1B2B3B400");
        trailer[5] = char(sector.number);
        trailer[15] = char(sector.number);
        image.setBlock(sector.trailer(), trailer);
        image.setKey(sector.number, KeyType::A, trailer.first(6));
        image.setKey(sector.number, KeyType::B, trailer.last(6));
    }
    image.setBlock(0, manufacturerBlock(kind));
    image.setBlock(5, QByteArray::fromHex("9CFFFFFF 63000000 9CFFFFFF 07F807F8"));
    return image;
}

} // namespace samples
