/*
 * Builds card images in memory and checks what the card library says about them: block roles,
 * problems in the data, differences between two images, and what a writer would put on a card. The
 * single-trailer test builds a file and a card image from each row's strings, so a row stands by
 * itself. The write plan tests share one fixture instead, and their rows vary only the options and
 * the block looked at. Any change to that fixture therefore shifts the expected rows and the
 * counts in the summary test together.
 */
#include "CardSamples.h"
#include "card/CardError.h"
#include "card/CardImage.h"
#include "card/WritePlan.h"

#include <QTest>

using namespace rfid::card;

// What the map shows of an image: roles, access, problems, differences.
class TestCardImage : public QObject
{
    Q_OBJECT

private slots:
    void newImageIsUnread();
    void rolesOfBlocks();
    void problemsOfAnImage();
    void compare();
    // Qt Test pairs this slot with trailerToWrite() by the _data suffix: it runs first to fill the
    // table, then the test runs once for each row. Renaming one without the other breaks the
    // pairing.
    void trailerToWrite_data();
    void trailerToWrite();
    void writePlan_data();
    void writePlan();
    void writePlanSummary();
};

// An S70 has 32 sectors of 4 blocks followed by 8 of 16, so 128 + 128 = 256 blocks in 40 sectors.
// Block 200 lies among the large ones, in sector 32 + (200 - 128) / 16 = 36, and sector 39 is the
// last.
void TestCardImage::newImageIsUnread()
{
    const CardImage image(CardKind::S70);
    QCOMPARE(image.blockCount(), 256);
    QCOMPARE(image.sectorCount(), 40);
    QCOMPARE(image.readCount(), 0);
    // Nothing has tried to read it yet: no key has failed.
    QCOMPARE(image.unreadReason(200), UnreadReason::NotTried);
    QCOMPARE(image.key(39, KeyType::A), std::nullopt);
    QCOMPARE(unreadText(UnreadReason::NotTried), u"no read reached this sector"_qs);
    QCOMPARE(unreadText(UnreadReason::NoKey), u"no key in the list opened this sector"_qs);
    QCOMPARE(unreadText(UnreadReason::AccessDenied), u"the access bits deny reading"_qs);
}

void TestCardImage::rolesOfBlocks()
{
    CardImage image = samples::wholeCard(CardKind::S50);
    image.setUnread(6, UnreadReason::AccessDenied);
    QCOMPARE(roleOf(image, 0), BlockRole::Manufacturer);
    QCOMPARE(roleOf(image, 3), BlockRole::Trailer);
    QCOMPARE(roleOf(image, 4), BlockRole::Data);
    QCOMPARE(roleOf(image, 5), BlockRole::Value);
    QCOMPARE(roleOf(image, 6), BlockRole::Unread);
    QCOMPARE(image.unreadReason(6), UnreadReason::AccessDenied);
    // Byte 6 holds C2 and C1 inverted, byte 7 holds C1 and then C3 inverted, byte 8 holds C3 and
    // C2, one nibble each. From 78 77 88 that gives C1 = 0111, C2 = 1000, C3 = 1000; the top bit
    // of each belongs to the trailer, hence 011, which is code 3.
    QCOMPARE(accessOf(image, 1)->trailer(), AccessBits::fromCode(3)); // 78 77 88: trailer 011
    // Has to come last: the access bits of sector 1 live in block 7, so once that block is unread
    // accessOf() has nothing to decode for the sector.
    image.setUnread(7, UnreadReason::NoKey);
    QCOMPARE(accessOf(image, 1), std::nullopt);
}

