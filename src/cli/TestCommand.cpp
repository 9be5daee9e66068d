// test: the acceptance test of one module or of several in parallel, one
// worker thread and one link per module (station::ModuleTest).
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "SignalWatch.h"
#include "card/Layout.h"
#include "core/FieldRules.h"
#include "core/FileError.h"
#include "core/OutputFile.h"
#include "link/Link.h"
#include "serial/Port.h"
#include "serial/PortNames.h"
#include "station/ModuleTest.h"
#include "station/TestOutput.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <memory>

namespace rfid::cli {

using station::FailureKind;
using station::ModuleTest;
using station::StepResult;
namespace testoutput = station::testoutput;
using testoutput::ModuleRun;

namespace {

const QByteArray kTransportKey = QByteArray(6, char(0xFF));

// The checked options of a test run, before any port is opened.
struct TestPlan
{
    QStringList ports;
    link::WaitPolicy policy;
    station::TestOptions options;
    std::shared_ptr<core::OutputFile> junit;
};

// No value means any card type, whether --card is absent or says any. The comparison ignores case,
// while the refusal shows the text as the user typed it.
std::optional<card::CardKind> cardOption(const Invocation &inv)
{
    const QString card = inv.value(QStringLiteral("--card")).toLower();
    if (!inv.has(QStringLiteral("--card")) || card == u"any")
        return std::nullopt;
    if (card == u"s50")
        return card::CardKind::S50;
    if (card == u"s70")
        return card::CardKind::S70;
    throw UsageError(QStringLiteral("--card: \"%1\" is none of s50, s70 and any")
                         .arg(inv.value(QStringLiteral("--card"))));
}

// Picks the block that the test writes, so block 0 and the sector trailers are refused: writing a
// trailer would change the sector's keys and access bits. Block 7, for example, closes sector 1
// and is refused; the default 4 is the first data block of that sector.
int blockOption(const Invocation &inv)
{
    if (!inv.has(QStringLiteral("--block")))
        return 4;
    const int block = arguments::block(arguments::option(inv, QStringLiteral("--block")));
    if (block == 0 || card::sectorOfBlock(block).trailer() == block)
        throw UsageError(QStringLiteral("--block: %1 is %2; the test writes a data block")
                             .arg(block)
                             .arg(block == 0 ? QStringLiteral("the maker's block")
                                             : QStringLiteral("a sector trailer")));
    return block;
}

// Reads address and length from one text with a space between them, so that text must hold two
// parts. The address is set first because the largest length depends on it.
void eepromOption(const Invocation &inv, station::TestOptions &options)
{
    if (!inv.has(QStringLiteral("--eeprom")))
        return;
    const QStringList values = inv.value(QStringLiteral("--eeprom")).split(u' ');
    options.eepromAddress =
        arguments::eepromAddress({.name = QStringLiteral("--eeprom ADDR"), .text = values.at(0)});
    // The upper limit is the smaller of what one write carries and what is left before the end of
    // the memory: at FFF0 only 16 bytes fit. A write past the end is thus refused here, and the
    // check below has only a sector crossing left to find.
    options.eepromLength = arguments::eepromCount(
        {.name = QStringLiteral("--eeprom LEN"), .text = values.at(1)},
        {.min = 1, .max = qMin(core::kMaxEepromWrite, core::kEepromEnd - options.eepromAddress)});
    // A write from 01F0 may hold 16 bytes, ending at 01FF; a 17th would fall at 0200, in the next
    // sector.
    if (core::eepromSectorFit(quint16(options.eepromAddress), options.eepromLength) !=
        core::SectorFit::InOneSector)
        throw UsageError(QStringLiteral("--eeprom: %1 bytes at %2 cross a 512-byte sector; the "
                                        "module writes within one")
                             .arg(options.eepromLength)
                             .arg(core::hexAddress(options.eepromAddress)));
}

// Runs to its end before a thread starts or a port opens, so a refused option reaches no module.
// An absent timeout, answer time, repeat count or card wait leaves the default of its own
// structure.
TestPlan planOf(const Invocation &inv)
{
    TestPlan plan;
    plan.ports = inv.ports.isEmpty() ? QStringList{inv.port} : inv.ports;
    plan.policy.baudRate = arguments::count({.name = QStringLiteral("--baud"), .text = inv.baud},
                                            {.min = 50, .max = 4000000});
    if (!inv.timeout.isEmpty())
        plan.policy.overrideMs = arguments::milliseconds(
            {.name = QStringLiteral("--timeout"), .text = inv.timeout}, {.min = 1, .max = 3600000});
    if (!inv.answerTime.isEmpty())
        plan.policy.answerTimeMs = arguments::milliseconds(
            {.name = QStringLiteral("--answer-time"), .text = inv.answerTime},
            {.min = 0, .max = 60000});
    station::TestOptions &o = plan.options;
    o.card = cardOption(inv);
    o.skipModes = inv.has(QStringLiteral("--skip-modes"));
    o.block = blockOption(inv);
    // --key-b only chooses the key type; the six bytes come from --key or stay the transport key.
    o.key = {inv.has(QStringLiteral("--key-b")) ? card::KeyType::B : card::KeyType::A,
             kTransportKey};
    if (inv.has(QStringLiteral("--key")))
        o.key.key = arguments::key(arguments::option(inv, QStringLiteral("--key")));
    eepromOption(inv, o);
    if (inv.has(QStringLiteral("--repeat")))
        o.repeat = arguments::count(arguments::option(inv, QStringLiteral("--repeat")),
                                    {.min = 1, .max = 100000});
    if (inv.has(QStringLiteral("--card-wait")))
        o.cardWaitMs = arguments::milliseconds(
            arguments::option(inv, QStringLiteral("--card-wait")), {.min = 1, .max = 3600000});
    // Opened before anything is sent: a name that cannot be written costs no
    // exchange.
    if (inv.has(QStringLiteral("--junit")))
        plan.junit = std::make_shared<core::OutputFile>(QStringLiteral("--junit"),
                                                        inv.value(QStringLiteral("--junit")));
    return plan;
}

// One module's worker: its thread runs the port, the link and the test, and
// tells the collector (on the main thread) of every step and of the end.
struct Worker
{
    ModuleRun run;
    QThread thread;
    QMutex mutex;
    ModuleTest *test = nullptr; // while it runs; under mutex
    bool stopped = false;       // under mutex

