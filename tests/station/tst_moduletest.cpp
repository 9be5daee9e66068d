// The module test's engine over a real link on a pseudo-terminal, against the
// simulated module in this process: its steps and verdicts, what it leaves
// on the card, the list and the EEPROM, and its answer times.
#include "Bytes.h"
#include "link/Link.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "station/AnswerTimes.h"
#include "station/ModuleTest.h"
#include "station/ResultName.h"
#include "station/TestOutput.h"

#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>

using namespace rfid;
using station::ModuleTest;
using station::StepResult;
using station::TestOptions;
using station::TestReport;
using station::Verdict;
using Command = core::protocol::Command;

namespace {

// Everything the test may write: every block of the card, the list and the
// whole EEPROM.
struct ModuleState
{
    // One entry per block, in block order; stateOf() stops at the first block the simulator does
    // not have.
    std::vector<sim::BlockData> blocks;
    std::vector<sim::Uid> list;
    sim::Bytes eeprom;
    // The defaulted comparison goes member by member, so one differing byte in a block, in the
    // list order or in the EEPROM makes two states unequal.
    bool operator==(const ModuleState &) const = default;
};

// Reads the simulator directly and not over the link, so taking a snapshot needs no open port and
// does not shift the command counts that the fault rows depend on. Tests take one before the run
// and compare it with one taken after.
ModuleState stateOf(const sim::PtySimulator &sim)
{
    ModuleState state;
    // The block count is not fixed here: the loop runs until block() gives nothing for the index.
    // With the card removed, the missing blocks would therefore show up as a difference.
    for (int b = 0; sim.block(b); ++b)
        state.blocks.push_back(*sim.block(b));
    state.list = sim.listedUids();
    // 0x10000 bytes from address 0, so a stray write outside the tested range 01F0-01FF is noticed
    // too.
    state.eeprom = sim.eeprom(0, 0x10000);
    return state;
}

// "name:PASS|name:SKIP" of a report's steps.
QString stepsOf(const TestReport &report)
{
    // Only names and verdicts go in, not the reasons, so one string comparison checks which steps
    // ran, in what order and how each ended.
    QStringList out;
    for (const StepResult &step : report.steps)
        out.append(step.name + u':' + station::verdictWord(step.verdict));
    return out.join(u'|');
}

// Gives the first step of that name, or null if the report has none. The pointer leads into the
// report's own list, so the report must outlive it.
const StepResult *stepNamed(const TestReport &report, const QString &name)
{
    for (const StepResult &step : report.steps) {
        if (step.name == name)
            return &step;
    }
    return nullptr;
}

// These pieces are joined into the string that stepsOf() gives for a whole run. Each piece but
// kTail ends in a bar, because another piece follows it; kTail closes the string and has none.
const char *const kHead =
    "port opens:PASS|card type:PASS|serial number:PASS|list check first:PASS|";
const char *const kAddFirst =
    "list add:PASS|list check added:PASS|list remove:PASS|list check removed:PASS|";
// The same four steps as kAddFirst with the pairs swapped: a card already on the list has to be
// taken off before adding it can show anything, and the order leaves it listed at the end.
const char *const kRemoveFirst =
    "list remove:PASS|list check removed:PASS|list add:PASS|list check added:PASS|";
const char *const kBlockHead = "block 4 read:PASS|block 4 write:PASS|block 4 read back:PASS|";
const char *const kTail = "block 4 restore:PASS|EEPROM 01F0-01FF read:PASS|EEPROM 01F0-01FF "
                          "write:PASS|EEPROM 01F0-01FF read back:PASS|EEPROM 01F0-01FF "
                          "restore:PASS|EndFunction:PASS";

} // namespace

// Qt Test runs init() and cleanup() around each data row, so every row gets a new simulator, and
// no card, list or EEPROM content passes from one row to the next. Slots ending in _data fill the
// table for the slot of the same name.
class TestModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void healthyModulePassesAndChangesNothing_data();
    void healthyModulePassesAndChangesNothing();
    void slowUntidyModuleStillPasses_data();
    void slowUntidyModuleStillPasses();
    void aCardLyingStillIsAskedFor();
    void faultyModuleFailsTheRightStep_data();
    void faultyModuleFailsTheRightStep();
    void whatCannotBePutBackIsSaid_data();
    void whatCannotBePutBackIsSaid();
    void stopStillPutsTheBlockBack();
    void noCardSkipsTheCardSteps_data();
    void noCardSkipsTheCardSteps();
    void answerTimesAreTheModulesOwn_data();
    void answerTimesAreTheModulesOwn();
    void answerFigures_data();
    void answerFigures();
    void junitCountsAStoppedRun();
    void everyModeResultHasAName();

