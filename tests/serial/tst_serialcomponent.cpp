/*
 * Runs SerialComponent against a scripted peer on the far end of a pseudo-terminal, so opening,
 * writing, reading, notification and device loss go through a real tty without hardware. init()
 * starts a fresh peer before each test function and cleanup() deletes it afterwards, so neither
 * leftover bytes nor a closed master reach the next test. Most tests resolve every port number to
 * the peer's slave path through mapTo(), open the port, and compare what the component reports
 * with what the peer sent or received. Refused calls are expected as a thrown PortError, and
 * several tests also check that the refusal left the component's state alone.
 */
#include "Bytes.h"
#include "CpuTime.h"
#include "Pty.h"
#include "serial/PortError.h"
#include "serial/SerialComponent.h"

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

// Ignores the number, so any commPort() leads to the same device. The path is captured by value
// because the resolver outlives the argument it was built from.
SerialComponent::Resolver mapTo(const QString &path)
{
    return [path](int) { return path; };
}

} // namespace

class TestSerialComponent : public QObject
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

private:
    ScriptedPeer *m_peer = nullptr;
};

void TestSerialComponent::init()
{
    m_peer = new ScriptedPeer;
    QString error;
    // A failure in init() makes Qt Test skip the test function, so the tests may use m_peer as
    // started.
    QVERIFY2(m_peer->start(&error), qPrintable(error));
}

// Runs after the test function has returned, also when a failed check returned early. The
// components are locals of the tests, so they are gone before the peer is deleted.
void TestSerialComponent::cleanup()
{
    delete m_peer;
    m_peer = nullptr;
}

void TestSerialComponent::startsClosedAt9600()
{
    SerialComponent port;
    QVERIFY(!port.portOpen());
    QCOMPARE(port.lineSettings().toString(), u"9600,n,8,1"_qs);
    QCOMPARE(port.inBufferCount(), 0);
    QVERIFY(port.input().isEmpty());
    // Writing to a closed port is an error for the caller; the bytes are not dropped silently.
    QVERIFY_THROWS_EXCEPTION(PortError, port.output("x"));
}

void TestSerialComponent::replyArrivingDuringUiSleepIsSeen()
{
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortOpen(true);
    m_peer->expect(hex("AB0201"), hex("AB04010400"));

    // The product's exchange: write, sleep on this thread, read, with no
    // event loop in between.
    port.output(hex("AB0201"));
    // No notifier can fire while this thread sleeps, so inBufferCount() has to find the five bytes
    // AB 04 01 04 00 by itself. The 200 ms are the peer's time to see the request and answer.
    QThread::msleep(200);
    QCOMPARE(port.inBufferCount(), 5);
    QCOMPARE(port.input(), hex("AB04010400"));
    // input() takes everything that waits, so nothing is left to count.
    QCOMPARE(port.inBufferCount(), 0);
    QCOMPARE(m_peer->received(), hex("AB0201"));
}

void TestSerialComponent::largeOutputIsHandedOverWhole()
{
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortOpen(true);
    // 204800 bytes are far more than a pty buffers at once, so output() has to carry on after
    // partial writes.
    QByteArray big(200 * 1024, '\0');
    // Since 7 is odd, i * 7 cut to a byte runs through all 256 values before repeating. Control
    // bytes such as 0x0A and 0x11 are thus among the data, and a tty that translated or swallowed
    // them would fail the comparison.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    port.output(big);
    QVERIFY(m_peer->waitForReceived(big.size()));
    QCOMPARE(m_peer->received(), big);
}

void TestSerialComponent::notificationComesFromTheEventLoopOnly()
{
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortOpen(true);
    int depth = 0;
    int maxDepth = 0;
    QByteArray seen;
    bool sentMeanwhile = false;
    connect(&port, &SerialComponent::readyRead, this, [&] {
        // Counts the calls in progress: a nested call would raise maxDepth to 2.
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        // More bytes arrive while the handler sleeps; they must not enter it
        // again, and the drain below takes them.
        std::thread meanwhile;
        // Only the first call starts a sender, so the drained text is predictable. In later calls
        // the thread object stays empty, which is why joinable() is asked before join().
        if (!sentMeanwhile) {
            sentMeanwhile = true;
            meanwhile = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                m_peer->send("+more");
            });
        }
        // Longer than the sender's 10 ms, so "+more" arrives inside the handler. A plain sleep
        // runs no events; the join then makes sure that the send is over before the drain begins.
        QThread::msleep(50);
        if (meanwhile.joinable())
            meanwhile.join();
        while (port.inBufferCount() != 0)
            seen += port.input();
        --depth;
    });
    QSignalSpy spy(&port, &SerialComponent::readyRead);

    m_peer->send("first");
    QThread::msleep(100);
    // Nothing is raised until the event loop runs, even though the bytes wait.
    QCOMPARE(port.inBufferCount(), 5);
    // The spy counts emissions, so zero shows that neither the arrival nor the call to
    // inBufferCount() raised the signal.
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(seen, QByteArray("first+more"));
    // A second burst checks that notification still works after a handler that emptied the port
    // itself.
    m_peer->send("second");
    QTRY_COMPARE(seen, QByteArray("first+moresecond"));
    QCOMPARE(maxDepth, 1);
}

