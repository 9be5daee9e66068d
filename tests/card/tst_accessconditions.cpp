/*
 * Checks that bytes 6 to 8 of a sector trailer are decoded into rights, encoded back to the same
 * bytes, and refused for writing when they contradict themselves. Qt Test runs the private slots
 * in order; a slot ending in _data fills the table whose rows the slot without that ending then
 * takes one by one. The tables spell bits and rights as text, which right() and bitsOf() turn into
 * the card types, so the expected values do not come from the code under test. Access bytes reach
 * the decoder inside a blank trailer made by block(). The slots share no state.
 */
#include "card/AccessConditions.h"
#include "card/Layout.h"
#include "core/TextError.h"

#include <QTest>

using namespace rfid::card;

namespace {

// The datasheet's abbreviations: "never", "A", "B", "A|B".
KeyRight right(const char *text)
{
    const QByteArray t(text);
    if (t == "never")
        return KeyRight::Never;
    if (t == "A")
        return KeyRight::KeyA;
    if (t == "B")
        return KeyRight::KeyB;
    if (t == "A|B")
        return KeyRight::KeyAOrB;
    // Ends the run, so a misspelt right in a table cannot stand for some default right.
    qFatal("no such right: %s", text);
}

AccessBits bitsOf(const char *c1c2c3)
{
    // The text is in the order C1, C2, C3: "011" leaves C1 clear and sets C2 and C3. It needs
    // three characters, and whatever is not '1' counts as 0.
    return {c1c2c3[0] == '1', c1c2c3[1] == '1', c1c2c3[2] == '1'};
}

QByteArray block(const char *accessBytes)
{
    // The keys and byte 9 stay zero: "FF0780" gives six zero bytes, FF 07 80 and seven zero bytes.
    // The text must hold three bytes, or the trailer is no longer 16 long.
    QByteArray trailer(16, '\0');
    trailer.replace(6, 3, QByteArray::fromHex(accessBytes));
    return trailer;
}

// The message a check that gives nothing was refused with; null when it passed.
template<typename Check> QString refusalOf(Check check)
{
    try {
        // An exception that is no TextError passes through and is not taken for a refusal.
        check();
    } catch (const rfid::core::TextError &e) {
        return e.message();
    }
    // Null and not merely empty, which trailerWrite() tests with isNull().
    return {};
}

} // namespace

class TestAccessConditions : public QObject
{
    Q_OBJECT

private slots:
    void dataBlockTable_data();
    void dataBlockTable();
    void trailerTable_data();
    void trailerTable();
    void encoderIsTheDecodersInverseForEveryChoice();
    void knownAccessBytes_data();
    void knownAccessBytes();
    void inconsistentBitsAreFlagged_data();
    void inconsistentBitsAreFlagged();
    void readableKeyBAuthenticatesNothing_data();
    void readableKeyBAuthenticatesNothing();
    void permissionsInWords();
    void accessGroupsOfLargeSectors_data();
    void accessGroupsOfLargeSectors();
    void trailerWrite_data();
    void trailerWrite();
};

// MIFARE Classic datasheet, access conditions for data blocks.
void TestAccessConditions::dataBlockTable_data()
{
    QTest::addColumn<QByteArray>("bits");
    QTest::addColumn<QByteArrayList>(
        "rights"); // read, write, increment, decrement/transfer/restore
    // The bits double as the row's name, so a failure says which condition is wrong.
    const auto row = [](const char *bits, QByteArrayList rights) {
        QTest::newRow(bits) << QByteArray(bits) << rights;
    };
    row("000", {"A|B", "A|B", "A|B", "A|B"}); // transport configuration
    row("010", {"A|B", "never", "never", "never"});
    row("100", {"A|B", "B", "never", "never"});
    // The one row that splits the value operations: key B alone may increment, while either key
    // may decrement.
    row("110", {"A|B", "B", "B", "A|B"});
    row("001", {"A|B", "never", "never", "A|B"});
    // In this row and the two after it key A has no right to the block.
    row("011", {"B", "B", "never", "never"});
    row("101", {"B", "never", "never", "never"});
    row("111", {"never", "never", "never", "never"});
}

void TestAccessConditions::dataBlockTable()
{
    QFETCH(QByteArray, bits);
    QFETCH(QByteArrayList, rights);
    // The place in the list decides the field, so the rows must keep the order read, write,
    // increment, decrement.
    const DataPermissions expected{right(rights[0]), right(rights[1]), right(rights[2]),
                                   right(rights[3])};
    QCOMPARE(dataPermissions(bitsOf(bits)), expected);
}

