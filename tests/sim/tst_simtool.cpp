#include "Bytes.h"
#include "PortExchange.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// rfidtool-sim as a user and `make run` drive it: a process whose first line
// names the pty, with console commands on standard input.

namespace {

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

// bash -i on a terminal of its own, so that it has job control as in a
// terminal window: what is typed goes to the foreground job.
class InteractiveShell
{
public:
    ~InteractiveShell()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            close(m_master);
    }

    bool start()
    {
        m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            setenv("PS1", "$ ", 1);
            setenv("TERM", "dumb", 1);
            execl("/bin/bash", "bash", "--norc", "--noprofile", "--noediting", "-i", nullptr);
            _exit(127);
        }
        return m_pid > 0;
    }
    void type(const QByteArray &keys)
    {
        [[maybe_unused]] const auto written =
            write(m_master, keys.constData(), size_t(keys.size()));
    }
    // Reads the terminal until text has appeared since the last wait; gives
    // what was read up to and including it.
    QByteArray waitFor(const QByteArray &text, int timeoutMs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_output.contains(text) && !deadline.hasExpired()) {
            pollfd fd{m_master, POLLIN, 0};
            if (poll(&fd, 1, int(deadline.remainingTime())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_output.append(buffer, got);
        }
        const qsizetype end = m_output.indexOf(text);
        if (end < 0)
            return "not seen: " + text + "; terminal shows: " + m_output;
        const QByteArray seen = m_output.left(end + text.size());
        m_output.remove(0, end + text.size());
        return seen;
    }
    bool finish()
    {
        type("exit\n");
        int status = 0;
        const bool ended = waitpid(std::exchange(m_pid, -1), &status, 0) > 0;
        return ended && WIFEXITED(status);
    }

private:
    pid_t m_pid = -1;
    int m_master = -1;
    QByteArray m_output;
};

} // namespace

class TestSimTool : public QObject
{
    Q_OBJECT

private slots:
    void consoleSession();
    void consoleRefusals_data();
    void consoleRefusals();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void timingOptions_data();
    void timingOptions();
    void keepsRunningInTheBackground();
    void moduleRate_data();
    void moduleRate();
    void benchOfModules();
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

    // The rate the tool set on its side.
    QVERIFY(command(sim, "status", 7).endsWith("\nline 9600 baud, processing 10 ms"));
    QCOMPARE(command(sim, "remove"), QByteArray("card removed"));
    QCOMPARE(exchange(port, hex("AB 02 01"), 3), hex("AB 02 FE"));
    QCOMPARE(command(sim, "tap"), QByteArray("no card on the module"));

    // A mode byte counts once the line has been quiet for 50 ms after it.
    QCOMPARE(exchange(port, hex("03"), 0), QByteArray());
    QTRY_VERIFY(command(sim, "status", 7).contains("\nmode add to list (03)\n"));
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

void TestSimTool::consoleRefusals_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("eeprom -1 10") << QByteArray("eeprom -1 10")
                                  << QByteArray("error: '-1' is not a hex number");
    QTest::newRow("eeprom 0 -1") << QByteArray("eeprom 0 -1")
                                 << QByteArray("error: '-1' is not a hex number");
    QTest::newRow("eeprom address beyond int")
        << QByteArray("eeprom 1FFFFFFFF 1") << QByteArray("error: '1FFFFFFFF' is not a hex number");
    QTest::newRow("eeprom address beyond the EEPROM")
        << QByteArray("eeprom 10000 1") << QByteArray("error: range outside EEPROM 0000-FFFF");
    QTest::newRow("eeprom count 0")
        << QByteArray("eeprom 0 0") << QByteArray("error: range outside EEPROM 0000-FFFF");
    QTest::newRow("place with a bad UID")
        << QByteArray("place s50 12")
        << QByteArray("error: UID '12': give 4 bytes as 8 hex digits");
    QTest::newRow("a line of 5000 characters")
        << QByteArray(5000, 'x') << QByteArray("error: line longer than 4096 characters");
}

