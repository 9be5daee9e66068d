// rfidtool-cli test as a person and a CI job run it: the real program
// against simulated modules on pseudo-terminals, the card and the EEPROM
// compared with a dump and a read before and after, several modules at once
// from rfidtool-sim --count, the JUnit file read by Python's xml.etree.
#include "Bytes.h"
#include "ProgramRun.h"
#include "sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using rfid::sim::PtySimulator;

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The step lines of a text run: "VERDICT name" for each.
QStringList stepVerdicts(const QByteArray &out)
{
    // The optional first group takes a leading module name, as printed when several ports are
    // tested. The step name is matched lazily and ends at whitespace, a whole number and "ms", so
    // "PASS  block 4 write   12 ms" gives "PASS block 4 write", while a line whose time reads
    // "12.5 ms" does not match.
    static const QRegularExpression step(
        QStringLiteral("^(?:\\S+  )?(PASS|FAIL|SKIP)  (.+?)\\s+\\d+ ms"));
    QStringList verdicts;
    for (const QByteArray &line : out.split('\n')) {
        const QRegularExpressionMatch m = step.match(QString::fromUtf8(line));
        if (m.hasMatch())
            verdicts.append(m.captured(1) + u' ' + m.captured(2));
    }
    return verdicts;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its _data slot if it has one, with
// init() before and cleanup() after each run. Every run therefore starts with a new simulator, and
// a test may change the card, the EEPROM or the fault options without undoing it for the next. The
// helpers stay outside the slots section so that they are not run as tests.
class TestCliTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void healthyModulePassesAndChangesNothing_data();
    void healthyModulePassesAndChangesNothing();
    void faultyModuleFailsTheStep_data();
    void faultyModuleFailsTheStep();
    void whatIsLeftChangedIsSaidAndCanBePutBack_data();
    void whatIsLeftChangedIsSaidAndCanBePutBack();
    void ctrlCStopsAfterPuttingBack();
    void aMissingModuleStopsNoOther();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void fourModulesInParallelOneFaulty();

private:
    // Asked of the simulator at each call, because the path can change when a test stops and
    // restarts it. A test that needs the old path has to save it before stopping.
    QString port() const { return QString::fromStdString(m_sim->slavePath()); }
    QByteArray startUntilBlockWritten(QProcess &p, const QStringList &extra);
    Run cli(const QStringList &args, int timeoutMs = 90000);
    // The card image (dump) and 1 KiB of EEPROM around the test's range.
    QByteArray moduleContents(const QString &name, qint32 baud);

    // Replaced in init() and destroyed in cleanup(), so it is valid only while a test runs.
    std::unique_ptr<PtySimulator> m_sim;
    // Lives as long as the test object, so rows share it and image names such as "before.mfd" are
    // used again by later rows.
    QTemporaryDir m_dir;
};

// A failed check here makes Qt Test skip the test function, so no test runs against a simulator
// that did not start.
void TestCliTest::init()
{
    m_sim = std::make_unique<PtySimulator>();
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    m_sim->setAutoTap(150); // the list modes report presentations only
}

void TestCliTest::cleanup()
{
    m_sim.reset();
}

// Starts the program with the given arguments and hands it to finish(), which collects the exit
// status and both outputs that the tests examine.
Run TestCliTest::cli(const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), args);
    return finish(p, timeoutMs);
}

// Reads the module through the program itself, so the port must be free and the module healthy
// while it runs. The result is the image file followed by the printed EEPROM text, good only for
// comparing with another call. If either command fails, the statuses and error texts are returned
// instead, so that a failed comparison shows the reason.
QByteArray TestCliTest::moduleContents(const QString &name, qint32 baud)
{
    const QString image = m_dir.filePath(name + QStringLiteral(".mfd"));
    const QStringList common{QStringLiteral("--port"), port(), QStringLiteral("--baud"),
                             QString::number(baud)};
    const Run dump = cli(common + QStringList{QStringLiteral("dump"), QStringLiteral("-o"), image});
    // The numbers are hexadecimal: 400 is 1024 bytes, from 0000 to 03FF, which takes in the 16
    // bytes at 01F0 with plenty on both sides to reveal a stray write.
    const Run eeprom = cli(common + words("eeprom-read 0000 400"));
    if (dump.status != 0 || eeprom.status != 0)
        return "dump " + QByteArray::number(dump.status) + dump.err + ", eeprom-read " +
               QByteArray::number(eeprom.status) + eeprom.err;
    return fileBytes(image) + eeprom.out;
}

