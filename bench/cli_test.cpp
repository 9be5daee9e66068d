// cli_test: rfidtool-cli test against simulated modules. One module at each
// rate, timed from start to exit, next to the floor (the line time of every
// command and reply plus the module's processing time for each); then 1, 4,
// 8 and 16 modules of one rfidtool-sim --count N tested in parallel: wall
// time against one module's, the CLI's CPU per module and its peak memory.
// See README.md.

#include "BenchInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The goals: one module within this factor of the floor; 8 modules within
// this factor of one module's wall time.
constexpr double kFloorGoal = 1.15;
// Applied to the row of 8 modules only. If one module takes 2.0 s, 8 of them may take up to 2.4 s.
constexpr double kParallelGoal = 1.2;

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // Pushes each finished row out at once, even when stdout is a file or pipe and so fully
    // buffered.
    std::fflush(stdout);
}

// The bytes of each command the test sends and of its reply (the test reads
// and writes 16 EEPROM bytes): the line time of an exchange.
struct ExchangeBytes
{
    // Bytes sent to the module, the whole frame included.
    int command;
    // Bytes the module sends back.
    int reply;
};
// Keyed by the names found in the summary's "answerTimes" object; floorSeconds() leaves out a name
// that is not here, so a new command in the test needs an entry. ReadBlock is 10 + 19 = 29 bytes,
// or 290 bits on the line: 30.2 ms at 9600 baud.
const std::map<QString, ExchangeBytes> kBytes{
    {QStringLiteral("CardTypeRequest"), {3, 5}}, {QStringLiteral("ReadBlock"), {10, 19}},
    {QStringLiteral("WriteBlock"), {26, 3}},     {QStringLiteral("ReadEeprom"), {6, 19}},
    {QStringLiteral("WriteEeprom"), {22, 3}},    {QStringLiteral("EndFunction"), {3, 3}},
};

// How a child process went: its wall time, CPU (user + system) and peak
// resident memory, from wait4(), and its standard output.
struct ChildRun
{
    // True only when the process was started, waited for and exited by itself with status 0.
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
    // Gathered in full before the process is waited for; runTest() looks for the JSON summaries in
    // it.
    QByteArray out;
};

// Runs args[0] with the whole list as its argument vector and blocks until it has ended. The first
// entry must be a path, as execv() does not search PATH. wait4() gives the resource use of exactly
// this child, so earlier children do not mix into the figures.
ChildRun runChild(const QStringList &args)
{
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    QElapsedTimer clock;
    // Started before fork(), so creating the process and loading the program count in the wall
    // time.
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output becomes the pipe; its standard error stays the one of this
        // program, so its messages remain visible.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // Owns the strings that argv points to, so it must stay alive and unchanged until execv().
        std::vector<QByteArray> bytes;
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        // execv() finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and stdio buffers
        // copied from the parent, which exit() would run and write a second time; status 127 makes
        // ok false in the parent.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or read() below would never see end of file
    // after the child exits.
    close(pipeFds[1]);
    char buffer[4096];
    // Reads to end of file before waiting. In the other order a child with more output than the
    // pipe holds would block in its write while the parent blocks in wait4().
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    // Taken after wait4(), so the exit is part of the time.
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    // Whole seconds and microseconds are summed apart: 30000 us of user time and 10000 us of
    // system time give 0.04 s.
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives this figure in kilobytes.
    run.peakKb = usage.ru_maxrss;
    // A child ended by a signal has no exit status, so WIFEXITED must be tested first.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// rfidtool-sim --count n with its links at base1..baseN; none when it did
// not come up.
std::unique_ptr<QProcess> startBench(const QString &sim, int n, const QString &base)
{
    // The caller owns the running simulator and ends it; on the early return below, the QProcess
    // destructor kills it.
    auto process = std::make_unique<QProcess>();
    // Nothing here reads the simulator's output, so it is dropped instead of gathering in
    // QProcess's buffer.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(sim,
                   {QStringLiteral("--count"), QString::number(n), QStringLiteral("--link"), base});
    // With one module the link is base itself; with n, base1 to baseN.
    const QString lastLink = n == 1 ? base : base + QString::number(n);
    // Looks every 10 ms, for at most 10 s, and for the last link alone, which relies on the links
    // being made in number order. The name must not exist beforehand, or the wait would end at
    // once.
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(lastLink) && !deadline.hasExpired())
        QThread::msleep(10);
    if (deadline.hasExpired()) {
        std::fprintf(stderr, "rfidtool-sim --count %d did not come up\n", n);
        return nullptr;
    }
    return process;
}

// Gives the link names that startBench() waits for, so the two must follow the same rule: "x-"
// with 4 gives x-1 to x-4, while with 1 it is "x-" itself.
QStringList portsOf(const QString &base, int n)
{
    if (n == 1)
        return {base};
    QStringList ports;
    for (int k = 1; k <= n; ++k)
        ports.append(base + QString::number(k));
    return ports;
}

