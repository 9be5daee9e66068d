#include "CardSamples.h"
#include "card/CardError.h"
#include "card/CardFile.h"
#include "card/ValueBlock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace rfid::card;

Q_DECLARE_METATYPE(rfid::card::CardFormat)
Q_DECLARE_METATYPE(rfid::card::CardKind)
Q_DECLARE_METATYPE(rfid::card::CardImage)

namespace {

// The message a read was refused with; empty when it was not.
QString refusal(const QByteArray &content, CardFormat format,
                std::optional<CardKind> expected = std::nullopt)
{
    try {
        readCard(content, format, QStringLiteral("card.x"), expected);
    } catch (const CardError &e) {
        return e.message();
    }
    return {};
}

QString keyText(const CardImage &image, int sector, KeyType type)
{
    const auto key = image.key(sector, type);
    return key ? QString::fromLatin1(key->toHex().toUpper()) : QStringLiteral("unknown");
}

// Everything a file keeps of an image: blocks, which were read, keys.
void compareKept(const CardImage &got, const CardImage &expected)
{
    QCOMPARE(got.kind(), expected.kind());
    QCOMPARE(got.readMap(), expected.readMap());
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
    CardImage image = samples::wholeCard(kind);
    image.setUnread(0, UnreadReason::AccessDenied);
    for (int block = 20; block <= 23; ++block)
        image.setUnread(block, UnreadReason::NoKey);
    image.setKey(5, KeyType::A, std::nullopt);
    image.setKey(5, KeyType::B, std::nullopt);
    image.setUnread(9, UnreadReason::AccessDenied);
    QByteArray trailer = image.block(11);
    trailer.replace(10, 6, QByteArray(6, '\0'));
    image.setBlock(11, trailer);
    image.setKey(2, KeyType::B, std::nullopt);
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
    for (int block = 64; block < 256; ++block)
        image.setUnread(block, UnreadReason::NoKey);
    for (int sector = 16; sector < 40; ++sector) {
        image.setKey(sector, KeyType::A, std::nullopt);
        image.setKey(sector, KeyType::B, std::nullopt);
    }
    return image;
}

} // namespace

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
    void handWrittenProxmarkJson();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void tooBigFilesAreRefusedUnread_data();
    void tooBigFilesAreRefusedUnread();
    void partialImage();
    void formatOfPath_data();
    void formatOfPath();
};

void TestCardFile::wholeCardsRoundTrip_data()
{
    QTest::addColumn<CardFormat>("format");
    QTest::addColumn<CardKind>("kind");
    for (const CardFormat format :
         {CardFormat::Raw, CardFormat::Mct, CardFormat::Eml, CardFormat::Json}) {
        for (const CardKind kind : {CardKind::S50, CardKind::S70}) {
            QTest::addRow("%s, %s", qPrintable(kindName(kind)), qPrintable(formatName(format)))
                << format << kind;
        }
    }
}

void TestCardFile::wholeCardsRoundTrip()
{
    QFETCH(CardFormat, format);
    QFETCH(CardKind, kind);
    const CardImage image = samples::wholeCard(kind);
    const CardImage back = readCard(writeCard(image, format), format, QStringLiteral("card"));
    compareKept(back, image);
}

void TestCardFile::unreadBlocksRoundTrip_data()
{
    QTest::addColumn<CardFormat>("format");
    QTest::addColumn<CardImage>("image");
    for (const CardFormat format : {CardFormat::Mct, CardFormat::Json}) {
        QTest::addRow("S50 with gaps, %s", qPrintable(formatName(format)))
            << format << cardWithGaps(CardKind::S50);
        QTest::addRow("S70 with gaps, %s", qPrintable(formatName(format)))
            << format << cardWithGaps(CardKind::S70);
        QTest::addRow("S70 read as far as an S50, %s", qPrintable(formatName(format)))
            << format << s70ReadAsFarAsAnS50();
    }
}

void TestCardFile::unreadBlocksRoundTrip()
{
    QFETCH(CardFormat, format);
    QFETCH(CardImage, image);
    QVERIFY(marksUnreadBlocks(format));
    const CardImage back = readCard(writeCard(image, format), format, QStringLiteral("card"));
    compareKept(back, image);
}

