/*
 * Checks that card images survive being written and read back in the known file formats, and that
 * bad, oversized or blocking files are refused with a short message. Images come from
 * samples::wholeCard(), with blocks and keys taken away where a test needs gaps; writeCard() and
 * readCard() work on bytes in memory, while writeCardFile() and readCardFile() add the file
 * system. compareKept() judges a round trip, and refusal() turns a CardError into its text. Some
 * tables walk cardFormats(), so a new format row is tested there without a change here. Each slot
 * makes its own images and temporary folders.
 */
#include "CardSamples.h"
#include "NamedPipe.h"
#include "card/CardError.h"
#include "card/CardFile.h"
#include "card/KeyList.h"
#include "card/ValueBlock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace rfid::card;

// The data tables below have columns of these three types, which QTest takes as declared
// metatypes. The macro belongs outside any namespace, so the names are written in full.
Q_DECLARE_METATYPE(const rfid::card::CardFormat *)
Q_DECLARE_METATYPE(rfid::card::CardKind)
Q_DECLARE_METATYPE(rfid::card::CardImage)

namespace {

// The row of the format called name.
const CardFormat *named(const char *name)
{
    const CardFormat *format = formatNamed(QLatin1String(name));
    // Stops the run on an unknown name, so callers can dereference the result without a check.
    if (!format)
        qFatal("no card format called %s", name);
    return format;
}

// The message a read was refused with; empty when it was not.
QString refusal(const QByteArray &content, const CardFormat &format,
                std::optional<CardKind> expected = std::nullopt)
{
    try {
        // The image is dropped, since the callers want the message alone. It begins with the name
        // given here, which is why the expected messages start with "card.x".
        readCard(content, format, QStringLiteral("card.x"), expected);
    } catch (const CardError &e) {
        // An exception of another type is not caught here and so cannot pass for a refusal.
        return e.message();
    }
    return {};
}

QString keyText(const CardImage &image, int sector, KeyType type)
{
    const auto key = image.key(sector, type);
    // Makes a missing key a word of its own, so that an unknown key differs from one of six zero
    // bytes, both in the comparison and in the message.
    return key ? QString::fromLatin1(key->toHex().toUpper()) : QStringLiteral("unknown");
}

// Everything a file keeps of an image: blocks, which were read, keys.
void compareKept(const CardImage &got, const CardImage &expected)
{
    // A failed check returns from this helper only; the slot that called it goes on, though the
    // test already counts as failed. The kind comes first because the loops take their limits from
    // the expected image.
    QCOMPARE(got.kind(), expected.kind());
    QCOMPARE(got.readMap(), expected.readMap());
    // Unread blocks are compared too, so both images must hold the same bytes for them.
    for (int block = 0; block < expected.blockCount(); ++block)
        QCOMPARE(got.block(block).toHex(' '), expected.block(block).toHex(' '));
    for (int sector = 0; sector < expected.sectorCount(); ++sector) {
        for (const KeyType type : {KeyType::A, KeyType::B}) {
            QVERIFY2(keyText(got, sector, type) == keyText(expected, sector, type),
                     qPrintable(QStringLiteral("sector %1 key %2: %3, expected %4")
                                    .arg(sector)
                                    .arg(keyTypeName(type), keyText(got, sector, type),
                                         keyText(expected, sector, type))));
        }
    }
}

// An S50 with gaps: block 0 unread (so no UID is known), sector 5 opened by
// no key, block 9 denied by its access bits, key B of sector 2 and key A of
// sector 3 unknown (read back as zeros).
CardImage cardWithGaps(CardKind kind)
{
    // The gaps lie in sectors 0 to 5, which both kinds have, so the same steps serve an S50 and an
    // S70.
    CardImage image = samples::wholeCard(kind);
    image.setUnread(0, UnreadReason::AccessDenied);
    // Blocks 20 to 23 are the whole of sector 5, its trailer included; 5 * 4 = 20.
    for (int block = 20; block <= 23; ++block)
        image.setUnread(block, UnreadReason::NoKey);
    image.setKey(5, KeyType::A, std::nullopt);
    image.setKey(5, KeyType::B, std::nullopt);
    // Block 9 is the second block of sector 2, whose other blocks stay read. One sector thus mixes
    // read and unread blocks.
    image.setUnread(9, UnreadReason::AccessDenied);
    // Block 11 is the trailer of sector 2, with key B in bytes 10 to 15. The block itself stays
    // read, so a format has to keep its access bits while it marks the key as unknown.
    QByteArray trailer = image.block(11);
    trailer.replace(10, 6, QByteArray(6, '\0'));
    image.setBlock(11, trailer);
    image.setKey(2, KeyType::B, std::nullopt);
    // The same for key A, bytes 0 to 5 of block 15, the trailer of sector 3.
    trailer = image.block(15);
    trailer.replace(0, 6, QByteArray(6, '\0'));
    image.setBlock(15, trailer);
    image.setKey(3, KeyType::A, std::nullopt);
    return image;
}

// An S70 of which only the first 16 sectors were read.
CardImage s70ReadAsFarAsAnS50()
{
    CardImage image = samples::wholeCard(CardKind::S70);
    // Sector 16 begins at block 16 * 4 = 64. The kind stays S70, and a round trip has to bring it
    // back although the blocks read would fit an S50.
    for (int block = 64; block < 256; ++block)
        image.setUnread(block, UnreadReason::NoKey);
    // Keys are kept apart from the blocks, so they have to be cleared on their own or the image
    // would still know keys of sectors it never opened.
    for (int sector = 16; sector < 40; ++sector) {
        image.setKey(sector, KeyType::A, std::nullopt);
        image.setKey(sector, KeyType::B, std::nullopt);
    }
    return image;
}

} // namespace