// MIFARE Classic datasheet, access conditions for the sector trailer, with
// which conditions leave the access bits unwritable for good and which let
// key B be read.
void TestAccessConditions::trailerTable_data()
{
    QTest::addColumn<QByteArray>("bits");
    // key A read, key A write, access bits read, access bits write, key B read, key B write
    QTest::addColumn<QByteArrayList>("rights");
    QTest::addColumn<bool>("lockedForGood");
    QTest::addColumn<bool>("keyBIsData");
    // The two flags follow from the rights in the same row: locked where the fourth is "never",
    // key B as data where the fifth is "A".
    const auto row = [](const char *bits, QByteArrayList rights, bool locked, bool keyBData) {
        QTest::newRow(bits) << QByteArray(bits) << rights << locked << keyBData;
    };
    row("000", {"never", "A", "A", "never", "A", "A"}, true, true);
    row("010", {"never", "never", "A", "never", "A", "never"}, true, true);
    row("100", {"never", "B", "A|B", "never", "never", "B"}, true, false);
    row("110", {"never", "never", "A|B", "never", "never", "never"}, true, false);
    row("001", {"never", "A", "A", "A", "A", "A"}, false, true); // transport configuration
    row("011", {"never", "B", "A|B", "B", "never", "B"}, false, false);
    row("101", {"never", "never", "A|B", "B", "never", "never"}, false, false);
    // The same rights as 110, so the rights alone cannot tell these two conditions apart; the
    // encoder test has to allow for that.
    row("111", {"never", "never", "A|B", "never", "never", "never"}, true, false);
}

void TestAccessConditions::trailerTable()
{
    QFETCH(QByteArray, bits);
    QFETCH(QByteArrayList, rights);
    QFETCH(bool, lockedForGood);
    QFETCH(bool, keyBIsData);
    QList<KeyRight> r;
    for (const QByteArray &text : rights)
        r.append(right(text));
    // Reads r[0] to r[5] without looking at the size, so a row needs six rights.
    const TrailerPermissions expected{r[0], r[1], r[2], r[3], r[4], r[5]};
    const AccessBits b = bitsOf(bits);
    QCOMPARE(trailerPermissions(b), expected);
    QCOMPARE(accessBitsLockedForGood(b), lockedForGood);
    QCOMPARE(keyBReadable(b), keyBIsData);
}

void TestAccessConditions::encoderIsTheDecodersInverseForEveryChoice()
{
    for (int code = 0; code < 8; ++code) {
        const AccessBits bits = AccessBits::fromCode(code);
        // The eight data rows differ from one another, so the way back has to give exactly the
        // bits it started from.
        QCOMPARE(dataBitsFor(dataPermissions(bits)), bits);
        // 110 and 111 allow the same; either gives back those permissions.
        const std::optional<AccessBits> trailerBits = trailerBitsFor(trailerPermissions(bits));
        // A failed QVERIFY returns from the slot, so the dereference below happens only when there
        // is a value.
        QVERIFY(trailerBits);
        QCOMPARE(trailerPermissions(*trailerBits), trailerPermissions(bits));
    }
    // Every choice of the four groups through bytes 6-8 and back.
    for (int choice = 0; choice < 8 * 8 * 8 * 8; ++choice) {
        // choice is read as four octal digits, the lowest for group 0: octal 1234 gives codes 4,
        // 3, 2 and 1 to groups 0 to 3. The failure message prints the same octal digits.
        std::array<AccessBits, 4> groups;
        for (int n = 0; n < 4; ++n)
            groups[n] = AccessBits::fromCode((choice >> (3 * n)) & 7);
        // The access bytes start as 00 00 00, which are inconsistent, so the check below passes
        // only if withAccess() has written them. Keys and byte 9 are not zero, so a write that
        // strays into them shows.
        QByteArray trailer = QByteArray::fromHex("A0A1A2A3A4A5 000000 C3 B0B1B2B3B4B5");
        trailer = withAccess(trailer, groups);
        const SectorAccess decoded = decodeAccess(trailer);
        QVERIFY2(decoded.consistent(), qPrintable(QString::number(choice, 8)));
        QCOMPARE(decoded.groups, groups);
        QCOMPARE(trailer.first(6), QByteArray::fromHex("A0A1A2A3A4A5"));
        QCOMPARE(trailer.sliced(9), QByteArray::fromHex("C3 B0B1B2B3B4B5")); // GPB and key B kept
    }
    // No data condition gives reading to key A alone, so the answer must be nullopt and not the
    // nearest match.
    QCOMPARE(dataBitsFor({KeyRight::KeyA, KeyRight::Never, KeyRight::Never, KeyRight::Never}),
             std::nullopt);
}

