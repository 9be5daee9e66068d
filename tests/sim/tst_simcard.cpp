/*
 * Puts simulated S50 and S70 cards through reads and writes with a key type and key, and checks
 * which blocks each access code opens, changes or hides. Most tests build a trailer with
 * accessBytes() and trailer(), plant it with setRawBlock(), which asks for no key, and then go
 * through read() and write(), which do. rawBlock() afterwards shows what is really stored,
 * including keys that a read blanks out. Each test function works on a Card of its own, and the
 * tables pair each access code with the rights expected for key A and key B.
 */
#include "Bytes.h"
#include "sim/AccessConditions.h"
#include "sim/Card.h"

#include <QTest>

using namespace rfid::sim;

namespace {

// A fresh card has this value as key A and key B in every trailer.
const Key kTransportKey = hexArray<6>("FF FF FF FF FF FF");
// Keys A and B differ, so offering one in place of the other has to fail.
const Key kKeyA = hexArray<6>("A0 A1 A2 A3 A4 A5");
const Key kKeyB = hexArray<6>("B0 B1 B2 B3 B4 B5");

// Access bytes 6-8 for four group codes C1C2C3 (as numbers 0-7), by the
// encoding printed in the card datasheets; restated here on purpose.
std::array<std::uint8_t, 3> accessBytes(std::array<int, 4> codes)
{
    // Each variable collects one bit of the code from all four groups, with group g at bit g.
    int c1 = 0, c2 = 0, c3 = 0;
    for (int g = 0; g < 4; ++g) {
        // C1 is the highest bit of a code, C2 the middle one and C3 the lowest, so code 4 sets
        // only C1.
        c1 |= ((codes[g] >> 2) & 1) << g;
        c2 |= ((codes[g] >> 1) & 1) << g;
        c3 |= (codes[g] & 1) << g;
    }
    // Every nibble is stored plain and inverted. For codes {0, 0, 0, 3}, c1 is 0 and c2 and c3 are
    // 8: the first byte is 7 and F, the second 0 and 7, the third 8 and 8, giving 7F 07 88. The
    // masks cut off the high bits that ~ sets in an int.
    return {std::uint8_t(((~c2 & 0xF) << 4) | (~c1 & 0xF)), std::uint8_t((c1 << 4) | (~c3 & 0xF)),
            std::uint8_t((c3 << 4) | c2)};
}

// Fills all 16 bytes: key A in 0-5, the access bytes in 6-8, the GPB in 9 and key B in 10-15.
BlockData trailer(const Key &keyA, std::array<std::uint8_t, 3> access, std::uint8_t gpb,
                  const Key &keyB)
{
    BlockData block{};
    std::copy(keyA.begin(), keyA.end(), block.begin());
    std::copy(access.begin(), access.end(), block.begin() + 6);
    block[9] = gpb;
    std::copy(keyB.begin(), keyB.end(), block.begin() + 10);
    return block;
}

// Gives the matching key for sectors whose trailer was built with kKeyA and kKeyB.
const Key &keyFor(KeyType type)
{
    return type == KeyType::A ? kKeyA : kKeyB;
}

BlockData filled(std::uint8_t value)
{
    BlockData block;
    block.fill(value);
    return block;
}

} // namespace

Q_DECLARE_METATYPE(CardType)
Q_DECLARE_METATYPE(KeyType)

class TestSimCard : public QObject
{
    Q_OBJECT

private slots:
    void accessBytesKnownAnswers_data();
    void accessBytesKnownAnswers();

    void transportState();
    void manufacturerBlock_data();
    void manufacturerBlock();

    void dataBlockAccess_data();
    void dataBlockAccess();
    void readableKeyBCannotAuthenticate();
    void wrongKeyFails();

    void trailerAccess_data();
    void trailerAccess();

    void s70Sectors_data();
    void s70Sectors();
    void inconsistentAccessBitsLockTheSector();
};