private:
    // The port on the simulator's pty, not yet open, and its link at baud.
    void makeLink(qint32 baud);
    TestOptions quickOptions() const;

    // The link works on the port and the port on the simulator's pty, so the members are declared
    // in that order; destruction runs in reverse and takes the user down before what it uses.
    std::unique_ptr<sim::PtySimulator> m_sim;
    std::unique_ptr<serial::Port> m_port;
    std::unique_ptr<link::Link> m_link;
};

void TestModuleTest::init()
{
    m_sim = std::make_unique<sim::PtySimulator>();
    std::string error;
    // A failed check in init() makes Qt Test pass over the test function, so no test runs against
    // a simulator that did not start.
    QVERIFY2(m_sim->start(&error), error.c_str());
    // The list modes report only presentations.
    m_sim->setAutoTap(150);
}

void TestModuleTest::cleanup()
{
    // The link holds a reference to the port and the port has the pty open, so they go in this
    // order. Resetting the port first would leave the link referring to a destroyed object.
    m_link.reset();
    m_port.reset();
    m_sim.reset();
}

// Must come after init(), since it asks the running simulator for its path. The simulator's faults
// and pacing can be set before or after this call, as long as it is before the run.
void TestModuleTest::makeLink(qint32 baud)
{
    // The path is copied into the lambda, which ignores its number argument: whichever port number
    // is asked for, the simulator's pty is what gets opened.
    m_port = std::make_unique<serial::Port>(
        nullptr, [path = QString::fromStdString(m_sim->slavePath())](int) { return path; });
    m_link = std::make_unique<link::Link>(*m_port, link::WaitPolicy{.baudRate = baud});
}

TestOptions TestModuleTest::quickOptions() const
{
    TestOptions options;
    // Three seconds is ample beside the 150 given to setAutoTap() in init(), and still keeps a run
    // short when a card does not come.
    options.cardWaitMs = 3000;
    return options;
}

void TestModuleTest::healthyModulePassesAndChangesNothing_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<bool>("listedAtFirst");
    QTest::addColumn<QByteArray>("trailer"); // of sector 1; empty: transport
    QTest::addColumn<QString>("steps");

    // With the simulator's own trailer the key B step is skipped, so the rows that leave the
    // trailer column empty all share this ending.
    const QString transport =
        QLatin1String(kBlockHead) + QLatin1String("block 4 key B:SKIP|") + QLatin1String(kTail);
    QTest::newRow("a healthy module at 9600 baud passes every step")
        << 9600 << false << QByteArray()
        << QLatin1String(kHead) + QLatin1String(kAddFirst) + transport;
    QTest::newRow("a healthy module at 115200 baud passes every step")
        << 115200 << false << QByteArray()
        << QLatin1String(kHead) + QLatin1String(kAddFirst) + transport;
    QTest::newRow("a card listed at first is removed first and stays listed")
        << 9600 << true << QByteArray()
        << QLatin1String(kHead) + QLatin1String(kRemoveFirst) + transport;
    QTest::newRow("key B writes too where the trailer makes it a key (7F 07 88)")
        << 115200 << false << hex("FFFFFFFFFFFF 7F0788 69 FFFFFFFFFFFF")
        << QLatin1String(kHead) + QLatin1String(kAddFirst) + QLatin1String(kBlockHead) +
               QLatin1String("block 4 key B:PASS|") + QLatin1String(kTail);
    // The trailer differs from the row above only in its last six bytes, which hold key B. The
    // skip therefore comes from the key not matching, not from the access bytes, and a skipped
    // step does not stop the run from passing.
    QTest::newRow("a key B other than the key given is passed over")
        << 115200 << false << hex("FFFFFFFFFFFF 7F0788 69 A1A2A3A4A5A6")
        << QLatin1String(kHead) + QLatin1String(kAddFirst) + QLatin1String(kBlockHead) +
               QLatin1String("block 4 key B:SKIP|") + QLatin1String(kTail);
}

