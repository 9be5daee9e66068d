#include "Bytes.h"
#include "sim/Engine.h"
#include "sim/UartLine.h"

#include <QTest>
#include <algorithm>
#include <limits>

using namespace rfid::sim;

namespace {

const Uid kUid = hexArray<4>("4A 6B 2C 91");

// The tool's end of the line, on a clock the test moves by hand.
struct Line
{
    Engine engine;
    Millis now = 0;

    void send(std::string_view hex)
    {
        const Bytes bytes = hexBytes(hex);
        engine.feed(bytes.data(), bytes.size(), now);
    }
    // Everything written by the time given, one write after another.
    QByteArray collect(Millis until)
    {
        now = std::max(now, until);
        QByteArray out;
        for (const Bytes &write : engine.poll(now))
            out += toByteArray(write);
        return out;
    }
    // Moves well past the inter-byte gap and gives what was written meanwhile.
    QByteArray settle() { return collect(now + 200); }
    QByteArray exchange(std::string_view hex)
    {
        send(hex);
        return settle();
    }
    // Keeps line time at baud, answering processing ms after a frame.
    void pace(int baud, Millis processing = 10)
    {
        Pacing pacing;
        pacing.paced = true;
        pacing.processing = processing;
        engine.setPacing(pacing, now);
        engine.setBaudRate(baud, now);
    }
    // Polls every millisecond up to until, as the pty front end does while a
    // reply goes out, and gives each byte written with the time it came.
    std::vector<std::pair<Millis, std::uint8_t>> timedBytes(Millis until)
    {
        std::vector<std::pair<Millis, std::uint8_t>> out;
        for (; now <= until; ++now) {
            for (const Bytes &write : engine.poll(now)) {
                for (std::uint8_t byte : write)
                    out.emplace_back(now, byte);
            }
        }
        now = until;
        return out;
    }
};

// Milliseconds that count bytes take on the line: 10 bits a byte.
double lineMs(qsizetype count, int baud)
{
    return double(count) * 10'000.0 / baud;
}

QByteArray bytesOf(const std::vector<std::pair<Millis, std::uint8_t>> &timed)
{
    QByteArray out;
    for (const auto &[at, byte] : timed)
        out.append(char(byte));
    return out;
}

} // namespace

class TestSimEngine : public QObject
{
    Q_OBJECT

private slots:
    void heardAtAnotherRate_data();
    void heardAtAnotherRate();
    void commands_data();
    void commands();
    void writtenBlockReadsBack();
    void eepromCover_data();
    void eepromCover();
    void eepromLengthMismatch_data();
    void eepromLengthMismatch();

    void framing_data();
    void framing();
    void replyWaitsForTheGap();
    void modeCommandMustComeAlone_data();
    void modeCommandMustComeAlone();

    void serialNumberMode();
    void listModes_data();
    void listModes();
    void framesAnsweredInAMode();
    void autoTap();

    void pacedTiming_data();
    void pacedTiming();
    void arrivalsQueueBehindEachOther();
    void rateChangeDuringAReply();
    void pacedNoiseStaysOutsideFrames_data();
    void pacedNoiseStaysOutsideFrames();
    void reportsBeyondTheLineRateAreDropped();
    void receiveFifo_data();
    void receiveFifo();
    void unpacedTakesEverything();
    void bytesHeldBackFollowBackToBack_data();
    void bytesHeldBackFollowBackToBack();
    void hangUpDropsWhatIsPending_data();
    void hangUpDropsWhatIsPending();
    void optionsAreBounded();

    void replyDelay();
    void splitReplies();
    void ignoreEvery();
    void dropWrites();
    void noise();
};

