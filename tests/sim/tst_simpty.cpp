#include "Bytes.h"
#include "PortExchange.h"
#include "sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>
#include <QThread>

using namespace rfid::sim;

namespace {

bool openPort(QSerialPort &port, const std::string &path, qint32 baud = QSerialPort::Baud9600)
{
    port.setPortName(QString::fromStdString(path));
    port.setBaudRate(baud);
    return port.open(QIODevice::ReadWrite);
}

// When the bytes of a reply came, in milliseconds after the command was
// handed to the port.
struct TimedReply
{
    QByteArray bytes;
    qint64 first = -1;
    qint64 last = -1;
};

TimedReply timedExchange(QSerialPort &port, const QByteArray &command, qsizetype replySize)
{
    TimedReply reply;
    QElapsedTimer clock;
    clock.start();
    port.write(command);
    port.waitForBytesWritten(1000);
    const QDeadlineTimer deadline(5000);
    while (reply.bytes.size() < replySize && !deadline.hasExpired()) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        reply.bytes += port.readAll();
        reply.last = clock.elapsed();
        if (reply.first < 0)
            reply.first = reply.last;
    }
    return reply;
}

// Hands bytes to the port as the tool does: QSerialPort writes what the pty
// has room for and, on EAGAIN, waits until there is room for the rest. False
// when not all of them went within timeoutMs.
bool writeAll(QSerialPort &port, const QByteArray &bytes, int timeoutMs)
{
    port.write(bytes);
    const QDeadlineTimer deadline(timeoutMs);
    while (port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

// Bytes that are neither a frame header (AB) nor a mode command (02 to 05):
// the module takes them and ignores them.
QByteArray ignoredBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(0x10 + i % 0x90);
    return bytes;
}

} // namespace

class TestSimPty : public QObject
{
    Q_OBJECT

private slots:
    void exchangesOverAPty_data();
    void exchangesOverAPty();
    void deviceLossAndReturn();
    void nothingWaitsForTheNextOpener();
    void lineTime_data();
    void lineTime();
    void rateChangeByTheTool();
    void burstTakenAtTheLineRate_data();
    void burstTakenAtTheLineRate();
    void hangUpForgetsTheQueue_data();
    void hangUpForgetsTheQueue();
    void receivedKeepsATail();
    void wholeCardDump_data();
    void wholeCardDump();
};

void TestSimPty::exchangesOverAPty_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<qint32>("baud");
    QTest::newRow("unpaced") << false << qint32(9600);
    QTest::newRow("paced at 9600") << true << qint32(9600);
    QTest::newRow("paced at 115200") << true << qint32(115200);
}

void TestSimPty::exchangesOverAPty()
{
    QFETCH(bool, paced);
    QFETCH(qint32, baud);

    PtySimulator sim;
    sim.setPacing(Pacing{.paced = paced});
    std::string error;
    QVERIFY2(sim.start(&error), error.c_str());
    QSerialPort port;
    QVERIFY2(openPort(port, sim.slavePath(), baud), qPrintable(port.errorString()));

    QCOMPARE(exchange(port, hex("AB 02 01"), 5), hex("AB 04 01 04 00"));
    QCOMPARE(toByteArray(sim.received()), hex("AB 02 01"));

    // Serial-number mode reports the lying card, then every presentation that
    // the test thread makes while nothing is sent.
    QCOMPARE(exchange(port, hex("02"), 4), hex("4A 6B 2C 91"));
    QVERIFY(sim.tap());
    QCOMPARE(readBytes(port, 4), hex("4A 6B 2C 91"));
    sim.placeCard(CardType::S70, {0x01, 0x02, 0x03, 0x04});
    QCOMPARE(readBytes(port, 4), hex("01 02 03 04"));
    QCOMPARE(exchange(port, hex("AB 02 10"), 3), hex("AB 02 10"));
    QCOMPARE(sim.mode(), Mode::Idle);

    // Blocks and EEPROM set and inspected from this side.
    QVERIFY(sim.setBlock(200, hexArray<16>("00112233445566778899AABBCCDDEEFF")));
    QCOMPARE(exchange(port, hex("AB 0A 03 C8 00 FFFFFFFFFFFF"), 19),
             hex("AB 12 03 00112233445566778899AABBCCDDEEFF"));
    QCOMPARE(exchange(port, hex("AB 07 0A 00 01 00 1234"), 3), hex("AB 02 0A"));
    QCOMPARE(sim.eeprom(0x100, 3), hexBytes("12 34 FF"));

    FaultOptions faults;
    faults.splitReplies = true;
    sim.setOptions(faults);
    QCOMPARE(exchange(port, hex("AB 05 09 01 00 02"), 5), hex("AB 04 09 12 34"));

    sim.clearReceived();
    QCOMPARE(exchange(port, hex("AB 02 10"), 3), hex("AB 02 10"));
    QCOMPARE(toByteArray(sim.received()), hex("AB 02 10"));
}

