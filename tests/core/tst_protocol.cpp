#include "Bytes.h"
#include "core/HexText.h"
#include "core/Protocol.h"

#include <QTest>

using namespace rfid::core;
using namespace rfid::core::protocol;
using rfid::core::Function;

// Names for failure messages, found by QTest through argument-dependent lookup.
namespace rfid::core::protocol {

char *toString(CardType t)
{
    static const char *const names[] = {"Unknown", "S50", "S70"};
    return qstrdup(names[int(t)]);
}

char *toString(ReadReply r)
{
    static const char *const names[] = {"None", "Data", "Failed"};
    return qstrdup(names[int(r)]);
}

char *toString(WriteReply r)
{
    static const char *const names[] = {"None", "Success", "Failed"};
    return qstrdup(names[int(r)]);
}

char *toString(ModeReport r)
{
    static const char *const names[] = {
        "None",          "SerialNumber",   "AddSuccess", "UnableToAdd",
        "DeleteSuccess", "UnableToDelete", "Yes",        "No"};
    return qstrdup(names[int(r)]);
}

} // namespace rfid::core::protocol

namespace {

QString repeated(QStringView byte, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += byte;
    return text;
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void wireBytes_data();
    void wireBytes();
    void writeEepromLength_data();
    void writeEepromLength();

    void cardType_data();
    void cardType();
    void readBlockReply_data();
    void readBlockReply();
    void writeBlockReply_data();
    void writeBlockReply();
    void readEepromReply_data();
    void readEepromReply();
    void writeEepromReply_data();
    void writeEepromReply();
    void modeReport_data();
    void modeReport();
};

void TestProtocol::commands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString key = u"FF FF FF FF FF FF"_qs;
    QTest::newRow("card type request") << kCardTypeRequest.toString() << u"AB 02 01"_qs;
    QTest::newRow("end function") << kEndFunction.toString() << u"AB 02 10"_qs;
    QTest::newRow("mode card SN") << modeCommand(Function::CardSerialNumbers).toString()
                                  << u"02"_qs;
    QTest::newRow("mode add to list") << modeCommand(Function::AddToList).toString() << u"03"_qs;
    QTest::newRow("mode remove from list")
        << modeCommand(Function::RemoveFromList).toString() << u"05"_qs;
    QTest::newRow("mode check list") << modeCommand(Function::CheckList).toString() << u"04"_qs;
    QTest::newRow("card type has no mode")
        << modeCommand(Function::CardType).toString() << QString();
    QTest::newRow("card block has no mode")
        << modeCommand(Function::CardBlock).toString() << QString();

    QTest::newRow("read block, start fields")
        << readBlock(u"00", kKeyA, key) << u"AB 0A 03 00 00 FF FF FF FF FF FF"_qs;
    QTest::newRow("read block, fields trimmed") << readBlock(u" 12", kKeyB, u"A0 A1 A2 A3 A4 A5 ")
                                                << u"AB 0A 03 12 01 A0 A1 A2 A3 A4 A5"_qs;
    QTest::newRow("read block, empty block")
        << readBlock(u"", kKeyA, key) << u"AB 0A 03  00 FF FF FF FF FF FF"_qs;
    QTest::newRow("write block, Hi")
        << writeBlock(u"0", kKeyA, key, u"48 69"_qs + repeated(u" 00", 14))
        << u"AB 1A 04 0 00 FF FF FF FF FF FF 48 69 00 00 00 00 00 00 00 00 00 00 00 00 00 00"_qs;
    QTest::newRow("write block 12 with key B")
        << writeBlock(u"C", kKeyB, key + u' ', u"41"_qs + repeated(u" 42", 15))
        << u"AB 1A 04 C 01 FF FF FF FF FF FF 41 42 42 42 42 42 42 42 42 42 42 42 42 42 42 42"_qs;
    QTest::newRow("read eeprom, typed fields")
        << readEeprom(u"00 10 ", u"04 ") << u"AB 05 09 00 10 04"_qs;
    QTest::newRow("write eeprom, cover")
        << writeEeprom(u"9", true, u"00 10 ", u"11 22 33 44") << u"AB 9 0A 01 00 10 11 22 33 44"_qs;
    QTest::newRow("write eeprom, no cover, address as typed")
        << writeEeprom(u"15", false, u" 01 F0 ", u"41 42 ") << u"AB 15 0A 00  01 F0 41 42 "_qs;
}