void TestSimEngine::commands_data()
{
    QTest::addColumn<QString>("card"); // S50, S70 or none, UID 4A 6B 2C 91
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    const QString s50 = u"S50"_qs, s70 = u"S70"_qs, none = u"none"_qs;
    const QByteArray zeros16(16, '\0');
    const QByteArray transportTrailer = hex("000000000000 FF0780 69 FFFFFFFFFFFF");

    QTest::newRow("card type S50") << s50 << hex("AB 02 01") << hex("AB 04 01 04 00");
    QTest::newRow("card type S70") << s70 << hex("AB 02 01") << hex("AB 04 01 02 00");
    QTest::newRow("card type no card") << none << hex("AB 02 01") << hex("AB 02 FE");

    QTest::newRow("read data block key A")
        << s50 << hex("AB 0A 03 01 00 FFFFFFFFFFFF") << hex("AB 12 03") + zeros16;
    QTest::newRow("read block 0") << s50 << hex("AB 0A 03 00 00 FFFFFFFFFFFF")
                                  << hex("AB 12 03 4A6B2C91 9C 08 0400 6263646566676869");
    QTest::newRow("read trailer") << s50 << hex("AB 0A 03 03 00 FFFFFFFFFFFF")
                                  << hex("AB 12 03") + transportTrailer;
    QTest::newRow("read S70 block 255")
        << s70 << hex("AB 0A 03 FF 00 FFFFFFFFFFFF") << hex("AB 12 03") + transportTrailer;
    QTest::newRow("read wrong key") << s50 << hex("AB 0A 03 01 00 FFFFFFFFFF00") << hex("AB 02 FC");
    QTest::newRow("read key B while readable")
        << s50 << hex("AB 0A 03 01 01 FFFFFFFFFFFF") << hex("AB 02 FC");
    QTest::newRow("read beyond S50")
        << s50 << hex("AB 0A 03 40 00 FFFFFFFFFFFF") << hex("AB 02 FC");
    QTest::newRow("read no card") << none << hex("AB 0A 03 01 00 FFFFFFFFFFFF") << hex("AB 02 FC");
    QTest::newRow("read key type 02")
        << s50 << hex("AB 0A 03 01 02 FFFFFFFFFFFF") << hex("AB 02 FC");
    QTest::newRow("read key one byte short")
        << s50 << hex("AB 09 03 01 00 FFFFFFFFFF") << hex("AB 02 FC");

    const QByteArray data = hex("00112233445566778899AABBCCDDEEFF");
    QTest::newRow("write data block")
        << s50 << hex("AB 1A 04 01 00 FFFFFFFFFFFF") + data << hex("AB 02 04");
    QTest::newRow("write block 0")
        << s50 << hex("AB 1A 04 00 00 FFFFFFFFFFFF") + data << hex("AB 02 FB");
    QTest::newRow("write wrong key")
        << s50 << hex("AB 1A 04 01 00 000000000000") + data << hex("AB 02 FB");
    QTest::newRow("write key B while readable")
        << s50 << hex("AB 1A 04 01 01 FFFFFFFFFFFF") + data << hex("AB 02 FB");
    QTest::newRow("write beyond S50")
        << s50 << hex("AB 1A 04 40 00 FFFFFFFFFFFF") + data << hex("AB 02 FB");
    QTest::newRow("write S70 block 254")
        << s70 << hex("AB 1A 04 FE 00 FFFFFFFFFFFF") + data << hex("AB 02 04");
    QTest::newRow("write no card")
        << none << hex("AB 1A 04 01 00 FFFFFFFFFFFF") + data << hex("AB 02 FB");
    QTest::newRow("write data one byte short")
        << s50 << hex("AB 19 04 01 00 FFFFFFFFFFFF") + data.left(15) << hex("AB 02 FB");

    QTest::newRow("read EEPROM") << none << hex("AB 05 09 12 34 04") << hex("AB 06 09 FFFFFFFF");
    QTest::newRow("read EEPROM last byte")
        << none << hex("AB 05 09 FF FF 01") << hex("AB 03 09 FF");
    QTest::newRow("read EEPROM 253 bytes")
        << none << hex("AB 05 09 00 00 FD") << hex("AB FF 09") + QByteArray(253, '\xFF');
    QTest::newRow("read EEPROM 254 bytes") << none << hex("AB 05 09 00 00 FE") << hex("AB 02 F6");
    QTest::newRow("read EEPROM count 0") << none << hex("AB 05 09 00 00 00") << hex("AB 02 F6");
    QTest::newRow("read EEPROM past the end")
        << none << hex("AB 05 09 FF FF 02") << hex("AB 02 F6");
    QTest::newRow("write EEPROM") << none << hex("AB 09 0A 00 00 10 01020304") << hex("AB 02 0A");
    QTest::newRow("write EEPROM to sector end")
        << none << hex("AB 07 0A 00 01 FE 0102") << hex("AB 02 0A");
    QTest::newRow("write EEPROM across sectors")
        << none << hex("AB 07 0A 00 01 FF 0102") << hex("AB 02 F5");
    QTest::newRow("write EEPROM past the end")
        << none << hex("AB 07 0A 01 FF FF 0102") << hex("AB 02 F5");
    QTest::newRow("write EEPROM no data") << none << hex("AB 05 0A 00 00 10") << hex("AB 02 F5");
    QTest::newRow("write EEPROM cover 02")
        << none << hex("AB 06 0A 02 00 10 01") << hex("AB 02 F5");

    QTest::newRow("end function") << s50 << hex("AB 02 10") << hex("AB 02 10");
    QTest::newRow("end function with a parameter") << s50 << hex("AB 03 10 00") << QByteArray();
    QTest::newRow("card type with a parameter") << s50 << hex("AB 03 01 00") << QByteArray();
    QTest::newRow("unknown code") << s50 << hex("AB 02 55") << QByteArray();
}

void TestSimEngine::commands()
{
    QFETCH(QString, card);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    Line line;
    if (card != u"none"_qs)
        line.engine.placeCard(Card(card == u"S50"_qs ? CardType::S50 : CardType::S70, kUid), 0);
    QCOMPARE(line.exchange(request.toHex().toStdString()), reply);
}

void TestSimEngine::writtenBlockReadsBack()
{
    Line line;
    line.engine.placeCard(Card(CardType::S70, kUid), 0);
    QCOMPARE(line.exchange("AB 1A 04 80 00 FFFFFFFFFFFF 00112233445566778899AABBCCDDEEFF"),
             hex("AB 02 04"));
    QCOMPARE(line.exchange("AB 0A 03 80 00 FFFFFFFFFFFF"),
             hex("AB 12 03 00112233445566778899AABBCCDDEEFF"));
    QCOMPARE(line.exchange("AB 0A 03 7F 00 FFFFFFFFFFFF"),
             hex("AB 12 03 000000000000 FF0780 69 FFFFFFFFFFFF"));
}