// A slip at the console gets an error line, and the module keeps answering.
void TestSimTool::consoleRefusals()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);

    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH), {});
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    QTRY_VERIFY(sim.canReadLine());
    const QString path = QString::fromUtf8(sim.readLine().trimmed());

    QCOMPARE(command(sim, line), answer);
    QCOMPARE(command(sim, "eeprom FFFF 1"), QByteArray("FFFF: FF"));
    QSerialPort port;
    port.setPortName(path);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, hex("AB 02 01"), 5), hex("AB 04 01 04 00"));
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
}

void TestSimTool::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("UID of 5 digits")
        << QStringList{u"--uid"_qs, u"12345"_qs} << QByteArray("UID '12345'");
    QTest::newRow("reply delay beyond 64 bits")
        << QStringList{u"--reply-delay"_qs, u"99999999999999999999"_qs}
        << QByteArray(
               "--reply-delay: '99999999999999999999' is not a whole number from 0 to 600000");
    QTest::newRow("reply delay of 600001 ms")
        << QStringList{u"--reply-delay"_qs, u"600001"_qs} << QByteArray("from 0 to 600000");
    QTest::newRow("noise 0") << QStringList{u"--noise"_qs, u"0"_qs}
                             << QByteArray("from 1 to 600000");
    QTest::newRow("ignore every 2^32 + 1")
        << QStringList{u"--ignore-every"_qs, u"4294967297"_qs} << QByteArray("from 1 to 1000000");
    QTest::newRow("processing -1")
        << QStringList{u"--processing"_qs, u"-1"_qs} << QByteArray("from 0 to 10000");
    QTest::newRow("processing 10001")
        << QStringList{u"--processing"_qs, u"10001"_qs} << QByteArray("from 0 to 10000");
    QTest::newRow("auto-tap below a millisecond")
        << QStringList{u"--auto-tap"_qs, u"0.0004"_qs} << QByteArray("from 0.001 to 86400");
    QTest::newRow("auto-tap nan") << QStringList{u"--auto-tap"_qs, u"nan"_qs}
                                  << QByteArray("from 0.001 to 86400");
    QTest::newRow("a count of 0") << QStringList{u"--count"_qs, u"0"_qs}
                                  << QByteArray("--count: '0' is not a whole number from 1 to 64");
    QTest::newRow("options for a module past the count")
        << QStringList{u"--count"_qs, u"2"_qs, u"--for"_qs, u"3"_qs, u"--noise"_qs, u"5"_qs}
        << QByteArray("--for 3: there are only 2 modules");
    QTest::newRow("a link for one module only")
        << QStringList{u"--count"_qs, u"2"_qs, u"--for"_qs, u"1"_qs, u"--link"_qs, u"/tmp/x"_qs}
        << QByteArray("--link applies to the whole bench: give it before --for");
    QTest::newRow("a bad option for one module")
        << QStringList{u"--count"_qs, u"2"_qs, u"--for"_qs, u"2"_qs, u"--drop-writes"_qs, u"0"_qs}
        << QByteArray("--drop-writes: '0' is not a whole number");
}

void TestSimTool::refusesBadOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);

    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH), args);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 2);
    const QByteArray error = sim.readAllStandardError();
    QVERIFY2(error.contains(message), error.constData());
}

void TestSimTool::timingOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("minTotal");  // ms from the FD EEPROM read to the reply's last byte
    QTest::addColumn<int>("maxSpread"); // ms from the reply's first byte to its last

    // At 9600: 283 ms, the reply spread over 266 ms.
    QTest::newRow("paced by default") << QStringList{} << 280 << 3000;
    QTest::newRow("processing 300") << QStringList{u"--processing"_qs, u"300"_qs} << 570 << 3000;
    // Whole after the 50 ms gap.
    QTest::newRow("no pacing") << QStringList{u"--no-pacing"_qs} << 50 << 100;
}

