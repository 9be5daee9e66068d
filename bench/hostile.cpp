// hostile: a device that floods at full pseudo-terminal speed while a user
// works each function window (the protocol trace window open), and while
// `rfidtool-cli list add` and `rfidtool-cli serial-numbers` run. Prints the
// peak resident memory over the idle figure, whether it stays flat after the
// first seconds, the longest stall of the user interface thread and how each
// run ended. See README.md.

#include "BenchInfo.h"
#include "FloodWriter.h"
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "core/TraceLog.h"
#include "widgets/ReceiveView.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/trace/TraceWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn() in spawnCli(), so the child gets this process's environment.
extern char **environ;

using rfid::bench::FloodWriter;
using rfid::core::Function;

namespace {

// Memory is "flat after the first seconds" when it grows no more than this
// from kSettleSeconds into the flood to its end.
constexpr int kSettleSeconds = 5;
// The stall watch's timer, in ms: its lateness is the stall.
constexpr int kTickMs = 10;

// One row of the table. A null cli makes it a row for a window in this process; otherwise
// rfidtool-cli is started and watched from outside.
struct Scenario
{
    // The key for --only and --run; it must be unique, and the help text of --only repeats it.
    const char *name;
    const char *label;
    // Not looked at when cli is set; those rows hold CardType just to fill the field.
    Function function; // for the windows
    // Split at single spaces into arguments, so "list add" becomes two.
    const char *cli;   // for rfidtool-cli: its command after --port
};

// The table's rows follow this order.
const Scenario kScenarios[] = {
    {"card-type", "Card Type", Function::CardType, nullptr},
    {"card-sn", "Card SN", Function::CardSerialNumbers, nullptr},
    {"add2list", "Add2List", Function::AddToList, nullptr},
    {"removlist", "ReMovList", Function::RemoveFromList, nullptr},
    {"ifinlist", "IfInList", Function::CheckList, nullptr},
    {"wr-card", "W/R Card", Function::CardBlock, nullptr},
    {"wr-eep", "W/R EEP", Function::Eeprom, nullptr},
    {"cli-list-add", "rfidtool-cli list add", Function::CardType, "list add"},
    {"cli-serial-numbers", "rfidtool-cli serial-numbers", Function::CardType, "serial-numbers"},
};

struct Options
{
    int seconds = 60;
    bool reportBytes = false; // flood 03 (a list mode's report byte) instead of random bytes
    bool trace = true;        // the protocol trace window open
    // Empty means every row.
    QStringList only;
    // Not empty in a process that runAll() started for one row; main() chooses its role by it.
    QString run;
};

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void emitValue(const char *key, double value)
{
    // The line has to be one key without spaces, one space and one number, since runAll() takes
    // only lines that split into exactly two parts.
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

// The result points into the constant table, so it stays valid for the whole program; null means
// there is no such row.
const Scenario *scenarioNamed(const QString &name)
{
    for (const Scenario &s : kScenarios) {
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

FloodWriter::Plan floodPlan(const Options &options)
{
    FloodWriter::Plan plan;
    // 2^50 bytes would take about 12 days at 1 GiB/s, so in practice stop() ends the flood.
    plan.totalBytes = std::int64_t(1) << 50; // until stopped
    plan.content =
        options.reportBytes ? FloodWriter::Content::ListReports : FloodWriter::Content::RandomBytes;
    return plan;
}

// The lateness of a timer that should fire every kTickMs: how long the user
// interface thread did not run its event loop.
class StallWatch
{
public:
    // Has to be made in the user interface thread, as the timer runs in the event loop of the
    // thread that creates it.
    StallWatch()
    {
        // Qt's default coarse timer may be off by some percent, which would blur the lateness
        // measured here.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        // The lambda holds this object's address. The timer is a member and dies with the object,
        // so the connection cannot outlive it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // restart() gives the time since the last tick and starts the next span in one step: a
            // gap of 60 ms is a stall of 50. An early tick gives a negative value, which the
            // maximum ignores.
            const qint64 late = m_since.restart() - kTickMs;
            m_longest = std::max(m_longest, late);
            if (late > 450)
                ++m_over450;
        });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }
    int over450() const { return m_over450; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_over450 = 0;
};

// Resident memory of a process (self or a pid) once a second.
class MemoryWatch
{
public:
    // The figure comes from a function, so the same watch serves this process and a child. Its
    // clock starts here, so it should be made just before the flood.
    explicit MemoryWatch(std::function<long()> rssKb) : m_rssKb(std::move(rssKb))
    {
        m_timer.setInterval(1000);
        // Ticks only while an event loop runs, which the callers see to by waiting with
        // QTest::qWait().
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_clock.start();
        m_timer.start();
    }
    void sample()
    {
        const long kb = m_rssKb();
        // A negative figure means that it could not be read, for example because the process has
        // ended; the last good values stay.
        if (kb < 0)
            return;
        // Overwritten until 5.5 s have passed, so it ends as the sample at about 5 s; the extra
        // half second lets that tick come late. In a shorter run it equals the last sample and the
        // growth comes out as 0.
        if (m_clock.elapsed() < kSettleSeconds * 1000 + 500)
            m_atSettle = kb;
        m_last = kb;
    }
    long atSettle() const { return m_atSettle; }
    long last() const { return m_last; }

private:
    std::function<long()> m_rssKb;
    QTimer m_timer;
    QElapsedTimer m_clock;
    // -1 until a first sample succeeds.
    long m_atSettle = -1;
    long m_last = -1;
};

// Reads one figure of another process from /proc. Gives -1 when the process is gone or has no such
// field, as is the case for the memory fields of a process that has exited but is not yet waited
// for.
long procStatusKb(pid_t pid, const char *field)
{
    FILE *f =
        std::fopen(QByteArray("/proc/" + QByteArray::number(pid) + "/status").constData(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        // The colon test makes the name match in full and not just as a prefix. atol() skips the
        // blanks and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    }
    std::fclose(f);
    return kb;
}

// Peak resident memory starts again from the current figure.
void resetPeak()
{
    // If the file cannot be opened the old peak stays, and the peak reported later then includes
    // the program's start.
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        // Writing 5 to this file makes Linux set the process's peak, VmHWM, back to its current
        // resident size.
        std::fputs("5", f);
        std::fclose(f);
    }
}

// What a user does in the window while the device floods.
void workWindow(const Scenario &scenario, QDialog *window, FloodWriter &writer,
                const FloodWriter::Plan &plan, int seconds)
{
    QElapsedTimer clock;
    // The flood starts here, with the window already open, so opening it is not part of the load.
    writer.start(plan);
    clock.start();
    // Stops when the time is up or when the window is no longer visible, so that no clicks go to a
    // closed window.
    const auto pressEverySecond = [&](QPushButton *button) {
        while (clock.elapsed() < seconds * 1000 && window->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            // qWait() keeps the event loop running for the window and for both watches; a plain
            // sleep would itself be measured as a stall.
            QTest::qWait(1000);
        }
    };
    // The window's real type decides what the user does. In each branch the last step is a click
    // on the exit button, which comes only once the flood time has been spent.
    if (auto *block = qobject_cast<rfid::windows::CardBlockWindow *>(window)) {
        rfid::test::enter(block->blockEdit, u"4");
        pressEverySecond(block->readButton);
        QTest::mouseClick(block->exitButton, Qt::LeftButton);
    } else if (auto *eeprom = qobject_cast<rfid::windows::EepromWindow *>(window)) {
        // Both fields are filled before the first press, so each read asks for the same range.
        rfid::test::enter(eeprom->addressEdit, u"0010");
        rfid::test::enter(eeprom->lengthEdit, u"04");
        pressEverySecond(eeprom->readButton);
        QTest::mouseClick(eeprom->exitButton, Qt::LeftButton);
    } else if (auto *list = qobject_cast<rfid::windows::CardListWindow *>(window)) {
        // The window reports what the module sends; the user waits and reads.
        QTest::qWait(seconds * 1000);
        QTest::mouseClick(list->exitButton, Qt::LeftButton);
    }
    (void)scenario;
}

// Runs one window row in this process and prints its figures for runAll(). The order matters: open
// the port and the trace window, take the idle figure, reset the peak, start the watches, and only
// then flood.
int runWindow(const Scenario &scenario, const Options &options)
{
    FloodWriter writer;
    QString error;
    if (!writer.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    rfid::test::FunctionWindowUser user(writer.slavePath());
    if (!user.portOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(user.openFailure()));
        return 1;
    }
    rfid::app::MainWindow &mainWindow = user.mainWindow();
    // Shown before the idle figure is taken, so the window itself counts as idle memory and only
    // its growth counts as load.
    if (options.trace)
        mainWindow.showTrace();
    // Lets the windows finish opening and painting first.
    QTest::qWait(500);
    const long idleKb = rfid::bench::statusKb("VmRSS");
    // Without this, a peak from the program's start could hide the one reached under the flood.
    resetPeak();
    // Both watches tick inside the waits below, and they live until this function returns.
    StallWatch stalls;
    MemoryWatch memory([] { return rfid::bench::statusKb("VmRSS"); });
    const FloodWriter::Plan plan = floodPlan(options);

    if (scenario.function == Function::CardType) {
        // Card Type has no window to stay in: the user presses it once a
        // second, answering its box, and closes the window it shows.
        QElapsedTimer clock;
        writer.start(plan);
        clock.start();
        // The time is checked before each press only, so the last round may end a little after the
        // set length.
        while (clock.elapsed() < options.seconds * 1000) {
            QTest::mouseClick(mainWindow.functionButton(Function::CardType), Qt::LeftButton);
            // Null when no such window is there at that moment; closing it each time keeps the
            // windows from adding up.
            if (auto *typeWindow = mainWindow.dispatcher().cardTypeWindow())
                typeWindow->close();
            QTest::qWait(1000);
        }
    } else {
        const bool opened = user.inWindow(scenario.function, [&](QDialog *window) {
            workWindow(scenario, window, writer, plan, options.seconds);
        });
        if (!opened)
            std::fprintf(stderr, "the %s window did not open\n", scenario.label);
    }
    // One last sample while the device still floods, so the end figure does not depend on when the
    // timer last ticked.
    memory.sample();
    writer.stop();
    // Read before the trace log is flushed, so memory needed by the flush does not enter the peak.
    const long peakKb = rfid::bench::statusKb("VmHWM");
    rfid::windows::TraceWindow *trace = mainWindow.traceWindow();
    // Done before its rows are counted for trace_lines below.
    if (trace)
        trace->log().flush();
    emitValue("idle_kb", double(idleKb));
    emitValue("peak_kb", double(peakKb));
    emitValue("settle_kb", double(memory.atSettle()));
    emitValue("end_kb", double(memory.last()));
    emitValue("stall_ms", double(stalls.longest()));
    emitValue("stalls_over_450", stalls.over450());
    emitValue("mib", double(writer.mibDone().size()));
    emitValue("trace_lines", trace ? double(trace->log().rowCount()) : 0.0);
    emitValue("area_bytes", double(mainWindow.receiveArea->content().byteCount()));
    // Printed last: runAll() takes a missing status as a sign that the process died on the way.
    emitValue("status", 0);
    return 0;
}

// Starts rfidtool-cli without waiting for it. The caller has to wait for the returned process; -1
// means that it did not start.
pid_t spawnCli(const QString &port, const char *command)
{
    QList<QByteArray> args{QByteArray(RFIDTOOL_CLI_PATH), "--port", port.toLocal8Bit()};
    for (const QByteArray &word : QByteArray(command).split(' '))
        args << word;
    // Points into args, which must not change or go away before posix_spawn() returns.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What it prints goes nowhere: the figure is its own memory.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn() returns an error number instead of setting errno, and may leave pid undefined
    // when it fails, so pid is set back.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs one rfidtool-cli row: this process floods the port and samples the child's memory from
// outside, then ends the child as a user would.
int runCli(const Scenario &scenario, const Options &options)
{
    FloodWriter writer;
    QString error;
    if (!writer.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const pid_t pid = spawnCli(writer.slavePath(), scenario.cli);
    if (pid <= 0) {
        std::fprintf(stderr, "rfidtool-cli did not start\n");
        return 1;
    }
    // Idle: the command has sent its mode and waits for cards.
    QTest::qWait(2000);
    // Taken before the flood, as the figure that the peak is compared with.
    const long idleKb = procStatusKb(pid, "VmRSS");
    // The pid stays reserved for this child until wait4() below, so a sample cannot hit some other
    // process.
    MemoryWatch memory([pid] { return procStatusKb(pid, "VmRSS"); });
    writer.start(floodPlan(options));
    QTest::qWait(options.seconds * 1000);
    // Must come before the signal, since an exited process has no resident memory to read.
    memory.sample();
    // Ctrl+C: the command ends its mode and exits.
    ::kill(pid, SIGINT);
    // The flood goes on during the wait, so the command has to end its mode and exit while bytes
    // still pour in; the writer stops only afterwards.
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    writer.stop();
    emitValue("idle_kb", double(idleKb));
    // The peak over the child's whole life, its start included, unlike the window rows, where it
    // is reset after the idle figure.
    emitValue("peak_kb", double(usage.ru_maxrss));
    emitValue("settle_kb", double(memory.atSettle()));
    emitValue("end_kb", double(memory.last()));
    // There is no user interface thread to watch; runAll() shows a negative value as "-".
    emitValue("stall_ms", -1);
    emitValue("stalls_over_450", 0);
    emitValue("mib", double(writer.mibDone().size()));
    emitValue("cpu_s", double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    // Packs both kinds of ending into one number: exit 3 gives 3, signal 9 gives 1009. Exit
    // statuses end at 255, so the two ranges cannot meet.
    emitValue("status", WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status));
    return 0;
}

// 1536 kB gives "1.5".
QString megabytes(double kb)
{
    return QString::number(kb / 1024, 'f', 1);
}

// Starts this same program once for each row and builds the table from the figures it prints.
// Memory that one row leaves behind therefore cannot raise the idle figure of the next.
int runAll(const Options &options)
{
    // The arg() and replace() calls bind tighter than +, so they work on the last literal alone
    // and leave the machine's lines as they are.
    print(u"hostile: a device flooding at full pseudo-terminal speed\n"_qs +
          rfid::bench::machineLines() +
          QStringLiteral("flood: %1, %2 s per row, each row a fresh process; the windows with the "
                         "protocol trace window open\n\n")
              .arg(options.reportBytes ? u"03 (a list mode's report byte) without end"_qs
                                       : u"random bytes"_qs)
              .arg(options.seconds)
              .replace(u"the windows with the protocol trace window open"_qs,
                       options.trace ? u"the windows with the protocol trace window open"_qs
                                     : u"the windows without the protocol trace window"_qs));
    print(u"| Run | MiB flooded | Idle MB | Peak over idle MB | Growth after 5 s MB | "
          u"Longest stall ms | Stalls > 450 ms | Trace lines | Ended |\n"
          u"|---|---|---|---|---|---|---|---|---|\n"_qs);
    int failures = 0;
    for (const Scenario &scenario : kScenarios) {
        if (!options.only.isEmpty() && !options.only.contains(QLatin1String(scenario.name)))
            continue;
        // Each option that changes how a row runs has to be passed on here, or the child would
        // fall back to its default.
        QStringList args{u"--run"_qs, QLatin1String(scenario.name), u"--seconds"_qs,
                         QString::number(options.seconds)};
        if (options.reportBytes)
            args << u"--report-bytes"_qs;
        if (!options.trace)
            args << u"--no-trace"_qs;
        bool ok = false;
        std::map<QString, double> v;
        for (const QString &line : rfid::bench::runSelf(args, &ok)) {
            const QStringList parts = line.split(u' ');
            // Other output of the child has a different number of words and is passed over.
            if (parts.size() == 2)
                v[parts[0]] = parts[1].toDouble();
        }
        // A child that crashed may have printed some figures already; without a status they are
        // not shown.
        if (!ok || !v.count(u"status"_qs)) {
            ++failures;
            print(QStringLiteral("| %1 | | | | | | | | ABORTED (see above) |\n")
                      .arg(QLatin1String(scenario.label)));
            continue;
        }
        const double status = v[u"status"_qs];
        // Undoes the packing of runCli(): 1002 becomes "signal 2", 0 becomes "exit 0".
        const QString ended = scenario.cli == nullptr ? u"ok"_qs
                              : status >= 1000 ? QStringLiteral("signal %1").arg(status - 1000)
                                               : QStringLiteral("exit %1").arg(status);
        // The peak and growth columns are differences, so growth is negative when memory shrank
        // after the first seconds.
        print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |\n")
                  .arg(QLatin1String(scenario.label))
                  .arg(v[u"mib"_qs], 0, 'f', 0)
                  .arg(megabytes(v[u"idle_kb"_qs]))
                  .arg(megabytes(v[u"peak_kb"_qs] - v[u"idle_kb"_qs]))
                  .arg(megabytes(v[u"end_kb"_qs] - v[u"settle_kb"_qs]))
                  .arg(v[u"stall_ms"_qs] < 0 ? u"-"_qs : QString::number(v[u"stall_ms"_qs]))
                  .arg(scenario.cli ? u"-"_qs : QString::number(v[u"stalls_over_450"_qs]))
                  .arg(scenario.cli ? u"-"_qs : QString::number(v[u"trace_lines"_qs]))
                  .arg(ended));
    }
    // Fails only when a row was aborted. High memory, long stalls or a CLI that ended with an
    // error show in the table but do not change the status.
    return failures == 0 ? 0 : 1;
}

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A device flooding during every function window and rfidtool-cli's reporting commands."_qs);
    parser.addHelpOption();
    const QCommandLineOption seconds(u"seconds"_qs, u"Flood length per row (default 60)."_qs,
                                     u"S"_qs, u"60"_qs);
    const QCommandLineOption only(u"only"_qs,
                                  u"Comma-separated rows: card-type, card-sn, add2list, removlist, "
                                  "ifinlist, wr-card, wr-eep, cli-list-add, cli-serial-numbers."_qs,
                                  u"LIST"_qs);
    const QCommandLineOption reportBytes(
        u"report-bytes"_qs, u"Flood 03, a list mode's report byte, instead of random bytes."_qs);
    const QCommandLineOption noTrace(u"no-trace"_qs,
                                     u"The windows without the protocol trace window."_qs);
    const QCommandLineOption run(u"run"_qs, u"Internal: one row in this process."_qs, u"ROW"_qs);
    parser.addOptions({seconds, only, reportBytes, noTrace, run});
    parser.process(app);
    Options options;
    // Text that is not a number converts to 0 and so becomes 1 second.
    options.seconds = std::max(1, parser.value(seconds).toInt());
    if (parser.isSet(only))
        options.only = parser.value(only).split(u',', Qt::SkipEmptyParts);
    options.reportBytes = parser.isSet(reportBytes);
    options.trace = !parser.isSet(noTrace);
    // Empty when the option is not given, which main() takes as the request for the whole table.
    options.run = parser.value(run);
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, whose constructor chooses and loads the platform plugin; a later
    // change would have no effect.
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    const Options options = parseOptions(app);
    // The process started by the user only collects; the floods run in the children it starts with
    // --run.
    if (options.run.isEmpty())
        return runAll(options);
    const Scenario *scenario = scenarioNamed(options.run);
    if (!scenario) {
        std::fprintf(stderr, "no row %s\n", qPrintable(options.run));
        return 2;
    }
    // The CLI rows use the QApplication too, since their waits and the memory timer need its event
    // loop.
    return scenario->cli ? runCli(*scenario, options) : runWindow(*scenario, options);
}
