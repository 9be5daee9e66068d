#include "Bytes.h"
#include "CpuTime.h"
#include "Pty.h"
#include "serial/Port.h"
#include "serial/PortError.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace rfid::serial;
using rfid::test::ScriptedPeer;

namespace {

Port::Resolver mapTo(const QString &path)
{
    return [path](int) { return path; };
}

} // namespace

class TestPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsClosedAt9600();
    void replyArrivingDuringUiSleepIsSeen();
    void largeOutputIsHandedOverWhole();
    void notificationComesFromTheEventLoopOnly();
    void settingsApplyToTheOpenPort();
    void portNumberIsFixedWhileOpen();
    void devicePathInsteadOfNumber();
    void openErrors();
    void busyWhenAnotherHoldsIt();
    void permissionDeniedForOrdinaryUser();
    void deviceLossClosesWithoutSpinning();
    void streamIsNotTakenForLoss();
    void writeCutShortSaysHowFarItGot();

private:
    ScriptedPeer *m_peer = nullptr;
};

void TestPort::init()
{
    m_peer = new ScriptedPeer;
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
}

void TestPort::cleanup()
{
    delete m_peer;
    m_peer = nullptr;
}

void TestPort::startsClosedAt9600()
{
    Port port;
    QVERIFY(!port.isOpen());
    QCOMPARE(port.lineSettings().baudRate, 9600);
    QCOMPARE(port.bytesAvailable(), 0);
    QVERIFY(port.readAll().isEmpty());
    QVERIFY_THROWS_EXCEPTION(PortError, port.write("x"));
}

void TestPort::replyArrivingDuringUiSleepIsSeen()
{
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.open();
    m_peer->expect(hex("AB0201"), hex("AB04010400"));

    // The product's exchange: write, sleep on this thread, read, with no
    // event loop in between.
    port.write(hex("AB0201"));
    QThread::msleep(200);
    QCOMPARE(port.bytesAvailable(), 5);
    QCOMPARE(port.readAll(), hex("AB04010400"));
    QCOMPARE(port.bytesAvailable(), 0);
    QCOMPARE(m_peer->received(), hex("AB0201"));
}

void TestPort::largeOutputIsHandedOverWhole()
{
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.open();
    QByteArray big(200 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    port.write(big);
    QVERIFY(m_peer->waitForReceived(big.size()));
    QCOMPARE(m_peer->received(), big);
}

void TestPort::notificationComesFromTheEventLoopOnly()
{
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.open();
    int depth = 0;
    int maxDepth = 0;
    QByteArray seen;
    bool sentMeanwhile = false;
    connect(&port, &Port::readyRead, this, [&] {
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        // More bytes arrive while the handler sleeps; they must not enter it
        // again, and the drain below takes them.
        std::thread meanwhile;
        if (!sentMeanwhile) {
            sentMeanwhile = true;
            meanwhile = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                m_peer->send("+more");
            });
        }
        QThread::msleep(50);
        if (meanwhile.joinable())
            meanwhile.join();
        while (port.bytesAvailable() != 0)
            seen += port.readAll();
        --depth;
    });
    QSignalSpy spy(&port, &Port::readyRead);

    m_peer->send("first");
    QThread::msleep(100);
    // Nothing is raised until the event loop runs, even though the bytes wait.
    QCOMPARE(port.bytesAvailable(), 5);
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(seen, QByteArray("first+more"));
    m_peer->send("second");
    QTRY_COMPARE(seen, QByteArray("first+moresecond"));
    QCOMPARE(maxDepth, 1);
}

void TestPort::settingsApplyToTheOpenPort()
{
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.open();
    rfid::serial::LineSettings fast;
    fast.baudRate = 115200;
    port.setLineSettings(fast);
    QCOMPARE(port.lineSettings(), fast);
    QCOMPARE(rfid::test::lineSpeed(m_peer->slavePath()), speed_t(B115200));

    rfid::serial::LineSettings none;
    none.baudRate = 0;
    QVERIFY_THROWS_EXCEPTION(PortError, port.setLineSettings(none));
    QCOMPARE(port.lineSettings(), fast);
}

void TestPort::portNumberIsFixedWhileOpen()
{
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortNumber(3);
    port.open();
    QVERIFY_THROWS_EXCEPTION(PortError, port.setPortNumber(7));
    QCOMPARE(port.portNumber(), 3);
    port.close();
    port.setPortNumber(7);
    QCOMPARE(port.portNumber(), 7);
}

void TestPort::devicePathInsteadOfNumber()
{
    // COMn maps to a missing device; the system device is the pty.
    Port port(nullptr, mapTo(u"/dev/rfidtool-no-such-device"_qs));
    port.setPortNumber(3);
    port.setDevicePath(m_peer->slavePath());
    QCOMPARE(port.deviceName(), m_peer->slavePath());
    QCOMPARE(port.portNumber(), 3);
    port.open();
    port.write("x");
    QVERIFY(m_peer->waitForReceived(1));
    QVERIFY_THROWS_EXCEPTION(PortError, port.setDevicePath(u"/dev/ttyUSB0"_qs));
    QVERIFY_THROWS_EXCEPTION(PortError, port.setPortNumber(4));
    QCOMPARE(port.deviceName(), m_peer->slavePath());

    // Back to the number: the next opening uses COM4's device.
    port.close();
    port.setPortNumber(4);
    QVERIFY(port.devicePath().isEmpty());
    QCOMPARE(port.deviceName(), u"/dev/rfidtool-no-such-device"_qs);
    try {
        port.open();
        QFAIL("COM4's missing device was opened");
    } catch (const PortError &e) {
        QCOMPARE(e.kind(), PortError::Kind::NotFound);
        QCOMPARE(e.device(), u"/dev/rfidtool-no-such-device"_qs);
    }
}