void TestProtocol::commands()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// The bytes the hex sender makes of the composed texts: a one-digit token is
// one byte, and every length byte counts the frame after the header.
void TestProtocol::wireBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    const QString key = u"FF FF FF FF FF FF"_qs;
    const int ff = 0xFF;
    QTest::newRow("card type request") << kCardTypeRequest.toString() << bytes({0xAB, 2, 1});
    QTest::newRow("end function") << kEndFunction.toString() << bytes({0xAB, 2, 0x10});
    QTest::newRow("read block") << readBlock(u"00", kKeyA, key)
                                << bytes({0xAB, 0x0A, 3, 0, 0, ff, ff, ff, ff, ff, ff});
    QByteArray write = bytes({0xAB, 0x1A, 4, 0, 0, ff, ff, ff, ff, ff, ff, 0x48, 0x69});
    write.append(14, '\0');
    QTest::newRow("write block") << writeBlock(u"0", kKeyA, key, u"48 69"_qs + repeated(u" 00", 14))
                                 << write;
    QTest::newRow("read eeprom") << readEeprom(u"00 10 ", u"04") << bytes({0xAB, 5, 9, 0, 0x10, 4});
    QTest::newRow("write eeprom") << writeEeprom(u"9", true, u"00 10 ", u"11 22 33 44")
                                  << bytes({0xAB, 9, 0x0A, 1, 0, 0x10, 0x11, 0x22, 0x33, 0x44});
}

void TestProtocol::wireBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const QByteArray sent = parseHexBytes(text);
    QCOMPARE(sent, expected);
    if (sent.size() > 2)
        QCOMPARE(int(quint8(sent[1])), sent.size() - 1);
}

void TestProtocol::writeEepromLength_data()
{
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no data") << 0 << u"5"_qs;
    QTest::newRow("4 bytes, one digit") << 4 << u"9"_qs;
    QTest::newRow("10 bytes, upper case") << 10 << u"F"_qs;
    QTest::newRow("0B bytes, two digits") << 11 << u"10"_qs;
    QTest::newRow("250 bytes, the most") << 250 << u"FF"_qs;
    QTest::newRow("251 bytes, not a byte") << 251 << u"100"_qs;
}

void TestProtocol::writeEepromLength()
{
    QFETCH(int, dataBytes);
    QFETCH(QString, expected);
    QCOMPARE(protocol::writeEepromLength(dataBytes), expected);
}

void TestProtocol::cardType_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<CardType>("expected");

    QTest::newRow("S50") << u"AB 04 01 04 00 "_qs << CardType::S50;
    QTest::newRow("S70") << u"AB 04 01 02 00 "_qs << CardType::S70;
    QTest::newRow("S50 and a further byte") << u"AB 04 01 04 00 00 "_qs << CardType::Unknown;
    QTest::newRow("S70 after an earlier byte") << u"00 AB 04 01 02 00 "_qs << CardType::Unknown;
    QTest::newRow("S50 lower case") << u"ab 04 01 04 00 "_qs << CardType::Unknown;
    QTest::newRow("S50 without final space") << u"AB 04 01 04 00"_qs << CardType::Unknown;
    QTest::newRow("S50 half arrived") << u"AB 04 01 "_qs << CardType::Unknown;
    QTest::newRow("failure") << u"AB 02 FE "_qs << CardType::Unknown;
    QTest::newRow("nothing") << QString() << CardType::Unknown;
}

void TestProtocol::cardType()
{
    QFETCH(QString, reply);
    QFETCH(CardType, expected);
    QCOMPARE(protocol::cardType(reply), expected);
}