// The slots cover round trips, files written by hand, refusals, file modes, pipes and the table of
// formats. The slot formatOfPath() hides the function of that name within the class, so calls to
// the function carry its namespace.
class TestCardFile : public QObject
{
    Q_OBJECT

private slots:
    void wholeCardsRoundTrip_data();
    void wholeCardsRoundTrip();
    void unreadBlocksRoundTrip_data();
    void unreadBlocksRoundTrip();
    void jsonLeavesOutWhatIsNotKnown();
    void handWrittenMct();
    void mctWithLargeSectorsOnly();
    void mctKeepsMifareClassicToolRules_data();
    void mctKeepsMifareClassicToolRules();
    void handWrittenProxmarkJson();
    void proxmarkJsonWithASevenByteUid();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void quotedContentIsShortAndInert_data();
    void quotedContentIsShortAndInert();
    void savedFilesAreTheOwnersAlone_data();
    void savedFilesAreTheOwnersAlone();
    void namedPipeWithNobodyAtTheOtherEnd_data();
    void namedPipeWithNobodyAtTheOtherEnd();
    void tooBigFilesAreRefusedUnread_data();
    void tooBigFilesAreRefusedUnread();
    void partialImage();
    void everyFormatRowIsComplete();
    void formatOfPath_data();
    void formatOfPath();
};

void TestCardFile::wholeCardsRoundTrip_data()
{
    QTest::addColumn<const CardFormat *>("format");
    QTest::addColumn<CardKind>("kind");
    // The rows hold pointers to the entries themselves, which later slots also compare by address,
    // so the table behind cardFormats() must stay in place.
    for (const CardFormat &format : cardFormats()) {
        for (const CardKind kind : {CardKind::S50, CardKind::S70}) {
            QTest::addRow("%s, %s", qPrintable(kindName(kind)), format.name) << &format << kind;
        }
    }
}

// Every format writes a whole card that its own reader takes back as it was.
void TestCardFile::wholeCardsRoundTrip()
{
    QFETCH(const CardFormat *, format);
    QFETCH(CardKind, kind);
    const CardImage image = samples::wholeCard(kind);
    const QByteArray written = writeCard(image, *format);
    // The cap and the writer are set independently. readCardFile() refuses a file above the cap,
    // so a writer that outgrows it would save files that cannot be opened again.
    QVERIFY2(written.size() <= format->maxFileBytes,
             qPrintable(QStringLiteral("%1 bytes written, but the reader takes at most %2")
                            .arg(written.size())
                            .arg(format->maxFileBytes)));
    const CardImage back = readCard(written, *format, QStringLiteral("card"));
    compareKept(back, image);
}

void TestCardFile::unreadBlocksRoundTrip_data()
{
    QTest::addColumn<const CardFormat *>("format");
    QTest::addColumn<CardImage>("image");
    // Names the formats instead of walking the table, because the test asks for one that can mark
    // a block as unread.
    for (const char *name : {"mct", "json"}) {
        QTest::addRow("S50 with gaps, %s", name) << named(name) << cardWithGaps(CardKind::S50);
        QTest::addRow("S70 with gaps, %s", name) << named(name) << cardWithGaps(CardKind::S70);
        QTest::addRow("S70 read as far as an S50, %s", name)
            << named(name) << s70ReadAsFarAsAnS50();
    }
}

void TestCardFile::unreadBlocksRoundTrip()
{
    QFETCH(const CardFormat *, format);
    QFETCH(CardImage, image);
    // Checked first, so that a format without such marks fails with this reason and not with a
    // puzzling difference in blocks.
    QVERIFY(format->marksUnreadBlocks);
    const CardImage back = readCard(writeCard(image, *format), *format, QStringLiteral("card"));
    compareKept(back, image);
}

void TestCardFile::jsonLeavesOutWhatIsNotKnown()
{
    // Parsed with Qt's own JSON classes and not with readCard(), so the test sees what the file
    // says and not what the reader makes of it.
    const QJsonObject root =
        QJsonDocument::fromJson(writeCard(cardWithGaps(CardKind::S50), *named("json"))).object();
    QVERIFY2(!root.contains(u"Card"_qs), "no UID, ATQA or SAK without block 0");
    const QJsonObject blocks = root.value(u"blocks"_qs).toObject();
    // The six missing blocks are 0, 9 and 20 to 23.
    QCOMPARE(blocks.size(), 64 - 6);
    QVERIFY(!blocks.contains(u"9"_qs));
    QCOMPARE(blocks.value(u"8"_qs).toString(),
             QString::fromLatin1(samples::wholeCard(CardKind::S50).block(8).toHex().toUpper()));
    const QJsonObject keys = root.value(u"SectorKeys"_qs).toObject();
    // Key B of sector 2 is unknown and left out, although the trailer in the blocks shows zeros
    // there. AccessConditions are bytes 6 to 9 of the trailer, so byte 9, the 69, belongs to them.
    QCOMPARE(
        keys.value(u"2"_qs).toObject(),
        QJsonObject({{u"KeyA"_qs, u"A0A1A2A3A402"_qs}, {u"AccessConditions"_qs, u"FF078069"_qs}}));
    // Sector 3 is odd, so its access bytes are 78 77 88, and here it is key A that is left out.
    QCOMPARE(
        keys.value(u"3"_qs).toObject(),
        QJsonObject({{u"KeyB"_qs, u"B0B1B2B3B403"_qs}, {u"AccessConditions"_qs, u"78778869"_qs}}));
    // toObject() gives an empty object for a missing entry as well, so sector 5 may be there
    // without content or not be there.
    QCOMPARE(keys.value(u"5"_qs).toObject(), QJsonObject());

    const QByteArray wholeText = writeCard(samples::wholeCard(CardKind::S70), *named("json"));
    // Blocks and sectors in number order, as Proxmark3 writes them.
    QVERIFY(wholeText.indexOf("\"9\": \"") < wholeText.indexOf("\"10\": \""));
    // Sorted as text, "100" would come before "99", which is the order a QJsonObject gives its
    // names. The quote that ends the pattern matches a block, whose value is a string; a sector's
    // value is an object.
    QVERIFY(wholeText.indexOf("\"99\": \"") < wholeText.indexOf("\"100\": \""));
    const QJsonObject whole = QJsonDocument::fromJson(wholeText).object();
    QCOMPARE(whole.value(u"Card"_qs).toObject(),
             QJsonObject(
                 {{u"UID"_qs, u"4A6B2C91"_qs}, {u"ATQA"_qs, u"0200"_qs}, {u"SAK"_qs, u"18"_qs}}));
}

