// cli_dump: a full dump of a card by rfidtool-cli against the simulated module
// keeping line time at each rate asked for and answering each frame after
// each processing time asked for, timed, next to the line-time floor (every
// byte of every command and reply at 10 bits, plus the module's processing
// time for every command). See README.md.

#include "BenchInfo.h"
#include "DumpCase.h"
#include "DumpRun.h"
#include "sim/PtySimulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

using rfid::sim::CardType;
using rfid::sim::PtySimulator;

namespace {

// The goal: the whole dump, program start and exit included, within this
// factor of the floor.
constexpr double kFloorGoal = 1.15;

// Sends the report text to stdout, while progress lines and failures of single runs go to stderr,
// so the table can be redirected to a file without them.
void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // Flushed at once because stdout is fully buffered when it is a file or pipe, and a row would
    // otherwise stay unseen until many slow cases later.
    std::fflush(stdout);
}

using Case = rfid::bench::DumpCase;

// The result of one case. The medians cover all its runs, but the trace figures come from the last
// run alone.
struct Row
{
    rfid::bench::CliDump last; // exchanges and line bytes, the same in every run
    double medianSeconds = 0;
    double medianSpan = 0; // first command to last reply, from the trace
    // Turns false when the module does not start or when a run fails, and no later good run sets
    // it back.
    bool ok = true;
};

// Runs one case: a single simulated module serves all its runs, while each run starts a new
// rfidtool-cli process. The module lives until this function returns, so every case gets a new
// one.
Row measure(const Case &c, const QString &cli, const QString &image, int repeat)
{
    Row row;
    const std::unique_ptr<PtySimulator> module = rfid::bench::startModule(c);
    row.ok = module != nullptr;
    // Without a module there is nothing to run; the caller gets ok false and medians of 0.
    if (!module)
        return row;
    PtySimulator &sim = *module;
    std::vector<double> times;
    std::vector<double> spans;
    for (int i = 0; i < repeat; ++i) {
        // Overwritten on each pass, so after the loop the row holds the last run's trace, from
        // which main() takes the floor.
        row.last =
            rfid::bench::runCliDump(cli, QString::fromStdString(sim.slavePath()), image, c.baud);
        row.ok = row.ok && row.last.ok;
        // A failed run's time goes into the medians too; only ok and the note on stderr tell that
        // it failed.
        times.push_back(row.last.seconds);
        spans.push_back(row.last.line.spanSeconds());
        std::fprintf(stderr, "  %s, %d ms, %d baud, run %d: %.2f s (%.2f s in exchanges)%s\n",
                     qPrintable(c.cardName()), c.processingMs, c.baud, i + 1, row.last.seconds,
                     spans.back(), row.last.ok ? "" : " (FAILED)");
    }
    row.medianSeconds = rfid::bench::median(times);
    row.medianSpan = rfid::bench::median(spans);
    return row;
}

// Formats one table row; the arguments fill %1 to %12 in order. The last column, start and exit,
// is the median total minus the median span, so it is a difference of two medians and not the
// median of each run's difference.
QString tableLine(const Case &c, const Row &row, double floor)
{
    // With a floor of 10.00 s and a median of 11.20 s the ratio is 1.12, within 1.15. A floor of 0
    // gives 0 here instead of a division by zero.
    const double ratio = floor > 0 ? row.medianSeconds / floor : 0;
    return QStringLiteral("| %1 | %2 ms | %3 | %4 | %5 | %6 s | %7 s | %8x %9 | %10 s | %11x | "
                          "%12 s |\n")
        .arg(c.cardName())
        .arg(c.processingMs)
        .arg(c.baud)
        .arg(row.last.exchanges)
        .arg(row.last.line.lineBytes)
        .arg(floor, 0, 'f', 2)
        .arg(row.medianSeconds, 0, 'f', 2)
        .arg(ratio, 0, 'f', 2)
        .arg(ratio <= kFloorGoal ? QStringLiteral("met") : QStringLiteral("MISSED"))
        .arg(row.medianSpan, 0, 'f', 2)
        .arg(floor > 0 ? row.medianSpan / floor : 0, 0, 'f', 2)
        .arg(row.medianSeconds - row.medianSpan, 0, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    rfid::bench::DumpOptions options;
    // Bad options end with status 2, which keeps them apart from the 1 of failed runs.
    if (!rfid::bench::readDumpOptions(app, QStringLiteral(RFIDTOOL_CLI_PATH), options)) {
        print(QStringLiteral("--bauds and --processing take numbers separated by commas\n"));
        return 2;
    }
    const int repeat = options.repeat;
    const QString &cli = options.cli;
    const QList<int> &bauds = options.bauds;
    const QList<int> &processing = options.processing;
    const QList<CardType> &cards = options.cards;

    print(QStringLiteral("cli_dump: rfidtool-cli dump of a whole card against the simulated "
                         "module\n") +
          rfid::bench::machineLines() +
          QStringLiteral(
              "cards in transport state (every sector opens with key A FFFFFFFFFFFF, the first "
              "key tried); the module keeps line time at the rate the tool set and answers a "
              "frame its processing time after the frame's last byte; rfidtool-cli waits by "
              "its default answer time (200 ms); %1 runs each, each a fresh process timed "
              "from start to exit, medians\n"
              "floor: every byte of the trace at 10 bits, plus the processing time of every "
              "command; in exchanges: the trace's first command to its last reply\n"
              "goal: the whole dump within %2x of the floor in every case\n\n")
              .arg(repeat)
              .arg(kFloorGoal));

    // Deleted with its contents when main() returns; every run of every case is given the same
    // image path inside it.
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("card.mfd"));
    print(QStringLiteral("| Card | Processing | Baud | Exchanges | Line bytes | Floor | "
                         "rfidtool-cli dump | Ratio, goal | In exchanges | Ratio | Start and "
                         "exit |\n|---|---|---|---|---|---|---|---|---|---|---|\n"));
    bool allOk = true;
    int met = 0;
    int cases = 0;
    for (const CardType card : cards) {
        for (const int ms : processing) {
            for (const int baud : bauds) {
                const Case c{card, ms, baud};
                const Row row = measure(c, cli, image, repeat);
                allOk = allOk && row.ok;
                const double floor = row.last.line.floorSeconds(baud, ms);
                print(tableLine(c, row, floor));
                ++cases;
                // A case without a floor does not count as met, though it does count in the number
                // of cases.
                met += floor > 0 && row.medianSeconds / floor <= kFloorGoal ? 1 : 0;
            }
        }
    }
    print(QStringLiteral("\ngoal within %1x of the floor: met in %2 of %3 cases%4\n")
              .arg(kFloorGoal)
              .arg(met)
              .arg(cases)
              .arg(allOk ? QString() : QStringLiteral("; SOME RUNS FAILED")));
    // The exit status tells only whether the runs worked. A missed goal shows in the table and the
    // summary line but still returns 0.
    return allOk ? 0 : 1;
}