void TestCardImage::problemsOfAnImage()
{
    CardImage image = samples::wholeCard(CardKind::S50);
    QCOMPARE(imageProblems(image), QStringList());
    QByteArray block0 = image.block(0);
    // The check byte is the XOR of the four UID bytes: 4A ^ 6B = 21, ^ 2C = 0D, ^ 91 = 9C. 9D is
    // one bit off.
    block0[4] = char(0x9D);
    image.setBlock(0, block0);
    QByteArray trailer = image.block(7);
    // Turns 88 into 89, which sets C2 for the sector's first block, while the inverted C2 in the
    // high nibble of byte 6 (7, so C2 = 1000) still says it is clear.
    trailer[8] = char(0x89);
    image.setBlock(7, trailer);
    QCOMPARE(imageProblems(image),
             QStringList({u"block 0's check byte (BCC, byte 4) is 9D, but its UID 4A 6B 2C 91 "
                          "gives 9C"_qs,
                          u"the access bits of 1 trailer disagree with their inverted copies "
                          "(block 7)"_qs}));
    // Unread blocks are not checked.
    image.setUnread(0, UnreadReason::NoKey);
    image.setUnread(7, UnreadReason::NoKey);
    QCOMPARE(imageProblems(image), QStringList());
}

// Both b and c start as copies of a, so only the edits made here can show up. Block 12 is unread
// in b and c for different reasons, and it still counts as no difference between them: the reason
// is not compared. A block unread on one side only is reported with the flag set and no byte
// positions.
void TestCardImage::compare()
{
    const CardImage a = samples::wholeCard(CardKind::S50);
    CardImage b = a;
    QCOMPARE(compareImages(a, b), QList<BlockDifference>());
    QByteArray data = b.block(9);
    // Inverting a byte changes it whatever the sample holds; 0 and 15 are the two ends of a block.
    data[0] = char(~data[0]);
    data[15] = char(~data[15]);
    b.setBlock(9, data);
    b.setUnread(12, UnreadReason::NoKey);
    CardImage c = a;
    c.setUnread(12, UnreadReason::AccessDenied);
    b.setUnread(40, UnreadReason::NoKey);
    c.setUnread(40, UnreadReason::NoKey);
    QCOMPARE(compareImages(a, b),
             QList<BlockDifference>({{9, {0, 15}, false}, {12, {}, true}, {40, {}, true}}));
    // Unread in both: no difference.
    QCOMPARE(compareImages(b, c), QList<BlockDifference>({{9, {0, 15}, false}}));
    // Images of different kinds have different block counts (64 against 256), so they are rejected
    // rather than compared in part.
    QVERIFY_THROWS_EXCEPTION(CardError, compareImages(a, CardImage(CardKind::S70)));
}

namespace {

// Keeps "no key known" apart from "a key of zeros": "000000000000" gives a present value of six
// zero bytes. The word needs its own test because fromHex() skips characters that are not hex
// digits and would turn it into an empty key.
std::optional<QByteArray> knownAs(const QByteArray &key)
{
    return key == "unknown" ? std::nullopt : std::optional(QByteArray::fromHex(key));
}

// Drops the letter and the space, then decodes the rest. The text must have at least those two
// characters, and any first letter other than A counts as key B.
SectorKey sectorKey(const QByteArray &text) // "A FFFFFFFFFFFF"
{
    return {text.startsWith('A') ? KeyType::A : KeyType::B, QByteArray::fromHex(text.sliced(2))};
}

} // namespace