// In the layout MIFARE Classic Tool saves: a header per sector, 32 hex
// digits per block, "-" for what was not read; sectors not read left out.
void TestCardFile::handWrittenMct()
{
    // Differs on purpose from what the writer makes: the lines end in CR LF, block 4 is in lower
    // case, and sectors 3 to 14 have no header. The reader has to take all of this.
    const QByteArray file = "+Sector: 0\r\n"
                            "4A6B2C919C0804006263646566676869\r\n"
                            "00000000000000000000000000000000\r\n"
                            "--------------------------------\r\n"
                            "FFFFFFFFFFFFFF078069------------\r\n"
                            "+Sector: 1\r\n"
                            "e803000017fcffffe803000004fb04fb\r\n"
                            "48656C6C6F2C20636172642100000000\r\n"
                            "00000000000000000000000000000000\r\n"
                            "------------7F078869B0B1B2B3B4B5\r\n"
                            "+Sector: 2\r\n"
                            "*No keys found or dead sector\r\n"
                            "+Sector: 15\r\n"
                            "00000000000000000000000000000000\r\n"
                            "00000000000000000000000000000000\r\n"
                            "00000000000000000000000000000000\r\n"
                            "FFFFFFFFFFFFFF078069FFFFFFFFFFFF\r\n";
    const CardImage image = readCard(file, *named("mct"), QStringLiteral("card.mct"));
    // Sector 15 is the highest named, which an S50 still has.
    QCOMPARE(image.kind(), CardKind::S50);
    QCOMPARE(image.block(0), QByteArray::fromHex("4A6B2C919C0804006263646566676869"));
    QVERIFY(!image.isRead(2));
    QCOMPARE(image.key(0, KeyType::A), QByteArray::fromHex("FFFFFFFFFFFF"));
    // Dashes in the key B half of the trailer mean an unknown key, while the block still counts as
    // read and its access bits can be used, as the next check shows.
    QCOMPARE(image.key(0, KeyType::B), std::nullopt);
    QCOMPARE(image.block(3).sliced(6, 4), QByteArray::fromHex("FF078069"));
    // E8 03 00 00 from the low byte up is 3E8, which is 1000; 04 is the address.
    QCOMPARE(decodeValueBlock(image.block(4)), (ValueBlock{1000, 4}));
    QCOMPARE(image.block(5).first(12), QByteArray("Hello, card!"));
    QCOMPARE(image.key(1, KeyType::A), std::nullopt);
    QCOMPARE(image.key(1, KeyType::B), QByteArray::fromHex("B0B1B2B3B4B5"));
    QCOMPARE(image.key(2, KeyType::A), std::nullopt);
    QCOMPARE(image.key(2, KeyType::B), std::nullopt);
    // The line with the star stands for the four blocks of sector 2, and the reader takes it to
    // mean that no key opened them.
    QCOMPARE(image.unreadReason(9), UnreadReason::NoKey);
    QCOMPARE(image.key(15, KeyType::B), QByteArray::fromHex("FFFFFFFFFFFF"));
    // Sector 2 has its star line and sectors 3 to 14 are absent; both must give unread blocks,
    // from 2 * 4 = 8 up to 59.
    for (int block = 8; block < 60; ++block)
        QVERIFY2(!image.isRead(block), qPrintable(QString::number(block)));
    // Four blocks in sector 1, three in sector 0, where block 2 is dashes, and four in sector 15.
    QCOMPARE(image.readCount(), 4 + 3 + 4);
}

// Only the sectors read: sector 32 (16 blocks) makes the card an S70.
void TestCardFile::mctWithLargeSectorsOnly()
{
    QByteArray file = "+Sector: 32\n";
    for (int i = 0; i < 15; ++i)
        file += QByteArray(30, '0') + QByteArray::number(i + 16, 16) + '\n';
    file += "A0A1A2A3A4A5FF078069B0B1B2B3B4B5\n";
    const CardImage image = readCard(file, *named("mct"), QStringLiteral("card.mct"));
    // No sector 32 exists on an S50, so one header is enough to settle the kind.
    QCOMPARE(image.kind(), CardKind::S70);
    QCOMPARE(image.readCount(), 16);
    QCOMPARE(image.block(129), QByteArray::fromHex("00000000000000000000000000000011"));
    QCOMPARE(image.key(32, KeyType::A), QByteArray::fromHex("A0A1A2A3A4A5"));
    QVERIFY(!image.isRead(0));
}

// MIFARE Classic Tool reads a file back only if it keeps its rules: every
// sector's "+Sector: N" header in order, then four lines of 32 hex digits or
// dashes (sixteen for sectors 32 to 39), or for a sector it could not read a
// single line starting with '*'. The tool writes a sector of which no block
// was read so, and reads such a file back to the same text.
void TestCardFile::mctKeepsMifareClassicToolRules_data()
{
    QTest::addColumn<CardImage>("image");
    QTest::addColumn<QList<int>>("unreadSectors");
    QTest::newRow("a whole S70") << samples::wholeCard(CardKind::S70) << QList<int>{};
    // Sector 5 alone becomes a star line. Sector 2 with its one unread block and sector 0 without
    // block 0 keep their four lines, with dashes in place of what is missing.
    QTest::newRow("an S50 whose sector 5 no key opened, with unread blocks and unknown keys")
        << cardWithGaps(CardKind::S50) << QList<int>{5};
    // The table needs 24 sector numbers, built in a lambda that is called on the spot.
    QTest::newRow("an S70 read as far as an S50: sectors 16 to 39 unread")
        << s70ReadAsFarAsAnS50() << [] {
               QList<int> sectors;
               for (int s = 16; s < 40; ++s)
                   sectors.append(s);
               return sectors;
           }();
}

