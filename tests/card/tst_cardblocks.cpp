/*
 * Checks value blocks, the manufacturer block and the mapping from block numbers to sectors
 * against values worked out by hand. The tables hold whole blocks as hex text, grouped by field
 * because fromHex() skips the spaces. Encoder and decoder are each compared with the same written
 * bytes, so a mistake made alike in both still shows. The slots share no state.
 */
#include "card/Layout.h"
#include "card/ManufacturerBlock.h"
#include "card/ValueBlock.h"

#include <QTest>
#include <limits>

using namespace rfid::card;

// Value blocks, block 0 and where blocks lie.
class TestCardBlocks : public QObject
{
    Q_OBJECT

private slots:
    void valueBlocks_data();
    void valueBlocks();
    void notValueBlocks_data();
    void notValueBlocks();
    void manufacturerBlock_data();
    void manufacturerBlock();
    void sectorOfBlock_data();
    void sectorOfBlock();
    void sectorsOfEachKind();
};

void TestCardBlocks::valueBlocks_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("block"); // value LSB first, ~value, value, addr ~addr addr ~addr
    QTest::newRow("positive, 100 at address 5")
        << 100 << 5 << QByteArray("64000000 9BFFFFFF 64000000 05FA05FA");
    // -2 is FFFFFFFE, stored from its low byte as FE FF FF FF, with 01 00 00 00 as its inverse;
    // address 10 has the inverse EF.
    QTest::newRow("negative, -2 at address 0x10")
        << -2 << 0x10 << QByteArray("FEFFFFFF 01000000 FEFFFFFF 10EF10EF");
    QTest::newRow("zero at address 0")
        << 0 << 0 << QByteArray("00000000 FFFFFFFF 00000000 00FF00FF");
    // The inverse of 7FFFFFFF is 80000000, so this row and the next hold the same words swapped.
    QTest::newRow("INT32_MAX at address 0xFF") << std::numeric_limits<qint32>::max() << 0xFF
                                               << QByteArray("FFFFFF7F 00000080 FFFFFF7F FF00FF00");
    QTest::newRow("INT32_MIN at address 0x81") << std::numeric_limits<qint32>::min() << 0x81
                                               << QByteArray("00000080 FFFFFF7F 00000080 817E817E");
}

void TestCardBlocks::valueBlocks()
{
    QFETCH(int, value);
    QFETCH(int, address);
    QFETCH(QByteArray, block);
    const QByteArray bytes = QByteArray::fromHex(block);
    const ValueBlock expected{value, quint8(address)};
    QCOMPARE(encodeValueBlock(expected), bytes);
    QCOMPARE(decodeValueBlock(bytes), expected);
}

void TestCardBlocks::notValueBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::newRow("a wrong inverted copy") << QByteArray("64000000 9BFFFEFF 64000000 05FA05FA");
    QTest::newRow("second copy differs") << QByteArray("64000000 9BFFFFFF 65000000 05FA05FA");
    QTest::newRow("address inverse wrong") << QByteArray("64000000 9BFFFFFF 64000000 05FB05FA");
    // Each address agrees with its own inverse, 05 with FA and 06 with F9, so the fault is found
    // only by comparing the two copies.
    QTest::newRow("address copies differ") << QByteArray("64000000 9BFFFFFF 64000000 05FA06F9");
    // Bytes 12, 13 and 15 are right here; a check that skips byte 14 would let this through.
    QTest::newRow("only the third address byte differs")
        << QByteArray("64000000 9BFFFFFF 64000000 05FA06FA");
    // Both copies agree, but the inverse of 0 is FFFFFFFF, so a blank block is not the value 0.
    QTest::newRow("all zeros") << QByteArray("00000000 00000000 00000000 00000000");
    QTest::newRow("a transport trailer") << QByteArray("FFFFFFFFFFFF FF078069 FFFFFFFFFFFF");
    // A block that is one byte short has to give nullopt as well.
    QTest::newRow("15 bytes") << QByteArray("64000000 9BFFFFFF 64000000 05FA05");
}

void TestCardBlocks::notValueBlocks()
{
    QFETCH(QByteArray, block);
    QCOMPARE(decodeValueBlock(QByteArray::fromHex(block)), std::nullopt);
}

