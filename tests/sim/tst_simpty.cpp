#include "Bytes.h"
#include "sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTest>

using namespace rfid::sim;

namespace {

bool openPort(QSerialPort &port, const std::string &path)
{
    port.setPortName(QString::fromStdString(path));
    port.setBaudRate(QSerialPort::Baud9600);
    return port.open(QIODevice::ReadWrite);
}

// Reads until count bytes have arrived or 5 s have passed.
QByteArray readBytes(QSerialPort &port, qsizetype count)
{
    QByteArray got = port.readAll();
    const QDeadlineTimer deadline(5000);
    while (got.size() < count && !deadline.hasExpired()) {
        if (port.waitForReadyRead(int(deadline.remainingTime())))
            got += port.readAll();
    }
    return got;
}

QByteArray exchange(QSerialPort &port, const QByteArray &command, qsizetype replySize)
{
    port.write(command);
    if (!port.waitForBytesWritten(1000))
        return "write failed: " + port.errorString().toUtf8();
    return readBytes(port, replySize);
}

} // namespace

class TestSimPty : public QObject
{
    Q_OBJECT

private slots:
    void exchangesOverAPty();
    void deviceLossAndReturn();
    void nothingWaitsForTheNextOpener();
};

void TestSimPty::exchangesOverAPty()
{
    PtySimulator sim;
    std::string error;
    QVERIFY2(sim.start(&error), error.c_str());
    QSerialPort port;
    QVERIFY2(openPort(port, sim.slavePath()), qPrintable(port.errorString()));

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

QTEST_GUILESS_MAIN(TestSimPty)
#include "tst_simpty.moc"
