/*
 * Feeds byte chunks exchanged with a module to the decoder and compares the reading that comes
 * back: its text, its overall meaning and the frames it was split into. The direction picks
 * between the command and the reply reading, and the last command sent settles how reply bytes
 * without a frame are understood. One table drives the end-to-end readings and a second one the
 * fields parsed out of commands. Two plain tests then cover the payload of replies and the layout
 * of a printed trace line. No state passes from one test to the next, since each call gets its
 * whole context as arguments.
 */
#include "core/ProtocolDecoder.h"
#include "core/TraceLine.h"

#include <QTest>

using namespace rfid::core::decoder;

// Test columns carry their values through Qt's meta-type system, so the enums are declared to it
// here, outside any namespace and with their full names, as the macro requires.
Q_DECLARE_METATYPE(rfid::core::decoder::Direction)
Q_DECLARE_METATYPE(rfid::core::decoder::Command)
Q_DECLARE_METATYPE(rfid::core::decoder::Meaning)

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in some rows only
// set off the payload for the reader. A mistyped digit would be skipped just as silently and shift
// the bytes after it.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

constexpr auto To = Direction::ToModule;
constexpr auto From = Direction::FromModule;

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// its namesake. That namesake then runs once for each row.
class TestProtocolDecoder : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void commandFields_data();
    void commandFields();
    void replyData();
    void traceLines();
};