// The floor of a module's run from its JSON summary: every exchange's line
// time at baud and, for each, the module's processing time (processingMs)
// or, with processingMs < 0, the module's answer times as measured.
double floorSeconds(const QJsonObject &module, int baud, int processingMs)
{
    // Stays 0 for an empty summary, which is why the callers test the floor before dividing by it.
    double seconds = 0;
    const QJsonObject times = module.value(QStringLiteral("answerTimes")).toObject();
    for (auto it = times.begin(); it != times.end(); ++it) {
        const auto bytes = kBytes.find(it.key());
        // A command of unknown size adds neither line time nor answer time.
        if (bytes == kBytes.end())
            continue;
        const QJsonObject f = it.value().toObject();
        const int exchanges = f.value(QStringLiteral("count")).toInt();
        // 5 ReadBlock exchanges at 9600 baud take 5 * 29 * 10 / 9600 = 0.151 s on the line; with
        // 10 ms of processing each, the next statement adds 0.05 s. The 10.0 keeps the division
        // from being done in integers.
        seconds += exchanges * (bytes->second.command + bytes->second.reply) * 10.0 / baud;
        seconds += processingMs < 0 ? f.value(QStringLiteral("totalMs")).toDouble() / 1000
                                    : exchanges * processingMs / 1000.0;
    }
    return seconds;
}

// One run of the CLI over one or more ports, with what its JSON output said.
struct TestRun
{
    ChildRun child;
    // The summaries in the order the CLI printed them, one for each module in a good run.
    QList<QJsonObject> modules;
    // Exchanges of the first module alone, not the sum over all modules.
    int exchanges = 0;
};

TestRun runTest(const QString &cli, const QStringList &ports, int baud, int repeat)
{
    TestRun run;
    run.child = runChild({cli, QStringLiteral("--ports"), ports.join(u','),
                          QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--json"),
                          QStringLiteral("test"), QStringLiteral("--skip-modes"),
                          QStringLiteral("--repeat"), QString::number(repeat)});
    // Each line is parsed by itself. A line that is no JSON object, such as the empty piece after
    // the last newline, becomes an empty object and is passed over.
    for (const QByteArray &line : run.child.out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("answerTimes")))
            run.modules.append(o);
    }
    // An exit status of 0 is not enough: there must also be as many summaries as ports.
    run.child.ok = run.child.ok && run.modules.size() == ports.size();
    if (!run.modules.isEmpty()) {
        const QJsonObject times =
            run.modules.front().value(QStringLiteral("answerTimes")).toObject();
        for (auto it = times.begin(); it != times.end(); ++it)
            run.exchanges += it.value().toObject().value(QStringLiteral("count")).toInt();
    }
    return run;
}