void TestModuleTest::healthyModulePassesAndChangesNothing()
{
    QFETCH(qint32, baud);
    QFETCH(bool, listedAtFirst);
    QFETCH(QByteArray, trailer);
    QFETCH(QString, steps);

    // The list is set before the snapshot below, so the comparison at the end also proves that a
    // card listed at first is still listed.
    if (listedAtFirst)
        m_sim->setListedUids({sim::PtySimulator::kDefaultUid});
    if (!trailer.isEmpty()) {
        sim::BlockData block;
        // The copy takes its length from the trailer, so a row must not give more bytes than a
        // block holds. The rows give 6 + 3 + 1 + 6 = 16.
        std::copy(trailer.begin(), trailer.end(), block.begin());
        // Block 7 is the last of sector 1, which spans blocks 4 to 7, and so holds the keys and
        // access bytes that govern block 4.
        QVERIFY(m_sim->setBlock(7, block));
    }
    // Bytes that are neither the transport zeros nor all FF.
    QVERIFY(m_sim->setBlock(4, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54,
                                0x76, 0x98, 0xBA, 0xDC, 0xFE}));
    m_sim->setEeprom(0x01F0, hexBytes("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"));
    // Taken after all the preparation and before the link exists, so whatever differs later was
    // done by the run.
    const ModuleState before = stateOf(*m_sim);

    makeLink(baud);
    ModuleTest test(*m_link, quickOptions());
    QStringList told;
    connect(&test, &ModuleTest::stepFinished, this,
            [&told](const StepResult &step) { told.append(step.name); });
    const TestReport report = test.run();

    // Compared before any step is looked up by name: a failed comparison leaves the function, so
    // the lookup below cannot meet a missing step.
    QCOMPARE(stepsOf(report), steps);
    QVERIFY(report.passed());
    QVERIFY(report.leftChanged.isEmpty());
    QCOMPARE(told.size(), report.steps.size()); // each told as it finished
    QCOMPARE(stepNamed(report, QStringLiteral("serial number"))->reason,
             QStringLiteral("card 4A 6B 2C 91"));
    QVERIFY(stateOf(*m_sim) == before);
    // The steps put the module into its list and serial-number modes; the run must also bring it
    // back out, which the snapshot does not cover.
    QCOMPARE(m_sim->mode(), sim::Mode::Idle);
}

void TestModuleTest::slowUntidyModuleStillPasses_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<sim::Pacing>("pacing");
    QTest::addColumn<sim::FaultOptions>("faults");
    QTest::addColumn<int>("answerMs"); // the module's own, as it is set

    QTest::newRow("at 1200 baud, answering after 190 ms")
        << 1200 << sim::Pacing{.paced = true, .processing = 190} << sim::FaultOptions{} << 190;
    // The expected 160 is the 150 of added delay on top of the 10 that the noise row expects with
    // the same pacing. The delay counts as the module's own time, as it passes before the reply
    // and not on the line.
    QTest::newRow("replies 150 ms late, in two halves")
        << 9600 << sim::Pacing{.paced = true}
        << sim::FaultOptions{.replyDelay = 150, .splitReplies = true} << 160;
    // Noise that comes between a command and its reply is no answer.
    QTest::newRow("noise between the replies")
        << 9600 << sim::Pacing{.paced = true} << sim::FaultOptions{.noiseInterval = 25} << 10;
}

