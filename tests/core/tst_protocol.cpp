/*
 * Checks how commands become bytes and how the bytes of an answer become a meaning. A frame is AB,
 * a length byte, a code and its data; a mode is sent as a single byte and reports without a frame.
 * replySize judges the first three bytes of an answer, replyMeaning a whole frame and
 * resultMeaning one report of a mode. All three take the command as well, because the same bytes
 * can be a valid answer to one command and none to another. The meaning found then yields further
 * facts: whether it is a refusal, whether it carries data, and which card type it names.
 */
#include "Bytes.h"
#include "core/Protocol.h"

#include <QTest>

using namespace rfid::core::protocol;
using rfid::core::Function;

namespace rfid::core::protocol {

// Names for failure messages, found by QTest through argument-dependent lookup.
char *toString(Meaning m)
{
    // A meaning without words is shown by its number, so that a failure message still tells which
    // one it was. The text is copied with qstrdup because QTest releases it with delete[].
    return qstrdup(qPrintable(words(m).isEmpty() ? QString::number(int(m)) : words(m)));
}

char *toString(Command c)
{
    return qstrdup(qPrintable(commandName(c)));
}

char *toString(CardType t)
{
    return qstrdup(t == CardType::S50 ? "S50" : t == CardType::S70 ? "S70" : "none");
}

} // namespace rfid::core::protocol

// The test tables store their columns through the meta-type system, which has to know these types.
// The macro must stand outside of any namespace.
Q_DECLARE_METATYPE(Meaning)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(CardType)

namespace {

QByteArray repeated(char byte, int count)
{
    // The size comes first and the fill byte second. Swapped arguments would still compile, since
    // char and int convert into each other.
    return QByteArray(count, byte);
}

// Six bytes, the length a key has in the block frames below.
const QByteArray kFactoryKey = hex("FFFFFFFFFFFF");

} // namespace

// The module's commands and replies as bytes, written out in each row.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void wireBytes_data();
    void wireBytes();
    void table();

    void replies_data();
    void replies();
    void replySize_data();
    void replySize();
    void results_data();
    void results();
    void facts_data();
    void facts();
    void everyMeaningHasOneRow();
};

// Every frame the tool sends, and every length byte counting the frame after
// the header.
void TestProtocol::wireBytes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    // The shortest frame: the length 02 counts itself and the code, but not the AB.
    QTest::newRow("card type request") << cardTypeRequest() << hex("AB0201");
    QTest::newRow("end function") << endFunction() << hex("AB0210");
    // A mode goes out as its bare byte, without AB and length.
    QTest::newRow("mode card SN") << frame(modeCommand(Function::CardSerialNumbers)) << hex("02");
    QTest::newRow("mode add to list") << frame(modeCommand(Function::AddToList)) << hex("03");
    QTest::newRow("mode remove from list")
        << frame(modeCommand(Function::RemoveFromList)) << hex("05");
    QTest::newRow("mode check list") << frame(modeCommand(Function::CheckList)) << hex("04");

    // Block number, key type and key follow the code, with 00 for key A and 01 for key B. That
    // makes 11 bytes and the length 0A. The named fields have to keep the order in which the
    // struct declares them, or the row does not compile.
    QTest::newRow("read block, start fields")
        << frame(Command::ReadBlock, {.block = 0, .keyType = KeyType::A, .key = kFactoryKey})
        << hex("AB0A03 00 00 FFFFFFFFFFFF");
    QTest::newRow("read block 18 with key B")
        << frame(Command::ReadBlock,
                 {.block = 0x12, .keyType = KeyType::B, .key = hex("A0A1A2A3A4A5")})
        << hex("AB0A03 12 01 A0A1A2A3A4A5");
    // Two bytes of text and 14 zeros make up the 16 bytes of a block. The frame has 27 bytes, so
    // the length is 1A.
    QTest::newRow("write block 0, Hi")
        << frame(Command::WriteBlock, {.block = 0,
                                       .keyType = KeyType::A,
                                       .key = kFactoryKey,
                                       .data = hex("4869") + repeated(0, 14)})
        << hex("AB1A04 00 00 FFFFFFFFFFFF 4869 0000000000000000000000000000");
    QTest::newRow("write block 12 with key B")
        << frame(Command::WriteBlock, {.block = 12,
                                       .keyType = KeyType::B,
                                       .key = kFactoryKey,
                                       .data = hex("41") + repeated(0x42, 15)})
        << hex("AB1A04 0C 01 FFFFFFFFFFFF 41 424242424242424242424242424242");
    // The address goes out with its high byte first, followed by the number of bytes to read.
    QTest::newRow("read eeprom") << frame(Command::ReadEeprom, {.address = 0x0010, .count = 4})
                                 << hex("AB0509 0010 04");
    // FD is 253, the most that one reply can bring: with the length byte and the code counted in,
    // its length byte is FF.
    QTest::newRow("read eeprom, FD bytes from FFFF")
        << frame(Command::ReadEeprom, {.address = 0xFFFF, .count = 0xFD}) << hex("AB0509 FFFF FD");
    // The cover flag and the address stand before the data. Length, code, flag, two address bytes
    // and four data bytes add up to 9.
    QTest::newRow("write eeprom, cover, four bytes: length 09")
        << frame(Command::WriteEeprom, {.data = hex("11223344"), .address = 0x0010, .cover = true})
        << hex("AB090A 01 0010 11223344");
    // The same sum with 11 data bytes is 16, which is 10 in hex.
    QTest::newRow("write eeprom, no cover, 0B bytes: length 10")
        << frame(Command::WriteEeprom,
                 {.data = repeated(0x41, 11), .address = 0x01F0, .cover = false})
        << hex("AB100A 00 01F0") + repeated(0x41, 11);
    // 5 + 250 = 255 fills the length byte; a further data byte could not be counted.
    QTest::newRow("write eeprom, 250 bytes: length FF")
        << frame(Command::WriteEeprom,
                 {.data = repeated(0x55, 250), .address = 0x0200, .cover = false})
        << hex("ABFF0A 00 0200") + repeated(0x55, 250);
}