void TestSimCard::accessBytesKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("codes"); // groups 0-3, empty when invalid

    // Configurations found on cards in the field.
    QTest::newRow("transport FF 07 80") << QByteArray::fromHex("FF0780") << QList<int>{0, 0, 0, 1};
    QTest::newRow("key B writes 7F 07 88")
        << QByteArray::fromHex("7F0788") << QList<int>{0, 0, 0, 3};
    // Groups 0 to 2 have C1 set, so c1 is 7; the trailer's code 3 makes c2 and c3 8. Inverted C2
    // and C1 give 78, C1 with inverted C3 gives 77, and C3 with C2 gives 88.
    QTest::newRow("read AB write B 78 77 88")
        << QByteArray::fromHex("787788") << QList<int>{4, 4, 4, 3};
    QTest::newRow("value blocks 08 77 8F")
        << QByteArray::fromHex("08778F") << QList<int>{6, 6, 6, 3};
    // The last byte claims C2 for group 0, while the inverted copy in the first byte, F, says that
    // no group has it.
    QTest::newRow("one bit off FF 07 81") << QByteArray::fromHex("FF0781") << QList<int>{};
    // Plain and inverted copies are both zero and so contradict each other; with all FF both are
    // ones.
    QTest::newRow("all zero") << QByteArray::fromHex("000000") << QList<int>{};
    QTest::newRow("all FF") << QByteArray::fromHex("FFFFFF") << QList<int>{};
}

void TestSimCard::accessBytesKnownAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, codes);
    const auto decoded =
        decodeAccessBits(std::uint8_t(bytes[0]), std::uint8_t(bytes[1]), std::uint8_t(bytes[2]));
    QCOMPARE(decoded.has_value(), !codes.isEmpty());
    // Invalid rows end here, as there is nothing to encode again.
    if (!decoded)
        return;
    QCOMPARE((QList<int>{(*decoded)[0], (*decoded)[1], (*decoded)[2], (*decoded)[3]}), codes);
    // Encoding the decoded codes must give back the same three bytes, since the inverted copies
    // leave no freedom in the form.
    const auto encoded = encodeAccessBits(*decoded);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(encoded.data()), 3), bytes);
}

void TestSimCard::transportState()
{
    const Card card(CardType::S50, hexArray<4>("4A 6B 2C 91"));
    QCOMPARE(card.blockCount(), 64);
    // Starts at 1 because block 0 holds the manufacturer data, which has a test of its own.
    for (int block = 1; block < 64; ++block) {
        // In a sector of four blocks the last is the trailer: 3, 7 and so on up to 63.
        const auto expected = block % 4 == 3
                                  ? hexArray<16>("FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF")
                                  : BlockData{};
        QCOMPARE(card.rawBlock(block), expected);
    }
    // Read back: key A hidden, key B readable (and so plain data) in code 001.
    QCOMPARE(card.read(63, KeyType::A, kTransportKey),
             hexArray<16>("00 00 00 00 00 00 FF 07 80 69 FF FF FF FF FF FF"));
}

void TestSimCard::manufacturerBlock_data()
{
    QTest::addColumn<CardType>("type");
    QTest::addColumn<QByteArray>("head"); // UID, BCC, SAK, ATQA

    // The fifth byte is the XOR of the UID: 4A ^ 6B = 21, ^ 2C = 0D, ^ 91 = 9C. It is the same for
    // both types, while the three bytes after it tell them apart.
    QTest::newRow("S50") << CardType::S50 << QByteArray::fromHex("4A6B2C919C080400");
    QTest::newRow("S70") << CardType::S70 << QByteArray::fromHex("4A6B2C919C180200");
}

void TestSimCard::manufacturerBlock()
{
    QFETCH(CardType, type);
    QFETCH(QByteArray, head);
    Card card(type, hexArray<4>("4A 6B 2C 91"));

    const auto block0 = card.read(0, KeyType::A, kTransportKey);
    QVERIFY(block0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(block0->data()), 8), head);
    QCOMPARE(card.uid(), hexArray<4>("4A 6B 2C 91"));

    // Read-only even where the access bits would allow a write.
    QVERIFY(!card.write(0, KeyType::A, kTransportKey, filled(0x11)));
    QCOMPARE(card.read(0, KeyType::A, kTransportKey), block0);
    // Block 1 is in the same sector and takes the same key, so the refusal above is due to block 0
    // itself.
    QVERIFY(card.write(1, KeyType::A, kTransportKey, filled(0x11)));
}

