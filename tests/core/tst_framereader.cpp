/*
 * Checks the two readers that cut the received bytes into units. FrameReader looks for the reply
 * to one sent command and sorts the bytes into replies, other frames and strays; ReportReader
 * splits the unframed output of a mode into reports wherever the line pauses. Both are fed bytes
 * with an arrival time and then emptied with take(), so the tests simulate time with plain numbers
 * and never wait. finish() hands out what is still held at the end.
 */
#include "Bytes.h"
#include "core/FrameReader.h"

#include <QRandomGenerator>
#include <QTest>

using namespace rfid::core::protocol;

// Lets the type travel in the test tables, where QFETCH reads it back.
Q_DECLARE_METATYPE(Command)

namespace {

// Bytes that arrive at a time.
struct Arrival
{
    qint64 ms;
    QByteArray bytes;
};

// What a piece was, compactly: "reply AB0204", "frame AB0209", "stray 5A".
QString describe(const Piece &piece)
{
    // A kind that is neither Reply nor Frame is printed as stray.
    const char *kind = piece.kind == Piece::Kind::Reply   ? "reply"
                       : piece.kind == Piece::Kind::Frame ? "frame"
                                                          : "stray";
    // The first call fills %1 and %2 in one step and the second fills %3, giving for example
    // "reply AB0204@200".
    return QStringLiteral("%1 %2@%3")
        .arg(QLatin1String(kind), QString::fromLatin1(piece.bytes.toHex().toUpper()))
        .arg(piece.ms);
}

// A whole ReadBlock reply of 19 bytes. The length byte counts itself, the command and the data but
// not the AB: 1 + 1 + 16 = 18, or 12 hex.
const QByteArray kBlock = hex("AB1203") + QByteArray(16, 0x41);
// Must stay below kBlock: constants at this level are set up in the order they are written.
const QByteArray kBlockHex = kBlock.toHex().toUpper();

QString upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, and after
// Arrival, which it needs complete.
Q_DECLARE_METATYPE(QList<Arrival>)

class TestFrameReader : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void missing();
    void abandonBegun_data();
    void abandonBegun();
    void reports_data();
    void reports();
    void reportCloses_data();
    void reportCloses();
    void reportSizeLimit();
    void lineTime();
};