void TestSimEngine::eepromCover_data()
{
    QTest::addColumn<QByteArray>("before"); // at 0010-0013
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no cover over FF")
        << hex("FFFFFFFF") << hex("AB 07 0A 00 00 11 0102") << hex("AB 02 0A") << hex("FF0102FF");
    QTest::newRow("no cover over data")
        << hex("FF55FFFF") << hex("AB 07 0A 00 00 11 0102") << hex("AB 02 F5") << hex("FF55FFFF");
    QTest::newRow("no cover next to data")
        << hex("55FFFF55") << hex("AB 07 0A 00 00 11 0102") << hex("AB 02 0A") << hex("55010255");
    QTest::newRow("cover over data")
        << hex("FF5555FF") << hex("AB 07 0A 01 00 11 0102") << hex("AB 02 0A") << hex("FF0102FF");
}

void TestSimEngine::eepromCover()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, after);

    Line line;
    line.engine.eeprom().setBytes(0x10, Bytes(before.begin(), before.end()));
    QCOMPARE(line.exchange(request.toHex().toStdString()), reply);
    QCOMPARE(line.exchange("AB 05 09 00 10 04"), hex("AB 06 09") + after);
}

void TestSimEngine::eepromLengthMismatch_data()
{
    QTest::addColumn<QByteArray>("request");

    // Length 09 announces four data bytes.
    QTest::newRow("two data bytes") << hex("AB 09 0A 00 00 10 0102");
    QTest::newRow("six data bytes") << hex("AB 09 0A 00 00 10 010203040506");
}

void TestSimEngine::eepromLengthMismatch()
{
    QFETCH(QByteArray, request);

    Line line;
    QCOMPARE(line.exchange(request.toHex().toStdString()), hex("AB 02 F5"));
    QCOMPARE(toByteArray(line.engine.eeprom().bytes(0x10, 6)), QByteArray(6, '\xFF'));
    // The line is usable again right after.
    QCOMPARE(line.exchange("AB 09 0A 00 00 10 01020304"), hex("AB 02 0A"));
}

void TestSimEngine::framing_data()
{
    QTest::addColumn<QStringList>("steps"); // "MS HEX": these bytes arrive at MS
    QTest::addColumn<QByteArray>("output");

    const QByteArray s50 = hex("AB 04 01 04 00");
    QTest::newRow("one piece") << QStringList{u"0 AB0201"_qs} << s50;
    QTest::newRow("byte by byte, 49 ms apart")
        << QStringList{u"0 AB"_qs, u"49 02"_qs, u"98 01"_qs} << s50;
    QTest::newRow("garbage before the header") << QStringList{u"0 00FF1202AB0201"_qs} << s50;
    QTest::newRow("garbage alone") << QStringList{u"0 123456"_qs} << QByteArray();
    QTest::newRow("header alone") << QStringList{u"0 AB"_qs} << QByteArray();
    QTest::newRow("length 01 is no frame") << QStringList{u"0 AB01AB0201"_qs} << s50;
    QTest::newRow("partial frame dropped at the gap, next one answered")
        << QStringList{u"0 AB02"_qs, u"50 AB0201"_qs} << s50;
    QTest::newRow("partial read block dropped, header inside ignored")
        << QStringList{u"0 AB0A0301"_qs, u"20 AB0201"_qs, u"200 AB0201"_qs} << s50;
    QTest::newRow("truncated read block") << QStringList{u"0 AB0A0301 00FFFF"_qs} << QByteArray();
    QTest::newRow("extra byte within the gap drops the frame")
        << QStringList{u"0 AB020100"_qs} << QByteArray();
    QTest::newRow("extra byte 49 ms later drops the frame")
        << QStringList{u"0 AB0201"_qs, u"49 00"_qs} << QByteArray();
    QTest::newRow("extra byte after the gap is ignored")
        << QStringList{u"0 AB0201"_qs, u"50 00"_qs} << s50;
    QTest::newRow("two frames in one burst") << QStringList{u"0 AB0201AB0201"_qs} << QByteArray();
    QTest::newRow("two frames with a gap between")
        << QStringList{u"0 AB0201"_qs, u"50 AB0210"_qs} << s50 + hex("AB 02 10");
}

void TestSimEngine::framing()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, output);

    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    QByteArray written;
    for (const QString &step : steps) {
        const QStringList parts = step.split(u' ');
        const Millis at = parts.first().toLongLong();
        written += line.collect(at);
        line.send(parts.mid(1).join(QString()).toStdString());
    }
    written += line.settle();
    QCOMPARE(written, output);
}

void TestSimEngine::replyWaitsForTheGap()
{
    Line line;
    line.send("AB 02 01");
    QCOMPARE(line.engine.nextDeadline(), std::optional<Millis>(50));
    QCOMPARE(line.collect(49), QByteArray());
    QCOMPARE(line.collect(50), hex("AB 02 FE"));
    QCOMPARE(line.engine.nextDeadline(), std::nullopt);
}