// Every row: what crossed the line, in which direction, after which command,
// and the decoder's whole reading of it.
void TestProtocolDecoder::readings_data()
{
    // The values of a row are matched to these columns by position and type, so a new column has
    // to be added at the same place in every row below.
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Command>("lastSent");
    QTest::addColumn<Meaning>("meaning");
    QTest::addColumn<QString>("text");

    // Stands for no command having been sent before. The rows for sent commands all use it,
    // because the last command matters to the reading of replies.
    const auto none = Command::None;
    const auto unrec = Meaning::Unrecognised;
    const auto cmd = Meaning::Command;

    // Commands the tool sends.
    QTest::newRow("card type request") << To << hex("AB0201") << none << cmd << "CardTypeRequest";
    // The length byte counts itself and what follows, but not the header: 0A is 10, for length,
    // code, block, key type and 6 key bytes, so 11 bytes cross the line.
    QTest::newRow("read block 4 with key A") << To << hex("AB0A030400FFFFFFFFFFFF") << none << cmd
                                             << "ReadBlock block 4 key A FF FF FF FF FF FF";
    // FF as a block number must come out as 255, which a signed byte would turn into -1.
    QTest::newRow("read block 255 with key B") << To << hex("AB0A03FF01A0A1A2A3A4A5") << none << cmd
                                               << "ReadBlock block 255 key B A0 A1 A2 A3 A4 A5";
    // Length byte 1A is 26: the 10 of a ReadBlock plus 16 data bytes.
    QTest::newRow("write block 4")
        << To
        << hex("AB1A040400FFFFFFFFFFFF4869"
               "0000000000000000000000000000")
        << none << cmd
        << "WriteBlock block 4 key A FF FF FF FF FF FF data 48 69 00 00 00 00 00 00 00 00 00 00 "
           "00 00 00 00";
    // The address goes high byte first, 00 10, and the count follows in a single byte.
    QTest::newRow("read EEPROM 0010 count 8")
        << To << hex("AB0509001008") << none << cmd << "ReadEeprom 0010 count 8";
    // The count is not sent but follows from the length byte: 09 less length, code, cover flag and
    // two address bytes leaves 4.
    QTest::newRow("write EEPROM with cover") << To << hex("AB090A010010 11223344") << none << cmd
                                             << "WriteEeprom 0010 count 4 cover data 11 22 33 44";
    // The shortest write there is, 06 - 5 = 1 data byte, at the highest address two bytes can
    // hold.
    QTest::newRow("write EEPROM without cover") << To << hex("AB060A00FFFF00") << none << cmd
                                                << "WriteEeprom FFFF count 1 no cover data 00";
    QTest::newRow("end function") << To << hex("AB0210") << none << cmd << "EndFunction";
    // Mode commands are a single bare byte, without header or length byte.
    QTest::newRow("serial number mode") << To << hex("02") << none << cmd << "SerialNumberMode";
    QTest::newRow("add mode") << To << hex("03") << none << cmd << "AddToListMode";
    QTest::newRow("remove mode") << To << hex("05") << none << cmd << "RemoveFromListMode";
    QTest::newRow("check mode") << To << hex("04") << none << cmd << "CheckListMode";

    // Commands that are not the protocol's.
    QTest::newRow("command without header")
        << To << hex("41420D0A") << none << unrec << "unrecognised: wrong header 41, expected AB";
    // Nine bytes follow the header, and the message counts these, not the ten of the whole chunk.
    QTest::newRow("read block one key byte short")
        << To << hex("AB0A030400FFFFFFFFFF") << none << unrec
        << "unrecognised: length byte says 10 but 9 bytes came";
    // Here the length byte agrees with the bytes that came, so the general length check passes and
    // the fixed length of ReadBlock has to reject the frame.
    QTest::newRow("read block length byte 09")
        << To << hex("AB09030400FFFFFFFFFF") << none << unrec
        << "unrecognised: ReadBlock (code 03) needs length byte 0A, not 09";
    QTest::newRow("key type 02")
        << To << hex("AB0A030402FFFFFFFFFFFF") << none << unrec
        << "unrecognised: ReadBlock key type 02 is neither 00 (key A) nor 01 (key B)";
    // Five bytes are used up by length, code, cover flag and address, so 06 is the least that
    // carries data.
    QTest::newRow("write EEPROM with no data")
        << To << hex("AB050A000010") << none << unrec
        << "unrecognised: WriteEeprom (code 0A) with no data: length byte 05, at least 06";
    QTest::newRow("write EEPROM cover 02")
        << To << hex("AB060A02001011") << none << unrec
        << "unrecognised: WriteEeprom cover flag 02 is neither 00 nor 01";
    QTest::newRow("unknown command code")
        << To << hex("AB0207") << none << unrec << "unrecognised: unknown command code 07";
    // One byte does follow the header, so the count matches the length byte. Only the lower bound
    // catches this one.
    QTest::newRow("length byte 01") << To << hex("AB01") << none << unrec
                                    << "unrecognised: length byte 01 is below 02 (length and code)";
    QTest::newRow("header alone") << To << hex("AB") << none << unrec
                                  << "unrecognised: header AB without a length byte";
    // Both bytes would be mode commands on their own, yet they are not split into two.
    QTest::newRow("mode command with more bytes")
        << To << hex("0203") << none << unrec
        << "unrecognised: mode command 02 must go alone, but 1 more bytes came with it";
    // The first frame is still read and named, but the chunk as a whole counts as unrecognised.
    // The texts of the frames are joined with a semicolon.
    QTest::newRow("two commands run together")
        << To << hex("AB0201AB0210") << none << unrec
        << "CardTypeRequest; unrecognised: two commands run together; the second is EndFunction";
    QTest::newRow("nothing") << To << QByteArray() << none << unrec << "unrecognised: no bytes";

    // Replies, each after the command it answers.
    QTest::newRow("S50") << From << hex("AB04010400") << Command::CardTypeRequest
                         << Meaning::CardS50 << "S50";
    QTest::newRow("S70") << From << hex("AB04010200") << Command::CardTypeRequest
                         << Meaning::CardS70 << "S70";
    // Failure codes are the command code with all bits flipped: 01 gives FE here, and likewise 03
    // gives FC, 04 gives FB, 09 gives F6 and 0A gives F5 in the rows below.
    QTest::newRow("no card") << From << hex("AB02FE") << Command::CardTypeRequest << Meaning::NoCard
                             << "no card";
    QTest::newRow("card type 08 00")
        << From << hex("AB04010800") << Command::CardTypeRequest << unrec
        << "unrecognised: card type 08 00 is neither S50 (04 00) nor S70 (02 00)";
    QTest::newRow("block data") << From
                                << hex("AB1203"
                                       "00112233445566778899AABBCCDDEEFF")
                                << Command::ReadBlock << Meaning::BlockData
                                << "block data 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";
    QTest::newRow("fail to read") << From << hex("AB02FC") << Command::ReadBlock
                                  << Meaning::ReadBlockFailed << "Fail to read";
    QTest::newRow("block write success")
        << From << hex("AB0204") << Command::WriteBlock << Meaning::WriteBlockSuccess << "Success";
    QTest::newRow("block write failed")
        << From << hex("AB02FB") << Command::WriteBlock << Meaning::WriteBlockFailed << "Failed";
    // The number of bytes again comes from the length byte: 06 less length and code leaves 4.
    QTest::newRow("EEPROM data") << From << hex("AB0609 11223344") << Command::ReadEeprom
                                 << Meaning::EepromData << "EEPROM data, 4 bytes: 11 22 33 44";
    QTest::newRow("EEPROM read failed") << From << hex("AB02F6") << Command::ReadEeprom
                                        << Meaning::ReadEepromFailed << "Fail to read (EEPROM)";
    QTest::newRow("EEPROM written") << From << hex("AB020A") << Command::WriteEeprom
                                    << Meaning::WriteEepromSuccess << "Success (EEPROM)";
    QTest::newRow("EEPROM not written") << From << hex("AB02F5") << Command::WriteEeprom
                                        << Meaning::WriteEepromFailed << "Failed (EEPROM)";
    QTest::newRow("end function done") << From << hex("AB0210") << Command::EndFunction
                                       << Meaning::EndFunctionDone << "EndFunction done";
    // With no command on record there is nothing to hold the reply against, so the code alone
    // decides.
    QTest::newRow("a reply with nothing sent yet")
        << From << hex("AB0204") << none << Meaning::WriteBlockSuccess << "Success";

    // Reports of the modes.
    QTest::newRow("serial number") << From << hex("4A6B2C91") << Command::SerialNumberMode
                                   << Meaning::SerialNumber << "serial number 4A 6B 2C 91";
    // In this mode four bytes are a serial number even if they start like a frame. Tried as a
    // frame first, AB 02 FC would read as a failed block read with a stray 01 behind it.
    QTest::newRow("serial number beginning with AB")
        << From << hex("AB02FC01") << Command::SerialNumberMode << Meaning::SerialNumber
        << "serial number AB 02 FC 01";
    QTest::newRow("half a serial number")
        << From << hex("4A6B") << Command::SerialNumberMode << unrec
        << "unrecognised: 2 bytes: a serial number has 4";
    // Eight bytes are cut into two groups of four. Each is read, but the chunk is unrecognised
    // because two replies came at once.
    QTest::newRow("two serial numbers in one read")
        << From << hex("4A6B2C91 8E315D07") << Command::SerialNumberMode << unrec
        << "serial number 4A 6B 2C 91; unrecognised: two replies run together; the second is "
           "serial number 8E 31 5D 07";
    // The modes answer with one bare byte: the mode command itself for success, or its bits
    // flipped for failure. So 03 pairs with FC, 05 with FA and 04 with FB.
    QTest::newRow("add success") << From << hex("03") << Command::AddToListMode
                                 << Meaning::AddSuccess << "Add Success";
    QTest::newRow("unable to add")
        << From << hex("FC") << Command::AddToListMode << Meaning::UnableToAdd << "Unable to add";
    QTest::newRow("remove success") << From << hex("05") << Command::RemoveFromListMode
                                    << Meaning::RemoveSuccess << "Remove Success";
    QTest::newRow("unable to remove") << From << hex("FA") << Command::RemoveFromListMode
                                      << Meaning::UnableToRemove << "Unable to remove";
    QTest::newRow("in the list") << From << hex("04") << Command::CheckListMode << Meaning::InList
                                 << "Yes, in the list";
    QTest::newRow("not in the list") << From << hex("FB") << Command::CheckListMode
                                     << Meaning::NotInList << "No, not in the list";
    // The same byte means Add Success after AddToListMode, so the mode has to be taken into
    // account before the byte is.
    QTest::newRow("03 is no result of check mode")
        << From << hex("03") << Command::CheckListMode << unrec
        << "unrecognised: byte 03 is no result of CheckListMode";
    QTest::newRow("two add results in one read")
        << From << hex("0303") << Command::AddToListMode << unrec
        << "Add Success; unrecognised: two replies run together; the second is Add Success";
    // Outside the modes a bare byte is held to the frame format and fails on its header.
    QTest::newRow("03 out of any mode")
        << From << hex("03") << none << unrec << "unrecognised: wrong header 03, expected AB";
    // A complete frame is still accepted while a mode is on, although the mode is not the command
    // it answers. Compare the reply to another command below, which is refused after ReadBlock.
    QTest::newRow("framed reply in a mode")
        << From << hex("AB04010400") << Command::AddToListMode << Meaning::CardS50 << "S50";

    // Replies that are not the protocol's.
    QTest::newRow("block data one byte short")
        << From
        << hex("AB1203"
               "00112233445566778899AABBCCDDEE")
        << Command::ReadBlock << unrec << "unrecognised: length byte says 18 but 17 bytes came";
    QTest::newRow("two replies run together")
        << From << hex("AB0204AB0204") << Command::WriteBlock << unrec
        << "Success; unrecognised: two replies run together; the second is Success";
    // The decoder does not search for a later header, so the valid reply behind the noise byte is
    // not picked out.
    QTest::newRow("noise before the reply")
        << From << hex("7EAB0204") << Command::WriteBlock << unrec
        << "unrecognised: wrong header 7E, expected AB";
    // The frame is well formed, and it is the last command sent that makes it unrecognised. With
    // none sent, the same bytes read as Success above.
    QTest::newRow("reply to another command")
        << From << hex("AB0204") << Command::ReadBlock << unrec
        << "unrecognised: Success is a reply to WriteBlock, but ReadBlock was sent";
    // The length byte matches the 17 bytes that came, so the rejection rests on the fixed block
    // size of 16.
    QTest::newRow("block data with length byte 11")
        << From
        << hex("AB1103"
               "00112233445566778899AABBCCDDEE")
        << Command::ReadBlock << unrec
        << "unrecognised: block data needs length byte 12 (16 bytes), not 11";
    QTest::newRow("write reply with a data byte")
        << From << hex("AB030400") << Command::WriteBlock << unrec
        << "unrecognised: reply to WriteBlock (code 04) needs length byte 02, not 03";
    QTest::newRow("failed card type with a byte")
        << From << hex("AB03FE00") << Command::CardTypeRequest << unrec
        << "unrecognised: reply to CardTypeRequest (code FE) needs length byte 02, not 03";
    QTest::newRow("EEPROM data of no bytes") << From << hex("AB0209") << Command::ReadEeprom
                                             << unrec << "unrecognised: EEPROM data with no bytes";
    QTest::newRow("unknown reply code")
        << From << hex("AB0277") << none << unrec << "unrecognised: unknown reply code 77";

    // A device repeating a result without end: the first 64 frames are read
    // one by one, the rest is one line that counts its bytes.
    QString flood = QStringLiteral("Add Success");
    // Starts at 1 because the first frame is already in the text without the prefix. The loop adds
    // the other 63.
    for (int i = 1; i < 64; ++i)
        flood += QStringLiteral("; unrecognised: two replies run together; the second is Add "
                                "Success");
    // 64 KiB is 65536 bytes, and one byte went to each of the 64 frames, which leaves 65472.
    flood += QStringLiteral("; unrecognised: 65472 more bytes not read one by one");
    QTest::newRow("64 KiB of 03 in add-to-list mode")
        << From << QByteArray(64 * 1024, char(0x03)) << Command::AddToListMode << unrec << flood;
}