void TestCardFile::mctKeepsMifareClassicToolRules()
{
    QFETCH(CardImage, image);
    QFETCH(QList<int>, unreadSectors);
    const QByteArray text = writeCard(image, *named("mct"));
    QList<QByteArray> lines = text.split('\n');
    // The text ends in a line feed, so split() leaves one empty piece at the end. Taking it off
    // makes the line count below exact.
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends too
    const QRegularExpression header(u"^\\+Sector: ([0-9]{1,2})$"_qs);
    const QRegularExpression block(u"^[0-9A-Fa-f-]{32}$"_qs);
    // The index of the next line to look at. value() gives an empty line beyond the end, so a text
    // that is too short fails a match and reads nothing out of range.
    int at = 0;
    for (int sector = 0; sector < image.sectorCount(); ++sector) {
        // After the increment, at is the number of this line counted from 1, which is what the
        // message prints.
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(lines.value(at++)));
        QVERIFY2(match.hasMatch() && match.captured(1).toInt() == sector,
                 qPrintable(QStringLiteral("line %1: %2")
                                .arg(at)
                                .arg(QString::fromLatin1(lines.value(at - 1)))));
        if (lines.value(at).startsWith('*')) {
            // Checked in both directions: a star line is allowed just for a sector listed as
            // unread, and a listed sector may not have block lines.
            QVERIFY2(unreadSectors.contains(sector), qPrintable(QString::number(sector)));
            QCOMPARE(lines.value(at++), QByteArray("*No keys found or dead sector"));
            continue;
        }
        QVERIFY2(!unreadSectors.contains(sector), qPrintable(QString::number(sector)));
        // Sectors from 32 on have 16 blocks, so the number of lines changes there.
        for (int i = 0; i < (sector < 32 ? 4 : 16); ++i) {
            QVERIFY2(block.match(QString::fromLatin1(lines.value(at++))).hasMatch(),
                     qPrintable(QStringLiteral("line %1: %2")
                                    .arg(at)
                                    .arg(QString::fromLatin1(lines.value(at - 1)))));
        }
    }
    // Nothing may follow the last sector.
    QCOMPARE(at, lines.size());
    const CardImage back = readCard(text, *named("mct"), QStringLiteral("card.mct"));
    compareKept(back, image);
    // Writing what was read must give the same text, so saving a file again does not change it.
    QCOMPARE(writeCard(back, *named("mct")), text);
}

// In the layout of the Proxmark3 client's MIFARE Classic dumps, with fields
// this tool does not write (AccessConditionsText) and blocks in no order.
void TestCardFile::handWrittenProxmarkJson()
{
    // Blocks 5 and 6 come after 7, so the reader cannot count on number order.
    const QByteArray file = R"({
  "Created": "proxmark3",
  "FileType": "mfcard",
  "Card": {
    "UID": "01020304",
    "ATQA": "0400",
    "SAK": "08"
  },
  "blocks": {
    "0": "01020304040804006263646566676869",
    "1": "00000000000000000000000000000000",
    "2": "00000000000000000000000000000000",
    "3": "FFFFFFFFFFFFFF078069FFFFFFFFFFFF",
    "4": "0A000000F5FFFFFF0A00000009F609F6",
    "7": "A0A1A2A3A4A57F078869B0B1B2B3B4B5",
    "5": "00000000000000000000000000000000",
    "6": "00000000000000000000000000000000"
  },
  "SectorKeys": {
    "0": {
      "KeyA": "FFFFFFFFFFFF",
      "KeyB": "FFFFFFFFFFFF",
      "AccessConditions": "FF078069",
      "AccessConditionsText": {
        "block0": "read AB; write AB; increment AB; decrement transfer restore AB",
        "block1": "read AB; write AB; increment AB; decrement transfer restore AB",
        "block2": "read AB; write AB; increment AB; decrement transfer restore AB",
        "block3": "write A by A; read/write ACCESS by A; read/write B by A",
        "UserData": "69"
      }
    },
    "1": {
      "KeyA": "A0A1A2A3A4A5",
      "KeyB": "B0B1B2B3B4B5",
      "AccessConditions": "7F078869"
    }
  }
}
)";
    const CardImage image = readCard(file, *named("json"), QStringLiteral("card.json"));
    QCOMPARE(image.kind(), CardKind::S50);
    QCOMPARE(image.block(0), QByteArray::fromHex("01020304040804006263646566676869"));
    // 0A is the value 10 and 09 the address. The address is stored data and need not be the number
    // of the block it is in, which is 4 here.
    QCOMPARE(decodeValueBlock(image.block(4)), (ValueBlock{10, 9}));
    QCOMPARE(image.block(7), QByteArray::fromHex("A0A1A2A3A4A57F078869B0B1B2B3B4B5"));
    QCOMPARE(image.key(1, KeyType::A), QByteArray::fromHex("A0A1A2A3A4A5"));
    QCOMPARE(image.key(1, KeyType::B), QByteArray::fromHex("B0B1B2B3B4B5"));
    // The file has no entry for sector 2, which leaves its key unknown and is no error.
    QCOMPARE(image.key(2, KeyType::A), std::nullopt);
    // Blocks 0 to 7 are given, and block 8 is the first that is not.
    QCOMPARE(image.readCount(), 8);
    QVERIFY(!image.isRead(8));
}

// A card with a 7-byte UID: block 0 holds the UID, SAK and ATQA, and no
// BCC, so its byte 4 is no check byte to be wrong.
void TestCardFile::proxmarkJsonWithASevenByteUid()
{
    // In block 0 the first seven bytes are the UID, then come SAK 08 and ATQA 44 00. Card gives
    // the same three, and the length of its UID tells the reader which layout block 0 has.
    const QByteArray file = R"({
  "Created": "proxmark3",
  "FileType": "mfcard",
  "Card": { "UID": "04A1B2C311E5F6", "ATQA": "4400", "SAK": "08" },
  "blocks": {
    "0": "04A1B2C311E5F60844000102030405FF",
    "3": "FFFFFFFFFFFFFF078069FFFFFFFFFFFF"
  }
}
)";
    const CardImage image = readCard(file, *named("json"), QStringLiteral("card.json"));
    QCOMPARE(image.uidBytes(), 7);
    // No complaint about the BCC may come up, because this layout has none.
    QCOMPARE(imageProblems(image), QStringList());
    const QByteArray written = writeCard(image, *named("json"));
    QCOMPARE(
        QJsonDocument::fromJson(written).object().value(u"Card"_qs).toObject(),
        QJsonObject(
            {{u"UID"_qs, u"04A1B2C311E5F6"_qs}, {u"ATQA"_qs, u"4400"_qs}, {u"SAK"_qs, u"08"_qs}}));
    // The length has to survive a second trip, so the writer must put down seven bytes and not the
    // first four.
    QCOMPARE(readCard(written, *named("json"), QStringLiteral("again")).uidBytes(), 7);
    // Without the UID's length the file gives, block 0 reads as a 4-byte UID
    // whose BCC is wrong.
    QVERIFY(!imageProblems(readCard(writeCard(image, *named("mct")), *named("mct"),
                                    QStringLiteral("card.mct")))
                 .isEmpty());
}