void TestCardBlocks::manufacturerBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("uid");
    QTest::addColumn<int>("sak");
    QTest::addColumn<QByteArray>("atqa");
    QTest::addColumn<bool>("bccOk");
    // Step by step: 4A^6B = 21, 21^2C = 0D, 0D^91 = 9C.
    QTest::newRow("S50 with a right BCC (4A^6B^2C^91 = 9C)")
        << QByteArray("4A6B2C91 9C 08 0400 6263646566676869") << QByteArray("4A6B2C91") << 0x08
        << QByteArray("0400") << true;
    QTest::newRow("S70 with a right BCC (01^02^03^04 = 04)")
        << QByteArray("01020304 04 18 0200 0000000000000000") << QByteArray("01020304") << 0x18
        << QByteArray("0200") << true;
    // The stored 9D is not the computed 9C, yet UID, SAK and ATQA must still come out: a wrong BCC
    // is reported through bccOk() and does not stop the decoding.
    QTest::newRow("BCC off by one bit")
        << QByteArray("4A6B2C91 9D 08 0400 6263646566676869") << QByteArray("4A6B2C91") << 0x08
        << QByteArray("0400") << false;
}

void TestCardBlocks::manufacturerBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, uid);
    QFETCH(int, sak);
    QFETCH(QByteArray, atqa);
    QFETCH(bool, bccOk);
    const ManufacturerBlock decoded = decodeManufacturerBlock(QByteArray::fromHex(block));
    QCOMPARE(decoded.uid, QByteArray::fromHex(uid));
    QCOMPARE(decoded.sak, quint8(sak));
    QCOMPARE(decoded.atqa, QByteArray::fromHex(atqa));
    QCOMPARE(decoded.bccOk(), bccOk);
    // bcc is the byte as stored, 9D in the last row, and not the computed one.
    QCOMPARE(decoded.bcc, quint8(QByteArray::fromHex(block).at(4)));
}

void TestCardBlocks::sectorOfBlock_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("sector");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("trailer");
    QTest::newRow("block 0") << 0 << 0 << 0 << 3;
    QTest::newRow("block 4, the first after a trailer") << 4 << 1 << 4 << 7;
    QTest::newRow("trailer 7") << 7 << 1 << 4 << 7;
    QTest::newRow("trailer 63, the last of an S50") << 63 << 15 << 60 << 63;
    // The function is given no card kind; the block number alone leads to sector 16.
    QTest::newRow("block 64, an S70's sector 16") << 64 << 16 << 64 << 67;
    QTest::newRow("block 127, the last small sector") << 127 << 31 << 124 << 127;
    // The 32 small sectors end at 32 * 4 = 128. Beyond that a sector has 16 blocks: block 255 is
    // in sector 32 + (255 - 128) / 16 = 39, which begins at 128 + 7 * 16 = 240.
    QTest::newRow("block 128, the first large sector") << 128 << 32 << 128 << 143;
    QTest::newRow("block 131 is data in a large sector") << 131 << 32 << 128 << 143;
    QTest::newRow("block 142, the last data of sector 32") << 142 << 32 << 128 << 143;
    QTest::newRow("trailer 143, the first of a large sector") << 143 << 32 << 128 << 143;
    QTest::newRow("block 144, sector 33") << 144 << 33 << 144 << 159;
    QTest::newRow("trailer 159") << 159 << 33 << 144 << 159;
    QTest::newRow("block 254 is data") << 254 << 39 << 240 << 255;
    QTest::newRow("block 255, the last") << 255 << 39 << 240 << 255;
}

void TestCardBlocks::sectorOfBlock()
{
    QFETCH(int, block);
    QFETCH(int, sector);
    QFETCH(int, first);
    QFETCH(int, trailer);
    // The slot of the same name hides the function inside this class, hence the full name.
    const Sector s = rfid::card::sectorOfBlock(block);
    QCOMPARE(s.number, sector);
    QCOMPARE(s.firstBlock, first);
    QCOMPARE(s.trailer(), trailer);
    // Compares two booleans, so the data rows also prove that isTrailer() says no, as for 131.
    QCOMPARE(isTrailer(block), block == trailer);
}

void TestCardBlocks::sectorsOfEachKind()
{
    const QList<Sector> s50 = sectorsOf(CardKind::S50);
    // 16 sectors of 4 blocks make 64, so the last trailer is 63. An S70 has 32 * 4 + 8 * 16 = 256
    // blocks and ends at 255.
    QCOMPARE(s50.size(), 16);
    QCOMPARE(s50.back().trailer(), 63);
    const QList<Sector> s70 = sectorsOf(CardKind::S70);
    QCOMPARE(s70.size(), 40);
    QCOMPARE(s70.at(31).blocks, 4);
    QCOMPARE(s70.at(32).blocks, 16);
    QCOMPARE(s70.back().trailer(), 255);
    // Sectors follow each other without a gap.
    for (qsizetype i = 1; i < s70.size(); ++i)
        QCOMPARE(s70[i].firstBlock, s70[i - 1].trailer() + 1);
}

QTEST_APPLESS_MAIN(TestCardBlocks)
#include "tst_cardblocks.moc"