// The one rule for the trailer a writer writes, for sector 1: the file's
// trailer and keys, the card's trailer as read with the key that opened it
// (key A reads back as zeros; a hidden key B as zeros too).
void TestCardImage::trailerToWrite_data()
{
    // Rows stream their values in this column order, while trailerToWrite() fetches them by name
    // and type, so a column added or changed here needs the same change there.
    QTest::addColumn<QByteArray>("fileKeyA"); // what the file knows; "unknown" for none
    QTest::addColumn<QByteArray>("fileKeyB");
    QTest::addColumn<QByteArray>("fileAccess"); // bytes 6-9: access bits and GPB
    QTest::addColumn<QByteArray>("cardAccess");
    QTest::addColumn<QByteArray>("opener");   // "A FFFFFFFFFFFF"
    QTest::addColumn<QByteArray>("cardKeyB"); // the card's key B as the tool knows it
    QTest::addColumn<bool>("lockForGood");
    QTest::addColumn<QByteArray>("written"); // empty: not written
    QTest::addColumn<int>("reason");         // SkipReason when not written, else -1
    QTest::addColumn<QString>("why");

    const int none = -1;
    QTest::newRow("keys the file knows are written as the file says")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5") << QByteArray("FF078069")
        << QByteArray("FF078069") << QByteArray("A FFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFF")
        << false << QByteArray("A0A1A2A3A4A5 FF078069 B0B1B2B3B4B5") << none << QString();
    // Six zeros in a file are what a card returns in place of key A, so they count as a missing
    // key, and the opener D3F7D3F7D3F7 fills the gap.
    QTest::newRow("a raw file's key A of zeros is written as the key A that opened the sector")
        << QByteArray("000000000000") << QByteArray("B0B1B2B3B4B5") << QByteArray("7F078869")
        << QByteArray("FF078069") << QByteArray("A D3F7D3F7D3F7") << QByteArray("FFFFFFFFFFFF")
        << false << QByteArray("D3F7D3F7D3F7 7F078869 B0B1B2B3B4B5") << none << QString();
    // The opener is key B and key A always reads back as zeros, so neither image can supply key A.
    QTest::newRow("a key A the file lacks, in a sector key B opened, is unknown: not written")
        << QByteArray("unknown") << QByteArray("B0B1B2B3B4B5") << QByteArray("7F078869")
        << QByteArray("7F078869") << QByteArray("B B0B1B2B3B4B5") << QByteArray("B0B1B2B3B4B5")
        << false << QByteArray() << int(SkipReason::UnknownKey)
        << u"sector 1's trailer not written: its key A is not known"_qs;
    // 7F 07 88 decodes to trailer 011, under which key B cannot be read. Zeros in the file then
    // say nothing about the real key.
    QTest::newRow("a hidden key B read back as zeros is unknown: not written, key B named")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("000000000000") << QByteArray("7F078869")
        << QByteArray("7F078869") << QByteArray("A A0A1A2A3A4A5") << QByteArray("unknown") << false
        << QByteArray() << int(SkipReason::UnknownKey)
        << u"its key B is not known (a card reads it back as zeros and no key that opened the "
           "sector gave it); give the key with --keys or in the key list"_qs;
    QTest::newRow("a hidden key B the key list gave is written as that key")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("000000000000") << QByteArray("7F078869")
        << QByteArray("7F078869") << QByteArray("A A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5")
        << false << QByteArray("A0A1A2A3A4A5 7F078869 B0B1B2B3B4B5") << none << QString();
    // FF 07 80 is trailer 001, where key B can be read. The test leaves the card's block bytes
    // zero, so 123456789ABC can only come from the key stored with the image.
    QTest::newRow("a key B the file has as zeros is the card's readable key B")
        << QByteArray("FFFFFFFFFFFF") << QByteArray("000000000000") << QByteArray("FF078069")
        << QByteArray("FF078069") << QByteArray("A FFFFFFFFFFFF") << QByteArray("123456789ABC")
        << false << QByteArray("FFFFFFFFFFFF FF078069 123456789ABC") << none << QString();
    // In 77 87 88 the top bits of C1, C2 and C3 are all 1, giving trailer 111, which permits no
    // later write to keys or access bits.
    QTest::newRow("bits that lock the sector for good need the flag")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5") << QByteArray("77878869")
        << QByteArray("FF078069") << QByteArray("A FFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFF")
        << false << QByteArray() << int(SkipReason::LocksForGood)
        << u"sector 1's trailer has access bits 77 87 88 (trailer 111): once written they can "
           "never be changed again; give --lock-for-good to write them"_qs;
    QTest::newRow("bits that lock the sector for good, with the flag: written")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5") << QByteArray("77878869")
        << QByteArray("FF078069") << QByteArray("A FFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFF")
        << true << QByteArray("A0A1A2A3A4A5 77878869 B0B1B2B3B4B5") << none << QString();
    // F7 8F 00 is trailer 100: the access bits are fixed but key B may still write the keys. File
    // and card carry the same bits, so writing them gives up nothing the card still had.
    QTest::newRow("bits the card has locked already: new keys without the flag")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5") << QByteArray("F78F0069")
        << QByteArray("F78F0069") << QByteArray("A FFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFF")
        << false << QByteArray("A0A1A2A3A4A5 F78F0069 B0B1B2B3B4B5") << none << QString();
    // Byte 8 = 81 sets C2 for the first block while byte 6 = FF says it is clear. A card blocks a
    // sector for good when the copies disagree, so the flag does not override this.
    QTest::newRow("inconsistent bits are never written, even with the flag")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5") << QByteArray("FF078169")
        << QByteArray("FF078069") << QByteArray("A FFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFF")
        << true << QByteArray() << int(SkipReason::InconsistentAccess)
        << u"its access bits (bytes 6 to 8: FF 07 81) disagree with their inverted copies"_qs;
}