void TestModuleTest::slowUntidyModuleStillPasses()
{
    QFETCH(qint32, baud);
    QFETCH(sim::Pacing, pacing);
    QFETCH(sim::FaultOptions, faults);
    QFETCH(int, answerMs);

    const ModuleState before = stateOf(*m_sim);
    m_sim->setPacing(pacing);
    m_sim->setOptions(faults);
    makeLink(baud);
    TestOptions options = quickOptions();
    // Leaves out the steps that wait for a card to be presented, so the run holds just the command
    // and reply exchanges whose times are checked.
    options.skipModes = true;
    options.repeat = 2;
    const TestReport report = ModuleTest(*m_link, options).run();

    // On failure this prints the first failed step and its reason. A run can also fail to pass
    // without a failed step, as a stopped one does, and then the step list is printed instead.
    QVERIFY2(report.passed(),
             qPrintable(report.firstFailure() ? report.firstFailure()->name + QStringLiteral(": ") +
                                                    report.firstFailure()->reason
                                              : stepsOf(report)));
    // Port and card type make 2, block 4 makes 5 with its skipped key B step, the EEPROM 4 and
    // EndFunction 1. The second round adds no steps, since rounds are merged into the step they
    // repeat.
    QCOMPARE(report.steps.size(), 12);
    QVERIFY(stateOf(*m_sim) == before);
    // Every answer the module's own time, within the scheduling of two
    // processes: a write is stamped when the call returns, which a busy
    // machine (or a sanitizer build) delays, so an answer can look a few
    // milliseconds short. Line time left in or taken out twice is off by far
    // more at 1200 baud (83 ms for the command, 150 ms for a block reply).
    for (const Command command : report.answerTimes.commands()) {
        const station::AnswerFigures f = report.answerTimes.figures(command);
        // The shortest and longest answers are checked, not a mean, so a single wrong one fails.
        // For the 190 ms row the window is 180 to 215 ms.
        QVERIFY2(f.minMs >= answerMs - 10 && f.maxMs <= answerMs + 25,
                 qPrintable(QStringLiteral("%1: %2 to %3 ms")
                                .arg(core::protocol::commandName(command))
                                .arg(f.minMs)
                                .arg(f.maxMs)));
    }
}

// A module that reports only presentations: each list step asks for the card,
// and goes on once it is tapped.
void TestModuleTest::aCardLyingStillIsAskedFor()
{
    // Turns off the automatic taps that init() switched on, so a list step can only go on through
    // the tap given in the prompt handler.
    m_sim->setAutoTap(0);
    makeLink(115200);
    ModuleTest test(*m_link, quickOptions());
    QStringList prompts;
    connect(&test, &ModuleTest::prompt, this, [&](const QString &text) {
        prompts.append(text);
        m_sim->tap();
    });
    const TestReport report = test.run();

    QVERIFY(report.passed());
    // The serial-number mode reports the card lying there by itself.
    QCOMPARE(prompts.size(), 5);
    QCOMPARE(prompts.front(),
             QStringLiteral("tap or present the card: CheckListMode waits for it"));
}

void TestModuleTest::faultyModuleFailsTheRightStep_data()
{
    QTest::addColumn<sim::FaultOptions>("faults");
    QTest::addColumn<QString>("failedStep");
    QTest::addColumn<QString>("reasonPart");
    QTest::addColumn<QString>("alsoStep"); // a step that passes, and what it says
    QTest::addColumn<QString>("alsoReasonPart");

    // Commands counted by the module: 1 CardTypeRequest, 2 ReadBlock,
    // 3 WriteBlock.
    QTest::newRow("ignoring every third command fails the write and names WriteBlock")
        << sim::FaultOptions{.ignoreEvery = 3} << QStringLiteral("block 4 write")
        << QStringLiteral("no reply to WriteBlock") << QStringLiteral("block 4 restore")
        << QStringLiteral("original bytes back");
    // Every write is lost here, so block 4 still holds its original bytes. That is why the restore
    // passes although the read back before it failed.
    QTest::newRow("a module that keeps no write fails the read back")
        << sim::FaultOptions{.dropWrites = 1} << QStringLiteral("block 4 read back")
        << QStringLiteral("acknowledged but not kept") << QStringLiteral("block 4 restore")
        << QStringLiteral("original bytes back");
    // Writes: 1 the pattern (kept), 2 the original (lost), 3 the original.
    QTest::newRow("a lost restore is written again, and a lost EEPROM write fails its read back")
        << sim::FaultOptions{.dropWrites = 2} << QStringLiteral("EEPROM 01F0-01FF read back")
        << QStringLiteral("acknowledged but not kept") << QStringLiteral("block 4 restore")
        << QStringLiteral("after 2 writes");
}