void TestSimEngine::modeCommandMustComeAlone_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Mode>("mode");

    QTest::newRow("alone") << QStringList{u"0 03"_qs} << Mode::AddToList;
    QTest::newRow("each mode byte")
        << QStringList{u"0 02"_qs, u"50 05"_qs, u"100 04"_qs} << Mode::CheckList;
    QTest::newRow("after garbage in the same burst") << QStringList{u"0 1103"_qs} << Mode::Idle;
    QTest::newRow("followed within the gap") << QStringList{u"0 03"_qs, u"49 11"_qs} << Mode::Idle;
    QTest::newRow("two mode bytes at once") << QStringList{u"0 0203"_qs} << Mode::Idle;
    QTest::newRow("inside a frame") << QStringList{u"0 AB0A0302"_qs} << Mode::Idle;
    QTest::newRow("not a mode byte") << QStringList{u"0 06"_qs} << Mode::Idle;
    QTest::newRow("end function leaves the mode")
        << QStringList{u"0 05"_qs, u"100 AB0210"_qs} << Mode::Idle;
}

void TestSimEngine::modeCommandMustComeAlone()
{
    QFETCH(QStringList, steps);
    QFETCH(Mode, mode);

    Line line;
    for (const QString &step : steps) {
        const QStringList parts = step.split(u' ');
        line.collect(parts.first().toLongLong());
        line.send(parts.at(1).toStdString());
    }
    line.settle();
    QCOMPARE(line.engine.mode(), mode);
}

void TestSimEngine::serialNumberMode()
{
    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    QCOMPARE(line.settle(), QByteArray()); // no mode: a presentation says nothing

    // A card already lying there is reported once on entering the mode.
    QCOMPARE(line.exchange("02"), hex("4A 6B 2C 91"));
    QCOMPARE(line.settle(), QByteArray());
    QVERIFY(line.engine.tap(line.now));
    QCOMPARE(line.settle(), hex("4A 6B 2C 91"));

    line.engine.placeCard(Card(CardType::S70, hexArray<4>("01 02 03 04")), line.now);
    QCOMPARE(line.settle(), hex("01 02 03 04"));
    line.engine.removeCard();
    QVERIFY(!line.engine.tap(line.now));
    QCOMPARE(line.settle(), QByteArray());

    QCOMPARE(line.exchange("AB 02 10"), hex("AB 02 10"));
    line.engine.placeCard(Card(CardType::S50, kUid), line.now);
    QCOMPARE(line.settle(), QByteArray());
}

void TestSimEngine::listModes_data()
{
    QTest::addColumn<QByteArray>("modeByte");
    QTest::addColumn<int>("othersListed"); // UIDs other than the card's
    QTest::addColumn<bool>("cardListed");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("cardListedAfter");

    QTest::newRow("add new") << hex("03") << 0 << false << hex("03") << true;
    QTest::newRow("add listed") << hex("03") << 0 << true << hex("FC") << true;
    QTest::newRow("add as the 32nd") << hex("03") << 31 << false << hex("03") << true;
    QTest::newRow("add to a full list") << hex("03") << 32 << false << hex("FC") << false;
    QTest::newRow("remove listed") << hex("05") << 3 << true << hex("05") << false;
    QTest::newRow("remove not listed") << hex("05") << 3 << false << hex("FA") << false;
    QTest::newRow("check listed") << hex("04") << 0 << true << hex("04") << true;
    QTest::newRow("check last of a full list") << hex("04") << 31 << true << hex("04") << true;
    QTest::newRow("check not listed") << hex("04") << 32 << false << hex("FB") << false;
}

void TestSimEngine::listModes()
{
    QFETCH(QByteArray, modeByte);
    QFETCH(int, othersListed);
    QFETCH(bool, cardListed);
    QFETCH(QByteArray, report);
    QFETCH(bool, cardListedAfter);

    Line line;
    std::vector<Uid> listed;
    for (int i = 0; i < othersListed; ++i)
        listed.push_back(Uid{0x10, 0x20, 0x30, std::uint8_t(i)});
    if (cardListed)
        listed.push_back(kUid);
    line.engine.cardList().assign(listed);
    line.engine.placeCard(Card(CardType::S50, kUid), 0);

    // Unlike serial-number mode, the list modes wait for a presentation.
    QCOMPARE(line.exchange(modeByte.toHex().toStdString()), QByteArray());
    QVERIFY(line.engine.tap(line.now));
    QCOMPARE(line.settle(), report);
    QCOMPARE(line.engine.cardList().contains(kUid), cardListedAfter);
    QVERIFY(line.engine.cardList().uids().size() <= 32);
}

void TestSimEngine::framesAnsweredInAMode()
{
    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    line.exchange("03");
    QCOMPARE(line.exchange("AB 02 01"), hex("AB 04 01 04 00"));
    QCOMPARE(line.engine.mode(), Mode::AddToList);
    line.engine.tap(line.now);
    QCOMPARE(line.settle(), hex("03"));
}

void TestSimEngine::autoTap()
{
    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    line.engine.setAutoTapInterval(1000, 0);
    QCOMPARE(line.collect(999), QByteArray()); // idle: presentations say nothing
    line.exchange("04");                       // check mode, at 999
    QCOMPARE(line.collect(1999), QByteArray());
    QCOMPARE(line.collect(2000), hex("FB"));
    QCOMPARE(line.engine.nextDeadline(), std::optional<Millis>(3000));
    QCOMPARE(line.collect(3000), hex("FB"));
}