void TestCliTest::healthyModulePassesAndChangesNothing_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<bool>("json");

    QTest::newRow("at 9600 baud, every step passes and says so") << 9600 << false;
    QTest::newRow("at 115200 baud, three rounds in JSON") << 115200 << true;
}

void TestCliTest::healthyModulePassesAndChangesNothing()
{
    QFETCH(qint32, baud);
    QFETCH(bool, json);

    // Bytes of its own in the block and the range the test writes.
    QVERIFY(m_sim->setBlock(4, {0xC0, 0xFF, 0xEE, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC}));
    // Sixteen bytes from 01F0 end at 01FF, the last byte before the 512-byte boundary at 0200.
    // Like the block's bytes they are not all zero, so a restore that merely wrote zeros would
    // show up in the final comparison.
    m_sim->setEeprom(0x01F0, hexBytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"));
    const QByteArray before = moduleContents(QStringLiteral("before"), baud);

    QStringList args{QStringLiteral("--port"), port(),
                     QStringLiteral("--baud"), QString::number(baud),
                     QStringLiteral("test"),   QStringLiteral("--card-wait"),
                     QStringLiteral("5000")};
    if (json)
        args += words("--json --repeat 3");
    const Run run = cli(args);
    QVERIFY2(run.status == 0, run.out + run.err);

    if (!json) {
        const QStringList verdicts = stepVerdicts(run.out);
        // This run includes the list modes, which gives 18 steps. The tests that pass --skip-modes
        // expect 12.
        QCOMPARE(verdicts.size(), 18);
        for (const QString &verdict : verdicts) {
            // Key B of block 4 is the one step allowed to be skipped, which is why the table row
            // below must read 17 of 18 with 1 skipped.
            QVERIFY2(verdict.startsWith(u"PASS ") || verdict == u"SKIP block 4 key B",
                     qPrintable(verdict));
        }
        // The summary: the answer times per command and the table.
        QVERIFY2(run.out.contains("  ReadBlock             4 "), run.out);
        QVERIFY2(QRegularExpression(QStringLiteral("\n\\S+\\s+PASS\\s+17 of 18 \\(1 skipped\\)\\s+"
                                                   "[0-9.]+ ms\n"))
                     .match(QString::fromUtf8(run.out))
                     .hasMatch(),
                 run.out);
    } else {
        QList<QJsonObject> objects;
        for (const QByteArray &line : run.out.trimmed().split('\n'))
            objects.append(QJsonDocument::fromJson(line).object());
        // One object per line: 18 steps, then the module at index 18 and the run's summary at
        // index 19. Three rounds still give 18 step objects, not 54.
        QCOMPARE(objects.size(), 18 + 2);
        for (qsizetype i = 0; i < 18; ++i)
            QVERIFY2(objects[i].value(u"verdict").toString() != u"FAIL",
                     QJsonDocument(objects[i]).toJson().constData());
        const QJsonObject module = objects[18];
        QCOMPARE(module.value(u"verdict").toString(), QStringLiteral("PASS"));
        // Three rounds of read, read back, trailer read and restore read.
        const QJsonObject readBlock =
            module.value(u"answerTimes").toObject().value(u"ReadBlock").toObject();
        // Four ReadBlock commands per round times three rounds make 12. The text run above makes
        // one round and shows 4.
        QCOMPARE(readBlock.value(u"count").toInt(), 12);
        QCOMPARE(readBlock.value(u"timeouts").toInt(), 0);
        QVERIFY(readBlock.value(u"medianMs").toDouble() > 0);
        QCOMPARE(objects[19].value(u"summary").toObject().value(u"status").toInt(), 0);
    }
    // Read at the same speed and in the same way as before the test, so any difference comes from
    // what the test left behind.
    QCOMPARE(moduleContents(QStringLiteral("after"), baud), before);
}

void TestCliTest::faultyModuleFailsTheStep_data()
{
    QTest::addColumn<rfid::sim::FaultOptions>("faults");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failedLine"); // a regular expression

    // Commands as the module counts them: 1 CardTypeRequest, 2 ReadBlock,
    // 3 WriteBlock.
    QTest::newRow("a module that ignores every third command fails, naming WriteBlock")
        << rfid::sim::FaultOptions{.ignoreEvery = 3} << 4
        << QStringLiteral("FAIL  block 4 write +\\d+ ms  no reply to WriteBlock within");
    // The simulated block starts as zeros and the test writes FF bytes, so a dropped write reads
    // back as 00. The write step itself passes here, and the fault is noticed only by the read
    // back.
    QTest::newRow("a module whose writes are acknowledged but not kept fails the read back")
        << rfid::sim::FaultOptions{.dropWrites = 1} << 1
        << QStringLiteral("FAIL  block 4 read back +\\d+ ms  read back 00 00 .* after writing FF "
                          "FF .*: the write was acknowledged but not kept");
}

void TestCliTest::faultyModuleFailsTheStep()
{
    QFETCH(rfid::sim::FaultOptions, faults);
    QFETCH(int, status);
    QFETCH(QString, failedLine);

    const QByteArray before = moduleContents(QStringLiteral("before"), 115200);
    // The faults are switched on only after the first read of the contents and cleared again
    // before the second, since moduleContents() needs a module that answers and keeps its data.
    m_sim->setOptions(faults);
    const Run run =
        cli({QStringLiteral("--port"), port(), QStringLiteral("--baud"), QStringLiteral("115200"),
             QStringLiteral("test"), QStringLiteral("--skip-modes")});
    QCOMPARE(run.status, status);
    QVERIFY2(QRegularExpression(failedLine).match(QString::fromUtf8(run.out)).hasMatch(), run.out);
    // A failed step must not cost the restore: it still has to run and pass, and nothing may be
    // reported as left changed on either output.
    QVERIFY2(run.out.contains("PASS  block 4 restore"), run.out);
    QVERIFY2(!run.out.contains("LEFT CHANGED") && !run.err.contains("left changed"), run.err);
    QVERIFY2(QRegularExpression(QStringLiteral("\n\\S+\\s+FAIL\\s+"))
                 .match(QString::fromUtf8(run.out))
                 .hasMatch(),
             run.out);
    m_sim->setOptions({});
    QCOMPARE(moduleContents(QStringLiteral("after"), 115200), before);
}

// Starts a test at 1200 baud and reads what it says until the block's write
// has been told. At 1200 baud a ReadBlock takes a quarter of a second: time
// enough to pull the device or send a signal after the write's line appears.
QByteArray TestCliTest::startUntilBlockWritten(QProcess &p, const QStringList &extra)
{
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH),
            QStringList{QStringLiteral("--port"), port(), QStringLiteral("--baud"),
                        QStringLiteral("1200"), QStringLiteral("test"),
                        QStringLiteral("--skip-modes")} +
                extra);
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    // Waits in short slices and gathers the pieces, since a line may arrive in parts. The verdict
    // is printed ahead of the step name, so once the name is there the verdict is too.
    while (!out.contains("block 4 write") && !deadline.hasExpired()) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
    }
    return out;
}