void TestSimPty::deviceLossAndReturn()
{
    PtySimulator sim;
    QVERIFY(sim.start());
    const auto block = hexArray<16>("0102030405060708090A0B0C0D0E0F10");
    QVERIFY(sim.setBlock(1, block));

    QSerialPort port;
    QVERIFY(openPort(port, sim.slavePath()));
    QCOMPARE(exchange(port, hex("03"), 0), QByteArray()); // add mode
    QTRY_COMPARE(sim.mode(), Mode::AddToList);

    QList<QSerialPort::SerialPortError> errors;
    connect(&port, &QSerialPort::errorOccurred, this, [&](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError)
            return;
        errors << e;
        port.close(); // the only way to stop the error storm of a vanished pty
    });
    sim.closeMaster();
    QVERIFY(!sim.isRunning());
    QVERIFY(sim.slavePath().empty());
    QTRY_VERIFY(!errors.isEmpty());
    QVERIFY(!port.isOpen());

    // Back on a new pty: card and EEPROM kept, protocol state as after power-on.
    std::string error;
    QVERIFY2(sim.start(&error), error.c_str());
    QSerialPort again;
    QVERIFY2(openPort(again, sim.slavePath()), qPrintable(again.errorString()));
    QCOMPARE(sim.mode(), Mode::Idle);
    QCOMPARE(exchange(again, hex("AB 0A 03 01 00 FFFFFFFFFFFF"), 19),
             hex("AB 12 03 0102030405060708090A0B0C0D0E0F10"));
}

void TestSimPty::nothingWaitsForTheNextOpener()
{
    PtySimulator sim;
    QVERIFY(sim.start());
    {
        QSerialPort port;
        QVERIFY(openPort(port, sim.slavePath()));
        QCOMPARE(exchange(port, hex("02"), 4), hex("4A 6B 2C 91"));
    }
    // Reported while nobody holds the port: the report is lost, not kept by
    // the pty for whoever opens it next.
    QVERIFY(sim.tap());
    QTest::qWait(500);

    QSerialPort port;
    QVERIFY(openPort(port, sim.slavePath()));
    QCOMPARE(exchange(port, hex("AB 02 01"), 5), hex("AB 04 01 04 00"));
}

void TestSimPty::lineTime_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<bool>("paced");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    // Lower bounds are the line time, less what a late first read of a busy
    // test thread can take from the spread; upper bounds only catch what is
    // far off.
    QTest::addColumn<int>("minTotal");  // ms from the command to the reply's last byte
    QTest::addColumn<int>("minSpread"); // ms from the reply's first byte to its last
    QTest::addColumn<int>("maxSpread");

    const QByteArray fdRead = hex("AB 05 09 00 00 FD");
    const QByteArray fdReply = hex("AB FF 09") + QByteArray(253, '\xFF');
    // 6 + 256 bytes at 960 a second and 10 ms of processing: 283 ms; from
    // the first byte of the answer to the last 266 ms.
    QTest::newRow("FD EEPROM read at 9600")
        << qint32(9600) << true << fdRead << fdReply << 280 << 200 << 3000;
    // The same at 11520 bytes a second: 33 ms.
    QTest::newRow("FD EEPROM read at 115200")
        << qint32(115200) << true << fdRead << fdReply << 32 << 0 << 1000;
    // 256 bytes on the line before the module has the command: 267 ms, then
    // 10 ms and the three bytes of the answer.
    QTest::newRow("250-byte EEPROM write at 9600")
        << qint32(9600) << true << hex("AB FF 0A 00 00 00") + QByteArray(250, '\x5A')
        << hex("AB 02 0A") << 275 << 0 << 1000;
    QTest::newRow("FD EEPROM read without pacing: whole, after the 50 ms gap")
        << qint32(9600) << false << fdRead << fdReply << 50 << 0 << 100;
}

void TestSimPty::lineTime()
{
    QFETCH(qint32, baud);
    QFETCH(bool, paced);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, minTotal);
    QFETCH(int, minSpread);
    QFETCH(int, maxSpread);

    PtySimulator sim;
    Pacing pacing;
    pacing.paced = paced;
    sim.setPacing(pacing);
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY2(openPort(port, sim.slavePath(), baud), qPrintable(port.errorString()));

    const TimedReply got = timedExchange(port, command, reply.size());
    QCOMPARE(got.bytes, reply);
    QVERIFY2(got.last >= minTotal, qPrintable(u"last byte after %1 ms"_qs.arg(got.last)));
    const qint64 spread = got.last - got.first;
    QVERIFY2(spread >= minSpread && spread <= maxSpread,
             qPrintable(u"reply spread over %1 ms"_qs.arg(spread)));
    if (paced)
        QCOMPARE(sim.baudRate(), baud);
}