void TestSimEngine::replyDelay()
{
    Line line;
    FaultOptions faults;
    faults.replyDelay = 120;
    line.engine.setFaults(faults, 0);
    line.send("AB 02 01");
    QCOMPARE(line.collect(169), QByteArray());
    QCOMPARE(line.collect(170), hex("AB 02 FE"));
}

void TestSimEngine::splitReplies()
{
    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    FaultOptions faults;
    faults.splitReplies = true;
    line.engine.setFaults(faults, 0);
    line.send("AB 02 01");
    QCOMPARE(line.engine.poll(50), (std::vector<Bytes>{hexBytes("AB 04")}));
    QCOMPARE(line.engine.poll(79), std::vector<Bytes>{});
    QCOMPARE(line.engine.poll(80), (std::vector<Bytes>{hexBytes("01 04 00")}));
    // A one-byte report cannot be split.
    line.now = 80;
    line.exchange("03");
    line.engine.tap(line.now);
    QCOMPARE(line.engine.poll(line.now), (std::vector<Bytes>{hexBytes("03")}));
}

void TestSimEngine::ignoreEvery()
{
    Line line;
    FaultOptions faults;
    faults.ignoreEvery = 2;
    line.engine.setFaults(faults, 0);
    QCOMPARE(line.exchange("AB 02 01"), hex("AB 02 FE"));
    // The second command has no answer and no effect.
    QCOMPARE(line.exchange("AB 06 0A 00 00 10 55"), QByteArray());
    QCOMPARE(line.engine.eeprom().bytes(0x10, 1), hexBytes("FF"));
    QCOMPARE(line.exchange("AB 06 0A 00 00 10 55"), hex("AB 02 0A"));
    QCOMPARE(line.exchange("02"), QByteArray()); // the fourth: a mode command
    QCOMPARE(line.engine.mode(), Mode::Idle);
    QCOMPARE(line.exchange("AB 02 01"), hex("AB 02 FE"));
}

// Every second accepted write is acknowledged and lost; refused writes do
// not count.
void TestSimEngine::dropWrites()
{
    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    FaultOptions faults;
    faults.dropWrites = 2;
    line.engine.setFaults(faults, 0);
    QCOMPARE(line.exchange("AB 1A 04 04 00 FFFFFFFFFFFF 11111111111111111111111111111111"),
             hex("AB 02 04"));
    QCOMPARE(line.exchange("AB 0A 03 04 00 FFFFFFFFFFFF"),
             hex("AB 12 03 11111111111111111111111111111111"));
    QCOMPARE(line.exchange("AB 1A 04 04 00 000000000000 22222222222222222222222222222222"),
             hex("AB 02 FB")); // refused: wrong key
    QCOMPARE(line.exchange("AB 1A 04 04 00 FFFFFFFFFFFF 33333333333333333333333333333333"),
             hex("AB 02 04")); // acknowledged, and lost
    QCOMPARE(line.exchange("AB 0A 03 04 00 FFFFFFFFFFFF"),
             hex("AB 12 03 11111111111111111111111111111111"));
    QCOMPARE(line.exchange("AB 09 0A 01 00 10 01020304"), hex("AB 02 0A"));
    QCOMPARE(line.engine.eeprom().bytes(0x10, 4), hexBytes("01020304"));
    QCOMPARE(line.exchange("AB 09 0A 01 00 10 05060708"), hex("AB 02 0A")); // lost
    QCOMPARE(line.engine.eeprom().bytes(0x10, 4), hexBytes("01020304"));
}

void TestSimEngine::noise()
{
    const auto noiseOf = [](std::uint32_t seed) {
        Engine engine;
        FaultOptions faults;
        faults.noiseInterval = 100;
        faults.noiseSeed = seed;
        engine.setFaults(faults, 0);
        std::vector<Bytes> writes;
        for (Millis at = 0; at <= 1000; at += 10) {
            for (Bytes &write : engine.poll(at))
                writes.push_back(std::move(write));
        }
        return writes;
    };
    const std::vector<Bytes> writes = noiseOf(7);
    QCOMPARE(writes.size(), std::size_t(10));
    for (const Bytes &write : writes)
        QVERIFY(write.size() >= 1 && write.size() <= 3);
    QCOMPARE(noiseOf(7), writes);
    QVERIFY(noiseOf(8) != writes);

    // Noise does not disturb the answers: with noise every 20 ms, before,
    // during and after the exchange, the answer still leaves whole, in a write
    // of its own, when the 50 ms gap after the command has passed.
    Engine engine;
    FaultOptions faults;
    faults.noiseInterval = 20;
    engine.setFaults(faults, 0);
    const Bytes request = hexBytes("AB 02 01");
    engine.feed(request.data(), request.size(), 5);
    std::vector<std::pair<Millis, Bytes>> timed;
    for (Millis now = 0; now <= 200; now += 5) {
        for (Bytes &write : engine.poll(now))
            timed.emplace_back(now, std::move(write));
    }
    const Bytes answer = hexBytes("AB 02 FE");
    const auto isAnswer = [&](const auto &write) { return write.second == answer; };
    QCOMPARE(std::count_if(timed.begin(), timed.end(), isAnswer), 1);
    const auto at = std::find_if(timed.begin(), timed.end(), isAnswer);
    QCOMPARE(at->first, Millis(55));
    QVERIFY2(std::any_of(timed.begin(), at, [](const auto &w) { return w.first > 5; }),
             "no noise between the command and its answer");
    QVERIFY2(std::next(at) != timed.end(), "no noise after the answer");
    for (auto write = timed.begin(); write != timed.end(); ++write) {
        if (write != at)
            QVERIFY(write->second.size() >= 1 && write->second.size() <= 3);
    }
}