void TestCardFile::jsonLeavesOutWhatIsNotKnown()
{
    const QJsonObject root =
        QJsonDocument::fromJson(writeCard(cardWithGaps(CardKind::S50), CardFormat::Json)).object();
    QVERIFY2(!root.contains(u"Card"_qs), "no UID, ATQA or SAK without block 0");
    const QJsonObject blocks = root.value(u"blocks"_qs).toObject();
    QCOMPARE(blocks.size(), 64 - 6);
    QVERIFY(!blocks.contains(u"9"_qs));
    QCOMPARE(blocks.value(u"8"_qs).toString(),
             QString::fromLatin1(samples::wholeCard(CardKind::S50).block(8).toHex().toUpper()));
    const QJsonObject keys = root.value(u"SectorKeys"_qs).toObject();
    QCOMPARE(
        keys.value(u"2"_qs).toObject(),
        QJsonObject({{u"KeyA"_qs, u"A0A1A2A3A402"_qs}, {u"AccessConditions"_qs, u"FF078069"_qs}}));
    QCOMPARE(
        keys.value(u"3"_qs).toObject(),
        QJsonObject({{u"KeyB"_qs, u"B0B1B2B3B403"_qs}, {u"AccessConditions"_qs, u"78778869"_qs}}));
    QCOMPARE(keys.value(u"5"_qs).toObject(), QJsonObject());

    const QJsonObject whole =
        QJsonDocument::fromJson(writeCard(samples::wholeCard(CardKind::S70), CardFormat::Json))
            .object();
    QCOMPARE(whole.value(u"Card"_qs).toObject(),
             QJsonObject(
                 {{u"UID"_qs, u"4A6B2C91"_qs}, {u"ATQA"_qs, u"0200"_qs}, {u"SAK"_qs, u"18"_qs}}));
}

// In the layout MIFARE Classic Tool saves: a header per sector, 32 hex
// digits per block, "-" for what was not read; sectors not read left out.
void TestCardFile::handWrittenMct()
{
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
                            "+Sector: 15\r\n"
                            "00000000000000000000000000000000\r\n"
                            "00000000000000000000000000000000\r\n"
                            "00000000000000000000000000000000\r\n"
                            "FFFFFFFFFFFFFF078069FFFFFFFFFFFF\r\n";
    const CardImage image = readCard(file, CardFormat::Mct, QStringLiteral("card.mct"));
    QCOMPARE(image.kind(), CardKind::S50);
    QCOMPARE(image.block(0), QByteArray::fromHex("4A6B2C919C0804006263646566676869"));
    QVERIFY(!image.isRead(2));
    QCOMPARE(image.key(0, KeyType::A), QByteArray::fromHex("FFFFFFFFFFFF"));
    QCOMPARE(image.key(0, KeyType::B), std::nullopt);
    QCOMPARE(image.block(3).sliced(6, 4), QByteArray::fromHex("FF078069"));
    QCOMPARE(decodeValueBlock(image.block(4)), (ValueBlock{1000, 4}));
    QCOMPARE(image.block(5).first(12), QByteArray("Hello, card!"));
    QCOMPARE(image.key(1, KeyType::A), std::nullopt);
    QCOMPARE(image.key(1, KeyType::B), QByteArray::fromHex("B0B1B2B3B4B5"));
    QCOMPARE(image.key(15, KeyType::B), QByteArray::fromHex("FFFFFFFFFFFF"));
    for (int block = 8; block < 60; ++block)
        QVERIFY2(!image.isRead(block), qPrintable(QString::number(block)));
    QCOMPARE(image.readCount(), 4 + 3 + 4);
}

// Only the sectors read: sector 32 (16 blocks) makes the card an S70.
void TestCardFile::mctWithLargeSectorsOnly()
{
    QByteArray file = "+Sector: 32\n";
    for (int i = 0; i < 15; ++i)
        file += QByteArray(30, '0') + QByteArray::number(i + 16, 16) + '\n';
    file += "A0A1A2A3A4A5FF078069B0B1B2B3B4B5\n";
    const CardImage image = readCard(file, CardFormat::Mct, QStringLiteral("card.mct"));
    QCOMPARE(image.kind(), CardKind::S70);
    QCOMPARE(image.readCount(), 16);
    QCOMPARE(image.block(129), QByteArray::fromHex("00000000000000000000000000000011"));
    QCOMPARE(image.key(32, KeyType::A), QByteArray::fromHex("A0A1A2A3A4A5"));
    QVERIFY(!image.isRead(0));
}