// The reply to the command sent, found among what arrives: the pieces in
// order, each with the arrival of its last byte.
void TestFrameReader::replies_data()
{
    QTest::addColumn<Command>("sent");
    QTest::addColumn<QList<Arrival>>("arrivals");
    QTest::addColumn<QStringList>("pieces");

    const QString block = QString::fromLatin1(kBlockHex);
    QTest::newRow("whole reply") << Command::WriteBlock << QList<Arrival>{{200, hex("AB0204")}}
                                 << QStringList{u"reply AB0204@200"_qs};
    // The reply is split into 11 and 8 bytes; its time is 230, when the last of them arrived.
    QTest::newRow("reply in two pieces 30 ms apart: one, at the last piece's time")
        << Command::ReadBlock << QList<Arrival>{{200, kBlock.left(11)}, {230, kBlock.sliced(11)}}
        << QStringList{u"reply "_qs + block + u"@230"_qs};
    QTest::newRow("reply in two pieces 100 ms apart: still one")
        << Command::ReadBlock << QList<Arrival>{{200, kBlock.left(11)}, {300, kBlock.sliced(11)}}
        << QStringList{u"reply "_qs + block + u"@300"_qs};
    QTest::newRow("noise before the reply")
        << Command::ReadBlock << QList<Arrival>{{200, hex("5A") + kBlock}}
        << QStringList{u"stray 5A@200"_qs, u"reply "_qs + block + u"@200"_qs};
    // Length 04 makes a frame of five bytes with its AB, so the sixth byte is left over as a
    // stray.
    QTest::newRow("card type, then a further byte")
        << Command::CardTypeRequest << QList<Arrival>{{200, hex("AB0401040000")}}
        << QStringList{u"reply AB04010400@200"_qs, u"stray 00@200"_qs};
    QTest::newRow("false header before the real reply")
        << Command::ReadBlock << QList<Arrival>{{200, hex("AB65") + kBlock}}
        << QStringList{u"stray AB@200"_qs, u"stray 65@200"_qs, u"reply "_qs + block + u"@200"_qs};
    // AB 40 09 announces 65 bytes. The whole block reply that follows matches the command sent, so
    // it wins over waiting for the rest. The given-up AB is one stray, and the bytes up to the
    // next AB are another.
    QTest::newRow("head of an EEPROM reply gives way to the block reply after it")
        << Command::ReadBlock << QList<Arrival>{{200, hex("AB4009") + kBlock}}
        << QStringList{u"stray AB@200"_qs, u"stray 4009@200"_qs, u"reply "_qs + block + u"@200"_qs};
    // Nothing comes out while the false head may still grow into a frame. The strays therefore
    // carry 250, when the block reply is whole, and not 200, when they arrived.
    QTest::newRow("held head of an EEPROM reply gives way once the block reply is whole")
        << Command::ReadBlock
        << QList<Arrival>{{200, hex("AB4009")}, {220, kBlock.left(10)}, {250, kBlock.sliced(10)}}
        << QStringList{u"stray AB@250"_qs, u"stray 4009@250"_qs, u"reply "_qs + block + u"@250"_qs};
    // Taken as a head, the first AB would have the second as its length. The reply is whole from
    // the second one: 09 counts itself, the command and seven data bytes.
    QTest::newRow("noise AB before an EEPROM reply: the reply is at the second AB")
        << Command::ReadEeprom << QList<Arrival>{{200, hex("ABAB0909") + hex("01020304050607")}}
        << QStringList{u"stray AB@200"_qs, u"reply AB090901020304050607@200"_qs};
    // The false head asks for 256 bytes, and the real reply begins at the fourth byte received. It
    // must be found even though it grows over several feeds behind that head.
    QTest::newRow("EEPROM reply after a long false head, byte by byte from its AB")
        << Command::ReadEeprom
        << QList<Arrival>{{200, hex("ABFF09AB")},
                          {210, hex("09")},
                          {220, hex("09")},
                          {230, hex("0102030405")},
                          {240, hex("0607")}}
        << QStringList{u"stray AB@240"_qs, u"stray FF09@240"_qs,
                       u"reply AB090901020304050607@240"_qs};
    QTest::newRow("noise AB before a card type reply")
        << Command::CardTypeRequest << QList<Arrival>{{200, hex("ABAB04010400")}}
        << QStringList{u"stray AB@200"_qs, u"reply AB04010400@200"_qs};
    // This frame is complete (06 counts itself, the command and four data bytes), so its contents
    // are not searched. Otherwise the AB 02 FC inside it would pass for a failure of the block
    // being read.
    QTest::newRow("late EEPROM reply holding a block failure: skipped whole")
        << Command::ReadBlock << QList<Arrival>{{5, hex("AB0609AB02FC00")}, {200, hex("AB02FC")}}
        << QStringList{u"frame AB0609AB02FC00@5"_qs, u"reply AB02FC@200"_qs};
    // A reader gives one reply; a further frame with the same bytes comes out as an ordinary
    // frame.
    QTest::newRow("a second reply after the reply")
        << Command::WriteEeprom << QList<Arrival>{{200, hex("AB020AAB020A")}}
        << QStringList{u"reply AB020A@200"_qs, u"frame AB020A@200"_qs};
    QTest::newRow("a reply to another command is no reply")
        << Command::WriteEeprom << QList<Arrival>{{200, hex("AB0204")}}
        << QStringList{u"frame AB0204@200"_qs};
    // A lone AB is held and not given out as a stray, because the next bytes may complete it.
    QTest::newRow("head split after AB")
        << Command::WriteBlock << QList<Arrival>{{200, hex("AB")}, {210, hex("02FB")}}
        << QStringList{u"reply AB02FB@210"_qs};
    // The longest frame: length FF counts 253 (FD hex) data bytes and two more, and the AB makes
    // 256 in all. The pieces bring 103, 100 and 53 bytes.
    QTest::newRow("FD EEPROM bytes in three pieces")
        << Command::ReadEeprom
        << QList<Arrival>{{200, hex("ABFF09") + QByteArray(100, 1)},
                          {300, QByteArray(100, 1)},
                          {370, QByteArray(53, 1)}}
        << QStringList{u"reply "_qs +
                       QString::fromLatin1((hex("ABFF09") + QByteArray(253, 1)).toHex().toUpper()) +
                       u"@370"_qs};
}