void TestCardImage::trailerToWrite()
{
    QFETCH(QByteArray, fileKeyA);
    QFETCH(QByteArray, fileKeyB);
    QFETCH(QByteArray, fileAccess);
    QFETCH(QByteArray, cardAccess);
    QFETCH(QByteArray, opener);
    QFETCH(QByteArray, cardKeyB);
    QFETCH(bool, lockForGood);
    QFETCH(QByteArray, written);
    QFETCH(int, reason);
    QFETCH(QString, why);

    CardImage file(CardKind::S50);
    // An unknown key still takes up six bytes. Without them the trailer would not be 6 + 4 + 6 =
    // 16 bytes long and the access bytes would leave positions 6 to 9.
    const auto keyBytes = [](const QByteArray &key) {
        return key == "unknown" ? QByteArray(6, '\0') : QByteArray::fromHex(key);
    };
    file.setBlock(7, keyBytes(fileKeyA) + QByteArray::fromHex(fileAccess) + keyBytes(fileKeyB));
    // The keys are set apart from the block bytes, so a row can give zeros in the block with no
    // key known ("unknown") or zeros recorded as the key itself.
    file.setKey(1, KeyType::A, knownAs(fileKeyA));
    file.setKey(1, KeyType::B, knownAs(fileKeyB));
    CardImage card(CardKind::S50);
    card.setOpener(1, sectorKey(opener));
    // When key B opened the sector, the opener is left as the only source of key B, which shows
    // that it is used.
    if (!(sectorKey(opener).type == KeyType::B))
        card.setKey(1, KeyType::B, knownAs(cardKeyB));
    card.setBlock(7, QByteArray(6, '\0') + QByteArray::fromHex(cardAccess) + QByteArray(6, '\0'));

    // The qualified name is needed: inside the class, plain trailerToWrite finds the test slot,
    // which hides the library function.
    const TrailerToWrite got = rfid::card::trailerToWrite(file, card, 1, lockForGood);
    // fromHex() skips the spaces that group the rows' text, and an empty expectation matches a
    // result without bytes.
    QCOMPARE(got.bytes.value_or(QByteArray()).toHex(' '), QByteArray::fromHex(written).toHex(' '));
    QCOMPARE(got.notWritten ? int(*got.notWritten) : -1, reason);
    QVERIFY2(got.why.contains(why), qPrintable(got.why));
    // contains() is true for an empty string, so this line is what catches an unexpected
    // explanation in a row that expects none.
    QCOMPARE(got.why.isEmpty(), why.isEmpty());
}

namespace {

// The card as read before writing (whole, sectors opened with key A; sector
// 1's key B hidden, read back as zeros; sector 4 opened by no key) and the
// file to write (the same card, with the changes the rows look at).
struct PlanFixture
{
    // Both images start from the same sample, so blocks the constructor leaves alone count as
    // identical in the plan.
    CardImage card = samples::wholeCard(CardKind::S50);
    CardImage file = samples::wholeCard(CardKind::S50);