void TestSimPty::rateChangeByTheTool()
{
    // The module follows the rate the tool sets on the open port.
    PtySimulator sim;
    sim.setPacing(Pacing{.paced = true});
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(openPort(port, sim.slavePath(), 9600));
    const QByteArray fdRead = hex("AB 05 09 00 00 FD");
    // 283 ms at 9600, 33 ms at 115200.
    const TimedReply slow = timedExchange(port, fdRead, 256);
    QCOMPARE(slow.bytes.size(), 256);
    QVERIFY2(slow.last >= 280, qPrintable(QString::number(slow.last)));

    QVERIFY(port.setBaudRate(115200));
    const TimedReply fast = timedExchange(port, fdRead, 256);
    QCOMPARE(fast.bytes.size(), 256);
    QVERIFY2(fast.last >= 32 && fast.last < 200, qPrintable(QString::number(fast.last)));
    QCOMPARE(sim.baudRate(), 115200);
}

void TestSimPty::burstTakenAtTheLineRate_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<int>("burstSize");
    // 3 s of line time each: 960 and 11520 bytes a second.
    QTest::newRow("at 9600, all of it held in the pty") << qint32(9600) << 2880;
    QTest::newRow("at 115200, more than the pty holds: the writer waits")
        << qint32(115200) << 34560;
}