void TestModuleTest::faultyModuleFailsTheRightStep()
{
    QFETCH(sim::FaultOptions, faults);
    QFETCH(QString, failedStep);
    QFETCH(QString, reasonPart);
    QFETCH(QString, alsoStep);
    QFETCH(QString, alsoReasonPart);

    m_sim->setOptions(faults);
    const ModuleState before = stateOf(*m_sim);
    makeLink(115200);
    TestOptions options = quickOptions();
    // Without the modes the command count starts as the table assumes: CardTypeRequest is the
    // first command and the write of block 4 the third.
    options.skipModes = true;
    const TestReport report = ModuleTest(*m_link, options).run();

    QVERIFY(!report.passed());
    const StepResult *failed = report.firstFailure();
    // Stops here on null, before the name and reason are read through the pointer.
    QVERIFY(failed);
    QCOMPARE(failed->name, failedStep);
    QVERIFY2(failed->reason.contains(reasonPart), qPrintable(failed->reason));
    const StepResult *also = stepNamed(report, alsoStep);
    QVERIFY(also);
    QCOMPARE(also->verdict, Verdict::Passed);
    QVERIFY2(also->reason.contains(alsoReasonPart), qPrintable(also->reason));
    QVERIFY(report.leftChanged.isEmpty());
    // A failed step must not cost the card or the EEPROM anything: whichever write was ignored or
    // lost, the contents end as they began.
    QVERIFY(stateOf(*m_sim) == before);
}

void TestModuleTest::whatCannotBePutBackIsSaid_data()
{
    QTest::addColumn<QString>("afterStep");
    QTest::addColumn<bool>("loseThePort"); // else the card is taken away
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("restore");

    // A new simulator has zeros in block 4 and FF in this part of the EEPROM. In both rows the
    // pattern written is the inverse, so "now" and "before" differ in every bit.
    QTest::newRow("the card taken away after the block write")
        << QStringLiteral("block 4 write") << false << QStringLiteral("block 4")
        << QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF")
        << QStringLiteral("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")
        << QStringLiteral("write-block 4 00000000000000000000000000000000 --key FFFFFFFFFFFF");
    QTest::newRow("the port lost after the EEPROM write")
        << QStringLiteral("EEPROM 01F0-01FF write") << true << QStringLiteral("EEPROM 01F0-01FF")
        << QStringLiteral("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")
        << QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF")
        << QStringLiteral("eeprom-write 01F0 FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF --cover");
}

void TestModuleTest::whatCannotBePutBackIsSaid()
{
    QFETCH(QString, afterStep);
    QFETCH(bool, loseThePort);
    QFETCH(QString, what);
    QFETCH(QString, now);
    QFETCH(QString, before);
    QFETCH(QString, restore);

    makeLink(115200);
    TestOptions options = quickOptions();
    options.skipModes = true;
    ModuleTest test(*m_link, options);
    // The handler runs while run() is still going, right after the named write and before its
    // restore. That is the moment when the original bytes exist only in the test's memory.
    connect(&test, &ModuleTest::stepFinished, this, [&](const StepResult &step) {
        if (step.name != afterStep)
            return;
        if (loseThePort)
            m_sim->stop();
        else
            m_sim->removeCard();
    });
    const TestReport report = test.run();

    QVERIFY(!report.passed());
    // One entry only: when the card goes, the EEPROM is still tested and restored, and when the
    // port goes, block 4 was already restored before the EEPROM was touched.
    QCOMPARE(report.leftChanged.size(), 1);
    QCOMPARE(report.leftChanged[0].what, what);
    QCOMPARE(report.leftChanged[0].now, now);
    QCOMPARE(report.leftChanged[0].before, before);
    QCOMPARE(report.leftChanged[0].restore, restore);
    if (loseThePort) // the EEPROM outlives the port: it really holds the pattern
        QCOMPARE(m_sim->eeprom(0x01F0, 16), hexBytes("00000000000000000000000000000000"));
}

void TestModuleTest::stopStillPutsTheBlockBack()
{
    const ModuleState before = stateOf(*m_sim);
    makeLink(9600);
    TestOptions options = quickOptions();
    options.skipModes = true;
    ModuleTest test(*m_link, options);
    connect(&test, &ModuleTest::stepFinished, this, [&test](const StepResult &step) {
        // The stop comes at the worst moment, with the pattern on the card. The run finishes the
        // read back and the restore, then ends without the key B, EEPROM and EndFunction steps.
        if (step.name == u"block 4 write")
            test.stop();
    });
    const TestReport report = test.run();

    QVERIFY(report.stopped);
    // Every step listed has passed, yet a stopped run does not count as passed, because part of it
    // was not done.
    QVERIFY(!report.passed());
    QCOMPARE(stepsOf(report), QStringLiteral("port opens:PASS|card type:PASS|block 4 read:PASS|"
                                             "block 4 write:PASS|block 4 read back:PASS|"
                                             "block 4 restore:PASS"));
    QVERIFY(report.leftChanged.isEmpty());
    QVERIFY(stateOf(*m_sim) == before);
}