void TestPort::openErrors()
{
    Port port(nullptr, mapTo(u"/dev/rfidtool-no-such-device"_qs));
    try {
        port.open();
        QFAIL("a missing device was opened");
    } catch (const PortError &e) {
        QCOMPARE(e.kind(), PortError::Kind::NotFound);
        QCOMPARE(e.device(), u"/dev/rfidtool-no-such-device"_qs);
        QVERIFY(!e.reason().isEmpty());
    }
    QVERIFY(!port.isOpen());
}

void TestPort::busyWhenAnotherHoldsIt()
{
    Port first(nullptr, mapTo(m_peer->slavePath()));
    Port second(nullptr, mapTo(m_peer->slavePath()));
    first.open();
    try {
        second.open();
        QFAIL("a port held by another opener was opened again");
    } catch (const PortError &e) {
        QCOMPARE(e.kind(), PortError::Kind::Busy);
        // The plain words first, the system's lock message after them.
        QVERIFY2(e.details().contains(u"Reason: The port is in use by another program.\nDetail: "),
                 qPrintable(e.details()));
    }
    QVERIFY(!second.isOpen());
    first.close();
    second.open();
    QVERIFY(second.isOpen());
}

void TestPort::permissionDeniedForOrdinaryUser()
{
    const QByteArray path = m_peer->slavePath().toLocal8Bit();
    QCOMPARE(::chmod(path.constData(), 0600), 0);
    const bool root = getuid() == 0;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // An unprivileged user: root would bypass the file mode.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        if (!root && ::chmod(path.constData(), 0) != 0)
            _exit(11);
        Port port(nullptr, mapTo(QString::fromLocal8Bit(path)));
        try {
            port.open();
            _exit(1);
        } catch (const PortError &e) {
            _exit(e.kind() == PortError::Kind::PermissionDenied && e.hint().contains(u"dialout")
                      ? 0
                      : 2);
        }
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestPort::deviceLossClosesWithoutSpinning()
{
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.open();
    QSignalSpy lost(&port, &Port::deviceLost);

    m_peer->closeMaster();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!port.isOpen());
    QCOMPARE(lost.first().at(0).toString(), m_peer->slavePath());

    // Qt alone would keep reporting the error in a busy loop here.
    const double before = threadCpuSeconds();
    QTest::qWait(500);
    QVERIFY2(threadCpuSeconds() - before < 0.25,
             "the port keeps the processor busy after the loss");
    QCOMPARE(lost.count(), 1);
    QVERIFY_THROWS_EXCEPTION(PortError, port.write("x"));

    // The device comes back: opening works again.
    ScriptedPeer back;
    QString error;
    QVERIFY2(back.start(&error), qPrintable(error));
    Port again(nullptr, mapTo(back.slavePath()));
    again.open();
    again.write("ok");
    QVERIFY(back.waitForReceived(2));
}

void TestPort::streamIsNotTakenForLoss()
{
    // A reader that sleeps and then pulls everything in, as the terminal does,
    // leaves the read notifier with nothing to read: that is no device loss.
    Port port(nullptr, mapTo(m_peer->slavePath()));
    port.open();
    QSignalSpy lost(&port, &Port::deviceLost);
    QByteArray seen;
    connect(&port, &Port::readyRead, this, [&] {
        QThread::msleep(20);
        while (port.bytesAvailable() != 0)
            seen += port.readAll();
    });
    QByteArray sent;
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i) {
            const QByteArray chunk(512, char('a' + i % 26));
            m_peer->send(chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 400; ++i)
        sent += QByteArray(512, char('a' + i % 26));
    struct Join
    {
        std::thread &t;
        ~Join() { t.join(); }
    } join{writer};
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), sent.size(), 15000);
    QCOMPARE(seen, sent);
    QCOMPARE(lost.count(), 0);
    QVERIFY(port.isOpen());
}

// A device that stops taking data part way through a write: the error says
// how many of the bytes went out, since the module may act on them.
void TestPort::writeCutShortSaysHowFarItGot()
{
    rfid::test::Pty line; // nobody reads its master: the line fills up
    QString error;
    QVERIFY2(line.open(&error), qPrintable(error));
    Port port(nullptr, mapTo(line.slavePath()));
    port.open();
    const QByteArray big(4 * 1024 * 1024, 'x');
    try {
        port.write(big);
        QFAIL("a write into a full line succeeded");
    } catch (const PortError &e) {
        const QRegularExpression howFar(
            u"^the device took no data for \\d+ s \\(wrote (\\d+) of 4194304 bytes\\)$"_qs);
        const QRegularExpressionMatch match = howFar.match(e.reason());
        QVERIFY2(match.hasMatch(), qPrintable(e.reason()));
        // The kernel took some of it (a pty holds a few KiB), never all.
        const qint64 sent = match.captured(1).toLongLong();
        QVERIFY2(sent > 0 && sent < big.size(), qPrintable(e.reason()));
    }
}

QTEST_MAIN(TestPort)
#include "tst_port.moc"