    PlanFixture()
    {
        // Must run before sector 4's opener is cleared below, or it would set it again. The
        // dereference needs the sample to hold a key A for each sector.
        for (const Sector &sector : card.sectors())
            card.setOpener(sector.number,
                           SectorKey{KeyType::A, *card.key(sector.number, KeyType::A)});
        QByteArray hidden = card.block(7);
        hidden.replace(10, 6, QByteArray(6, '\0'));
        card.setBlock(7, hidden);
        card.setKey(1, KeyType::B, std::nullopt);
        // File and card now hold the same bytes in block 7, yet the plan must report the unknown
        // key B, not an identical block: equal zeros do not show equal keys.
        file.setBlock(7, hidden);
        file.setKey(1, KeyType::B, QByteArray(6, '\0'));
        for (int block = 16; block < 20; ++block)
            card.setUnread(block, UnreadReason::NoKey);
        card.setOpener(4, std::nullopt);
        // The check byte fits the new UID (01 ^ 02 ^ 03 ^ 04 = 04), so this is a well-formed block
        // 0 that merely differs from the card's.
        file.setBlock(0, QByteArray::fromHex("01020304040804006263646566676869"));
        file.setBlock(4, QByteArray(16, 'x'));
        file.setUnread(8, UnreadReason::NoKey);
        // Blocks 12 to 15 are the whole of sector 3, trailer included; one nonzero byte would stop
        // it being a sector of zeros only.
        for (int block = 12; block < 16; ++block)
            file.setBlock(block, QByteArray(16, '\0'));
        file.setBlock(17, QByteArray(16, 'y'));
        // Block 11 is sector 2's trailer. The new key A goes into both the bytes and the key store
        // so that the two agree.
        QByteArray newKeyA = file.block(11);
        newKeyA.replace(0, 6, QByteArray::fromHex("A0A1A2A3A4A5"));
        file.setBlock(11, newKeyA);
        file.setKey(2, KeyType::A, QByteArray::fromHex("A0A1A2A3A4A5"));
        // Sector 6: trailer bits 111, which no key may change again.
        QByteArray locking = file.block(27);
        locking.replace(6, 3, QByteArray::fromHex("778788"));
        file.setBlock(27, locking);
    }
};

} // namespace

void TestCardImage::writePlan_data()
{
    QTest::addColumn<bool>("withTrailers");
    QTest::addColumn<bool>("writeZeroSectors");
    QTest::addColumn<bool>("lockForGood");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("action"); // WriteStep::Action
    QTest::addColumn<int>("reason"); // SkipReason, -1 for none

    const int write = int(WriteStep::Action::Write);
    const int skip = int(WriteStep::Action::Skip);
    QTest::newRow("a data block that differs is written")
        << true << false << false << 4 << write << -1;
    QTest::newRow("a data block the card holds already is not written")
        << true << false << false << 5 << skip << int(SkipReason::Identical);
    QTest::newRow("block 0 is never written")
        << true << false << false << 0 << skip << int(SkipReason::ManufacturerBlock);
    QTest::newRow("a block the file does not hold is left as it is")
        << true << false << false << 8 << skip << int(SkipReason::UnreadInFile);
    QTest::newRow("a data block of a sector of zeros only is unread in the file")
        << true << false << false << 12 << skip << int(SkipReason::ZeroSector);
    QTest::newRow("the trailer of a sector of zeros only is unread in the file")
        << true << false << false << 15 << skip << int(SkipReason::ZeroSector);
    QTest::newRow("with --write-zero-sectors a data block of zeros is written")
        << true << true << false << 12 << write << -1;
    // The flag reaches data blocks only. Access bytes 00 00 00 would have the bits and their
    // inverted copies both 0, which is a disagreement.
    QTest::newRow("with --write-zero-sectors a trailer of zeros is still never written")
        << true << true << false << 15 << skip << int(SkipReason::ZeroSector);
    QTest::newRow("a block of a sector no key opened is not written")
        << true << false << false << 17 << skip << int(SkipReason::NotReadFromCard);
    QTest::newRow("a trailer whose key B the card hides is not written")
        << true << false << false << 7 << skip << int(SkipReason::UnknownKey);
    QTest::newRow("a trailer with a new key A is written")
        << true << false << false << 11 << write << -1;
    QTest::newRow("a trailer the card holds already is not written")
        << true << false << false << 3 << skip << int(SkipReason::Identical);
    // Unlike a skip, a refusal is also listed in the plan's refusals(), which writePlan() checks
    // in each row.
    QTest::newRow("a trailer that locks its sector for good refuses the plan")
        << true << false << false << 27 << int(WriteStep::Action::Refuse)
        << int(SkipReason::LocksForGood);
    QTest::newRow("with --lock-for-good that trailer is written")
        << true << false << true << 27 << write << -1;
    QTest::newRow("without trailers a trailer that differs is not written")
        << false << false << false << 11 << skip << int(SkipReason::TrailerNotAsked);
}

