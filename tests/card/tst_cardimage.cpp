#include "CardSamples.h"
#include "card/CardError.h"
#include "card/CardImage.h"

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
    void trailerForWriting_data();
    void trailerForWriting();
};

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
    QCOMPARE(accessOf(image, 1)->trailer(), AccessBits::fromCode(3)); // 78 77 88: trailer 011
    image.setUnread(7, UnreadReason::NoKey);
    QCOMPARE(accessOf(image, 1), std::nullopt);
}

void TestCardImage::problemsOfAnImage()
{
    CardImage image = samples::wholeCard(CardKind::S50);
    QCOMPARE(imageProblems(image), QStringList());
    QByteArray block0 = image.block(0);
    block0[4] = char(0x9D);
    image.setBlock(0, block0);
    QByteArray trailer = image.block(7);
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

void TestCardImage::compare()
{
    const CardImage a = samples::wholeCard(CardKind::S50);
    CardImage b = a;
    QCOMPARE(compareImages(a, b), QList<BlockDifference>());
    QByteArray data = b.block(9);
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
    QVERIFY_THROWS_EXCEPTION(CardError, compareImages(a, CardImage(CardKind::S70)));
}

// Sector 1's trailer 00..00 7F0788 69 B0..B5 as read: key A as zeros.
void TestCardImage::trailerForWriting_data()
{
    QTest::addColumn<QByteArray>("keyA"); // what the image knows; "unknown" for none
    QTest::addColumn<QByteArray>("keyB");
    QTest::addColumn<QByteArray>("with");    // "A FFFFFFFFFFFF"
    QTest::addColumn<QByteArray>("written"); // empty: not written

    QTest::newRow("key A known: as known, whatever opens the sector")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("B0B1B2B3B4B5") << QByteArray("B B0B1B2B3B4B5")
        << QByteArray("A0A1A2A3A4A5 7F078869 B0B1B2B3B4B5");
    QTest::newRow("key A unknown, opened by key A: that key")
        << QByteArray("unknown") << QByteArray("B0B1B2B3B4B5") << QByteArray("A FFFFFFFFFFFF")
        << QByteArray("FFFFFFFFFFFF 7F078869 B0B1B2B3B4B5");
    QTest::newRow("key A known as zeros, opened by key A: that key, never the zeros")
        << QByteArray("000000000000") << QByteArray("B0B1B2B3B4B5") << QByteArray("A D3F7D3F7D3F7")
        << QByteArray("D3F7D3F7D3F7 7F078869 B0B1B2B3B4B5");
    QTest::newRow("key A unknown, opened by key B: not written")
        << QByteArray("unknown") << QByteArray("B0B1B2B3B4B5") << QByteArray("B B0B1B2B3B4B5")
        << QByteArray();
    QTest::newRow("key B unknown, opened by key B: that key")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("unknown") << QByteArray("B 0123456789AB")
        << QByteArray("A0A1A2A3A4A5 7F078869 0123456789AB");
    QTest::newRow("key B unknown, opened by key A: not written")
        << QByteArray("A0A1A2A3A4A5") << QByteArray("unknown") << QByteArray("A A0A1A2A3A4A5")
        << QByteArray();
}

void TestCardImage::trailerForWriting()
{
    QFETCH(QByteArray, keyA);
    QFETCH(QByteArray, keyB);
    QFETCH(QByteArray, with);
    QFETCH(QByteArray, written);
    CardImage image(CardKind::S50);
    image.setBlock(7, QByteArray::fromHex("000000000000 7F078869 B0B1B2B3B4B5"));
    const auto known = [](const QByteArray &key) {
        return key == "unknown" ? std::nullopt : std::optional(QByteArray::fromHex(key));
    };
    image.setKey(1, KeyType::A, known(keyA));
    image.setKey(1, KeyType::B, known(keyB));
    const SectorKey opener{with.startsWith('A') ? KeyType::A : KeyType::B,
                           QByteArray::fromHex(with.sliced(2))};
    const std::optional<QByteArray> got = rfid::card::trailerForWriting(image, 1, opener);
    QCOMPARE(got.value_or(QByteArray()).toHex(' '), QByteArray::fromHex(written).toHex(' '));
}

QTEST_APPLESS_MAIN(TestCardImage)
#include "tst_cardimage.moc"