void TestSerialComponent::settingsApplyToTheOpenPort()
{
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortOpen(true);
    rfid::serial::LineSettings fast;
    fast.baudRate = 115200;
    port.setLineSettings(fast);
    QCOMPARE(port.lineSettings(), fast);
    // Asked of the tty by its path: a setter that only stored the value would pass the comparison
    // above and fail here.
    QCOMPARE(rfid::test::lineSpeed(m_peer->slavePath()), speed_t(B115200));

    rfid::serial::LineSettings none;
    none.baudRate = 0;
    // Refused settings must not replace the ones in force, so the port still reports 115200
    // afterwards.
    QVERIFY_THROWS_EXCEPTION(PortError, port.setLineSettings(none));
    QCOMPARE(port.lineSettings(), fast);
}

void TestSerialComponent::portNumberIsFixedWhileOpen()
{
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setCommPort(3);
    port.setPortOpen(true);
    QVERIFY_THROWS_EXCEPTION(PortError, port.setCommPort(7));
    // The refused 7 leaves no trace; the number can change again once the port is closed.
    QCOMPARE(port.commPort(), 3);
    port.setPortOpen(false);
    port.setCommPort(7);
    QCOMPARE(port.commPort(), 7);
}

void TestSerialComponent::devicePathInsteadOfNumber()
{
    // COMn maps to a missing device; the system device is the pty.
    SerialComponent port(nullptr, mapTo(u"/dev/rfidtool-no-such-device"_qs));
    port.setCommPort(3);
    port.setDevicePath(m_peer->slavePath());
    // A device path takes precedence over the number, which is kept unchanged beside it.
    QCOMPARE(port.deviceName(), m_peer->slavePath());
    QCOMPARE(port.commPort(), 3);
    port.setPortOpen(true);
    port.output("x");
    QVERIFY(m_peer->waitForReceived(1));
    QVERIFY_THROWS_EXCEPTION(PortError, port.setDevicePath(u"/dev/ttyUSB0"_qs));
    QVERIFY_THROWS_EXCEPTION(PortError, port.setCommPort(4));
    QCOMPARE(port.deviceName(), m_peer->slavePath());

    // Back to the number: the next opening uses COM4's device.
    port.setPortOpen(false);
    // Choosing a number clears the device path, so the resolver decides again.
    port.setCommPort(4);
    QVERIFY(port.devicePath().isEmpty());
    QCOMPARE(port.deviceName(), u"/dev/rfidtool-no-such-device"_qs);
    // Written out as try and catch because the kind and the device are examined, not just the
    // type. QFAIL returns from the test function.
    try {
        port.setPortOpen(true);
        QFAIL("COM4's missing device was opened");
    } catch (const PortError &e) {
        QCOMPARE(e.kind(), PortError::Kind::NotFound);
        QCOMPARE(e.device(), u"/dev/rfidtool-no-such-device"_qs);
    }
}

void TestSerialComponent::openErrors()
{
    SerialComponent port(nullptr, mapTo(u"/dev/rfidtool-no-such-device"_qs));
    try {
        port.setPortOpen(true);
        QFAIL("a missing device was opened");
    } catch (const PortError &e) {
        QCOMPARE(e.kind(), PortError::Kind::NotFound);
        QCOMPARE(e.device(), u"/dev/rfidtool-no-such-device"_qs);
        // The wording comes from the system, so only its presence is checked.
        QVERIFY(!e.reason().isEmpty());
    }
    // A failed opening leaves the component closed.
    QVERIFY(!port.portOpen());
}

