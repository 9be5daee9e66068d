// card_map: a whole card read in the card map window against the simulated
// module keeping line time at each rate asked for and answering each frame
// after each processing time asked for, beside rfidtool-cli dump of the same
// card, both against the line-time floor, and the longest stall of the
// window's thread during the read. See README.md.

#include "BenchInfo.h"
#include "DumpCase.h"
#include "DumpRun.h"
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "windows/cardmap/CardMapWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

using rfid::bench::LineCount;
using rfid::sim::CardType;
using rfid::sim::PtySimulator;

namespace {

// The goals: the window and the command line within kFloorGoal of the
// floor, the window within kCliGoal of the command line.
constexpr double kFloorGoal = 1.15;
constexpr double kCliGoal = 1.1;

// The window's thread ticks a timer every kTickMs; a stall is the time
// between two ticks beyond kTickMs, as a user would feel it.
constexpr int kTickMs = 2;

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

using Case = rfid::bench::DumpCase;

struct WindowRun
{
    double seconds = 0; // from the click on Read card until it returns
    double longestStallMs = 0;
    int exchanges = 0; // as the window's status line says
    LineCount line;    // from the port's own chunks, as its trace gets them
    bool ok = false;
};

// Counts what the port writes and reads, as the protocol trace is fed.
void countChunks(rfid::serial::Port &port, LineCount &line)
{
    using rfid::serial::Port;
    QObject::connect(&port, &Port::chunkWritten, &port,
                     [&line](qint64 ms, const QByteArray &bytes) { line.addWritten(ms, bytes); });
    const auto read = [&line](qint64 ms, const QByteArray &bytes) {
        line.addRead(ms, bytes.size());
    };
    QObject::connect(&port, &Port::chunkRead, &port, read);
    QObject::connect(&port, &Port::chunkDiscarded, &port, read);
}

// "S50: 64 of 64 blocks read in 66 exchanges."; 0 when the status says
// otherwise.
int exchangesOf(const QString &status, int blocks)
{
    static const QRegularExpression pattern(QStringLiteral(": (\\d+) of (\\d+) blocks read in "
                                                           "(\\d+) exchanges"));
    const QRegularExpressionMatch match = pattern.match(status);
    if (!match.hasMatch() || match.captured(1).toInt() != blocks ||
        match.captured(2).toInt() != blocks)
        return 0;
    return match.captured(3).toInt();
}

WindowRun readInWindow(PtySimulator &sim, int baud)
{
    WindowRun run;
    rfid::test::FunctionWindowUser user(QString::fromStdString(sim.slavePath()));
    if (!user.portOpen())
        return run;
    rfid::serial::Port &port = user.mainWindow().port();
    rfid::serial::LineSettings settings = port.lineSettings();
    settings.baudRate = baud;
    port.setLineSettings(settings);
    user.mainWindow().showCardMap();
    rfid::windows::CardMapWindow *map = user.mainWindow().cardMapWindow();
    countChunks(port, run.line);
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.longestStallMs =
            qMax(run.longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6 - kTickMs);
        sinceTick.restart();
    });
    tick.setTimerType(Qt::PreciseTimer);
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    tick.start(kTickMs);
    // The click returns once the read has ended with EndFunction.
    QTest::mouseClick(map->readButton, Qt::LeftButton);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    tick.stop();
    const QString status = map->statusLabel->text();
    run.exchanges = exchangesOf(status, sim.card()->blockCount());
    run.ok = run.exchanges > 0;
    if (!run.ok)
        std::fprintf(stderr, "  window: %s\n", qPrintable(status));
    return run;
}

struct Row
{
    WindowRun window; // the last run: exchanges and line bytes are the same in every run
    rfid::bench::CliDump cli;
    double windowSeconds = 0; // medians
    double cliSeconds = 0;
    double stallMs = 0; // the largest of the runs
    bool ok = true;
};

void runCase(const Case &c, PtySimulator &sim, const QString &cli, const QString &image, int repeat,
             Row &row)
{
    std::vector<double> window;
    std::vector<double> cliTimes;
    for (int i = 0; i < repeat; ++i) {
        row.window = readInWindow(sim, c.baud);
        row.cli =
            rfid::bench::runCliDump(cli, QString::fromStdString(sim.slavePath()), image, c.baud);
        row.ok = row.ok && row.window.ok && row.cli.ok;
        window.push_back(row.window.seconds);
        cliTimes.push_back(row.cli.seconds);
        row.stallMs = qMax(row.stallMs, row.window.longestStallMs);
        std::fprintf(stderr,
                     "  %s, %d ms, %d baud, run %d: window %.2f s (%.2f s in exchanges, stall "
                     "%.1f ms), cli %.2f s (%.2f s in exchanges)%s\n",
                     qPrintable(c.cardName()), c.processingMs, c.baud, i + 1, row.window.seconds,
                     row.window.line.spanSeconds(), row.window.longestStallMs, row.cli.seconds,
                     row.cli.line.spanSeconds(), row.window.ok && row.cli.ok ? "" : " (FAILED)");
    }
    row.windowSeconds = rfid::bench::median(window);
    row.cliSeconds = rfid::bench::median(cliTimes);
}