void TestSimTool::timingOptions()
{
    QFETCH(QStringList, args);
    QFETCH(int, minTotal);
    QFETCH(int, maxSpread);

    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH), args);
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    QTRY_VERIFY(sim.canReadLine());
    QSerialPort port;
    port.setPortName(QString::fromUtf8(sim.readLine().trimmed()));
    port.setBaudRate(9600);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    QElapsedTimer clock;
    clock.start();
    port.write(hex("AB 05 09 00 00 FD"));
    port.waitForBytesWritten(1000);
    QByteArray reply;
    qint64 first = -1;
    const QDeadlineTimer deadline(5000);
    while (reply.size() < 256 && !deadline.hasExpired()) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        reply += port.readAll();
        if (first < 0)
            first = clock.elapsed();
    }
    const qint64 last = clock.elapsed();
    QCOMPARE(reply, hex("AB FF 09") + QByteArray(253, '\xFF'));
    QVERIFY2(last >= minTotal, qPrintable(QString::number(last)));
    QVERIFY2(last - first <= maxSpread, qPrintable(QString::number(last - first)));
    if (maxSpread > 1000)
        QVERIFY2(last - first >= 200, qPrintable(QString::number(last - first)));
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
}

// --module-baud: a module with a rate of its own, as a real one has. The CLI
// at another rate gets no answer; at the module's it does.
void TestSimTool::moduleRate_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("the CLI at the module's 9600 is answered") << 9600 << 0 << u"S50\n"_qs;
    QTest::newRow("the CLI at 115200 gets no answer")
        << 115200 << 4 << u"rfidtool-cli: no reply to CardTypeRequest"_qs;
}

void TestSimTool::moduleRate()
{
    QFETCH(int, baud);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH), {u"--module-baud"_qs, u"9600"_qs});
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    QTRY_VERIFY(sim.canReadLine());
    const QString path = QString::fromUtf8(sim.readLine().trimmed());

    QProcess cli;
    cli.start(QStringLiteral(RFIDTOOL_CLI_PATH),
              {u"--port"_qs, path, u"--baud"_qs, QString::number(baud), u"card-type"_qs});
    QVERIFY(cli.waitForFinished(10'000));
    QCOMPARE(cli.exitCode(), exitCode);
    const QString output =
        QString::fromUtf8(exitCode == 0 ? cli.readAllStandardOutput() : cli.readAllStandardError());
    QVERIFY2(output.startsWith(said), qPrintable(output));

    // While a tool holds the line at another rate, status says so.
    QSerialPort port;
    port.setPortName(path);
    port.setBaudRate(baud);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QTest::qWait(50); // the simulator sees the opening within 20 ms
    sim.readAll();
    sim.write("status\n");
    QString status;
    QTRY_VERIFY((status += QString::fromUtf8(sim.readAll())).contains(u"\nline "_qs));
    QTest::qWait(50);
    status += QString::fromUtf8(sim.readAll());
    const bool mismatch = status.contains(
        u"rate mismatch: the module is at 9600 baud, the tool at 115200: each hears garbage"_qs);
    QVERIFY2(mismatch == (baud != 9600), qPrintable(status));
    // What the module hears at another rate is no frame: nothing comes back,
    // not even garbage.
    port.write(hex("AB 02 01"));
    QVERIFY(port.waitForBytesWritten(1000));
    QByteArray answer;
    const QDeadlineTimer quiet(400);
    while (!quiet.hasExpired()) {
        if (port.waitForReadyRead(int(quiet.remainingTime())))
            answer += port.readAll();
    }
    QCOMPARE(answer, baud == 9600 ? hex("AB 04 01 04 00") : QByteArray());
    port.close();
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
}

// Started with & from an interactive shell, as the README shows it, the
// simulator keeps answering on its link instead of being stopped for reading
// the terminal; fg gives it the console back.
void TestSimTool::keepsRunningInTheBackground()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(u"COM3"_qs);
    InteractiveShell shell;
    QVERIFY(shell.start());
    QVERIFY(shell.waitFor("$ ").endsWith("$ "));

    shell.type(QByteArray(RFIDTOOL_SIM_PATH) + " --link " + link.toUtf8() + " --auto-tap 3 &\n");
    QTRY_VERIFY(QFileInfo(link).isSymLink());
    QTest::qWait(300); // a simulator reading its terminal would be stopped by now
    QSerialPort port;
    port.setPortName(link);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, hex("AB 02 01"), 5), hex("AB 04 01 04 00"));

    // The marker is computed so that the typed line's echo does not match it.
    shell.type("jobs; echo JOBS$((1+1))\n");
    const QByteArray jobs = shell.waitFor("JOBS2");
    QVERIFY2(jobs.contains("Running") && !jobs.contains("Stopped"), jobs.constData());

    shell.type("fg\n");
    QTest::qWait(300);
    shell.type("status\n");
    const QByteArray status = shell.waitFor("\nmode none");
    QVERIFY2(status.contains("\nport /dev/pts/"), status.constData());
    QCOMPARE(exchange(port, hex("AB 02 01"), 5), hex("AB 04 01 04 00"));

    shell.type("\x03"); // Ctrl+C ends the foreground job
    QTRY_VERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(shell.finish());
}