    // Can come before the test exists, while it runs or after it has ended. The flag covers the
    // first case, since start() looks at it when it publishes the pointer. The lock is held during
    // the call because the worker must take it to clear the pointer, so the test cannot be
    // destroyed meanwhile.
    void stop()
    {
        QMutexLocker lock(&mutex);
        stopped = true;
        if (test)
            test->stop();
    }
};

// The exit status of a run: 6 when anything is left changed, 0 when every
// module passed, else by the first failing module's first failed step.
int statusOf(const QList<ModuleRun> &runs)
{
    // A left change outranks the other results, so all runs are searched for it before failures
    // are looked at: no reply from module 1 and a left change on module 2 give kWrittenDiffers.
    for (const ModuleRun &run : runs) {
        if (!run.report.leftChanged.isEmpty())
            return kWrittenDiffers;
    }
    for (const ModuleRun &run : runs) {
        if (run.report.passed())
            continue;
        if (run.report.stopped)
            return kInterrupted;
        // A run that did not pass may have no failed step; it then counts as refused.
        const StepResult *failed = run.report.firstFailure();
        switch (failed ? failed->failure : FailureKind::Refused) {
        case FailureKind::None:
        case FailureKind::Refused:
            return kRefused;
        case FailureKind::NoReply:
            return kNoReply;
        case FailureKind::PortError:
            return kPortError;
        case FailureKind::Interrupted:
            return kInterrupted;
        }
    }
    return kDone;
}

class TestRun
{
public:
    TestRun(TestPlan plan, const Output &out) : m_plan(std::move(plan)), m_out(out)
    {
        // The longest name sets the column width for stepLine(): COM3 and COM12 give 5.
        for (const QString &port : m_plan.ports)
            m_width = qMax(m_width, int(port.size()));
    }

    int exec();

private:
    void start(Worker &worker);
    void told(const QString &module, const StepResult &step);
    void stopAll();
    int finish();