void TestProtocol::wireBytes()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex, so that a failure shows the bytes in readable form.
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    // A single mode byte has no length to check. The cast to quint8 keeps a length of FF from
    // reading as -1 where char is signed.
    if (frame.size() > 2)
        QCOMPARE(int(quint8(frame[1])), frame.size() - 1);
}

// Each code and mode byte names one command, and back.
void TestProtocol::table()
{
    QCOMPARE(commandOfCode(0x03), Command::ReadBlock);
    // With true the code is taken from a failure reply, which carries the complement of the
    // command's code: 03 becomes FC and 01 becomes FE.
    QCOMPARE(commandOfCode(0xFC, true), Command::ReadBlock);
    QCOMPARE(commandOfCode(0xFE, true), Command::CardTypeRequest);
    // 02 is a mode byte only, and 01 below is a command code only. 03 and 04 are both: ReadBlock
    // and AddToList share one, WriteBlock and CheckList the other, so the two lookups have to stay
    // separate.
    QCOMPARE(commandOfCode(0x02), Command::None);
    QCOMPARE(commandOfModeByte(0x05), Command::RemoveFromListMode);
    QCOMPARE(commandOfModeByte(0x01), Command::None);
    QCOMPARE(modeCommand(Function::CardType), Command::None);
    QCOMPARE(modeCommand(Function::CardBlock), Command::None);
    QCOMPARE(commandName(Command::WriteEeprom), u"WriteEeprom"_qs);
    QCOMPARE(commandName(Command::None), u"nothing"_qs);
    for (const Function f : {Function::CardSerialNumbers, Function::AddToList,
                             Function::RemoveFromList, Function::CheckList})
        QCOMPARE(modeFunction(modeCommand(f)), f);
    // Two commands of the same kind with the same code would fail here, because the lookup can
    // return only one of them.
    for (const CommandRow &r : commandTable()) {
        QCOMPARE(row(r.command).name, r.name);
        if (r.isMode)
            QCOMPARE(commandOfModeByte(r.code), r.command);
        else
            QCOMPARE(commandOfCode(r.code), r.command);
    }
}