// In the layout of the Proxmark3 client's MIFARE Classic dumps, with fields
// this tool does not write (AccessConditionsText) and blocks in no order.
void TestCardFile::handWrittenProxmarkJson()
{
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
    const CardImage image = readCard(file, CardFormat::Json, QStringLiteral("card.json"));
    QCOMPARE(image.kind(), CardKind::S50);
    QCOMPARE(image.block(0), QByteArray::fromHex("01020304040804006263646566676869"));
    QCOMPARE(decodeValueBlock(image.block(4)), (ValueBlock{10, 9}));
    QCOMPARE(image.block(7), QByteArray::fromHex("A0A1A2A3A4A57F078869B0B1B2B3B4B5"));
    QCOMPARE(image.key(1, KeyType::A), QByteArray::fromHex("A0A1A2A3A4A5"));
    QCOMPARE(image.key(1, KeyType::B), QByteArray::fromHex("B0B1B2B3B4B5"));
    QCOMPARE(image.key(2, KeyType::A), std::nullopt);
    QCOMPARE(image.readCount(), 8);
    QVERIFY(!image.isRead(8));
}

void TestCardFile::badFilesAreRefused_data()
{
    QTest::addColumn<CardFormat>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected"); // -1: any kind, else a CardKind
    QTest::addColumn<QString>("message");
    const int any = -1;
    const QByteArray s50Eml = writeCard(samples::wholeCard(CardKind::S50), CardFormat::Eml);
    const QByteArray s50Mct = writeCard(samples::wholeCard(CardKind::S50), CardFormat::Mct);

    QTest::newRow("raw of 1000 bytes")
        << CardFormat::Raw << QByteArray(1000, 'x') << any
        << "card.x: 1000 bytes; an S50 image has 1024, an S70 image 4096";
    QTest::newRow("raw 4K image for a 1K card")
        << CardFormat::Raw << QByteArray(4096, '\0') << int(CardKind::S50)
        << "card.x is a 4K (S70) image, but the card is an S50";
    QTest::newRow("raw 1K image for a 4K card")
        << CardFormat::Raw << QByteArray(1024, '\0') << int(CardKind::S70)
        << "card.x is a 1K (S50) image, but the card is an S70";
    QTest::newRow("raw partial image")
        << CardFormat::Raw << QByteArray(1024, '\0') + QByteArray(60, 1) + QByteArray(4, 0) << any
        << "card.x is the partial image of a dump that could not read 4 of 64 blocks";
    QTest::newRow("eml with 63 lines") << CardFormat::Eml << s50Eml.left(s50Eml.size() - 33) << any
                                       << "card.x: 63 lines; an .eml file has one line per block";
    QTest::newRow("eml with a G on line 3")
        << CardFormat::Eml << QByteArray(s50Eml).replace(2 * 33 + 4, 1, "G") << any
        << "card.x, line 3: \"";
    QTest::newRow("eml with an unread block")
        << CardFormat::Eml << QByteArray(s50Eml).replace(33, 32, QByteArray(32, '-')) << any
        << "card.x, line 2: \"--------";
    QTest::newRow("mct with a short block")
        << CardFormat::Mct << QByteArray(s50Mct).replace(11 + 33, 32, "0011") << any
        << "card.x, sector 0 (line 1): \"0011\" is not block 1";
    QTest::newRow("mct with a partly unread data block")
        << CardFormat::Mct << QByteArray(s50Mct).replace(11 + 33, 2, "--") << any
        << "card.x, sector 0 (line 1): \"--";
    QTest::newRow("mct with a block before any header")
        << CardFormat::Mct << "00000000000000000000000000000000\n" + s50Mct << any
        << "card.x, line 1: \"00000000000000000000000000000000\" comes before the first";
    QTest::newRow("mct with sector 40") << CardFormat::Mct << QByteArray("+Sector: 40\n") << any
                                        << "card.x, line 1: \"+Sector: 40\" is not a sector header";
    QTest::newRow("mct sector of 3 blocks")
        << CardFormat::Mct
        << QByteArray("+Sector: 0\n" + QByteArray(32, '0') + "\n" + QByteArray(32, '0') + "\n" +
                      QByteArray(32, '0') + "\n")
        << any << "card.x, sector 0 (line 1): 3 block lines; the sector has 4 blocks";
    QTest::newRow("mct with a sector twice")
        << CardFormat::Mct << s50Mct + s50Mct.left(11 + 4 * 33) << any
        << "card.x, sector 0 (line 81): the sector appears twice";
    QTest::newRow("mct without headers")
        << CardFormat::Mct << QByteArray("\n\n") << any << "card.x: no \"+Sector: N\" header";
    QTest::newRow("json that is not JSON")
        << CardFormat::Json << QByteArray("{\"blocks\": {") << any << "card.x: not JSON:";
    QTest::newRow("json without blocks") << CardFormat::Json << QByteArray("{\"Card\": {}}") << any
                                         << "card.x: \"blocks\" is missing, not an object";
    QTest::newRow("json block 256")
        << CardFormat::Json << QByteArray(R"({"blocks": {"256": "00"}})") << any
        << "card.x, blocks: \"256\" is not a number from 0 to 255";
    QTest::newRow("json block of 30 digits")
        << CardFormat::Json << QByteArray(R"({"blocks": {"4": "000000000000000000000000000000"}})")
        << any << "card.x, block 4: \"000000000000000000000000000000\" is not 16 bytes in hex";
    QTest::newRow("json key A of 5 bytes")
        << CardFormat::Json
        << QByteArray(R"({"blocks": {}, "SectorKeys": {"1": {"KeyA": "FFFFFFFFFF"}}})") << any
        << "card.x, SectorKeys 1, KeyA: \"FFFFFFFFFF\" is not 6 bytes in hex";
    QTest::newRow("json UID that is not block 0's")
        << CardFormat::Json
        << QByteArray(
               R"({"Card": {"UID": "01020305"}, "blocks": {"0": "01020304040804006263646566676869"}})")
        << any << "card.x, Card UID: \"01020305\" is not block 0's UID 01020304";
    QTest::newRow("json S70 for an S50 card")
        << CardFormat::Json
        << QByteArray(R"({"blocks": {"200": "01020304040804006263646566676869"}})")
        << int(CardKind::S50) << "card.x is a 4K (S70) image, but the card is an S50";
}