void TestProtocol::readBlockReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<ReadReply>("expected");

    QTest::newRow("19 bytes") << u"AB 12 03 "_qs + repeated(u"41 ", 16) << ReadReply::Data;
    QTest::newRow("block of AB bytes") << u"AB 12 03 "_qs + repeated(u"AB ", 16) << ReadReply::Data;
    // A data reply is recognised by its head: AB, the length 12, the code 03.
    QTest::newRow("19 bytes, head of zeros")
        << u"00 00 00 "_qs + repeated(u"41 ", 16) << ReadReply::None;
    QTest::newRow("noise byte, then 18 bytes of a reply")
        << u"5A AB 12 03 "_qs + repeated(u"41 ", 15) << ReadReply::None;
    QTest::newRow("19 bytes starting with failure")
        << u"AB 02 FC "_qs + repeated(u"00 ", 16) << ReadReply::None;
    QTest::newRow("19 bytes, length 11")
        << u"AB 11 03 "_qs + repeated(u"41 ", 16) << ReadReply::None;
    QTest::newRow("19 bytes, EEPROM code 09")
        << u"AB 12 09 "_qs + repeated(u"41 ", 16) << ReadReply::None;
    QTest::newRow("19 bytes, header AA")
        << u"AA 12 03 "_qs + repeated(u"41 ", 16) << ReadReply::None;
    QTest::newRow("19 bytes, lower case head")
        << u"ab 12 03 "_qs + repeated(u"41 ", 16) << ReadReply::None;
    QTest::newRow("short block with a matching length")
        << u"AB 05 03 "_qs + repeated(u"41 ", 3) << ReadReply::None;
    QTest::newRow("18 bytes") << u"AB 12 03 "_qs + repeated(u"41 ", 15) << ReadReply::None;
    QTest::newRow("20 bytes") << u"AB 12 03 "_qs + repeated(u"41 ", 17) << ReadReply::None;
    QTest::newRow("failure") << u"AB 02 FC "_qs << ReadReply::Failed;
    QTest::newRow("failure lower case") << u"ab 02 fc "_qs << ReadReply::None;
    QTest::newRow("failure and a further byte") << u"AB 02 FC 00 "_qs << ReadReply::None;
    QTest::newRow("write's failure") << u"AB 02 FB "_qs << ReadReply::None;
    QTest::newRow("nothing") << QString() << ReadReply::None;
}

void TestProtocol::readBlockReply()
{
    QFETCH(QString, reply);
    QFETCH(ReadReply, expected);
    QCOMPARE(protocol::readBlockReply(reply), expected);
}

void TestProtocol::writeBlockReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<WriteReply>("expected");

    QTest::newRow("written") << u"AB 02 04 "_qs << WriteReply::Success;
    QTest::newRow("not written") << u"AB 02 FB "_qs << WriteReply::Failed;
    QTest::newRow("first half") << u"AB 02 "_qs << WriteReply::None;
    QTest::newRow("twice") << u"AB 02 04 AB 02 04 "_qs << WriteReply::None;
    QTest::newRow("lower case") << u"ab 02 fb "_qs << WriteReply::None;
    QTest::newRow("eeprom written") << u"AB 02 0A "_qs << WriteReply::None;
    QTest::newRow("nothing") << QString() << WriteReply::None;
}

void TestProtocol::writeBlockReply()
{
    QFETCH(QString, reply);
    QFETCH(WriteReply, expected);
    QCOMPARE(protocol::writeBlockReply(reply), expected);
}

void TestProtocol::readEepromReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<ReadReply>("expected");

    QTest::newRow("4 bytes, one data byte") << u"AB 03 09 41 "_qs << ReadReply::Data;
    QTest::newRow("many bytes") << u"AB 06 09 00 01 02 03 "_qs << ReadReply::Data;
    QTest::newRow("253 bytes, the most")
        << u"AB FF 09 "_qs + repeated(u"41 ", 253) << ReadReply::Data;
    QTest::newRow("data bytes like a failure") << u"AB 05 09 AB 02 F6 "_qs << ReadReply::Data;
    // A data reply is recognised by its head: AB, the length n + 2, the code 09.
    QTest::newRow("4 bytes, head of zeros") << u"00 00 00 00 "_qs << ReadReply::None;
    QTest::newRow("noise byte before a reply") << u"5A AB 03 09 41 "_qs << ReadReply::None;
    QTest::newRow("reply and a noise byte") << u"AB 03 09 41 5A "_qs << ReadReply::None;
    QTest::newRow("length one short") << u"AB 05 09 00 01 02 03 "_qs << ReadReply::None;
    QTest::newRow("length one long") << u"AB 07 09 00 01 02 03 "_qs << ReadReply::None;
    QTest::newRow("block code 03") << u"AB 03 03 41 "_qs << ReadReply::None;
    QTest::newRow("header AA") << u"AA 03 09 41 "_qs << ReadReply::None;
    QTest::newRow("lower case head") << u"ab 03 09 41 "_qs << ReadReply::None;
    QTest::newRow("254 bytes: no length byte holds it")
        << u"AB FF 09 "_qs + repeated(u"41 ", 254) << ReadReply::None;
    QTest::newRow("failure and a further byte") << u"AB 02 F6 00 "_qs << ReadReply::None;
    QTest::newRow("failure") << u"AB 02 F6 "_qs << ReadReply::Failed;
    QTest::newRow("failure lower case") << u"ab 02 f6 "_qs << ReadReply::None;
    QTest::newRow("other 3 bytes") << u"AB 02 09 "_qs << ReadReply::None;
    QTest::newRow("2 bytes") << u"AB 02 "_qs << ReadReply::None;
    QTest::newRow("1 byte") << u"F6 "_qs << ReadReply::None;
    QTest::newRow("nothing") << QString() << ReadReply::None;
}