void TestCardFile::badFilesAreRefused_data()
{
    QTest::addColumn<const CardFormat *>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected"); // -1: any kind, else a CardKind
    QTest::addColumn<QString>("message");
    const int any = -1;
    // Base texts that rows below damage in one place. They are const, so a row that uses replace()
    // works on a copy.
    const QByteArray s50Eml = writeCard(samples::wholeCard(CardKind::S50), *named("eml"));
    const QByteArray s50Mct = writeCard(samples::wholeCard(CardKind::S50), *named("mct"));

    // Neither 64 * 16 = 1024 nor 256 * 16 = 4096, and the size is what tells the kind of a raw
    // image.
    QTest::newRow("raw of 1000 bytes")
        << named("mfd") << QByteArray(1000, 'x') << any
        << "card.x: 1000 bytes; an S50 image has 1024, an S70 image 4096";
    QTest::newRow("raw 4K image for a 1K card")
        << named("mfd") << QByteArray(4096, '\0') << int(CardKind::S50)
        << "card.x is a 4K (S70) image, but the card is an S50";
    QTest::newRow("raw 1K image for a 4K card")
        << named("mfd") << QByteArray(1024, '\0') << int(CardKind::S70)
        << "card.x is a 1K (S50) image, but the card is an S70";
    // A partial image has one byte per block after the card's bytes, 1 for read and 0 for not:
    // 1024 + 64 = 1088 bytes, here with four zeros. It must be named as such and not taken for a
    // raw image of an odd size.
    QTest::newRow("raw partial image")
        << named("mfd") << QByteArray(1024, '\0') + QByteArray(60, 1) + QByteArray(4, 0) << any
        << "card.x is the partial image of a dump that could not read 4 of 64 blocks";
    // A line is 32 digits and a line feed, so cutting 33 bytes removes the last of 64 lines.
    QTest::newRow("eml with 63 lines") << named("eml") << s50Eml.left(s50Eml.size() - 33) << any
                                       << "card.x: 63 lines; an .eml file has one line per block";
    QTest::newRow("eml with a G on line 3")
        << named("eml") << QByteArray(s50Eml).replace(2 * 33 + 4, 1, "G") << any
        << "card.x, line 3: \"";
    // Dashes for a whole block are fine in an .mct file, but an .eml file has no mark for unread
    // blocks.
    QTest::newRow("eml with an unread block")
        << named("eml") << QByteArray(s50Eml).replace(33, 32, QByteArray(32, '-')) << any
        << "card.x, line 2: \"--------";
    // The header "+Sector: 0" with its line feed takes 11 bytes and block 0 takes 33, so the
    // offset is the start of block 1.
    QTest::newRow("mct with a short block")
        << named("mct") << QByteArray(s50Mct).replace(11 + 33, 32, "0011") << any
        << "card.x, sector 0 (line 1): \"0011\" is not block 1";
    // A data block is read or not read as a whole. Dashes for a part of a line are meant for the
    // keys in a trailer.
    QTest::newRow("mct with a partly unread data block")
        << named("mct") << QByteArray(s50Mct).replace(11 + 33, 2, "--") << any
        << "card.x, sector 0 (line 1): \"--";
    QTest::newRow("mct with a block before any header")
        << named("mct") << "00000000000000000000000000000000\n" + s50Mct << any
        << "card.x, line 1: \"00000000000000000000000000000000\" comes before the first";
    QTest::newRow("mct with sector 40") << named("mct") << QByteArray("+Sector: 40\n") << any
                                        << "card.x, line 1: \"+Sector: 40\" is not a sector header";
    QTest::newRow("mct sector of 3 blocks")
        << named("mct")
        << QByteArray("+Sector: 0\n" + QByteArray(32, '0') + "\n" + QByteArray(32, '0') + "\n" +
                      QByteArray(32, '0') + "\n")
        << any << "card.x, sector 0 (line 1): 3 block lines; the sector has 4 blocks";
    QTest::newRow("mct with a sector twice")
        << named("mct") << s50Mct + s50Mct.left(11 + 4 * 33) << any
        << "card.x, sector 0 (line 81): the sector appears twice";
    QTest::newRow("mct without headers")
        << named("mct") << QByteArray("\n\n") << any << "card.x: no \"+Sector: N\" header";
    // A sector is either unread or has its blocks. This row and the next mix the two in both
    // orders, and the line that breaks the rule is the one named.
    QTest::newRow("mct with an unread-sector line after a block line")
        << named("mct")
        << "+Sector: 0\n" + QByteArray(32, '0') + "\n*No keys found or dead sector\n"
        << any
        << "card.x, line 3: \"*No keys found or dead sector\" in sector 0, whose lines are "
           "either one starting with * (not read) or its blocks";
    QTest::newRow("mct with a block line after an unread-sector line")
        << named("mct") << "+Sector: 0\n*No keys found or dead sector\n" + QByteArray(32, '0')
        << any << "card.x, line 3: \"00000000000000000000000000000000\" in sector 0";
    // Three good lines follow, so the sector has its four lines and is refused for the content of
    // the first. In the message ESC and BEL are written out in hex and the backslash is doubled.
    QTest::newRow("mct with a line that would retitle the terminal")
        << named("mct")
        << QByteArray("+Sector: 0\n\x1B]0;owned\x07\\\n") +
               QByteArray(32, '0').append('\n').repeated(3)
        << any << "card.x, sector 0 (line 1): \"\\x1B]0;owned\\x07\\\\\" is not block 0";
    QTest::newRow("json that is not JSON")
        << named("json") << QByteArray("{\"blocks\": {") << any << "card.x: not JSON:";
    QTest::newRow("json without blocks") << named("json") << QByteArray("{\"Card\": {}}") << any
                                         << "card.x: \"blocks\" is missing, not an object";
    QTest::newRow("json block 256")
        << named("json") << QByteArray(R"({"blocks": {"256": "00"}})") << any
        << "card.x, blocks: \"256\" is not a number from 0 to 255";
    QTest::newRow("json block of 30 digits")
        << named("json") << QByteArray(R"({"blocks": {"4": "000000000000000000000000000000"}})")
        << any << "card.x, block 4: \"000000000000000000000000000000\" is not 16 bytes in hex";
    QTest::newRow("json key A of 5 bytes")
        << named("json")
        << QByteArray(R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "FFFFFFFFFF"}}})") << any
        << "card.x, SectorKeys 1, KeyA: \"FFFFFFFFFF\" is not 6 bytes in hex";
    // The last digit differs from block 0. A file that gives two UIDs is refused, not settled in
    // favour of one of them.
    QTest::newRow("json UID that is not block 0's")
        << named("json")
        << QByteArray(
               R"({"Card": {"UID": "01020305"}, "blocks": {"0": "01020304040804006263646566676869"}})")
        << any << "card.x, Card UID: \"01020305\" is not block 0's UID 01020304";
    // Number parsers often accept some of these spellings. "01" and "1" would then be two names
    // for one block, so plain decimal digits are the rule.
    for (const char *name : {"01", "1 ", " 1", "+1", "-1", "1.0", "0x1", ""}) {
        QTest::addRow("json block named \"%s\"", name)
            << named("json")
            << "{\"blocks\": {\"" + QByteArray(name) + "\": \"" + QByteArray(32, '0') + "\"}}"
            << any
            << u"card.x, blocks: \""_qs + QString::fromLatin1(name) +
                   u"\" is not a number from 0 to 255 in plain decimal digits"_qs;
    }
    QTest::newRow("json sector named \"07\"")
        << named("json") << QByteArray(R"({"blocks": {}, "SectorKeys": {"07": {}}})") << any
        << "card.x, SectorKeys: \"07\" is not a number from 0 to 39 in plain decimal digits";
    const QByteArray zeros = "\"" + QByteArray(32, '0') + "\"";
    const QByteArray ones = "\"" + QByteArray(32, '1') + "\"";
    // A QJsonObject holds one value for a name, so a repeated name cannot be seen there any more.
    // The two values differ here, and taking either would be a guess.
    QTest::newRow("json block 1 given twice")
        << named("json") << "{\"blocks\": {\"1\": " + zeros + ", \"1\": " + ones + "}}" << any
        << "card.x, blocks: \"1\" is given twice";
    QTest::newRow("json block 1 given twice, once with an escape")
        << named("json") << "{\"blocks\": {\"\\u0031\": " + zeros + ", \"1\": " + ones + "}}" << any
        << "card.x, blocks: \"1\" is given twice";
    // KeyB stands between the two, so looking at neighbouring names is not enough.
    QTest::newRow("json key A of sector 1 given twice")
        << named("json")
        << QByteArray(R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "FFFFFFFFFFFF", )"
                      R"("KeyB": "FFFFFFFFFFFF", "KeyA": "A0A1A2A3A4A5"}}})")
        << any << "card.x, SectorKeys 1: \"KeyA\" is given twice";
    // Taking the second, empty object would quietly lose block 4.
    QTest::newRow("json blocks given twice")
        << named("json") << "{\"blocks\": {\"4\": " + zeros + "}, \"blocks\": {}}" << any
        << "card.x: \"blocks\" is given twice";
    QTest::newRow("json UID of 5 bytes")
        << named("json") << QByteArray(R"({"Card": {"UID": "0102030405"}, "blocks": {}})") << any
        << "card.x, Card UID: \"0102030405\" is not a UID of 4 or 7 bytes in hex (8 or 14 hex "
           "digits)";
    // The UID has seven bytes, so it is compared with the first seven of block 0; the first four
    // are equal and would hide the difference.
    QTest::newRow("json 7-byte UID that is not block 0's")
        << named("json")
        << QByteArray(R"({"Card": {"UID": "04A1B2C3D4E5F7"}, )"
                      R"("blocks": {"0": "04A1B2C311E5F60844000102030405FF"}})")
        << any << "card.x, Card UID: \"04A1B2C3D4E5F7\" is not block 0's UID 04A1B2C311E5F6";
    // Block 200 exists on an S70 only, so a single block is enough to contradict the card.
    QTest::newRow("json S70 for an S50 card")
        << named("json") << QByteArray(R"({"blocks": {"200": "01020304040804006263646566676869"}})")
        << int(CardKind::S50) << "card.x is a 4K (S70) image, but the card is an S50";
}