void TestFrameReader::replies()
{
    QFETCH(Command, sent);
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QStringList, pieces);

    FrameReader reader(sent);
    QStringList seen;
    for (const Arrival &a : arrivals) {
        // Taking after each feed proves that pieces are not given out twice or lost between calls;
        // the list covers all arrivals together.
        reader.feed(a.bytes, a.ms);
        for (const Piece &piece : reader.take())
            seen.append(describe(piece));
    }
    QCOMPARE(seen, pieces);
    // Whether a reply is due is read from the expected pieces, so the table needs no column for
    // it.
    QCOMPARE(reader.replyFound(), pieces.join(u' ').contains(u"reply"));
    QVERIFY(!reader.frameBegun());
}

// The bytes a begun frame still lacks, which the wait for it is made of.
void TestFrameReader::missing()
{
    FrameReader reader(Command::ReadEeprom);
    // With no frame begun nothing is lacking, whatever the largest reply is.
    QCOMPARE(reader.missing(256), 0);
    reader.feed(hex("AB"), 1);
    QCOMPARE(reader.missing(256), 255); // the head is not whole: the largest reply
    reader.feed(hex("FF09") + QByteArray(50, 0), 2);
    // The length is known now: FF stands for 256 bytes in all, of which 1 + 2 + 50 have arrived,
    // leaving 203.
    QCOMPARE(reader.missing(256), 256 - 53);
    // finish() gives out the held bytes as one stray; unlike abandonBegun(), it does not split
    // them at the AB to read the rest again.
    reader.finish(u"given up"_qs);
    const QList<Piece> held = reader.take();
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.front().kind, Piece::Kind::Stray);
    QCOMPARE(held.front().bytes.size(), 53);
    QCOMPARE(held.front().why, u"given up"_qs);
    QVERIFY(!reader.replyFound());
}

// When the wait for the reply ends with a frame begun, the begun frame's AB
// is given up and what was held after it is read again.
void TestFrameReader::abandonBegun_data()
{
    QTest::addColumn<Command>("sent");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("pieces"); // after abandonBegun
    QTest::addColumn<int>("missing");        // what the frame begun then lacks

    // The inner frame is whole but answers another command, so it does not displace the false head
    // by itself; it appears once that head is given up.
    QTest::newRow("a reply to another command after a false head")
        << Command::ReadBlock << hex("AB4009AB0204")
        << QStringList{u"stray AB@200"_qs, u"stray 4009@200"_qs, u"frame AB0204@200"_qs} << 0;
    QTest::newRow("nothing sent: a whole frame after a false head")
        << Command::None << hex("AB4009AB0204")
        << QStringList{u"stray AB@200"_qs, u"stray 4009@200"_qs, u"frame AB0204@200"_qs} << 0;
    // After the false head is dropped, five of the block reply's 19 bytes are held, so 14 are
    // lacking and the wait can go on.
    QTest::newRow("a block reply begun after a false head")
        << Command::ReadBlock << hex("AB4009AB12034141")
        << QStringList{u"stray AB@200"_qs, u"stray 4009@200"_qs} << 14;
    QTest::newRow("only an AB") << Command::ReadBlock << hex("AB")
                                << QStringList{u"stray AB@200"_qs} << 0;
    QTest::newRow("AB and a length") << Command::WriteBlock << hex("AB02")
                                     << QStringList{u"stray AB@200"_qs, u"stray 02@200"_qs} << 0;
}