void TestSimEngine::pacedTiming_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("processing");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("start"); // when the reply's first byte begins, exactly

    const int slow = 9600, fast = 115200;
    const QByteArray fdRead = hex("AB 05 09 00 00 FD");
    const QByteArray fdReply = hex("AB FF 09") + QByteArray(253, '\xFF');
    const QByteArray write250 = hex("AB FF 0A 00 00 00") + QByteArray(250, '\x5A');
    QTest::newRow("card type at 9600: answered 10 ms after its last byte")
        << slow << 10 << hex("AB 02 01") << hex("AB 04 01 04 00") << lineMs(3, slow) + 10;
    QTest::newRow("read block: 19-byte reply at 9600")
        << slow << 10 << hex("AB 0A 03 01 00 FFFFFFFFFFFF") << hex("AB 12 03") + QByteArray(16, 0)
        << lineMs(11, slow) + 10;
    QTest::newRow("FD EEPROM read at 9600")
        << slow << 10 << fdRead << fdReply << lineMs(6, slow) + 10;
    QTest::newRow("FD EEPROM read at 115200")
        << fast << 10 << fdRead << fdReply << lineMs(6, fast) + 10;
    QTest::newRow("250-byte EEPROM write at 9600")
        << slow << 10 << write250 << hex("AB 02 0A") << lineMs(256, slow) + 10;
    QTest::newRow("processing 0") << slow << 0 << hex("AB 02 01") << hex("AB 04 01 04 00")
                                  << lineMs(3, slow);
    QTest::newRow("processing 100")
        << slow << 100 << hex("AB 02 01") << hex("AB 04 01 04 00") << lineMs(3, slow) + 100;
    QTest::newRow("write cut short waits the 50 ms gap")
        << slow << 10 << hex("AB 09 0A 00 00 10 0102") << hex("AB 02 F5") << lineMs(8, slow) + 50;
    QTest::newRow("write too long waits the 50 ms gap")
        << slow << 10 << hex("AB 07 0A 00 00 10 010203") << hex("AB 02 F5") << lineMs(9, slow) + 50;
    QTest::newRow("mode command waits the 50 ms gap, then reports")
        << slow << 10 << hex("02") << hex("4A 6B 2C 91") << lineMs(1, slow) + 50;
}

// Every byte of the reply leaves once its line time after the start has
// passed, and no earlier: the k-th at start + k byte times, rounded up to the
// millisecond the front end polls at (the two roundings allow 2 ms).
void TestSimEngine::pacedTiming()
{
    QFETCH(int, baud);
    QFETCH(int, processing);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(double, start);

    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    line.pace(baud, processing);
    line.send(request.toHex().toStdString());
    const auto timed = line.timedBytes(Millis(start + lineMs(reply.size(), baud)) + 500);
    QCOMPARE(bytesOf(timed), reply);
    for (std::size_t k = 0; k < timed.size(); ++k) {
        const double due = start + lineMs(qsizetype(k) + 1, baud);
        const Millis at = timed[k].first;
        QVERIFY2(at >= due && at <= due + 2,
                 qPrintable(u"byte %1 at %2 ms, due at %3 ms"_qs.arg(k).arg(at).arg(due)));
    }
}

void TestSimEngine::arrivalsQueueBehindEachOther()
{
    // The 256 bytes of a 250-byte EEPROM write, handed over in two parts 50 ms
    // apart, still need 256 byte times on the line: the second part waits for
    // the first.
    Line line;
    line.pace(9600);
    const QByteArray request = hex("AB FF 0A 00 00 00") + QByteArray(250, '\x5A');
    line.send(request.left(128).toHex().toStdString());
    QCOMPARE(bytesOf(line.timedBytes(50)), QByteArray());
    line.send(request.mid(128).toHex().toStdString());
    const auto timed = line.timedBytes(400);
    QCOMPARE(bytesOf(timed), hex("AB 02 0A"));
    QVERIFY2(timed.front().first >= lineMs(257, 9600) + 10,
             qPrintable(QString::number(timed.front().first)));
}