void TestCardFile::badFilesAreRefused()
{
    QFETCH(const CardFormat *, format);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QFETCH(QString, message);
    const QString got =
        refusal(content, *format,
                expected < 0 ? std::nullopt : std::optional(static_cast<CardKind>(expected)));
    // Compares the beginning only, so a row may stop where the rest is of no interest, such as the
    // details of a JSON parse error.
    QVERIFY2(got.startsWith(message), qPrintable(QStringLiteral("got: ") + got));
}

// A message quotes as little of a bad file as shows what is wrong, and
// nothing a terminal would obey: a crafted line cannot retitle the terminal
// (ESC ] ... BEL), and a value of 1 MB gives a message of a line.
void TestCardFile::quotedContentIsShortAndInert_data()
{
    QTest::addColumn<QString>("reader"); // a format's name, or "keys"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("quoted"); // the start of what the message quotes

    // The sequence that sets a terminal's title: ESC ], a text, and BEL as its end.
    const QByteArray title = "\x1B]0;owned\x07";
    const QByteArray zeroLines = QByteArray(32, '0') + '\n';
    QTest::newRow("an .mct header with a title sequence")
        << u"mct"_qs << "+Sector: 1" + title + "\n"
        << u"+Sector: 1\\x1B]0;owned\\x07"_qs;
    // Three good lines follow, so the sector is complete and the long line itself is what the
    // message is about.
    QTest::newRow("an .mct line of 60,000 bytes")
        << u"mct"_qs << "+Sector: 0\n" + QByteArray(60000, 'G') + "\n" + zeroLines.repeated(3)
        << u"GGGG"_qs;
    // With the 63 good lines the file has the 64 an S50 needs, so it is refused for this line and
    // not for its length. 9B is a control character above the ASCII range.
    QTest::newRow("an .eml line with a C1 control and a title sequence")
        << u"eml"_qs << "\x9B" + title + QByteArray(20, '0') + "\n" + zeroLines.repeated(63)
        << u"\\x9B\\x1B]0;owned\\x07"_qs;
    QTest::newRow("a JSON block of 1 MB")
        << u"json"_qs << "{\"blocks\": {\"4\": \"" + QByteArray(1000 * 1000, 'A') + "\"}}"
        << u"AAAA"_qs;
    // The JSON text holds harmless escapes, and the parser turns them into real control
    // characters. The quoting therefore has to work on the decoded name.
    QTest::newRow("a JSON block name with a title sequence")
        << u"json"_qs << QByteArray(R"({"blocks": {"\u001b]0;owned\u0007": "00"}})")
        << u"\\x1B]0;owned\\x07"_qs;
    QTest::newRow("a JSON key with a line feed and a C1 control")
        << u"json"_qs << QByteArray(R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "\n\u009b"}}})")
        << u"\\x0A\\x9B"_qs;
    QTest::newRow("a key file line with a title sequence")
        << u"keys"_qs << "FFFFFFFFFFFF\n" + title + "\n"
        << u"\\x1B]0;owned\\x07"_qs;
}