// --count N: N modules on links of their own, each with its own card, list
// and EEPROM; options after --for K are module K's alone.
void TestSimTool::benchOfModules()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("module"));
    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH),
              {u"--count"_qs, u"3"_qs, u"--link"_qs, base, u"--for"_qs, u"2"_qs, u"--card"_qs,
               u"s70"_qs, u"--for"_qs, u"3"_qs, u"--ignore-every"_qs, u"1"_qs});
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    QStringList paths;
    const QDeadlineTimer deadline(5000);
    while (paths.size() < 3 && !deadline.hasExpired()) {
        if (sim.canReadLine())
            paths.append(QString::fromUtf8(sim.readLine().trimmed()));
        else
            sim.waitForReadyRead(100);
    }
    QCOMPARE(paths.size(), 3);
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 3);
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(QFileInfo(base + QString::number(k)).symLinkTarget(), paths[k - 1]);

    // The card type: module 1's own S50, module 2's S70, module 3 deaf.
    const QByteArray answers[] = {hex("AB 04 01 04 00"), hex("AB 04 01 02 00"), QByteArray()};
    QSerialPort ports[3];
    for (int k = 0; k < 3; ++k) {
        ports[k].setPortName(base + QString::number(k + 1));
        QVERIFY2(ports[k].open(QIODevice::ReadWrite), qPrintable(ports[k].errorString()));
        QCOMPARE(exchange(ports[k], hex("AB 02 01"), 5).left(5), answers[k]);
    }
    // Module 1's EEPROM is its own: module 2 still reads FF after the write.
    QCOMPARE(exchange(ports[0], hex("AB 07 0A 01 01 F0 12 34"), 3), hex("AB 02 0A"));
    QCOMPARE(exchange(ports[0], hex("AB 05 09 01 F0 02"), 5), hex("AB 04 09 12 34"));
    QCOMPARE(exchange(ports[1], hex("AB 05 09 01 F0 02"), 5), hex("AB 04 09 FF FF"));
    // Each card a UID of its own: the serial-number mode reports it.
    ports[1].write(hex("02"));
    QCOMPARE(readBytes(ports[1], 4), hex("4A 6B 2C 92"));
    // The console talks to the module `module K` chooses.
    QCOMPARE(command(sim, "module 2"), QByteArray("module 2: ") + paths[1].toUtf8());
    QVERIFY(command(sim, "status", 3).contains("S70"));
    for (QSerialPort &port : ports)
        port.close();
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    for (int k = 1; k <= 3; ++k)
        QVERIFY(!QFileInfo::exists(base + QString::number(k)));
}

QTEST_GUILESS_MAIN(TestSimTool)
#include "tst_simtool.moc"