void TestCardFile::badFilesAreRefused()
{
    QFETCH(CardFormat, format);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QFETCH(QString, message);
    const QString got =
        refusal(content, format,
                expected < 0 ? std::nullopt : std::optional(static_cast<CardKind>(expected)));
    QVERIFY2(got.startsWith(message), qPrintable(QStringLiteral("got: ") + got));
}

void TestCardFile::tooBigFilesAreRefusedUnread_data()
{
    QTest::addColumn<CardFormat>("format");
    for (const CardFormat format :
         {CardFormat::Raw, CardFormat::Mct, CardFormat::Eml, CardFormat::Json})
        QTest::addRow("%s", qPrintable(formatName(format))) << format;
}

void TestCardFile::tooBigFilesAreRefusedUnread()
{
    QFETCH(CardFormat, format);
    // /dev/zero never ends: only a reader that stops after the largest size
    // plus one byte comes back.
    try {
        readCardFile(QStringLiteral("/dev/zero"), format);
        QFAIL("read");
    } catch (const CardError &e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("/dev/zero: larger than %1 bytes").arg(maxFileBytes(format))),
                 qPrintable(e.message()));
    }
    // The largest valid raw file still opens.
    if (format == CardFormat::Raw) {
        QTemporaryDir dir;
        const CardImage s70 = samples::wholeCard(CardKind::S70);
        writeCardFile(dir.filePath(u"card.mfd"_qs), s70, format);
        QCOMPARE(readCardFile(dir.filePath(u"card.mfd"_qs), format).bytes(), s70.bytes());
    }
}

void TestCardFile::partialImage()
{
    const CardImage image = cardWithGaps(CardKind::S50);
    const QByteArray bytes = partialImageBytes(image);
    QCOMPARE(bytes.size(), 1024 + 64);
    QCOMPARE(bytes.mid(8 * 16, 16), image.block(8));
    QCOMPARE(bytes.mid(1024 + 8, 2), QByteArray::fromHex("0100")); // block 8 read, 9 not
    const CardImage back = readPartialImage(bytes, QStringLiteral("card.partial"));
    QCOMPARE(back.readMap(), image.readMap());
    QCOMPARE(back.bytes(), image.bytes());
}

void TestCardFile::formatOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format"); // -1: none
    QTest::newRow(".mfd") << "/tmp/card.mfd" << int(CardFormat::Raw);
    QTest::newRow(".BIN") << "card.BIN" << int(CardFormat::Raw);
    QTest::newRow(".mct") << "card.mct" << int(CardFormat::Mct);
    QTest::newRow(".eml") << "a.b/card.eml" << int(CardFormat::Eml);
    QTest::newRow(".json") << "card.json" << int(CardFormat::Json);
    QTest::newRow(".txt") << "card.txt" << -1;
    QTest::newRow("no extension") << "card" << -1;
}

void TestCardFile::formatOfPath()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    const std::optional<CardFormat> got = rfid::card::formatOfPath(path);
    QCOMPARE(got ? int(*got) : -1, format);
}

QTEST_APPLESS_MAIN(TestCardFile)
#include "tst_cardfile.moc"