void TestSimCard::dataBlockAccess_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<KeyType>("key");
    QTest::addColumn<bool>("canRead");
    QTest::addColumn<bool>("canWrite");

    // Trailer code 011 keeps key B secret, so both keys can authenticate.
    struct Row
    {
        const char *bits;
        int code;
        bool readA, readB, writeA, writeB;
    };
    // Codes 001 and 010 have equal rows, and so do 100 and 110, because only plain reads and
    // writes are covered here.
    const Row rows[] = {
        {"000", 0, true, true, true, true},   {"001", 1, true, true, false, false},
        {"010", 2, true, true, false, false}, {"011", 3, false, true, false, true},
        {"100", 4, true, true, false, true},  {"101", 5, false, true, false, false},
        {"110", 6, true, true, false, true},  {"111", 7, false, false, false, false},
    };
    // Each code yields two test rows, one per key, so 8 codes make 16.
    for (const Row &row : rows) {
        QTest::addRow("%s key A", row.bits) << row.code << KeyType::A << row.readA << row.writeA;
        QTest::addRow("%s key B", row.bits) << row.code << KeyType::B << row.readB << row.writeB;
    }
}

void TestSimCard::dataBlockAccess()
{
    QFETCH(int, code);
    QFETCH(KeyType, key);
    QFETCH(bool, canRead);
    QFETCH(bool, canWrite);

    // Sector 1: block 4 under test (group 0), block 5 under code 000.
    Card card(CardType::S50, hexArray<4>("01 02 03 04"));
    // Sector 1 is blocks 4 to 7. The code under test goes to group 0, and trailer code 3 is in
    // force before the first read.
    card.setRawBlock(7, trailer(kKeyA, accessBytes({code, 0, 0, 3}), 0x69, kKeyB));
    card.setRawBlock(4, filled(0x44));

    QCOMPARE(card.read(4, key, keyFor(key)).has_value(), canRead);
    if (canRead)
        QCOMPARE(*card.read(4, key, keyFor(key)), filled(0x44));
    QCOMPARE(card.write(4, key, keyFor(key), filled(0x55)), canWrite);
    // Looks at the stored block, since some codes forbid this key to read it. Under code 5, for
    // example, key A may neither read nor write, and the old 44s must still be there.
    QCOMPARE(card.rawBlock(4), canWrite ? filled(0x55) : filled(0x44));

    // The other groups of the sector keep their own rights.
    QVERIFY(card.write(5, key, keyFor(key), filled(0x66)));
}

void TestSimCard::readableKeyBCannotAuthenticate()
{
    // Transport state: trailer code 001 makes key B readable, data code 000
    // would let key B read and write; yet key B authenticates nowhere.
    Card card(CardType::S50, hexArray<4>("01 02 03 04"));
    // The key value is correct on a fresh card, so it is the access code that refuses it.
    QVERIFY(!card.read(1, KeyType::B, kTransportKey));
    QVERIFY(!card.write(1, KeyType::B, kTransportKey, filled(0x11)));
    QVERIFY(!card.read(3, KeyType::B, kTransportKey));

    // Code 000 and 010 trailers show key B too.
    for (int code : {0, 2}) {
        // Planting the trailer directly lets the loop change the code without needing a right to
        // write it.
        card.setRawBlock(7, trailer(kKeyA, accessBytes({0, 0, 0, code}), 0x69, kKeyB));
        QVERIFY2(!card.read(4, KeyType::B, kKeyB), qPrintable(QString::number(code)));
        // Key A still opens the block, which shows that the trailer is valid and only key B is
        // shut out.
        QVERIFY(card.read(4, KeyType::A, kKeyA));
    }
}

void TestSimCard::wrongKeyFails()
{
    Card card(CardType::S50, hexArray<4>("01 02 03 04"));
    // Trailer code 3 allows key B to authenticate, so below it can fail only because of its value.
    card.setRawBlock(7, trailer(kKeyA, accessBytes({0, 0, 0, 3}), 0x69, kKeyB));
    QVERIFY(!card.read(4, KeyType::A, kTransportKey));
    QVERIFY(!card.read(4, KeyType::A, kKeyB)); // key B's value offered as key A
    QVERIFY(!card.read(4, KeyType::B, kKeyA));
    QVERIFY(!card.write(4, KeyType::A, kTransportKey, filled(0x11)));
    // The refused write has left the block at its initial zeros.
    QCOMPARE(card.rawBlock(4), BlockData{});
    // Other sectors keep the transport key.
    QVERIFY(card.read(8, KeyType::A, kTransportKey));
}