void TestFrameReader::abandonBegun()
{
    QFETCH(Command, sent);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, pieces);
    QFETCH(int, missing);

    FrameReader reader(sent);
    reader.feed(bytes, 200);
    // The row is only meaningful while the bytes are held, so this makes sure that nothing came
    // out before the call.
    QVERIFY(reader.take().isEmpty());
    QVERIFY(reader.frameBegun());
    reader.abandonBegun(u"no reply in time"_qs);
    const QList<Piece> out = reader.take();
    QStringList seen;
    for (const Piece &piece : out)
        seen.append(describe(piece));
    QCOMPARE(seen, pieces);
    // The reason given by the caller goes with the first piece, the abandoned AB.
    QCOMPARE(out.front().why, u"no reply in time"_qs);
    // Whether a new frame has begun follows from the bytes it lacks: a begun frame lacks at least
    // one.
    QCOMPARE(reader.frameBegun(), missing > 0);
    QCOMPARE(reader.missing(256), missing);
    QVERIFY(!reader.replyFound());
}

// Reports of a mode, closed at the line's pauses measured between the
// bytes' arrival times; each shows its results, or why it shows none.
void TestFrameReader::reports_data()
{
    QTest::addColumn<Command>("mode");
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<QList<Arrival>>("arrivals");
    QTest::addColumn<QStringList>("shown"); // one entry per report: results or why

    const Command sn = Command::SerialNumberMode;
    // A serial number is four bytes. Until they are all there the report is no whole result, so
    // the 15 ms between pieces do not close it, though a whole one closes after 6 ms at this rate.
    QTest::newRow("serial number in pieces 15 ms apart: once")
        << sn << 9600
        << QList<Arrival>{{0, hex("4A")}, {15, hex("6B")}, {30, hex("2C")}, {45, hex("91")}}
        << QStringList{u"4A6B2C91"_qs};
    QTest::newRow("serial number in halves 15 ms apart: once")
        << sn << 9600 << QList<Arrival>{{0, hex("4A6B")}, {15, hex("2C91")}}
        << QStringList{u"4A6B2C91"_qs};
    QTest::newRow("two serial numbers together: both")
        << sn << 9600 << QList<Arrival>{{0, hex("4A6B2C9101020304")}}
        << QStringList{u"4A6B2C91 01020304"_qs};
    // Forty arrivals of the same number, 40 ms apart. Equal numbers must not be merged, since each
    // is a report of its own.
    QList<Arrival> every40ms;
    for (int i = 0; i < 40; ++i)
        every40ms.append({40 * i, hex("4A6B2C91")});
    QTest::newRow("a serial number every 40 ms: a report each")
        << sn << 9600 << every40ms << QStringList(40, u"4A6B2C91"_qs);
    // At 9600 baud a whole report closes after 6 ms, so 10 ms separate the two; at 1200 baud it
    // takes 42 ms, and the next row gets a single report.
    QTest::newRow("9600 baud: serial numbers 10 ms apart are two reports")
        << sn << 9600 << QList<Arrival>{{0, hex("4A6B2C91")}, {10, hex("01020304")}}
        << QStringList{u"4A6B2C91"_qs, u"01020304"_qs};
    QTest::newRow("1200 baud: serial numbers 10 ms apart are one report")
        << sn << 1200 << QList<Arrival>{{0, hex("4A6B2C91")}, {10, hex("01020304")}}
        << QStringList{u"4A6B2C91 01020304"_qs};
    QTest::newRow("halves further apart than the gap: two reports, neither shown")
        << sn << 9600 << QList<Arrival>{{0, hex("4A6B")}, {100, hex("2C91")}}
        << QStringList{u"2 bytes are not a whole number of results of 4 bytes"_qs,
                       u"2 bytes are not a whole number of results of 4 bytes"_qs};
    // A rate of 0 means not known. No shorter pause can then be worked out, and 40 ms is still
    // below the quiet gap.
    QTest::newRow("rate not known: whole reports close at the gap only")
        << sn << 0 << QList<Arrival>{{0, hex("4A6B2C91")}, {40, hex("01020304")}}
        << QStringList{u"4A6B2C91 01020304"_qs};
    QTest::newRow("eight serial numbers with no pause: all shown")
        << sn << 9600 << QList<Arrival>{{0, QByteArray(32, 0x11)}}
        << QStringList{QStringList(8, u"11111111"_qs).join(u' ')};
    // 36 bytes are nine whole results, one above the limit. The first eight are not shown either.
    QTest::newRow("nine serial numbers with no pause: refused whole")
        << sn << 9600 << QList<Arrival>{{0, QByteArray(36, 0x11)}}
        << QStringList{u"9 results without a pause: a module reports at most 8 at once"_qs};
    QByteArray noise(4096, 0);
    // The fixed seed gives the same noise on each run. The count is in 32-bit words, hence the
    // division by 4.
    QRandomGenerator(26).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    // 4096 divides evenly by four, so the refusal cannot come from a leftover part of a result.
    QTest::newRow("4096 random bytes with no pause: cut at the limit and refused")
        << sn << 9600 << QList<Arrival>{{0, noise}}
        << QStringList{u"4096 bytes without a pause: no module reports that much at once"_qs};
    QTest::newRow("two cards added")
        << Command::AddToListMode << 9600 << QList<Arrival>{{0, hex("0303")}}
        << QStringList{u"03 03"_qs};
    // One byte that is no result spoils the whole report, so the 04 before it is not shown.
    QTest::newRow("a result next to a byte that is no result: refused whole")
        << Command::CheckListMode << 9600 << QList<Arrival>{{0, hex("0477")}}
        << QStringList{u"77 is no result of CheckListMode"_qs};
    QTest::newRow("a framed reply is no result")
        << Command::CheckListMode << 9600 << QList<Arrival>{{0, hex("AB0210")}}
        << QStringList{u"a framed reply, not results of CheckListMode"_qs};
}