// A whole frame as an answer to a command: exactly one of its rows, or none.
void TestProtocol::replies_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Meaning>("expected");

    const Command card = Command::CardTypeRequest;
    QTest::newRow("S50") << card << hex("AB04010400") << Meaning::CardS50;
    QTest::newRow("S70") << card << hex("AB04010200") << Meaning::CardS70;
    QTest::newRow("no card") << card << hex("AB02FE") << Meaning::NoCard;
    // A valid frame with a byte too many behind it, or before it as in the next row, is not
    // recognised. Nothing is trimmed or searched for, so replyMeaning has to be given exactly one
    // frame.
    QTest::newRow("S50 and a further byte") << card << hex("AB0401040000") << Meaning::Unrecognised;
    QTest::newRow("S70 after an earlier byte")
        << card << hex("00AB04010200") << Meaning::Unrecognised;
    QTest::newRow("unknown card type") << card << hex("AB04010800") << Meaning::Unrecognised;
    QTest::newRow("S50 half arrived") << card << hex("AB0401") << Meaning::Unrecognised;
    QTest::newRow("card type: nothing") << card << QByteArray() << Meaning::Unrecognised;

    const Command read = Command::ReadBlock;
    // Three bytes of head and 16 of data are 19, and the length 12 is 18 in decimal, one less than
    // the frame.
    QTest::newRow("block: 19 bytes")
        << read << hex("AB1203") + repeated(0x41, 16) << Meaning::BlockData;
    // An AB within the data does not begin a new frame.
    QTest::newRow("block of AB bytes")
        << read << hex("AB1203") + repeated(char(0xAB), 16) << Meaning::BlockData;
    QTest::newRow("block: head of zeros")
        << read << hex("000000") + repeated(0x41, 16) << Meaning::Unrecognised;
    // The length 11 is 17 in decimal and leaves room for 15 data bytes, but 16 follow.
    QTest::newRow("block: length 11")
        << read << hex("AB1103") + repeated(0x41, 16) << Meaning::Unrecognised;
    QTest::newRow("block: EEPROM code 09")
        << read << hex("AB1209") + repeated(0x41, 16) << Meaning::Unrecognised;
    QTest::newRow("block: 18 bytes")
        << read << hex("AB1203") + repeated(0x41, 15) << Meaning::Unrecognised;
    QTest::newRow("block: 20 bytes")
        << read << hex("AB1203") + repeated(0x41, 17) << Meaning::Unrecognised;
    QTest::newRow("block: failure") << read << hex("AB02FC") << Meaning::ReadBlockFailed;
    // FB is the complement of 04 and so belongs to writing a block; as an answer to a read it
    // means nothing, although its form is right.
    QTest::newRow("block: write's failure") << read << hex("AB02FB") << Meaning::Unrecognised;

    const Command write = Command::WriteBlock;
    QTest::newRow("block written") << write << hex("AB0204") << Meaning::WriteBlockSuccess;
    QTest::newRow("block not written") << write << hex("AB02FB") << Meaning::WriteBlockFailed;
    QTest::newRow("block written twice") << write << hex("AB0204AB0204") << Meaning::Unrecognised;
    QTest::newRow("block: EEPROM written") << write << hex("AB020A") << Meaning::Unrecognised;

    const Command readEe = Command::ReadEeprom;
    QTest::newRow("EEPROM: one data byte") << readEe << hex("AB030941") << Meaning::EepromData;
    // 253 data bytes and the head are 256 bytes, the longest frame a length byte can describe.
    QTest::newRow("EEPROM: 253 bytes, the most")
        << readEe << hex("ABFF09") + repeated(0x41, 253) << Meaning::EepromData;
    // The length 05 covers three data bytes that look like the failure reply AB 02 F6. The outer
    // frame decides, so they are data.
    QTest::newRow("EEPROM: data like a failure")
        << readEe << hex("AB0509AB02F6") << Meaning::EepromData;
    // Four data bytes would need the length 06.
    QTest::newRow("EEPROM: length one short")
        << readEe << hex("AB050900010203") << Meaning::Unrecognised;
    // EEPROM data varies in length, but there has to be at least one byte of it.
    QTest::newRow("EEPROM: no data") << readEe << hex("AB0209") << Meaning::Unrecognised;
    QTest::newRow("EEPROM: failure") << readEe << hex("AB02F6") << Meaning::ReadEepromFailed;
    QTest::newRow("EEPROM: block code 03") << readEe << hex("AB030341") << Meaning::Unrecognised;

    const Command writeEe = Command::WriteEeprom;
    QTest::newRow("EEPROM written") << writeEe << hex("AB020A") << Meaning::WriteEepromSuccess;
    QTest::newRow("EEPROM not written") << writeEe << hex("AB02F5") << Meaning::WriteEepromFailed;
    QTest::newRow("EEPROM: block written") << writeEe << hex("AB0204") << Meaning::Unrecognised;

    QTest::newRow("end function done")
        << Command::EndFunction << hex("AB0210") << Meaning::EndFunctionDone;
    // The bytes are a valid answer to EndFunction. A mode is answered by bare bytes, which
    // resultMeaning reads.
    QTest::newRow("a mode has no framed reply")
        << Command::AddToListMode << hex("AB0210") << Meaning::Unrecognised;
}