void TestSimEngine::rateChangeDuringAReply()
{
    // The tool switches to 115200 while the 256 bytes of an FD EEPROM reply
    // go out at 9600:
    // what is left goes at the new rate.
    Line line;
    line.pace(9600);
    line.send("AB 05 09 00 00 FD");
    const auto before = line.timedBytes(100);
    QVERIFY(before.size() > 50 && before.size() < 100);
    line.engine.setBaudRate(115'200, line.now);
    const auto after = line.timedBytes(400);
    QCOMPARE(before.size() + after.size(), std::size_t(256));
    const double rest = lineMs(qsizetype(after.size()), 115'200);
    QVERIFY2(after.back().first <= 100 + rest + 2, qPrintable(QString::number(after.back().first)));
}

void TestSimEngine::pacedNoiseStaysOutsideFrames_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("whole reply") << false;
    QTest::newRow("split reply") << true;
}

// Noise every 3 ms is faster than the line at 9600 can carry three bytes; it
// waits while a reply goes out, and the reply reaches the tool unbroken.
void TestSimEngine::pacedNoiseStaysOutsideFrames()
{
    QFETCH(bool, split);

    Line line;
    Bytes pattern(253);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = std::uint8_t(i);
    line.engine.eeprom().setBytes(0, pattern);
    FaultOptions faults;
    faults.noiseInterval = 3;
    faults.noiseSeed = 11;
    faults.splitReplies = split;
    line.engine.setFaults(faults, 0);
    line.pace(9600);
    line.timedBytes(100);
    line.send("AB 05 09 00 00 FD");
    const QByteArray all = bytesOf(line.timedBytes(800));
    const QByteArray reply = hex("AB FF 09") + toByteArray(pattern);
    const qsizetype at = all.indexOf(reply);
    QVERIFY2(at > 0, "the reply is broken up, or no noise came before it");
    QVERIFY2(all.size() > at + reply.size(), "no noise after the reply");
}

void TestSimEngine::reportsBeyondTheLineRateAreDropped()
{
    // Auto-tap every millisecond in serial-number mode makes four bytes a
    // millisecond, four times what 9600 baud carries. What waits is bounded:
    // once the taps stop, the line empties within the module's buffer.
    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    line.pace(9600);
    line.send("02");
    line.engine.setAutoTapInterval(1, line.now);
    line.timedBytes(5000);
    line.engine.setAutoTapInterval(0, line.now);
    const auto rest = line.timedBytes(line.now + 20'000);
    // The buffer, and the report already on its way.
    QVERIFY2(rest.size() <= 4096 + 4, qPrintable(QString::number(rest.size())));
    QVERIFY(rest.size() > 1000);
    // The module answers again once the line is free.
    QCOMPARE(line.exchange("AB 02 01"), hex("AB 04 01 04 00"));
}

void TestSimEngine::receiveFifo_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("taken");    // bytes taken at once by an idle line
    QTest::addColumn<int>("refillAt"); // ms: when it takes bytes again
    // 20 ms of line time; taken again once 10 ms are left.
    QTest::newRow("9600: 19 bytes, on the line until 20 ms") << 9600 << 19 << 10;
    QTest::newRow("115200: 230 bytes, on the line until 20 ms") << 115200 << 230 << 10;
    QTest::newRow("300: one byte, although it takes 34 ms") << 300 << 1 << 24;
}

// Paced, the module takes no more bytes than cross the line within its FIFO's
// time, and takes more only once it has drained.
void TestSimEngine::receiveFifo()
{
    QFETCH(int, baud);
    QFETCH(int, taken);
    QFETCH(int, refillAt);

    Line line;
    line.pace(baud);
    QCOMPARE(line.engine.receiveRoom(0), std::size_t(taken));
    const Bytes ignored(std::size_t(taken), 0x10);
    line.engine.feed(ignored.data(), ignored.size(), 0);
    QCOMPARE(line.engine.receiveRoom(0), std::size_t(0));
    QCOMPARE(line.engine.receiveRoomAt(), std::optional<Millis>(refillAt));
    QCOMPARE(line.engine.receiveRoom(refillAt - 1), std::size_t(0));
    QVERIFY(line.engine.receiveRoom(refillAt) > 0);
}

// Without pacing every byte counts as arrived when read: nothing is held back.
void TestSimEngine::unpacedTakesEverything()
{
    Line line;
    const Bytes flood(100'000, 0x10);
    line.engine.feed(flood.data(), flood.size(), 0);
    QCOMPARE(line.engine.receiveRoom(0), std::numeric_limits<std::size_t>::max());
    QCOMPARE(line.engine.receiveRoomAt(), std::nullopt);
}

void TestSimEngine::bytesHeldBackFollowBackToBack_data()
{
    QTest::addColumn<bool>("heldBack");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("held back in the pty: as one write") << true << hex("AB 02 0A");
    QTest::newRow("written late by the tool: cut short") << false << hex("AB 02 F5");
}

// The front end takes the first bytes of a 250-byte EEPROM write at 9600 and
// comes back for the rest 100 ms later, past the 50 ms gap. Bytes that waited
// in the pty while the receiver was full (fed with the time it filled up)
// follow the others back to back, as on a line their sender kept busy; bytes
// the tool wrote only then come after a gap that cuts the frame short.
void TestSimEngine::bytesHeldBackFollowBackToBack()
{
    QFETCH(bool, heldBack);
    QFETCH(QByteArray, reply);

    Line line;
    line.pace(9600);
    const QByteArray request = hex("AB FF 0A 00 00 00") + QByteArray(250, '\x5A');
    const auto bytes = reinterpret_cast<const std::uint8_t *>(request.constData());
    std::size_t fed = line.engine.receiveRoom(0);
    line.engine.feed(bytes, fed, 0);
    const std::optional<Millis> readAt = heldBack ? std::optional<Millis>(0) : std::nullopt;
    std::vector<std::pair<Millis, std::uint8_t>> timed;
    for (line.now = 100; line.now <= 1000; ++line.now) {
        const std::size_t room =
            std::min(line.engine.receiveRoom(line.now, readAt), std::size_t(request.size()) - fed);
        line.engine.feed(bytes + fed, room, line.now, readAt);
        fed += room;
        for (const Bytes &write : line.engine.poll(line.now)) {
            for (std::uint8_t byte : write)
                timed.emplace_back(line.now, byte);
        }
    }
    QCOMPARE(bytesOf(timed), reply);
    if (heldBack) { // to the millisecond as the whole write handed over at once
        Line whole;
        whole.pace(9600);
        whole.send(request.toHex().toStdString());
        QCOMPARE(timed, whole.timedBytes(1000));
    }
}

void TestSimEngine::hangUpDropsWhatIsPending_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("hangUpAt");  // ms after it was sent at 9600
    QTest::addColumn<int>("nextAfter"); // ms after the hang-up: the next opening's command
    QTest::addColumn<Mode>("mode");     // after it all

    // AB 02 01 has arrived at 4 ms and is answered at 14.
    QTest::newRow("a frame waiting for its processing time")
        << hex("AB 02 01") << 6 << 0 << Mode::Idle;
    // 256 bytes from 17 ms to 284 ms.
    QTest::newRow("a reply half sent") << hex("AB 05 09 00 00 FD") << 100 << 0 << Mode::Idle;
    QTest::newRow("half a frame, the next command right after")
        << hex("AB 05 09 00") << 10 << 0 << Mode::Idle;
    QTest::newRow("a mode command waiting for its gap") << hex("02") << 20 << 1000 << Mode::Idle;
    QTest::newRow("a mode already entered stays") << hex("02") << 100 << 0 << Mode::SerialNumber;
}

// The tool lets go of the line: what the module has taken and not acted on
// and what it has not sent are dropped. The next opening's command gets its
// answer and nothing else.
void TestSimEngine::hangUpDropsWhatIsPending()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, hangUpAt);
    QFETCH(int, nextAfter);
    QFETCH(Mode, mode);

    Line line;
    line.engine.placeCard(Card(CardType::S50, kUid), 0);
    line.pace(9600);
    line.send(sent.toHex().toStdString());
    line.collect(hangUpAt);
    line.engine.hangUp();
    QByteArray after = line.collect(hangUpAt + nextAfter);
    line.send("AB 02 01");
    after += line.settle();
    QCOMPARE(after, hex("AB 04 01 04 00"));
    QCOMPARE(line.engine.mode(), mode);
}