// Counts the CPUs in this process's affinity mask, which may be fewer than the machine has and
// then limits how well the parallel runs can do. Gives -1 when the mask cannot be read.
int cpusAllowed()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs per case (default 3)."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("repeat"),
                      QStringLiteral("The test's --repeat in every run (default 5)."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("parallel-baud"),
                      QStringLiteral("The rate of the parallel runs (default 9600)."),
                      QStringLiteral("BAUD"), QStringLiteral("9600")});
    parser.addOption({QStringLiteral("cli"), QStringLiteral("The rfidtool-cli to run."),
                      QStringLiteral("PATH"), QStringLiteral(RFIDTOOL_CLI_PATH)});
    parser.addOption({QStringLiteral("sim"), QStringLiteral("The rfidtool-sim to run."),
                      QStringLiteral("PATH"), QStringLiteral(RFIDTOOL_SIM_PATH)});
    parser.process(app);
    // Text that is not a number converts to 0 and so becomes 1, which leaves at least one run for
    // the medians.
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    const int repeat = qMax(1, parser.value(QStringLiteral("repeat")).toInt());
    // The lower bound also keeps 0, the result for text that is not a number, out of the CLI's
    // --baud.
    const int parallelBaud = qMax(50, parser.value(QStringLiteral("parallel-baud")).toInt());
    const QString cli = parser.value(QStringLiteral("cli"));
    const QString sim = parser.value(QStringLiteral("sim"));
    // startBench() passes no processing time to the simulator, so this value has to follow the
    // simulator's default by hand.
    constexpr int kProcessingMs = 10; // rfidtool-sim's default

    print(QStringLiteral("cli_test: rfidtool-cli test --skip-modes --repeat %1 against "
                         "rfidtool-sim\n")
              .arg(repeat) +
          rfid::bench::machineLines() +
          QStringLiteral("CPUs this process may run on: %1\n"
                         "the module keeps line time at the rate the tool set and answers "
                         "a frame 10 ms after its last byte; %2 runs a case, each a fresh "
                         "rfidtool-cli process timed from start to exit, medians\n"
                         "floor: every command and reply at 10 bits a byte, plus the "
                         "module's answer time for each (as measured by the test, and the "
                         "10 ms it is set to)\n\n")
              .arg(cpusAllowed())
              .arg(runs));

    // Holds the simulators' links and is removed when main() returns.
    QTemporaryDir dir;
    bool allOk = true;
    print(QStringLiteral("| Baud | Exchanges | Floor, answers as measured | rfidtool-cli test | "
                         "Ratio, goal %1x | Floor, 10 ms answers | Ratio | Median answer |\n"
                         "|---|---|---|---|---|---|---|---|\n")
              .arg(kFloorGoal));
    for (const int baud : {9600, 115200}) {
        // A name of its own for each rate, so that startBench() cannot take a link from the rate
        // before for the new one.
        const QString base = dir.filePath(QStringLiteral("one%1").arg(baud));
        const std::unique_ptr<QProcess> bench = startBench(sim, 1, base);
        if (!bench)
            return 1;
        std::vector<double> times;
        TestRun last;
        for (int i = 0; i < runs; ++i) {
            last = runTest(cli, {base}, baud, repeat);
            allOk = allOk && last.child.ok;
            times.push_back(last.child.seconds);
        }
        // Ends this simulator and waits for it before the next one starts, so two of them never
        // compete for the CPU while a case is timed.
        bench->terminate();
        bench->waitForFinished();
        // The exchange counts and answer times come from the last run, while the wall time
        // compared with them is the median of all runs.
        const QJsonObject module = last.modules.isEmpty() ? QJsonObject() : last.modules.front();
        const double floor = floorSeconds(module, baud, kProcessingMs);
        // The -1 selects the answer times the test measured. The goal is judged against this
        // floor, so lateness of the simulator itself is not charged to the CLI; the floor with 10
        // ms answers is shown beside it.
        const double measuredFloor = floorSeconds(module, baud, -1);
        const double median = rfid::bench::median(times);
        const double ratio = measuredFloor > 0 ? median / measuredFloor : 0;
        print(QStringLiteral("| %1 | %2 | %3 s | %4 s | %5x %6 | %7 s | %8x | %9 ms |\n")
                  .arg(baud)
                  .arg(last.exchanges)
                  .arg(measuredFloor, 0, 'f', 3)
                  .arg(median, 0, 'f', 3)
                  .arg(ratio, 0, 'f', 2)
                  .arg(ratio <= kFloorGoal ? QStringLiteral("met") : QStringLiteral("MISSED"))
                  .arg(floor, 0, 'f', 3)
                  .arg(floor > 0 ? median / floor : 0, 0, 'f', 2)
                  .arg(module.value(QStringLiteral("medianAnswerMs")).toDouble(), 0, 'f', 1));
    }

    print(QStringLiteral("\nparallel at %1 baud, one rfidtool-sim --count N, one rfidtool-cli "
                         "--ports ...\n\n| Modules | Wall | Against one | CPU per module | "
                         "Peak memory | All passed |\n|---|---|---|---|---|---|\n")
              .arg(parallelBaud));
    // Set by the first pass of the loop, so 1 has to stay first in the list for the later rows to
    // have something to compare with.
    double oneModule = 0;
    for (const int n : {1, 4, 8, 16}) {
        const QString base = dir.filePath(QStringLiteral("bench%1-").arg(n));
        const std::unique_ptr<QProcess> bench = startBench(sim, n, base);
        if (!bench)
            return 1;
        std::vector<double> walls, cpus;
        std::vector<long> peaks;
        bool passed = true;
        for (int i = 0; i < runs; ++i) {
            // A single CLI process tests all n ports at once.
            const TestRun run = runTest(cli, portsOf(base, n), parallelBaud, repeat);
            passed = passed && run.child.ok;
            walls.push_back(run.child.seconds);
            // The CPU time is shared out over the modules: 0.32 s for 8 of them is 40 ms each.
            cpus.push_back(run.child.cpuSeconds / n);
            // Not divided by n: it is the peak of the whole CLI process.
            peaks.push_back(run.child.peakKb);
        }
        bench->terminate();
        bench->waitForFinished();
        allOk = allOk && passed;
        const double wall = rfid::bench::median(walls);
        if (n == 1)
            oneModule = wall;
        // 1.00 in the first row, which is compared with itself. After 2.0 s for one module, 2.3 s
        // for 8 gives 1.15, within the goal.
        const double against = oneModule > 0 ? wall / oneModule : 0;
        print(QStringLiteral("| %1 | %2 s | %3x%4 | %5 ms | %6 MB | %7 |\n")
                  .arg(n)
                  .arg(wall, 0, 'f', 3)
                  .arg(against, 0, 'f', 2)
                  .arg(n == 8 ? (against <= kParallelGoal ? QStringLiteral(" (goal %1x: met)")
                                                          : QStringLiteral(" (goal %1x: MISSED)"))
                                    .arg(kParallelGoal)
                              : QString())
                  .arg(rfid::bench::median(cpus) * 1000, 0, 'f', 1)
                  .arg(double(rfid::bench::median(peaks)) / 1024, 0, 'f', 1)
                  .arg(passed ? QStringLiteral("yes") : QStringLiteral("NO")));
    }
    // Missed goals do not change the exit status; a failed run does, in either table.
    return allOk ? 0 : 1;
}