void TestProtocol::readEepromReply()
{
    QFETCH(QString, reply);
    QFETCH(ReadReply, expected);
    QCOMPARE(protocol::readEepromReply(reply), expected);
}

void TestProtocol::writeEepromReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<WriteReply>("expected");

    QTest::newRow("written") << u"AB 02 0A "_qs << WriteReply::Success;
    QTest::newRow("not written") << u"AB 02 F5 "_qs << WriteReply::Failed;
    QTest::newRow("block written") << u"AB 02 04 "_qs << WriteReply::None;
    QTest::newRow("lower case") << u"ab 02 0a "_qs << WriteReply::None;
    QTest::newRow("written and a further byte") << u"AB 02 0A 00 "_qs << WriteReply::None;
    QTest::newRow("nothing") << QString() << WriteReply::None;
}

void TestProtocol::writeEepromReply()
{
    QFETCH(QString, reply);
    QFETCH(WriteReply, expected);
    QCOMPARE(protocol::writeEepromReply(reply), expected);
}

void TestProtocol::modeReport_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<ModeReport>("expected");

    QTest::newRow("card SN: serial number")
        << Function::CardSerialNumbers << u"12 34 56 78 "_qs << ModeReport::SerialNumber;
    QTest::newRow("card SN: any 12 characters")
        << Function::CardSerialNumbers << u"03 03 03 03 "_qs << ModeReport::SerialNumber;
    QTest::newRow("card SN: first half")
        << Function::CardSerialNumbers << u"12 34 "_qs << ModeReport::None;
    QTest::newRow("card SN: second half")
        << Function::CardSerialNumbers << u"56 78 "_qs << ModeReport::None;
    QTest::newRow("card SN: two serial numbers")
        << Function::CardSerialNumbers << u"12 34 56 78 9A BC DE F0 "_qs << ModeReport::None;
    QTest::newRow("card SN: result byte")
        << Function::CardSerialNumbers << u"03 "_qs << ModeReport::None;
    QTest::newRow("card SN: nothing")
        << Function::CardSerialNumbers << QString() << ModeReport::None;

    QTest::newRow("add: added") << Function::AddToList << u"03 "_qs << ModeReport::AddSuccess;
    QTest::newRow("add: not added") << Function::AddToList << u"FC "_qs << ModeReport::UnableToAdd;
    QTest::newRow("add: two result bytes")
        << Function::AddToList << u"03 03 "_qs << ModeReport::None;
    QTest::newRow("add: remove's byte") << Function::AddToList << u"05 "_qs << ModeReport::None;
    QTest::newRow("add: serial number")
        << Function::AddToList << u"12 34 56 78 "_qs << ModeReport::None;
    QTest::newRow("add: lower case") << Function::AddToList << u"fc "_qs << ModeReport::None;

    QTest::newRow("remove: removed")
        << Function::RemoveFromList << u"05 "_qs << ModeReport::DeleteSuccess;
    QTest::newRow("remove: not removed")
        << Function::RemoveFromList << u"FA "_qs << ModeReport::UnableToDelete;
    QTest::newRow("remove: add's byte")
        << Function::RemoveFromList << u"03 "_qs << ModeReport::None;

    QTest::newRow("check: in list") << Function::CheckList << u"04 "_qs << ModeReport::Yes;
    QTest::newRow("check: not in list") << Function::CheckList << u"FB "_qs << ModeReport::No;
    QTest::newRow("check: no final space") << Function::CheckList << u"04"_qs << ModeReport::None;
    QTest::newRow("check: lower case") << Function::CheckList << u"fb "_qs << ModeReport::None;

    QTest::newRow("card type: card type") << Function::CardType << u"03 "_qs << ModeReport::None;
    QTest::newRow("card block: block window")
        << Function::CardBlock << u"12 34 56 78 "_qs << ModeReport::None;
}

void TestProtocol::modeReport()
{
    QFETCH(Function, function);
    QFETCH(QString, reply);
    QFETCH(ModeReport, expected);
    QCOMPARE(protocol::modeReport(function, reply), expected);
}

QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