void TestSimEngine::optionsAreBounded()
{
    Engine engine;
    FaultOptions faults;
    faults.replyDelay = std::numeric_limits<Millis>::max();
    faults.noiseInterval = std::numeric_limits<Millis>::max();
    faults.ignoreEvery = std::numeric_limits<int>::max();
    faults.dropWrites = std::numeric_limits<int>::max();
    engine.setFaults(faults, 0);
    QCOMPARE(engine.faults().replyDelay, Millis(600'000));
    QCOMPARE(engine.faults().noiseInterval, Millis(600'000));
    QCOMPARE(engine.faults().ignoreEvery, 1'000'000);
    QCOMPARE(engine.faults().dropWrites, 1'000'000);

    // A reply delayed by the most allowed still comes, at its time.
    faults = FaultOptions{};
    faults.replyDelay = std::numeric_limits<Millis>::max();
    engine.setFaults(faults, 0);
    const Bytes request = hexBytes("AB 02 01");
    engine.feed(request.data(), request.size(), 0);
    QCOMPARE(engine.poll(50).size(), std::size_t(0));
    QCOMPARE(engine.nextDeadline(), std::optional<Millis>(50 + 600'000));
    QCOMPARE(engine.poll(50 + 600'000), (std::vector<Bytes>{hexBytes("AB 02 FE")}));

    Pacing pacing{.paced = true, .processing = -5};
    engine.setPacing(pacing, 0);
    QCOMPARE(engine.pacing().processing, Millis(0));
    engine.setAutoTapInterval(std::numeric_limits<Millis>::max(), 0);
    QCOMPARE(engine.autoTapInterval(), Millis(86'400'000));
}

// 8N1 bits sampled in the middle of the receiver's bit times, worked out by
// hand: FF sent at 9600 is a start bit as long as two bits at 19200, so the
// first data bit reads 0; 00 sent at 19200 and read at 9600 has its stop bit
// and the idle line under data bits 3 to 7.
void TestSimEngine::heardAtAnotherRate_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("sentBaud");
    QTest::addColumn<int>("heardBaud");
    QTest::addColumn<QByteArray>("heard");
    QTest::newRow("at the same rate the bytes come through")
        << hex("AB0201") << 9600 << 9600 << hex("AB0201");
    QTest::newRow("FF sent at 9600 is FE at 19200") << hex("FF") << 9600 << 19200 << hex("FE");
    QTest::newRow("00 sent at 19200 is F8 at 9600") << hex("00") << 19200 << 9600 << hex("F8");
}

void TestSimEngine::heardAtAnotherRate()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, sentBaud);
    QFETCH(int, heardBaud);
    QFETCH(QByteArray, heard);
    const rfid::sim::Bytes bytes(sent.begin(), sent.end());
    const rfid::sim::Bytes got = rfid::sim::heardAtRate(bytes, sentBaud, heardBaud);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data()), qsizetype(got.size())), heard);
}

QTEST_APPLESS_MAIN(TestSimEngine)
#include "tst_simengine.moc"