void TestProtocol::replies()
{
    QFETCH(Command, command);
    QFETCH(QByteArray, reply);
    QFETCH(Meaning, expected);
    QCOMPARE(replyMeaning(command, reply), expected);
}

// Whether AB, a length and a code can begin a reply of the command: the
// frame's whole size, or 0.
void TestProtocol::replySize_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");

    // The size is the length plus one for the AB: 12 in hex is 18, so the frame has 19 bytes.
    QTest::newRow("block data") << Command::ReadBlock << 0x12 << 0x03 << 19;
    QTest::newRow("block failure") << Command::ReadBlock << 0x02 << 0xFC << 3;
    // Block data has one fixed length. Taken at its word, 65 would announce a frame of 102 bytes.
    QTest::newRow("block, false length") << Command::ReadBlock << 0x65 << 0x03 << 0;
    QTest::newRow("block, EEPROM data") << Command::ReadBlock << 0x12 << 0x09 << 0;
    // 256 does not fit into a byte, so the result needs a wider type than the length it comes
    // from.
    QTest::newRow("EEPROM data of FD bytes") << Command::ReadEeprom << 0xFF << 0x09 << 256;
    QTest::newRow("EEPROM data of one byte") << Command::ReadEeprom << 0x03 << 0x09 << 4;
    QTest::newRow("card type") << Command::CardTypeRequest << 0x04 << 0x01 << 5;
    QTest::newRow("card type, long") << Command::CardTypeRequest << 0x05 << 0x01 << 0;
    // 04 is the very byte that reports a card in the list, but it comes without a head, so no
    // frame can begin here.
    QTest::newRow("mode") << Command::CheckListMode << 0x02 << 0x04 << 0;
}

void TestProtocol::replySize()
{
    QFETCH(Command, command);
    QFETCH(int, length);
    QFETCH(int, code);
    QFETCH(int, expected);
    // The full name is needed, because inside the class the test slot replySize hides the function
    // of the same name.
    QCOMPARE(rfid::core::protocol::replySize(command, quint8(length), quint8(code)), expected);
}

// One result of a reporting mode.
void TestProtocol::results_data()
{
    QTest::addColumn<Command>("mode");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<Meaning>("expected");

    const Command sn = Command::SerialNumberMode;
    QTest::newRow("card SN: serial number") << sn << hex("12345678") << Meaning::SerialNumber;
    // A serial number has no code in front and is known by its four bytes alone. 03 is the byte
    // for a card added, yet four of them are still a serial number.
    QTest::newRow("card SN: any four bytes") << sn << hex("03030303") << Meaning::SerialNumber;
    QTest::newRow("card SN: half") << sn << hex("1234") << Meaning::Unrecognised;
    QTest::newRow("add: added") << Command::AddToListMode << hex("03") << Meaning::AddSuccess;
    // Here too the failure is the complement of the success byte: 03 and FC, 05 and FA, 04 and FB.
    QTest::newRow("add: not added") << Command::AddToListMode << hex("FC") << Meaning::UnableToAdd;
    QTest::newRow("add: remove's byte")
        << Command::AddToListMode << hex("05") << Meaning::Unrecognised;
    QTest::newRow("remove: removed")
        << Command::RemoveFromListMode << hex("05") << Meaning::RemoveSuccess;
    QTest::newRow("remove: not removed")
        << Command::RemoveFromListMode << hex("FA") << Meaning::UnableToRemove;
    QTest::newRow("check: in list") << Command::CheckListMode << hex("04") << Meaning::InList;
    QTest::newRow("check: not in list")
        << Command::CheckListMode << hex("FB") << Meaning::NotInList;
    // Two reports that arrive together are not split, so each has to be passed on its own.
    QTest::newRow("check: two bytes")
        << Command::CheckListMode << hex("0404") << Meaning::Unrecognised;
    QTest::newRow("not a mode") << Command::ReadBlock << hex("03") << Meaning::Unrecognised;
}