// Access bytes that cards are commonly set to, decoded by hand.
void TestAccessConditions::knownAccessBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("groups"); // C1C2C3 of groups 0, 1, 2 and the trailer
    QTest::newRow("transport FF 07 80")
        << QByteArray("FF0780") << QByteArrayList{"000", "000", "000", "001"};
    QTest::newRow("keys written by key B, 7F 07 88")
        << QByteArray("7F0788") << QByteArrayList{"000", "000", "000", "011"};
    // 78 holds ~C2 = 0111 and ~C1 = 1000, 77 holds C1 = 0111 and ~C3 = 0111, 88 holds C3 = 1000
    // and C2 = 1000. Bit n of each half byte belongs to group n, so groups 0 to 2 read 100 and the
    // trailer 011.
    QTest::newRow("data written by key B, 78 77 88")
        << QByteArray("787788") << QByteArrayList{"100", "100", "100", "011"};
    // Four different groups bring out a mix-up of groups that rows with three equal ones would
    // hide.
    QTest::newRow("each group its own, 93 C3 C6")
        << QByteArray("93C3C6") << QByteArrayList{"000", "010", "111", "101"};
}

void TestAccessConditions::knownAccessBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, groups);
    std::array<AccessBits, 4> expected;
    for (int n = 0; n < 4; ++n)
        expected[n] = bitsOf(groups[n]);
    const SectorAccess decoded = decodeAccess(block(bytes));
    QVERIFY(decoded.consistent());
    QCOMPARE(decoded.groups, expected);
    // Holds the encoder to bytes worked out by hand, not just to what the decoder accepts.
    QCOMPARE(encodeAccess(expected), QByteArray::fromHex(bytes));
}

void TestAccessConditions::inconsistentBitsAreFlagged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("badGroup");
    // Transport bytes FF 07 80 with one bit flipped.
    QTest::newRow("~C1 of group 0 (byte 6 bit 0)") << QByteArray("FE0780") << 0;
    // BF clears bit 6, so the inverted copy says C2 = 1 for group 2 while byte 8 still says 0.
    QTest::newRow("~C2 of group 2 (byte 6 bit 6)") << QByteArray("BF0780") << 2;
    QTest::newRow("C1 of the trailer (byte 7 bit 7)") << QByteArray("FF8780") << 3;
    QTest::newRow("~C3 of group 1 (byte 7 bit 1)") << QByteArray("FF0580") << 1;
    QTest::newRow("C3 of the trailer (byte 8 bit 7)") << QByteArray("FF0700") << 3;
    QTest::newRow("C2 of group 1 (byte 8 bit 1)") << QByteArray("FF0782") << 1;
}

void TestAccessConditions::inconsistentBitsAreFlagged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, badGroup);
    const SectorAccess decoded = decodeAccess(block(bytes));
    QVERIFY(!decoded.consistent());
    // The three groups the flipped bit does not touch must still count as consistent.
    for (int n = 0; n < 4; ++n)
        QCOMPARE(decoded.groupConsistent[n], n != badGroup);
}

void TestAccessConditions::readableKeyBAuthenticatesNothing_data()
{
    QTest::addColumn<QByteArray>("dataBits");
    QTest::addColumn<QByteArray>("trailerBits");
    QTest::addColumn<QByteArrayList>("rights"); // read, write, increment, decrement
    // Under 001 key A can read key B, which makes key B plain data that opens nothing: "A|B"
    // shrinks to "A".
    QTest::newRow("000 under transport trailer 001: key A only")
        << QByteArray("000") << QByteArray("001") << QByteArrayList{"A", "A", "A", "A"};
    // 011 gives reading and writing to key B alone, and trailer 000 makes key B readable, so no
    // right is left.
    QTest::newRow("011 under trailer 000: nothing at all")
        << QByteArray("011") << QByteArray("000")
        << QByteArrayList{"never", "never", "never", "never"};
    QTest::newRow("110 under trailer 011: key B unreadable, as the table says")
        << QByteArray("110") << QByteArray("011") << QByteArrayList{"A|B", "B", "B", "A|B"};
}