void TestCliTest::whatIsLeftChangedIsSaidAndCanBePutBack_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("told on standard error and in the table") << QStringList{};
    // The commands that put it back come before the JUnit file, so a file
    // that cannot be written does not cost them.
    QTest::newRow("told also when the JUnit file cannot be written")
        << QStringList{QStringLiteral("--junit"), QStringLiteral("/dev/full")};
}

// The port goes away after the block's write: the block keeps the pattern,
// the run says so with status 6, and the command it gives puts it back.
void TestCliTest::whatIsLeftChangedIsSaidAndCanBePutBack()
{
    QFETCH(QStringList, extra);
    QProcess p;
    const QByteArray out = startUntilBlockWritten(p, extra);
    QVERIFY2(out.contains("PASS  block 4 write"), out);
    // Saved before stop(), because the command the program prints names the port it was started
    // with, and the restarted simulator may get another.
    const QString lostPort = port();
    m_sim->stop();
    Run run = finish(p);
    run.out.prepend(out);
    QCOMPARE(run.status, 6);
    // 32 hexadecimal digits for the 16 zero bytes the block held before the test.
    const QString zeros = QStringLiteral("00000000000000000000000000000000");
    QVERIFY2(run.err.contains("block 4 is left changed: FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
                              "FF FF (before: 00 00"),
             run.err);
    const QString restore = QStringLiteral("rfidtool-cli --port %1 --baud 1200 write-block 4 %2 "
                                           "--key FFFFFFFFFFFF")
                                .arg(lostPort, zeros);
    QVERIFY2(QString::fromUtf8(run.err).contains(restore), run.err);
    QVERIFY2(run.out.contains("LEFT CHANGED: block 4 now FF FF"), run.out);
    // stop() takes away only the port. The card's contents can still be read directly and carry
    // over to the restart below, which is what makes putting the block back a real check.
    QCOMPARE(m_sim->block(4),
             std::optional(rfid::sim::BlockData{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    // The module back (on a new pty): the command given puts the block back.
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    // The printed command is repeated with the new port in place of the lost one.
    const Run back =
        cli({QStringLiteral("--port"), port(), QStringLiteral("write-block"), QStringLiteral("4"),
             zeros, QStringLiteral("--key"), QStringLiteral("FFFFFFFFFFFF")});
    QVERIFY2(back.status == 0, back.err);
    // A value-initialised block is all zeros, the contents before the test.
    QCOMPARE(m_sim->block(4), std::optional(rfid::sim::BlockData{}));
}

// Ctrl+C during the block steps: the test stops, and the block is put back
// first.
void TestCliTest::ctrlCStopsAfterPuttingBack()
{
    QProcess p;
    const QByteArray out = startUntilBlockWritten(p, {});
    QVERIFY2(out.contains("PASS  block 4 write"), out);
    ::kill(pid_t(p.processId()), SIGINT);
    Run run = finish(p);
    run.out.prepend(out);
    // 130 is the shell's convention for an end by Ctrl+C: 128 plus SIGINT's number, 2.
    QCOMPARE(run.status, 130);
    QVERIFY2(run.out.contains("PASS  block 4 restore"), run.out);
    // The EEPROM steps come after the block's, so no mention of them shows that the run stopped
    // once the block was restored and did not carry on.
    QVERIFY2(!run.out.contains("EEPROM"), run.out);
    QVERIFY2(!run.err.contains("left changed"), run.err);
    QCOMPARE(m_sim->block(4), std::optional(rfid::sim::BlockData{}));
}

void TestCliTest::aMissingModuleStopsNoOther()
{
    const QString missing = m_dir.filePath(QStringLiteral("no-such-module"));
    const Run run =
        cli({QStringLiteral("--ports"), port() + u',' + missing, QStringLiteral("--baud"),
             QStringLiteral("115200"), QStringLiteral("test"), QStringLiteral("--skip-modes")});
    // The missing module decides the status of the whole run, although the other one passes.
    QCOMPARE(run.status, 3);
    QVERIFY2(run.out.contains((missing + QStringLiteral("  FAIL  port opens")).toUtf8()), run.out);
    // The port is escaped because a path may hold characters with a meaning in a regular
    // expression. EndFunction on the working port shows that its steps went on despite the other's
    // failure.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(port()) +
                                QStringLiteral("\\s+PASS  EndFunction"))
                 .match(QString::fromUtf8(run.out))
                 .hasMatch(),
             run.out);
    // 11 of 12 is a full pass: the remaining step is the skipped key B.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("\\n%1\\s+PASS\\s+11 of 12").arg(QRegularExpression::escape(port())))
            .match(QString::fromUtf8(run.out))
            .hasMatch(),
        run.out);
}

