#include "Bytes.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

// rfidtool-sim as a user and `make run` drive it: a process whose first line
// names the pty, with console commands on standard input.

namespace {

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
    port.waitForBytesWritten(1000);
    return readBytes(port, replySize);
}

// Sends a console command and gives the first lines of its answer.
QByteArray command(QProcess &sim, const QByteArray &line, int lines = 1)
{
    sim.write(line + '\n');
    QByteArray answer;
    const QDeadlineTimer deadline(5000);
    for (int i = 0; i < lines; ++i) {
        while (!sim.canReadLine() && !deadline.hasExpired())
            sim.waitForReadyRead(int(deadline.remainingTime()));
        answer += sim.readLine();
    }
    return answer.trimmed();
}

} // namespace

class TestSimTool : public QObject
{
    Q_OBJECT

private slots:
    void consoleSession();
    void refusesBadOptions();
};

void TestSimTool::consoleSession()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(u"com3"_qs);

    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH),
              {u"--link"_qs, link, u"--card"_qs, u"s70"_qs, u"--uid"_qs, u"01020304"_qs});
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    QTRY_VERIFY(sim.canReadLine());
    const QString path = QString::fromUtf8(sim.readLine().trimmed());
    QVERIFY2(path.startsWith(u"/dev/pts/"_qs), qPrintable(path));
    QTRY_COMPARE(QFileInfo(link).symLinkTarget(), path);

    QSerialPort port;
    port.setPortName(link);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, hex("AB 02 01"), 5), hex("AB 04 01 02 00"));

    QCOMPARE(command(sim, "remove"), QByteArray("card removed"));
    QCOMPARE(exchange(port, hex("AB 02 01"), 3), hex("AB 02 FE"));
    QCOMPARE(command(sim, "tap"), QByteArray("no card on the module"));

    // A mode byte counts once the line has been quiet for 50 ms after it.
    QCOMPARE(exchange(port, hex("03"), 0), QByteArray());
    QTRY_VERIFY(command(sim, "status", 6).contains("\nmode add to list (03)\n"));
    QCOMPARE(command(sim, "place s50 A1 B2 C3 D4"), QByteArray("card placed: S50 UID A1 B2 C3 D4"));
    QCOMPARE(readBytes(port, 1), hex("03"));
    QCOMPARE(command(sim, "tap"), QByteArray("card presented"));
    QCOMPARE(readBytes(port, 1), hex("FC"));
    QCOMPARE(command(sim, "list"), QByteArray("A1 B2 C3 D4"));

    QCOMPARE(exchange(port, hex("AB 07 0A 00 00 20 5A A5"), 3), hex("AB 02 0A"));
    QCOMPARE(command(sim, "eeprom 20 3"), QByteArray("0020: 5A A5 FF"));
    QCOMPARE(command(sim, "eeprom FFFF 2").left(6), QByteArray("error:"));
    QCOMPARE(command(sim, "fly"), QByteArray("error: unknown command 'fly' (try help)"));

    // The end of standard input does not end the simulator; SIGTERM does,
    // and takes the symlink with it.
    sim.closeWriteChannel();
    QCOMPARE(exchange(port, hex("AB 02 10"), 3), hex("AB 02 10"));
    QCOMPARE(sim.state(), QProcess::Running);
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TestSimTool::refusesBadOptions()
{
    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH), {u"--uid"_qs, u"12345"_qs});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardError().contains("UID '12345'"));
}

QTEST_GUILESS_MAIN(TestSimTool)
#include "tst_simtool.moc"