void TestCardFile::quotedContentIsShortAndInert()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, content);
    QFETCH(QString, quoted);
    QString message;
    try {
        // "keys" is no card format but picks the key list reader, whose messages have to obey the
        // same rules.
        if (reader == u"keys")
            parseKeyList(content, QStringLiteral("keys.txt"));
        else
            readCard(content, *formatNamed(reader), QStringLiteral("card.x"));
        // Reached when the reader accepts the content, since a refusal jumps to the catch below.
        QFAIL("not refused");
    } catch (const CardError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(u'"' + quoted), qPrintable(message));
    // A limit for the whole message, path and explanation included. The failure output is cut to
    // 300 characters, as it could otherwise be a megabyte.
    QVERIFY2(message.size() < 200, qPrintable(message.left(300)));
    for (const QChar c : message)
        QVERIFY2(c.unicode() >= 0x20 && c.category() != QChar::Other_Control, qPrintable(message));
}

// Card files and key files hold keys: the files saved are their owner's
// alone, also where they replace one that others could read.
void TestCardFile::savedFilesAreTheOwnersAlone_data()
{
    QTest::addColumn<bool>("keyFile");
    QTest::addColumn<bool>("existing"); // replaces a file of mode 0644
    QTest::newRow("a new card file") << false << false;
    QTest::newRow("a card file over one others could read") << false << true;
    QTest::newRow("a new key file") << true << false;
    QTest::newRow("a key file over one others could read") << true << true;
}

void TestCardFile::savedFilesAreTheOwnersAlone()
{
    QFETCH(bool, keyFile);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath(keyFile ? u"keys.txt"_qs : u"card.mct"_qs);
    if (existing) {
        // The old file is left empty, so the size check at the end shows that something new was
        // saved. It closes at the end of this block, before the path is written again.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    // With this mask an ordinary create gives 0666 & ~022 = 0644, so a mode of 0600 has to come
    // from the saving code. The mask belongs to the whole process and is put back after the write.
    const mode_t umask = ::umask(022); // as most systems have it: new files 0644
    if (keyFile)
        writeKeyFile(path, {QByteArray::fromHex("A0A1A2A3A4A5")});
    else
        writeCardFile(path, samples::wholeCard(CardKind::S50), *named("mct"));
    ::umask(umask);
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // 0777 keeps the permission bits and drops the file type, which st_mode holds too.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(QFileInfo(path).size() > 0);
}

// A named pipe blocks an ordinary open until a program opens its other end.
// With nobody there, reading or saving a card or key file is refused after
// a moment, and the pipe stays a pipe.
void TestCardFile::namedPipeWithNobodyAtTheOtherEnd_data()
{
    QTest::addColumn<bool>("keyFile");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a card file read")
        << false << false << u"a named pipe that no program writes to"_qs;
    QTest::newRow("a key file read")
        << true << false << u"a named pipe that no program writes to"_qs;
    QTest::newRow("a card file saved")
        << false << true << u"a named pipe that no program reads from"_qs;
    QTest::newRow("a key file saved")
        << true << true << u"a named pipe that no program reads from"_qs;
}

void TestCardFile::namedPipeWithNobodyAtTheOtherEnd()
{
    QFETCH(bool, keyFile);
    QFETCH(bool, writing);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // The name ends in .mct for the key file rows as well, which does not matter: the call chooses
    // the reader or writer, not the extension.
    const QString path = dir.filePath(u"pipe.mct"_qs);
    QVERIFY(rfid::test::makeNamedPipe(path));
    QString message;
    QElapsedTimer took;
    took.start();
    {
        // The guard takes the end that the call under test does not use: a reader when the test
        // saves, a writer when it reads. It lives in this inner block, so it is gone before the
        // checks that follow.
        rfid::test::PipeRescue rescue(path, writing ? rfid::test::PipeRescue::OtherEnd::Reader
                                                    : rfid::test::PipeRescue::OtherEnd::Writer);
        try {
            if (keyFile && writing)
                writeKeyFile(path, {QByteArray::fromHex("A0A1A2A3A4A5")});
            else if (keyFile)
                readKeyFile(path);
            else if (writing)
                writeCardFile(path, samples::wholeCard(CardKind::S50), *named("mct"));
            else
                readCardFile(path, *named("mct"));
        } catch (const CardError &e) {
            message = e.message();
        }
        // Tells a refusal that the code made by itself from a call that came back because the
        // guard stepped in.
        QVERIFY2(!rescue.rescued(), "waited for a program at the other end");
    }
    QCOMPARE(message, path + u": "_qs + refusal);
    // Measured in milliseconds, and it includes the end of the guard.
    QVERIFY(took.elapsed() < 4000);
    // Saving by way of a new file that takes the old one's place would turn the pipe into an
    // ordinary file. The path must still exist and not be one.
    QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
}

void TestCardFile::tooBigFilesAreRefusedUnread_data()
{
    QTest::addColumn<const CardFormat *>("format");
    for (const CardFormat &format : cardFormats())
        QTest::addRow("%s", format.name) << &format;
}

void TestCardFile::tooBigFilesAreRefusedUnread()
{
    QFETCH(const CardFormat *, format);
    // /dev/zero never ends: only a reader that stops after the largest size
    // plus one byte comes back.
    try {
        readCardFile(QStringLiteral("/dev/zero"), *format);
        // Not reached when the reader refuses. The message checked below names the format's own
        // cap.
        QFAIL("read");
    } catch (const CardError &e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("/dev/zero: larger than %1 bytes").arg(format->maxFileBytes)),
                 qPrintable(e.message()));
    }
    // The largest valid raw file still opens.
    if (format == &rawFormat()) {
        // The other side of the limit, for the raw format only: 256 * 16 = 4096 bytes must not be
        // taken for too many.
        QTemporaryDir dir;
        const CardImage s70 = samples::wholeCard(CardKind::S70);
        writeCardFile(dir.filePath(u"card.mfd"_qs), s70, *format);
        QCOMPARE(readCardFile(dir.filePath(u"card.mfd"_qs), *format).bytes(), s70.bytes());
    }
}