void TestFrameReader::reports()
{
    QFETCH(Command, mode);
    QFETCH(qint32, baud);
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QStringList, shown);

    ReportReader reader(mode, baud);
    QList<Report> reports;
    for (const Arrival &a : arrivals) {
        reader.feed(a.bytes, a.ms);
        // The reader is asked only when bytes arrive, so a pause that ended a report must be
        // recognized from the arrival times, after the next bytes have already been fed.
        reports += reader.take(a.ms);
    }
    // No later arrival closes the last report, so finish() has to give it out.
    reports += reader.finish();
    QStringList seen;
    for (const Report &r : reports) {
        QStringList results;
        for (const QByteArray &result : r.results)
            results.append(upperHex(result));
        QString line = results.join(u' ');
        // Results and a reason would be joined by a slash; a report with only one of them shows
        // just that.
        if (!r.why.isEmpty())
            line += (line.isEmpty() ? QString() : u" / "_qs) + r.why;
        seen.append(line);
    }
    QCOMPARE(seen, shown);
}

// A report is judged once the line has paused long enough after its last
// byte, not before: a whole number of results after the line time of five
// bytes, anything else after the quiet gap.
void TestFrameReader::reportCloses_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("closesAfter");

    // Five bytes are 50 bits, which take 5.2 ms at 9600 baud, rounded up to 6. In the same way
    // 1200 baud gives 41.7 and so 42, and 115200 baud gives 0.43 and so 1.
    QTest::newRow("serial number at 9600 baud") << 9600 << hex("4A6B2C91") << 6 << 6;
    QTest::newRow("serial number at 1200 baud") << 1200 << hex("4A6B2C91") << 42 << 42;
    QTest::newRow("serial number at 115200 baud") << 115200 << hex("4A6B2C91") << 1 << 1;
    // Five bytes would take 167 ms here, so the pause is capped at the gap of 50 ms.
    QTest::newRow("300 baud: the gap closes any report") << 300 << hex("4A6B2C91") << 50 << 50;
    QTest::newRow("rate not known: the gap") << 0 << hex("4A6B2C91") << 50 << 50;
    // The pause stays 6 ms for this rate, but two bytes are no whole result and have to wait for
    // the gap.
    QTest::newRow("half a serial number: the gap") << 9600 << hex("4A6B") << 6 << 50;
}