// No card, or a card of another kind than the user asked for: no step
// that writes to a card runs.
void TestModuleTest::noCardSkipsTheCardSteps_data()
{
    QTest::addColumn<bool>("cardThere");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no card") << false << u"no card on the module: put a card on it"_qs;
    QTest::newRow("an S50 where an S70 is asked for")
        << true << u"the card is an S50, not an S70"_qs;
}

void TestModuleTest::noCardSkipsTheCardSteps()
{
    QFETCH(bool, cardThere);
    QFETCH(QString, reason);
    if (!cardThere)
        m_sim->removeCard();
    makeLink(115200);
    TestOptions options = quickOptions();
    // Set for both rows. Without a card, the reason has to be the missing card and not the wrong
    // kind.
    options.card = card::CardKind::S70;
    const TestReport report = ModuleTest(*m_link, options).run();

    // The modes are not switched off in the options, so the missing list and serial-number steps
    // show that the failed card type step left them out. The EEPROM belongs to the module and is
    // tested all the same.
    QCOMPARE(stepsOf(report),
             QStringLiteral("port opens:PASS|card type:FAIL|EEPROM 01F0-01FF read:PASS|EEPROM "
                            "01F0-01FF write:PASS|EEPROM 01F0-01FF read back:PASS|EEPROM "
                            "01F0-01FF restore:PASS|EndFunction:PASS"));
    QCOMPARE(report.firstFailure()->reason, reason);
}

void TestModuleTest::answerTimesAreTheModulesOwn_data()
{
    QTest::addColumn<qint32>("baud");
    // A ReadBlock at 1200 baud: 10 bytes out (83 ms), 19 back (158 ms).
    QTest::newRow("at 1200 baud the line time is taken out") << 1200;
    QTest::newRow("at 115200 baud") << 115200;
}

void TestModuleTest::answerTimesAreTheModulesOwn()
{
    QFETCH(qint32, baud);
    constexpr int kProcessingMs = 30;
    // With the line time left in, a ReadBlock at 1200 baud would measure about 30 + 83 + 158 = 271
    // ms, far outside the window of 28 to 45 ms checked below.
    m_sim->setPacing({.paced = true, .processing = kProcessingMs});
    makeLink(baud);
    TestOptions options = quickOptions();
    options.skipModes = true;
    options.repeat = 3;
    const TestReport report = ModuleTest(*m_link, options).run();

    QVERIFY(report.passed());
    // Each step once, its rounds told together.
    QCOMPARE(stepNamed(report, QStringLiteral("card type"))->reason,
             QStringLiteral("S50 (3 rounds)"));
    // The order is compared as well; it is the order in which the steps first use each command.
    QCOMPARE(report.answerTimes.commands(),
             (QList<Command>{Command::CardTypeRequest, Command::ReadBlock, Command::WriteBlock,
                             Command::ReadEeprom, Command::WriteEeprom, Command::EndFunction}));
    // Three rounds of read, read back, trailer read and restore read.
    const station::AnswerFigures read = report.answerTimes.figures(Command::ReadBlock);
    QCOMPARE(read.count, 12);
    QCOMPARE(read.timeouts, 0);
    // The processing time, within the scheduling of two processes; the line
    // time of the exchange would add at least a byte's time.
    QVERIFY2(read.medianMs >= kProcessingMs - 2 && read.medianMs <= kProcessingMs + 15,
             qPrintable(QString::number(read.medianMs)));
    QVERIFY(read.minMs <= read.medianMs && read.medianMs <= read.p95Ms && read.p95Ms <= read.maxMs);
}