void TestCliTest::refusedBeforeSending_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");

    // Sectors of four blocks end in a trailer with keys and access bits, so block 7 is the last of
    // blocks 4 to 7.
    QTest::newRow("a trailer as the block")
        << words("test --block 7") << QByteArray("--block: 7 is a sector trailer");
    QTest::newRow("the maker's block")
        << words("test --block 0") << QByteArray("--block: 0 is the maker's block");
    // Sixteen bytes from 01F8 would reach 0207, past the boundary at 0200.
    QTest::newRow("an EEPROM range across a 512-byte sector")
        << words("test --eeprom 01F8 10") << QByteArray("cross a 512-byte sector");
    QTest::newRow("an EEPROM range with one value")
        << words("test --eeprom 01F0") << QByteArray("--eeprom needs 2 values");
    QTest::newRow("a card type that is none")
        << words("test --card s60") << QByteArray("--card: \"s60\" is none of");
    // Two ports come from --ports and the third from the --port that refusedBeforeSending() puts
    // in front of every row's arguments.
    QTest::newRow("several ports for another command")
        << words("--ports /dev/null,/dev/zero card-type")
        << QByteArray("card-type talks to one port, but 3 were given");
    QTest::newRow("a repeat of 0")
        << words("test --repeat 0") << QByteArray("--repeat: 0 is outside 1 to 100000");
}

void TestCliTest::refusedBeforeSending()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);

    // Forgets whatever arrived earlier, so that the final check speaks for this run alone.
    m_sim->clearReceived();
    const Run run = cli(QStringList{QStringLiteral("--port"), port()} + args);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), run.err);
    // Gives bytes that were sent after all time to arrive; without the wait, an empty record could
    // just mean that it was read too early.
    QTest::qWait(100);
    QVERIFY(m_sim->received().empty());
}