Row measure(const Case &c, const QString &cli, const QString &image, int repeat)
{
    Row row;
    const std::unique_ptr<PtySimulator> module = rfid::bench::startModule(c);
    row.ok = module != nullptr;
    if (!module)
        return row;
    PtySimulator &sim = *module;
    runCase(c, sim, cli, image, repeat, row);
    return row;
}

QString verdict(double ratio, double goal)
{
    return QString::number(ratio, 'f', 2) +
           (ratio > 0 && ratio <= goal ? QStringLiteral("x met") : QStringLiteral("x MISSED"));
}

QString tableLine(const Case &c, const Row &row, double floor)
{
    return QStringLiteral(
               "| %1 | %2 ms | %3 | %4 | %5 s | %6 s | %7 | %8 s | %9 | %10 | %11 ms |\n")
        .arg(c.cardName())
        .arg(c.processingMs)
        .arg(c.baud)
        .arg(row.window.exchanges)
        .arg(floor, 0, 'f', 2)
        .arg(row.windowSeconds, 0, 'f', 2)
        .arg(verdict(floor > 0 ? row.windowSeconds / floor : 0, kFloorGoal))
        .arg(row.cliSeconds, 0, 'f', 2)
        .arg(verdict(floor > 0 ? row.cliSeconds / floor : 0, kFloorGoal))
        .arg(verdict(row.cliSeconds > 0 ? row.windowSeconds / row.cliSeconds : 0, kCliGoal))
        .arg(row.stallMs, 0, 'f', 1);
}

// The window and the command line are meant to make the same exchanges; a
// difference makes their times incomparable and is said below the table.
QString sameExchanges(const Case &c, const Row &row)
{
    if (row.window.exchanges == row.cli.exchanges &&
        row.window.line.lineBytes == row.cli.line.lineBytes)
        return {};
    return QStringLiteral("%1, %2 ms, %3 baud: the window made %4 exchanges of %5 bytes, "
                          "rfidtool-cli %6 of %7\n")
        .arg(c.cardName())
        .arg(c.processingMs)
        .arg(c.baud)
        .arg(row.window.exchanges)
        .arg(row.window.line.lineBytes)
        .arg(row.cli.exchanges)
        .arg(row.cli.line.lineBytes);
}

using Options = rfid::bench::DumpOptions;

void printHeader(int repeat)
{
    print(QStringLiteral("card_map: a whole card read in the card map window and by "
                         "rfidtool-cli dump, against the simulated module\n") +
          rfid::bench::machineLines() +
          QStringLiteral(
              "cards in transport state (every sector opens with the first key tried); the "
              "module keeps line time at the rate the tool set and answers a frame its "
              "processing time after the frame's last byte; both wait by the default answer "
              "time (200 ms); window and command line alternate, %1 runs each, medians; the "
              "window timed from the click on Read card until it returns, the command line "
              "from its start to its exit\n"
              "floor: every byte the window's port wrote and read at 10 bits, plus the "
              "processing time of every command; stall: the longest gap between two ticks of "
              "a %2 ms timer on the window's thread, less %2 ms, the largest of the runs\n"
              "goals: window and command line within %3x of the floor, the window within %4x "
              "of the command line\n\n")
              .arg(repeat)
              .arg(kTickMs)
              .arg(kFloorGoal)
              .arg(kCliGoal));
}

} // namespace

int main(int argc, char *argv[])
{
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    Options options;
    if (!rfid::bench::readDumpOptions(app, QStringLiteral(RFIDTOOL_CLI_PATH), options)) {
        print(QStringLiteral("--bauds and --processing take numbers separated by commas\n"));
        return 2;
    }
    printHeader(options.repeat);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("card.mfd"));
    print(QStringLiteral("| Card | Processing | Baud | Exchanges | Floor | Card map window | "
                         "Window / floor | rfidtool-cli dump | CLI / floor | Window / CLI | "
                         "Longest stall |\n|---|---|---|---|---|---|---|---|---|---|---|\n"));
    bool allOk = true;
    QString differences;
    for (const CardType card : options.cards) {
        for (const int ms : options.processing) {
            for (const int baud : options.bauds) {
                const Case c{card, ms, baud};
                const Row row = measure(c, options.cli, image, options.repeat);
                allOk = allOk && row.ok;
                print(tableLine(c, row, row.window.line.floorSeconds(baud, ms)));
                differences += sameExchanges(c, row);
            }
        }
    }
    if (!differences.isEmpty())
        print(QStringLiteral("\n") + differences);
    if (!allOk)
        print(QStringLiteral("\nSOME RUNS FAILED\n"));
    return allOk ? 0 : 1;
}