void TestSerialComponent::busyWhenAnotherHoldsIt()
{
    // Both openers are in this process, so the port must be refused to a second handle and not
    // merely to another process.
    SerialComponent first(nullptr, mapTo(m_peer->slavePath()));
    SerialComponent second(nullptr, mapTo(m_peer->slavePath()));
    first.setPortOpen(true);
    try {
        second.setPortOpen(true);
        QFAIL("a port held by another opener was opened again");
    } catch (const PortError &e) {
        QCOMPARE(e.kind(), PortError::Kind::Busy);
        // The plain words first, the system's lock message after them.
        QVERIFY2(e.details().contains(u"Reason: The port is in use by another program.\nDetail: "),
                 qPrintable(e.details()));
    }
    QVERIFY(!second.portOpen());
    // Closing has to release the hold at once for the second opening to succeed.
    first.setPortOpen(false);
    second.setPortOpen(true);
    QVERIFY(second.portOpen());
}

void TestSerialComponent::permissionDeniedForOrdinaryUser()
{
    const QByteArray path = m_peer->slavePath().toLocal8Bit();
    // Mode 0600 keeps out everyone but the owner. That is enough when the child changes to another
    // user, but an ordinary user owns the pty, so in that case the child removes the remaining
    // bits as well.
    QCOMPARE(::chmod(path.constData(), 0600), 0);
    const bool root = getuid() == 0;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    // The child reports by exit status: 0 for the expected refusal, 1 if the port opened, 2 for
    // another error, 10 or 11 if the setup failed. It leaves through _exit() so that it runs none
    // of the parent's cleanup or test reporting. The group is given up before the user, since
    // afterwards the right to do so is gone.
    if (child == 0) {
        // An unprivileged user: root would bypass the file mode.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        if (!root && ::chmod(path.constData(), 0) != 0)
            _exit(11);
        SerialComponent port(nullptr, mapTo(QString::fromLocal8Bit(path)));
        try {
            port.setPortOpen(true);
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

void TestSerialComponent::deviceLossClosesWithoutSpinning()
{
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortOpen(true);
    QSignalSpy lost(&port, &SerialComponent::deviceLost);

    // Closing the master hangs up the slave, which to the port is like an adapter being pulled
    // out.
    m_peer->closeMaster();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!port.portOpen());
    QCOMPARE(lost.first().at(0).toString(), m_peer->slavePath());

    // Qt alone would keep reporting the error in a busy loop here.
    const double before = threadCpuSeconds();
    // qWait() runs the event loop, so a notifier left active would fire all the time. A spinning
    // loop would use close to 0.5 s of processor time, an idle one next to none; 0.25 s lies
    // between.
    QTest::qWait(500);
    QVERIFY2(threadCpuSeconds() - before < 0.25,
             "the port keeps the processor busy after the loss");
    QCOMPARE(lost.count(), 1);
    QVERIFY_THROWS_EXCEPTION(PortError, port.output("x"));

    // The device comes back: opening works again.
    ScriptedPeer back;
    QString error;
    QVERIFY2(back.start(&error), qPrintable(error));
    // The new peer has a pty and path of its own, hence a new component mapped to it.
    SerialComponent again(nullptr, mapTo(back.slavePath()));
    again.setPortOpen(true);
    again.output("ok");
    QVERIFY(back.waitForReceived(2));
}

void TestSerialComponent::streamIsNotTakenForLoss()
{
    // A reader that sleeps and then pulls everything in, as the terminal does,
    // leaves the read notifier with nothing to read: that is no device loss.
    SerialComponent port(nullptr, mapTo(m_peer->slavePath()));
    port.setPortOpen(true);
    QSignalSpy lost(&port, &SerialComponent::deviceLost);
    QByteArray seen;
    // During the 20 ms sleep the writer adds several chunks, and the drain also takes bytes that a
    // later notification was raised for.
    connect(&port, &SerialComponent::readyRead, this, [&] {
        QThread::msleep(20);
        while (port.inBufferCount() != 0)
            seen += port.input();
    });
    QByteArray sent;
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i) {
            const QByteArray chunk(512, char('a' + i % 26));
            m_peer->send(chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Built a second time here instead of being shared with the writer, which would need locking.
    // The letter changes with each chunk, so a lost or swapped chunk shows in the comparison.
    for (int i = 0; i < 400; ++i)
        sent += QByteArray(512, char('a' + i % 26));
    // Joins on every way out, since a failed check returns early and destroying a running
    // std::thread ends the program. Declared after the writer, it is destroyed before it.
    struct Join
    {
        std::thread &t;
        ~Join() { t.join(); }
    } join{writer};
    // Waits on the sizes, 400 * 512 = 204800 bytes, and compares the contents once they agree.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), sent.size(), 15000);
    QCOMPARE(seen, sent);
    QCOMPARE(lost.count(), 0);
    QVERIFY(port.portOpen());
}

QTEST_MAIN(TestSerialComponent)
#include "tst_serialcomponent.moc"