void TestProtocolDecoder::readings()
{
    QFETCH(Direction, direction);
    QFETCH(QByteArray, bytes);
    QFETCH(Command, lastSent);
    QFETCH(Meaning, meaning);
    QFETCH(QString, text);

    // QCOMPARE leaves the function at the first mismatch, so the checks further down run only for
    // a row whose text was right.
    const Decoding d = decode(direction, bytes, lastSent);
    QCOMPARE(d.text(), text);
    QCOMPARE(d.meaning(), meaning);
    QCOMPARE(d.recognised(), meaning != Meaning::Unrecognised);
    // The frames cover the chunk, in order, without gaps.
    qsizetype next = 0;
    // Unrecognised stretches need frames too, or the sum falls short. For AB0201AB0210, two frames
    // of three bytes start at 0 and 3 and end at 6, the size of the chunk.
    for (const Frame &f : d.frames) {
        QCOMPARE(f.offset, next);
        next += f.size;
    }
    QCOMPARE(next, bytes.size());
}

// Number fields that a command does not have are expected as -1, flags as false and byte arrays as
// empty.
void TestProtocolDecoder::commandFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("keyB");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<QByteArray>("data");

    // 3F is block 63, and key type 01 sets keyB.
    QTest::newRow("ReadBlock") << hex("AB0A033F01D3F7D3F7D3F7") << Command::ReadBlock << 63 << true
                               << hex("D3F7D3F7D3F7") << -1 << -1 << false << QByteArray();
    // The count stays -1 although the command carries 16 data bytes, since a block write has no
    // count of its own.
    QTest::newRow("WriteBlock") << hex("AB1A040500000000000000"
                                       "0102030405060708090A0B0C0D0E0F10")
                                << Command::WriteBlock << 5 << false << hex("000000000000") << -1
                                << -1 << false << hex("0102030405060708090A0B0C0D0E0F10");
    // Count FF must arrive as 255. Taken as a signed byte it would be -1, the mark for a command
    // without a count.
    QTest::newRow("ReadEeprom") << hex("AB050901F0FF") << Command::ReadEeprom << -1 << false
                                << QByteArray() << 0x01F0 << 255 << false << QByteArray();
    // Length byte 08 less 5 gives a count of 3, matching the three bytes expected as data.
    QTest::newRow("WriteEeprom") << hex("AB080A01020041 4243") << Command::WriteEeprom << -1
                                 << false << QByteArray() << 0x0200 << 3 << true << hex("414243");
}