void TestFrameReader::reportCloses()
{
    QFETCH(qint32, baud);
    QFETCH(QByteArray, bytes);
    QFETCH(int, pauseMs);
    QFETCH(int, closesAfter);

    // The gap is passed as 50 so that the table does not depend on the default.
    ReportReader reader(Command::SerialNumberMode, baud, 50);
    QCOMPARE(reader.pauseMs(), pauseMs);
    // -1 means that no report is open and there is no time to wait for.
    QCOMPARE(reader.closesAt(), -1);
    reader.feed(bytes, 100);
    QCOMPARE(reader.closesAt(), 100 + closesAfter);
    // One millisecond early must give nothing, which pins the closing time exactly.
    QVERIFY(reader.take(100 + closesAfter - 1).isEmpty());
    const QList<Report> closed = reader.take(100 + closesAfter);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.front().bytes, bytes);
    QCOMPARE(closed.front().firstMs, 100);
    QCOMPARE(reader.closesAt(), -1);
}

// A line that never pauses is cut into reports of the size limit, and none
// of them is taken for results; each says why, in a few words.
void TestFrameReader::reportSizeLimit()
{
    ReportReader reader(Command::AddToListMode, 9600);
    QByteArray sent;
    qint64 ms = 0;
    // The division rounds down, so the bytes never exceed three limits and the last report is the
    // remainder. With a limit of 4096 that is 122 pieces, or 12200 bytes: two full reports and one
    // of 4008.
    for (int i = 0; i < 3 * ReportReader::kMaxReportBytes / 100; ++i) {
        // 03 is a valid result in this mode, so the reports are refused for their amount and not
        // for their content.
        const QByteArray piece(100, 0x03);
        // The pieces come 1 ms apart, well under the pause at 9600 baud, so only the size can cut
        // the reports.
        reader.feed(piece, ms++);
        sent += piece;
    }
    QList<Report> reports = reader.take(ms);
    reports += reader.finish();
    QCOMPARE(reports.size(), 3);
    QByteArray read;
    for (const Report &r : reports) {
        QVERIFY(r.bytes.size() <= ReportReader::kMaxReportBytes);
        QVERIFY(r.results.isEmpty());
        QVERIFY(!r.why.isEmpty());
        QVERIFY2(r.why.size() < 80, qPrintable(r.why));
        read += r.bytes;
    }
    // Joined again, the reports must equal what was fed: cutting may not drop, repeat or reorder a
    // byte.
    QCOMPARE(read, sent);
}

void TestFrameReader::lineTime()
{
    // 10 bits a byte: 9600 baud carries 960 bytes a second.
    QCOMPARE(lineTimeMs(960, 9600), 1000);
    // Times are rounded up, so a wait built on them is not shorter than the transfer.
    QCOMPARE(lineTimeMs(19, 9600), 20);   // a block reply: 19.8 ms
    QCOMPARE(lineTimeMs(256, 9600), 267); // a 250-byte WriteEeprom: 266.7 ms
    // 2560 bits take 22.2 ms at this rate; rounding to the nearest would give 22, so this row
    // proves the rounding up.
    QCOMPARE(lineTimeMs(256, 115200), 23);
    // Nothing to send takes no time; there is no minimum of one millisecond.
    QCOMPARE(lineTimeMs(0, 9600), 0);
}

// No application object is created; the tests need no event loop, because arrival times are passed
// in as arguments.
QTEST_APPLESS_MAIN(TestFrameReader)
#include "tst_framereader.moc"