// Four modules of rfidtool-sim --count 4, the second one faulty: three pass,
// one fails, and one JUnit file holds a suite per module that a JUnit
// reader takes in with the right counts.
void TestCliTest::fourModulesInParallelOneFaulty()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed to read the JUnit file");
    const QString base = m_dir.filePath(QStringLiteral("bench"));
    QProcess sim;
    sim.start(QStringLiteral(RFIDTOOL_SIM_PATH),
              {QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--link"), base,
               QStringLiteral("--for"), QStringLiteral("2"), QStringLiteral("--drop-writes"),
               QStringLiteral("1")});
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    const QDeadlineTimer started(5000);
    // The links are named after the base with 1 to 4 appended. Waiting for the last one, for at
    // most 5 seconds, keeps the program from being started before the ports exist.
    while (!QFile::exists(base + u'4') && !started.hasExpired())
        QTest::qWait(20);
    QStringList ports;
    for (int k = 1; k <= 4; ++k)
        ports.append(base + QString::number(k));
    const QString junit = m_dir.filePath(QStringLiteral("modules.xml"));

    const Run run = cli({QStringLiteral("--ports"), ports.join(u','), QStringLiteral("--baud"),
                         QStringLiteral("115200"), QStringLiteral("test"),
                         QStringLiteral("--skip-modes"), QStringLiteral("--junit"), junit});
    // Ended before the checks, because a failed check returns from the function at once.
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));

    QCOMPARE(run.status, 1);
    // Every step of every module on a line of its own, led by the module.
    for (const QString &port : ports)
        QCOMPARE(run.out.count((port + QStringLiteral("  PASS  card type")).toUtf8()), 1);
    QVERIFY2(run.out.contains((ports[1] + QStringLiteral("  FAIL  block 4 read back")).toUtf8()),
             run.out);
    for (int k = 0; k < 4; ++k) {
        // Passing the three values to one arg() call fills them in a single pass, so a percent
        // sign in a path is not taken for a placeholder. Index 1 is the second module, the faulty
        // one, whose number of passed steps is left open.
        const QRegularExpression row(
            QStringLiteral("\n%1\\s+%2\\s+%3 of 12 ")
                .arg(QRegularExpression::escape(ports[k]),
                     k == 1 ? QStringLiteral("FAIL") : QStringLiteral("PASS"),
                     k == 1 ? QStringLiteral("\\d+") : QStringLiteral("11")));
        QVERIFY2(row.match(QString::fromUtf8(run.out)).hasMatch(), run.out);
    }

    // Each suite: name, tests, failures, skipped, the testcases counted.
    QProcess reader;
    // Prints a line for the root, then one per suite with seven fields: name, tests, failures and
    // skipped as the attributes state them, then the testcases, failures and skips actually
    // counted. A file that is not well-formed XML raises an exception, so Python ends with a
    // nonzero status and its error text is shown.
    reader.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, root.get('tests'), root.get('failures'))
for s in root.iter('testsuite'):
    cases = s.findall('testcase')
    print(s.get('name'), s.get('tests'), s.get('failures'), s.get('skipped'), len(cases),
          sum(1 for c in cases if c.find('failure') is not None),
          sum(1 for c in cases if c.find('skipped') is not None))
)"),
                          junit});
    const Run parsed = finish(reader);
    QVERIFY2(parsed.status == 0, parsed.err);
    const QStringList lines = QString::fromUtf8(parsed.out).trimmed().split(u'\n');
    // One line for the root and one for each of the four suites.
    QCOMPARE(lines.size(), 5);
    const QStringList head = lines[0].split(u' ');
    QCOMPARE(head[0], QStringLiteral("testsuites"));
    // Four modules with 12 steps each.
    QCOMPARE(head[1], QStringLiteral("48"));
    QVERIFY(head[2].toInt() > 0);
    for (int k = 0; k < 4; ++k) {
        // Splitting at spaces relies on the suite name, which is the port's path, having none.
        const QStringList f = lines[k + 1].split(u' ');
        QCOMPARE(f[0], ports[k]);
        QCOMPARE(f[1], QStringLiteral("12"));
        QCOMPARE(f[4], QStringLiteral("12"));
        QCOMPARE(f[2], f[5]); // failures as counted in the suite's testcases
        QCOMPARE(f[3], f[6]);
        QCOMPARE(f[3], QStringLiteral("1")); // key B, in transport state
        if (k == 1)
            QCOMPARE(f[2], QStringLiteral("2")); // the block's and the EEPROM's read back
        else
            QCOMPARE(f[2], QStringLiteral("0"));
    }
    // The root's total must equal the sum over the suites: 2 from the faulty module and 0 from the
    // other three.
    QCOMPARE(head[2], QStringLiteral("2"));
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliTest)
#include "tst_clitest.moc"