void TestModuleTest::answerFigures_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<int>("timeouts");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("p95");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("total");

    // The times are given unsorted, so the figures must sort them or the middle one would be
    // wrong. The 95th percentile is the value at rank 0.95 x n rounded up: 4.75 becomes 5, here
    // the largest value.
    QTest::newRow("an odd count has a middle value")
        << QList<double>{5, 1, 3, 2, 4} << 0 << 1.0 << 3.0 << 5.0 << 5.0 << 15.0;
    // The two time-outs must leave the figures alone: four times are counted, the median is (2 +
    // 3) / 2 = 2.5 and the total is 10.
    QTest::newRow("an even count takes the mean of the middle two")
        << QList<double>{4, 1, 3, 2} << 2 << 1.0 << 2.5 << 4.0 << 4.0 << 10.0;
    QList<double> twenty;
    for (int i = 20; i >= 1; --i)
        twenty.append(i);
    // Of twenty, 95 percent is exactly rank 19, so a rank one too high would give 20. The median
    // is (10 + 11) / 2 and the total 20 x 21 / 2 = 210.
    QTest::newRow("the 95th percentile of twenty is the nineteenth")
        << twenty << 0 << 1.0 << 10.5 << 19.0 << 20.0 << 210.0;
    // With no times there is nothing to divide by or to pick from, and every figure must be 0
    // while the time-outs are still counted.
    QTest::newRow("time-outs alone give no times")
        << QList<double>{} << 3 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestModuleTest::answerFigures()
{
    QFETCH(QList<double>, times);
    QFETCH(int, timeouts);
    station::AnswerTimes answers;
    for (const double t : times)
        answers.add(Command::ReadBlock, t);
    for (int i = 0; i < timeouts; ++i)
        answers.addTimeout(Command::ReadBlock);
    const station::AnswerFigures f = answers.figures(Command::ReadBlock);
    QCOMPARE(f.count, int(times.size()));
    QCOMPARE(f.timeouts, timeouts);
    QTEST(f.minMs, "min");
    QTEST(f.medianMs, "median");
    QTEST(f.p95Ms, "p95");
    QTEST(f.maxMs, "max");
    QTEST(f.totalMs, "total");
}

// A stopped run in JUnit: an error of its own, never a suite of passes.
void TestModuleTest::junitCountsAStoppedRun()
{
    station::testoutput::ModuleRun run;
    run.port = run.device = u"/tmp/m1"_qs;
    StepResult opened;
    opened.name = u"port opens"_qs;
    run.report.steps.append(opened);
    // The only step is not a failure, so the one error expected below can come only from this
    // flag.
    run.report.stopped = true;
    QXmlStreamReader xml(station::testoutput::junitXml({run}));
    QStringList cases;
    QString suiteErrors;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"testsuite")
            suiteErrors = xml.attributes().value(QStringLiteral("errors")).toString();
        else if (xml.name() == u"testcase")
            cases.append(xml.attributes().value(QStringLiteral("name")).toString());
    }
    // The loop also ends when the XML is malformed, so this check tells a complete document from
    // one that broke off.
    QVERIFY(!xml.hasError());
    QCOMPARE(suiteErrors, u"1"_qs);
    // The stop appears as a test case of its own after the steps that ran.
    QCOMPARE(cases, (QStringList{u"port opens"_qs, u"stopped"_qs}));
}

// A verdict names what a mode reported; a result without a row would be
// called "a result of another mode", and a second row would never be read.
void TestModuleTest::everyModeResultHasAName()
{
    QList<core::protocol::Meaning> results;
    for (const core::protocol::CommandRow &command : core::protocol::commandTable()) {
        for (const core::protocol::ResultRow &result : command.results)
            results.append(result.meaning);
    }
    // With an empty table both loops would have nothing to object to, or would blame the wrong
    // side.
    QVERIFY(!results.isEmpty());
    for (const core::protocol::Meaning m : results) {
        const auto rows =
            std::count_if(station::resultNames().begin(), station::resultNames().end(),
                          [m](const station::ResultName &row) { return row.meaning == m; });
        // A count of 0 is a result without a name and 2 or more a repeated row. A meaning shared
        // by several commands is simply checked again.
        QVERIFY2(rows == 1, qPrintable(core::protocol::words(m)));
    }
    // The other direction: a row whose meaning no command reports is an error too, so the two
    // tables must cover the same set.
    for (const station::ResultName &row : station::resultNames())
        QVERIFY2(results.contains(row.meaning), row.name);
}

// Supplies main() with an application object that needs no display. The moc output is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestModuleTest)
#include "tst_moduletest.moc"