// A burst many times the receiver's FIFO: the module takes it no faster than
// the line carries it, leaving the rest with the writer, and a command sent
// once the burst's line time has passed is answered as if the line had been
// idle, not behind a backlog the module should never have taken.
void TestSimPty::burstTakenAtTheLineRate()
{
    QFETCH(qint32, baud);
    QFETCH(int, burstSize);
    const int bytesPerSecond = baud / 10;

    PtySimulator sim; // paced
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(openPort(port, sim.slavePath(), baud));
    const QByteArray burst = ignoredBytes(burstSize);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(writeAll(port, burst, 30'000));

    // A second into the burst (the module's thread has had its chance to
    // take what it would), it has taken what the line carried since the
    // first byte was written and its FIFO (20 ms of line time; 50 ms
    // allowed), no more.
    QTest::qWait(int(std::max<qint64>(1000 - clock.elapsed(), 0)));
    const qint64 taken = qint64(sim.received().size());
    const qint64 carried = (clock.elapsed() + 50) * bytesPerSecond / 1000 + 1;
    QVERIFY2(taken <= carried,
             qPrintable(u"%1 bytes taken, the line carried %2"_qs.arg(taken).arg(carried)));

    const qint64 burstLineTime = qint64(burstSize) * 1000 / bytesPerSecond;
    QTest::qWait(int(std::max<qint64>(burstLineTime - clock.elapsed(), 0)));
    // 3 + 5 bytes and 10 ms of processing: 18 ms at 9600; far below a second
    // even on a busy machine.
    const TimedReply reply = timedExchange(port, hex("AB 02 01"), 5);
    QCOMPARE(reply.bytes, hex("AB 04 01 04 00"));
    QVERIFY2(reply.last < 2000, qPrintable(u"answered after %1 ms"_qs.arg(reply.last)));
    QCOMPARE(toByteArray(sim.received()), burst + hex("AB 02 01"));
}

void TestSimPty::hangUpForgetsTheQueue_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<int>("burstSize");
    // 3 s of line time each, the second more than the pty holds.
    QTest::newRow("at 9600") << qint32(9600) << 2880;
    QTest::newRow("at 115200, the tool still writing") << qint32(115200) << 34560;
}

// The tool closes the port with a queue pending (a long reply on its way and
// half read, bytes it wrote and the module has not taken, a command at their
// end) and opens it again: a new command is answered at once, and nothing of
// the old queue comes before or after its answer.
void TestSimPty::hangUpForgetsTheQueue()
{
    QFETCH(qint32, baud);
    QFETCH(int, burstSize);

    PtySimulator sim; // paced
    QVERIFY(sim.start());
    const QByteArray fdRead = hex("AB 05 09 00 00 FD"); // answered with 256 bytes
    {
        QSerialPort port;
        QVERIFY(openPort(port, sim.slavePath(), baud));
        QVERIFY(exchange(port, fdRead, 3).startsWith(hex("AB FF 09")));
        port.write(ignoredBytes(burstSize) + fdRead);
        QVERIFY(port.waitForBytesWritten(1000));
        QThread::msleep(50); // more of the reply comes, and is not read
    }
    QTRY_VERIFY(!sim.toolHasPortOpen());
    const QByteArray before = toByteArray(sim.received());

    QSerialPort again;
    QVERIFY(openPort(again, sim.slavePath(), baud));
    const TimedReply reply = timedExchange(again, hex("AB 02 01"), 5);
    QCOMPARE(reply.bytes, hex("AB 04 01 04 00"));
    QVERIFY2(reply.last < 2000, qPrintable(u"answered after %1 ms"_qs.arg(reply.last)));
    QVERIFY(!again.waitForReadyRead(300));
    // The queue was there (the module had not taken the whole burst), and
    // what was left of it in the pty at the hang-up was never taken.
    QVERIFY(!before.endsWith(fdRead + ignoredBytes(burstSize) + fdRead));
    QCOMPARE(toByteArray(sim.received()), before + hex("AB 02 01"));
}

void TestSimPty::receivedKeepsATail()
{
    // More than the kept tail, in bytes that are neither a header nor a mode
    // command: received() gives the last kReceivedKept of them. Unpaced, so
    // that the module takes them as fast as they come (paced, 1.1 MB at
    // 921600 baud is 12 s of line time).
    PtySimulator sim;
    sim.setPacing(Pacing{.paced = false});
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(openPort(port, sim.slavePath(), 921600));
    const qsizetype kept = qsizetype(PtySimulator::kReceivedKept);
    QByteArray sent = ignoredBytes(int(kept) + 100'000);
    // An end that the repeating pattern never shows, to know when all is in.
    const QByteArray end = hex("C0 C1 C2 C3");
    sent.replace(sent.size() - end.size(), end.size(), end);
    port.write(sent);
    QVERIFY(port.waitForBytesWritten(5000));
    while (port.bytesToWrite() > 0)
        QVERIFY(port.waitForBytesWritten(5000));
    QTRY_VERIFY_WITH_TIMEOUT(toByteArray(sim.received()).endsWith(end), 10000);
    QCOMPARE(toByteArray(sim.received()), sent.right(kept));
}

void TestSimPty::wholeCardDump_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<int>("minTotal"); // ms: line time of 64 commands and replies, and processing
    QTest::addColumn<int>("maxTotal"); // loose: well below 64 exchanges of the unpaced 50 ms

    // Each block: 11 command bytes and 19 reply bytes, and 10 ms of processing:
    // 2.6 s at 9600, 0.8 s at 115200.
    QTest::newRow("S50 at 9600") << qint32(9600) << int(64 * (30 * 10'000 / 9600 + 10)) << 10'000;
    QTest::newRow("S50 at 115200")
        << qint32(115200) << int(64 * (30 * 10'000 / 115200 + 10)) << 2'500;
}

// Every block of an S50 card read one after the other, as a dump does: each
// command waits for the whole answer before the next goes out.
void TestSimPty::wholeCardDump()
{
    QFETCH(qint32, baud);
    QFETCH(int, minTotal);
    QFETCH(int, maxTotal);

    PtySimulator sim;
    sim.setPacing(Pacing{.paced = true});
    QVERIFY(sim.start());
    // Data blocks hold their number in every byte; block 0 and the trailers
    // stay as made (key A reads back as zeros).
    const QByteArray trailer = hex("000000000000 FF0780 69 FFFFFFFFFFFF");
    for (int block = 1; block < 64; ++block) {
        if (block % 4 != 3)
            QVERIFY(sim.setBlock(block,
                                 hexArray<16>(QByteArray(16, char(block)).toHex().toStdString())));
    }
    QSerialPort port;
    QVERIFY(openPort(port, sim.slavePath(), baud));
    QElapsedTimer clock;
    clock.start();
    for (int block = 0; block < 64; ++block) {
        const QByteArray command = hex("AB 0A 03") + char(block) + hex("00 FFFFFFFFFFFF");
        const QByteArray reply = exchange(port, command, 19);
        QCOMPARE(reply.size(), 19);
        QCOMPARE(reply.left(3), hex("AB 12 03"));
        if (block % 4 == 3)
            QCOMPARE(reply.mid(3), trailer);
        else if (block > 0)
            QCOMPARE(reply.mid(3), QByteArray(16, char(block)));
    }
    const qint64 total = clock.elapsed();
    QVERIFY2(total >= minTotal && total <= maxTotal, qPrintable(QString::number(total)));
}

QTEST_GUILESS_MAIN(TestSimPty)
#include "tst_simpty.moc"