void TestProtocolDecoder::commandFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Command, command);
    QFETCH(int, block);
    QFETCH(bool, keyB);
    QFETCH(QByteArray, key);
    QFETCH(int, address);
    QFETCH(int, count);
    QFETCH(bool, cover);
    QFETCH(QByteArray, data);

    // commandOf finds the command from the bytes alone, and it has to agree with what the full
    // decoding yields for the same bytes.
    QCOMPARE(commandOf(bytes), command);
    // The frame is copied out because the decoding is a temporary that is gone at the end of the
    // statement. A reference here would dangle.
    const Frame f = decode(To, bytes).frames.front();
    QCOMPARE(f.block, block);
    QCOMPARE(f.keyB, keyB);
    QCOMPARE(f.key, key);
    QCOMPARE(f.address, address);
    QCOMPARE(f.count, count);
    QCOMPARE(f.cover, cover);
    QCOMPARE(f.data, data);
}

// The data of a framed reply leaves out header, length byte and code.
void TestProtocolDecoder::replyData()
{
    const Frame block = decode(From,
                               hex("AB1203"
                                   "000102030405060708090A0B0C0D0E0F"),
                               Command::ReadBlock)
                            .frames.front();
    QCOMPARE(block.data, hex("000102030405060708090A0B0C0D0E0F"));
    const Frame eeprom = decode(From, hex("AB0509FF00AA"), Command::ReadEeprom).frames.front();
    QCOMPARE(eeprom.data, hex("FF00AA"));
    // Length byte 05 less length and code gives 3.
    QCOMPARE(eeprom.count, 3);
    const Frame serial = decode(From, hex("8E315D07"), Command::SerialNumberMode).frames.front();
    // A serial number has no frame around it, so the whole chunk is its data.
    QCOMPARE(serial.data, hex("8E315D07"));
    // Two commands in one chunk give None, even when both are the same command.
    QCOMPARE(commandOf(hex("AB0201AB0201")), Command::None);
}