void TestCardFile::partialImage()
{
    const CardImage image = cardWithGaps(CardKind::S50);
    const QByteArray bytes = partialImageBytes(image);
    // 64 blocks of 16 bytes, then one byte for each block.
    QCOMPARE(bytes.size(), 1024 + 64);
    QCOMPARE(bytes.mid(8 * 16, 16), image.block(8));
    // The byte for block n is at 1024 + n.
    QCOMPARE(bytes.mid(1024 + 8, 2), QByteArray::fromHex("0100")); // block 8 read, 9 not
    const CardImage back = readPartialImage(bytes, QStringLiteral("card.partial"));
    // The map and the bytes are what is compared here; the keys and the reasons for unread blocks
    // are not.
    QCOMPARE(back.readMap(), image.readMap());
    QCOMPARE(back.bytes(), image.bytes());
}

// Each row is a whole format: a name, extensions, what --help says of it, a
// size cap, a reader and a writer; and its name and extensions lead to it,
// not to a row before it that claims them too.
void TestCardFile::everyFormatRowIsComplete()
{
    QVERIFY(!cardFormats().empty());
    // Compared by address: the raw format has to be the first row itself, not a copy of it.
    QCOMPARE(&cardFormats().front(), &rawFormat());
    for (const CardFormat &format : cardFormats()) {
        const QString name = QLatin1String(format.name);
        QVERIFY2(!name.isEmpty(), "a row without a name");
        QVERIFY2(format.extensions.size() > 0, format.name);
        // Looks at the first character, which is NUL in an empty text.
        QVERIFY2(*format.help, format.name);
        QVERIFY2(format.maxFileBytes > 0, format.name);
        QVERIFY2(format.read && format.write, format.name);
        // Comparing addresses proves that the name leads to this very row. Upper case has to find
        // it too.
        QCOMPARE(formatNamed(name), &format);
        QCOMPARE(formatNamed(name.toUpper()), &format);
        for (const char *extension : format.extensions) {
            const QString path = QStringLiteral("card.") + QLatin1String(extension);
            // An extension has to lead to its row by two ways, as the end of a path and as a name
            // given alone. If two rows claim one extension, the later row fails here.
            QVERIFY2(rfid::card::formatOfPath(path) == &format, qPrintable(path));
            QVERIFY2(formatNamed(QLatin1String(extension)) == &format, extension);
        }
    }
}

void TestCardFile::formatOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format"); // empty: none
    QTest::newRow(".mfd") << "/tmp/card.mfd"
                          << "mfd";
    // Upper case counts as the same extension, and .bin, .dump and .raw all lead to the format
    // named mfd.
    QTest::newRow(".BIN") << "card.BIN"
                          << "mfd";
    QTest::newRow(".dump") << "card.dump"
                           << "mfd";
    QTest::newRow(".raw") << "card.raw"
                          << "mfd";
    QTest::newRow(".mct") << "card.mct"
                          << "mct";
    // The dot in the folder's name must not be taken for the start of the extension.
    QTest::newRow(".eml") << "a.b/card.eml"
                          << "eml";
    QTest::newRow(".json") << "card.json"
                           << "json";
    QTest::newRow(".txt") << "card.txt"
                          << "";
    QTest::newRow("no extension") << "card"
                                  << "";
    // formatNamed() would accept "mct", but a folder of that name says nothing about the file in
    // it.
    QTest::newRow("a format's name in the folder only") << "mct/card"
                                                        << "";
}

void TestCardFile::formatOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, format);
    const CardFormat *got = rfid::card::formatOfPath(path);
    // No format gives a null QString, which compares equal to the empty text in the table.
    QCOMPARE(got ? QLatin1String(got->name) : QString(), format);
}

// Runs the slots without a QCoreApplication, so nothing tested here may depend on one or on its
// event loop.
QTEST_APPLESS_MAIN(TestCardFile)
#include "tst_cardfile.moc"