    TestPlan m_plan;
    const Output &m_out;
    QObject m_collector; // lives on the main thread: workers post to it
    QEventLoop m_loop;
    // Held by pointer because QThread and QMutex cannot be moved, and the thread functions keep
    // references to their Worker.
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_width = 0;
    // Workers whose report has not arrived; changed on the main thread only, so it needs no lock.
    int m_running = 0;
    std::optional<int> m_outputStatus; // standard output failed: the status
};

// The started signal is connected without a context object, so the function runs on the new
// thread. What is meant for the output goes through queued calls to m_collector, because m_out and
// the run's state are used on the main thread.
void TestRun::start(Worker &worker)
{
    QObject::connect(&worker.thread, &QThread::started, [this, &worker] {
        const QString device = worker.run.device;
        // The port, link and test are locals, so they are built, used and destroyed on this
        // thread, the test first and the port last. The port's name function gives this device
        // whatever number it is asked for.
        serial::Port port(nullptr, [device](int) { return device; });
        link::Link link(port, m_plan.policy);
        ModuleTest test(link, m_plan.options);
        // A single module's step lines carry no port name; told() puts the name back for JSON.
        const QString module = m_plan.ports.size() > 1 ? worker.run.port : QString();
        QObject::connect(&test, &ModuleTest::stepFinished, [this, module](const StepResult &s) {
            QMetaObject::invokeMethod(
                &m_collector, [this, module, s] { told(module, s); }, Qt::QueuedConnection);
        });
        QObject::connect(&test, &ModuleTest::prompt, [this, &worker](const QString &text) {
            QMetaObject::invokeMethod(
                &m_collector,
                [this, text, port = worker.run.port] {
                    m_out.problem(QStringLiteral("%1: %2").arg(port, text));
                },
                Qt::QueuedConnection);
        });
        {
            // Publishing the pointer and looking at the flag under one lock leaves no gap for a
            // stop: one that came earlier is passed on here, one that comes later finds the
            // pointer.
            QMutexLocker lock(&worker.mutex);
            worker.test = &test;
            if (worker.stopped)
                test.stop();
        }
        station::TestReport report = test.run();
        {
            // Must come before test goes out of scope, or stop() could call a destroyed object.
            QMutexLocker lock(&worker.mutex);
            worker.test = nullptr;
        }
        // Posted from the same thread to the same receiver as the steps, so it is delivered after
        // them: the loop ends only when the last module's steps have been told.
        QMetaObject::invokeMethod(
            &m_collector,
            [this, &worker, report] {
                worker.run.report = report;
                if (--m_running == 0)
                    m_loop.quit();
            },
            Qt::QueuedConnection);
        worker.thread.quit();
    });
    ++m_running;
    worker.thread.start();
}

// Runs on the main thread. The exceptions are caught here because Qt does not let them pass
// through its event loop; a failed output becomes a status and stops all modules.
void TestRun::told(const QString &module, const StepResult &step)
{
    // Steps already queued when the output failed still arrive and are dropped.
    if (m_outputStatus)
        return;
    try {
        m_out.result(
            testoutput::stepLine(module, m_width, step),
            testoutput::stepObject(module.isEmpty() ? m_plan.ports.front() : module, step));
    } catch (const OutputClosed &) {
        m_outputStatus = kInterrupted;
        stopAll();
    } catch (const OutputFailed &e) {
        m_out.problem(e.message());
        m_outputStatus = kOutputError;
        stopAll();
    }
}

void TestRun::stopAll()
{
    for (const auto &worker : m_workers)
        worker->stop();
}

int TestRun::exec()
{
    SignalWatch signalWatch;
    QObject::connect(&signalWatch, &SignalWatch::raised, &m_collector, [this] { stopAll(); });
    for (const QString &port : m_plan.ports) {
        auto worker = std::make_unique<Worker>();
        worker->run.port = port;
        worker->run.device = serial::deviceOfPortName(port);
        worker->run.baud = m_plan.policy.baudRate;
        m_workers.push_back(std::move(worker));
    }
    for (const auto &worker : m_workers)
        start(*worker);
    // The steps are told as they come; a module that fails or disappears
    // ends its own thread only.
    m_loop.exec();
    // The loop ends when the last report is in, which can be a moment before its thread has
    // returned; a QThread must not be destroyed while it runs.
    for (const auto &worker : m_workers)
        worker->thread.wait();
    return finish();
}

int TestRun::finish()
{
    QList<ModuleRun> runs;
    for (const auto &worker : m_workers)
        runs.append(worker->run);
    int status = statusOf(runs);
    // Said first, on standard error: a JUnit file or standard output that
    // cannot be written must not cost the user the commands that put the
    // card or the EEPROM back.
    for (const ModuleRun &run : runs) {
        for (const station::LeftChange &change : run.report.leftChanged)
            m_out.problem(QStringLiteral("%1: %2 is left changed: %3 (before: %4); put it back "
                                         "with %5")
                              .arg(run.port, change.what, change.now, change.before,
                                   testoutput::restoreCommand(run, change)));
    }
    if (m_plan.junit) {
        try {
            m_plan.junit->writeAll(testoutput::junitXml(runs));
        } catch (const core::FileError &e) {
            m_out.problem(e.message());
            // A failure to write the file does not hide that something was left changed:
            // kWrittenDiffers stays.
            if (status != kWrittenDiffers)
                status = kOutputError;
        }
    }
    // Standard output has already failed, so the module lines, table and summary are not tried.
    if (m_outputStatus)
        return *m_outputStatus;
    if (m_out.json()) {
        int passed = 0;
        for (const ModuleRun &run : runs) {
            m_out.result({}, testoutput::moduleObject(run));
            passed += run.report.passed() ? 1 : 0;
        }
        m_out.result({}, {{QStringLiteral("summary"),
                           QJsonObject{{QStringLiteral("modules"), int(runs.size())},
                                       {QStringLiteral("passed"), passed},
                                       {QStringLiteral("status"), status}}}});
        return status;
    }
    for (const ModuleRun &run : runs) {
        for (const QString &line : testoutput::moduleLines(run))
            m_out.text(line);
    }
    for (const QString &line : testoutput::summaryTable(runs))
        m_out.text(line);
    return status;
}

} // namespace

int runTest(const Invocation &inv, const Output &out)
{
    TestRun run(planOf(inv), out);
    return run.exec();
}

} // namespace rfid::cli