// The time is padded on the left to seven places, so 52 gets five spaces in front and the columns
// line up.
void TestProtocolDecoder::traceLines()
{
    QCOMPARE(traceLine(52, To, hex("AB0201")),
             QStringLiteral("     52 ms  ->  AB 02 01  CardTypeRequest"));
    QCOMPARE(traceLine(104, From, hex("AB04010400"), Command::CardTypeRequest),
             QStringLiteral("    104 ms  <-  AB 04 01 04 00  S50"));
    // Seven digits fill the time column without padding. The two bytes counted are 12 and 03,
    // since the header is left out.
    QCOMPARE(traceLine(1234567, From, hex("AB1203"), Command::ReadBlock),
             QStringLiteral("1234567 ms  <-  AB 12 03  unrecognised: length byte says 18 but 2 "
                            "bytes came"));
    // An empty chunk still gets its line, with a placeholder where the bytes would be.
    QCOMPARE(traceLine(5, From, QByteArray(), Command::ReadBlock),
             QStringLiteral("      5 ms  <-  (nothing)  unrecognised: no bytes"));
}

// This main creates no application object, so a test added here cannot rely on an event loop. The
// moc file has to be included after the class because Q_OBJECT is used in a .cpp file.
QTEST_APPLESS_MAIN(TestProtocolDecoder)
#include "tst_protocoldecoder.moc"