void TestCardImage::writePlan()
{
    QFETCH(bool, withTrailers);
    QFETCH(bool, writeZeroSectors);
    QFETCH(bool, lockForGood);
    QFETCH(int, block);
    QFETCH(int, action);
    QFETCH(int, reason);

    const PlanFixture f;
    // Designated initializers must follow the order in which the options are declared.
    const WritePlan plan(f.file, f.card,
                         {.withTrailers = withTrailers,
                          .lockForGood = lockForGood,
                          .writeZeroSectors = writeZeroSectors});
    QCOMPARE(plan.steps().size(), 64);
    // The plan has one step per block, skipped ones included, so a block number is also its index
    // in steps().
    const WriteStep &step = plan.steps().at(block);
    QCOMPARE(step.block, block);
    QCOMPARE(int(step.action), action);
    QCOMPARE(step.reason ? int(*step.reason) : -1, reason);
    QCOMPARE(step.before, f.card.isRead(block) ? f.card.block(block) : QByteArray());
    // Sector 6's trailer is the fixture's one cause of refusal, so the list is empty exactly when
    // trailers are off or locking is allowed, whichever block the row looks at.
    QCOMPARE(plan.refusals().isEmpty(), !withTrailers || lockForGood);
}

// What the plan says as a whole, and what a written step carries.
void TestCardImage::writePlanSummary()
{
    const PlanFixture f;
    const WritePlan plan(f.file, f.card, {.withTrailers = true});
    // The counts cover each block once: 2 + 1 + 50 + 1 + 4 + 4 + 1 + 1 = 64. A fixture change that
    // moves a block out of one group must raise another.
    QCOMPARE(plan.summary(),
             u"2 blocks to write (1 trailer); left as they are: block 0 (the maker's): 1, "
             "identical on the card: 50, not in the file: 1, sectors of zeros only (unread when "
             "the file was made): 4, not read from the card: 4, trailers with a key not known: "
             "1, trailers that lock their sector for good: 1"_qs);
    QList<int> written;
    for (const WriteStep &step : plan.writes())
        written.append(step.block);
    // The refused trailer, block 27, is not among the writes.
    QCOMPARE(written, QList<int>({4, 11}));
    const WriteStep trailer = plan.steps().at(11);
    QCOMPARE(trailer.after, f.file.block(11));
    // Only key A is marked: the access bits and key B in block 11 are still those of the card.
    QCOMPARE(trailer.trailer, TrailerChange{.keyA = true});
    // The key that opened the sector; its key B is data under transport bits.
    QCOMPARE(trailer.keys, QList<SectorKey>({{KeyType::A, f.card.key(2, KeyType::A).value()}}));
    // Under 78 77 88 key B is a key, tried after the one that opened it.
    QCOMPARE(writeKeys(f.card, 5),
             QList<SectorKey>({{KeyType::A, f.card.key(5, KeyType::A).value()},
                               {KeyType::B, f.card.key(5, KeyType::B).value()}}));
    QVERIFY_THROWS_EXCEPTION(CardError, WritePlan(f.file, CardImage(CardKind::S70), {}));
}

// These tests need no application object or event loop. The moc output is included because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TestCardImage)
#include "tst_cardimage.moc"