void TestProtocol::results()
{
    QFETCH(Command, mode);
    QFETCH(QByteArray, result);
    QFETCH(Meaning, expected);
    QCOMPARE(resultMeaning(mode, result), expected);
}

// What a meaning says beyond its bytes, as every front end reads it: a
// refusal counts toward a failed run, data is shown as itself, a card type
// names the card.
void TestProtocol::facts_data()
{
    QTest::addColumn<Meaning>("meaning");
    QTest::addColumn<bool>("refusal");
    QTest::addColumn<bool>("data");
    QTest::addColumn<CardType>("card");

    QTest::newRow("an S50 names the S50") << Meaning::CardS50 << false << false << CardType::S50;
    QTest::newRow("an S70 names the S70") << Meaning::CardS70 << false << false << CardType::S70;
    QTest::newRow("no card is a refusal that names no card")
        << Meaning::NoCard << true << false << CardType::None;
    QTest::newRow("a block read carries data")
        << Meaning::BlockData << false << true << CardType::None;
    QTest::newRow("a block not read is a refusal")
        << Meaning::ReadBlockFailed << true << false << CardType::None;
    QTest::newRow("a block written is no refusal")
        << Meaning::WriteBlockSuccess << false << false << CardType::None;
    QTest::newRow("EEPROM read carries data")
        << Meaning::EepromData << false << true << CardType::None;
    QTest::newRow("EEPROM not written is a refusal")
        << Meaning::WriteEepromFailed << true << false << CardType::None;
    QTest::newRow("a serial number carries data")
        << Meaning::SerialNumber << false << true << CardType::None;
    QTest::newRow("a card not added is a refusal")
        << Meaning::UnableToAdd << true << false << CardType::None;
    QTest::newRow("a card not removed is a refusal")
        << Meaning::UnableToRemove << true << false << CardType::None;
    // FB is formed like the bytes of the refusals, yet it answers the question that was asked, so
    // it does not count toward a failed run.
    QTest::newRow("a card not in the list is an answer, no refusal")
        << Meaning::NotInList << false << false << CardType::None;
    // isRefusal is false here as well, so code that counts failures has to look for Unrecognised
    // separately.
    QTest::newRow("an unrecognised reply has no facts")
        << Meaning::Unrecognised << false << false << CardType::None;
}

void TestProtocol::facts()
{
    QFETCH(Meaning, meaning);
    QFETCH(bool, refusal);
    QFETCH(bool, data);
    QFETCH(CardType, card);
    QCOMPARE(isRefusal(meaning), refusal);
    QCOMPARE(carriesData(meaning), data);
    QCOMPARE(cardType(meaning), card);
}

// A meaning's facts are looked up by the meaning: a second row with the same
// meaning would never be read.
void TestProtocol::everyMeaningHasOneRow()
{
    // The list comes from the code under test, so a new row is checked without a change here.
    const QList<Meaning> meanings = replyMeanings();
    for (const Meaning m : meanings)
        QVERIFY2(meanings.count(m) == 1, qPrintable(words(m)));
    // Unrecognised is the outcome when no row fits, so a row of its own would contradict it.
    // Command is kept out of the reply rows as well.
    QVERIFY(!meanings.contains(Meaning::Unrecognised));
    QVERIFY(!meanings.contains(Meaning::Command));
}

QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