void TestSimCard::trailerAccess_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<KeyType>("key");
    QTest::addColumn<bool>("authenticates");
    QTest::addColumn<bool>("showsKeyB");
    QTest::addColumn<bool>("writesKeyA");
    QTest::addColumn<bool>("writesAccessBits");
    QTest::addColumn<bool>("writesKeyB");

    struct Row
    {
        const char *bits;
        int code;
        KeyType key;
        bool authenticates, showsKeyB, keyA, accessBits, keyB;
    };
    const KeyType A = KeyType::A, B = KeyType::B;
    // Under codes 0, 1 and 2 key A can read key B, so key B does not authenticate and its other
    // columns are false. From code 3 on both keys authenticate and key B is no longer shown.
    // Rights to write then belong to key B alone: everything under 3, the two keys under 4, the
    // access bits under 5, nothing under 6 and 7.
    const Row rows[] = {
        {"000", 0, A, true, true, true, false, true},
        {"000", 0, B, false, false, false, false, false},
        {"001", 1, A, true, true, true, true, true},
        {"001", 1, B, false, false, false, false, false},
        {"010", 2, A, true, true, false, false, false},
        {"010", 2, B, false, false, false, false, false},
        {"011", 3, A, true, false, false, false, false},
        {"011", 3, B, true, false, true, true, true},
        {"100", 4, A, true, false, false, false, false},
        {"100", 4, B, true, false, true, false, true},
        {"101", 5, A, true, false, false, false, false},
        {"101", 5, B, true, false, false, true, false},
        {"110", 6, A, true, false, false, false, false},
        {"110", 6, B, true, false, false, false, false},
        {"111", 7, A, true, false, false, false, false},
        {"111", 7, B, true, false, false, false, false},
    };
    for (const Row &row : rows)
        QTest::addRow("%s key %s", row.bits, row.key == A ? "A" : "B")
            << row.code << row.key << row.authenticates << row.showsKeyB << row.keyA
            << row.accessBits << row.keyB;
}

void TestSimCard::trailerAccess()
{
    QFETCH(int, code);
    QFETCH(KeyType, key);
    QFETCH(bool, authenticates);
    QFETCH(bool, showsKeyB);
    QFETCH(bool, writesKeyA);
    QFETCH(bool, writesAccessBits);
    QFETCH(bool, writesKeyB);

    Card card(CardType::S50, hexArray<4>("01 02 03 04"));
    const auto access = accessBytes({0, 0, 0, code});
    // Kept as the expected content for every part that the write may not change.
    const BlockData before = trailer(kKeyA, access, 0x69, kKeyB);
    card.setRawBlock(7, before);

    const auto read = card.read(7, key, keyFor(key));
    QCOMPARE(read.has_value(), authenticates);
    if (read) {
        // Key A always reads as zeros; the access bits and GPB always show.
        const BlockData expected = trailer(Key{}, access, 0x69, showsKeyB ? kKeyB : Key{});
        QCOMPARE(*read, expected);
    }

    // Same access code, other keys and GPB: see which parts the write takes.
    const Key newA = hexArray<6>("1A 1A 1A 1A 1A 1A");
    const Key newB = hexArray<6>("2B 2B 2B 2B 2B 2B");
    const bool anything = writesKeyA || writesAccessBits || writesKeyB;
    // The write succeeds if at least one part may be changed; parts without the right are skipped
    // and do not make it fail.
    QCOMPARE(card.write(7, key, keyFor(key), trailer(newA, access, 0x42, newB)), anything);
    // The access bytes are the same before and after, so the GPB shows whether their part was
    // written. With key B, code 5 turns the GPB into 42 and keeps both keys, while code 4 replaces
    // both keys and leaves the GPB at 69.
    const BlockData after = trailer(writesKeyA ? newA : kKeyA, access,
                                    writesAccessBits ? 0x42 : 0x69, writesKeyB ? newB : kKeyB);
    QCOMPARE(card.rawBlock(7), after);
}