void TestAccessConditions::readableKeyBAuthenticatesNothing()
{
    QFETCH(QByteArray, dataBits);
    QFETCH(QByteArray, trailerBits);
    QFETCH(QByteArrayList, rights);
    const DataPermissions expected{right(rights[0]), right(rights[1]), right(rights[2]),
                                   right(rights[3])};
    const bool readable = keyBReadable(bitsOf(trailerBits));
    QCOMPARE(effectiveDataPermissions(dataPermissions(bitsOf(dataBits)), readable), expected);
}

void TestAccessConditions::permissionsInWords()
{
    // Compared whole, so a change of wording or order in the card code has to be made here too.
    QCOMPARE(dataPermissionsText(dataPermissions(bitsOf("110"))),
             u"read key A|B, write key B, increment key B, decrement/transfer/restore key A|B"_qs);
    QCOMPARE(trailerPermissionsText(trailerPermissions(bitsOf("011"))),
             u"key A: read never, write key B; access bits: read key A|B, write key B; key B: "
             "read never, write key B"_qs);
}

void TestAccessConditions::accessGroupsOfLargeSectors_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("group");
    QTest::newRow("block 2 of sector 0") << 2 << 2;
    QTest::newRow("trailer 127 of sector 31") << 127 << 3;
    QTest::newRow("first block of sector 32") << 128 << 0;
    // A large sector has 15 data blocks in three groups of five: (132 - 128) / 5 = 0, and the next
    // block gives (133 - 128) / 5 = 1.
    QTest::newRow("fifth block of sector 32") << 132 << 0;
    QTest::newRow("sixth block of sector 32") << 133 << 1;
    QTest::newRow("fifteenth block of sector 39") << 254 << 2;
    QTest::newRow("trailer 255 of sector 39") << 255 << 3;
}

void TestAccessConditions::accessGroupsOfLargeSectors()
{
    QFETCH(int, block);
    QFETCH(int, group);
    QCOMPARE(accessGroupOf(block), group);
}

void TestAccessConditions::trailerWrite_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("named"); // empty: the write may go out

    QTest::newRow("transport access bits") << 3 << block("FF0780") << QString();
    QTest::newRow("key B usable (7F 07 88)") << 7 << block("7F0788") << QString();
    // 4B 44 BB gives C1 = 0100 and C2 = C3 = 1011 from both copies, so bytes that look like text
    // are no reason to refuse.
    QTest::newRow("printable consistent bits K D >>") << 143 << block("4B44BB") << QString();
    QTest::newRow("all zero trailer") << 3 << block("000000") << u"Block 3"_qs;
    // The length of 16 keeps the five NULs, where the plain constructor would stop at the first.
    // Bytes 6 to 8 are "wor", 77 6F 72: the inverted copy gives C1 = 1000, the plain one 0110.
    QTest::newRow("typed text on a trailer")
        << 7 << QByteArray("hello world\0\0\0\0\0", 16) << u"sector 1"_qs;
    QTest::newRow("one bit of C1 flipped") << 159 << block("FF1780") << u"sector 33"_qs;
    // Here the message has to quote the three bytes themselves.
    QTest::newRow("one bit of C2 flipped") << 255 << block("FF0781") << u"FF 07 81"_qs;
    QTest::newRow("one bit of C3 flipped") << 127 << block("FF0790") << u"sector 31"_qs;
    QTest::newRow("inconsistent bytes on a data block") << 4 << block("000000") << QString();
    // 131 = 128 + 3 would be a trailer if sector 32 had four blocks, but its trailer is 143.
    QTest::newRow("131 is no trailer on S70") << 131 << block("000000") << QString();
}

void TestAccessConditions::trailerWrite()
{
    QFETCH(int, block);
    QFETCH(QByteArray, data);
    QFETCH(QString, named);

    const QString refusal = refusalOf([&] { checkTrailerWrite(quint8(block), data); });
    if (named.isEmpty()) {
        QVERIFY2(refusal.isNull(), qPrintable(refusal));
    } else {
        QVERIFY2(refusal.contains(named), qPrintable(refusal));
        // Besides the place or the bytes, a refusal has to mention the lock that such a write
        // would cause.
        QVERIFY(refusal.contains(u"lock"_qs));
    }
}

QTEST_APPLESS_MAIN(TestAccessConditions)
#include "tst_accessconditions.moc"