// An S70 has 32 sectors of 4 blocks and then 8 of 16: 128 + 128 = 256. In a large sector groups 0
// to 2 cover five blocks each and group 3 is the trailer alone, so sector 32 splits into 128-132,
// 133-137, 138-142 and 143. The rows sit on both sides of these borders.
void TestSimCard::s70Sectors_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("readable");

    // Sector 31 (blocks 124-127) has key A 31..31; sector 32 (blocks 128-143)
    // keeps the transport key and forbids its group 1 (blocks 133-137).
    const QByteArray sector31 = QByteArray::fromHex("313131313131");
    const QByteArray transport = QByteArray::fromHex("FFFFFFFFFFFF");
    QTest::newRow("124 first of sector 31") << 124 << sector31 << true;
    QTest::newRow("127 trailer of sector 31") << 127 << sector31 << true;
    QTest::newRow("127 not sector 32's key") << 127 << transport << false;
    QTest::newRow("128 first of sector 32") << 128 << transport << true;
    QTest::newRow("128 not sector 31's key") << 128 << sector31 << false;
    QTest::newRow("132 last of group 0") << 132 << transport << true;
    QTest::newRow("133 first of group 1") << 133 << transport << false;
    QTest::newRow("137 last of group 1") << 137 << transport << false;
    QTest::newRow("138 first of group 2") << 138 << transport << true;
    QTest::newRow("142 last data block of sector 32") << 142 << transport << true;
    QTest::newRow("143 trailer of sector 32") << 143 << transport << true;
    QTest::newRow("144 first of sector 33") << 144 << transport << true;
    QTest::newRow("255 last trailer") << 255 << transport << true;
    // A block number past the end is refused like a missing right; it is not a precondition of
    // read().
    QTest::newRow("256 beyond the card") << 256 << transport << false;
}

void TestSimCard::s70Sectors()
{
    QFETCH(int, block);
    QFETCH(QByteArray, key);
    QFETCH(bool, readable);

    Card card(CardType::S70, hexArray<4>("01 02 03 04"));
    QCOMPARE(card.blockCount(), 256);
    card.setRawBlock(
        127, trailer(hexArray<6>("31 31 31 31 31 31"), accessBytes({0, 0, 0, 1}), 0x69, kKeyB));
    // Code 7 in group 1 forbids reading and writing to both keys; the other data groups stay at
    // code 0, open to key A.
    card.setRawBlock(143, trailer(kTransportKey, accessBytes({0, 7, 0, 1}), 0x69, kTransportKey));

    Key k;
    std::copy(key.begin(), key.end(), k.begin());
    QCOMPARE(card.read(block, KeyType::A, k).has_value(), readable);
    // One column serves for both directions, since the codes used here allow reading and writing
    // together or neither. Trailers are left out because sixteen 77s would give them inconsistent
    // access bits. isTrailer() is called before the range check, so it is also asked about block
    // 256.
    if (!card.isTrailer(block) && block < 256)
        QCOMPARE(card.write(block, KeyType::A, k, filled(0x77)), readable);
}

void TestSimCard::inconsistentAccessBitsLockTheSector()
{
    Card card(CardType::S50, hexArray<4>("01 02 03 04"));
    // Transport code 001 lets key A write the access bits; FF 07 81 has one
    // inverted bit that no longer matches.
    const BlockData broken = trailer(kTransportKey, {0xFF, 0x07, 0x81}, 0x69, kTransportKey);
    // The old access bits decide about this write, so it succeeds; the new ones count from the
    // next access on.
    QVERIFY(card.write(7, KeyType::A, kTransportKey, broken));

    QVERIFY(card.isSectorLocked(1));
    // Covers the three data blocks and the trailer itself.
    for (int block = 4; block <= 7; ++block) {
        QVERIFY(!card.read(block, KeyType::A, kTransportKey));
        QVERIFY(!card.write(block, KeyType::A, kTransportKey, filled(0x11)));
    }
    // No way back: the trailer cannot be rewritten with good bits either.
    const auto good = hexArray<16>("FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF");
    QVERIFY(!card.write(7, KeyType::A, kTransportKey, good));
    // The broken bytes are stored just as written, neither corrected nor replaced by the later
    // attempt.
    QCOMPARE(card.rawBlock(7), broken);

    // Neighbouring sectors are untouched.
    QVERIFY(card.read(3, KeyType::A, kTransportKey));
    QVERIFY(card.write(8, KeyType::A, kTransportKey, filled(0x11)));
}

// Nothing here needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestSimCard)
#include "tst_simcard.moc"
