// card_map: a whole card read in the card map window against the simulated
// module keeping line time at 9600 and at 115200 baud, beside rfidtool-cli
// dump of the same card, and the longest stall of the window's thread during
// the read. See README.md.

#include "BenchInfo.h"
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "serial/SerialComponent.h"
#include "sim/PtySimulator.h"
#include "windows/CardMapWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

using rfid::sim::CardType;
using rfid::sim::PtySimulator;

namespace {

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

struct WindowRun
{
    double seconds = 0;
    double longestStallMs = 0;
    bool ok = false;
};

// The window's thread ticks a timer every kTickMs; a stall is the time
// between two ticks beyond kTickMs, as a user would feel it.
constexpr int kTickMs = 2;

WindowRun readInWindow(PtySimulator &sim, int baud)
{
    WindowRun run;
    rfid::test::FunctionWindowUser user(QString::fromStdString(sim.slavePath()));
    if (!user.portOpen())
        return run;
    rfid::serial::LineSettings settings = user.mainWindow().port().lineSettings();
    settings.baudRate = baud;
    user.mainWindow().port().setLineSettings(settings);
    user.mainWindow().showCardMap();
    rfid::windows::CardMapWindow *map = user.mainWindow().cardMapWindow();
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
    const int blocks = sim.card()->blockCount();
    run.ok = status.contains(QStringLiteral(": %1 of %1 blocks read").arg(blocks));
    if (!run.ok)
        std::fprintf(stderr, "  window: %s\n", qPrintable(status));
    return run;
}

double dumpWithCli(const QString &cli, PtySimulator &sim, const QString &image, int baud)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(cli, {QStringLiteral("--port"), QString::fromStdString(sim.slavePath()),
                  QStringLiteral("--baud"), QString::number(baud), QStringLiteral("dump"),
                  QStringLiteral("-o"), image});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs per case (default 5)."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("cli"), QStringLiteral("The rfidtool-cli to run."),
                      QStringLiteral("PATH"), QStringLiteral(RFIDTOOL_CLI_PATH)});
    parser.process(app);
    const int repeat = qMax(1, parser.value(QStringLiteral("repeat")).toInt());
    const QString cli = parser.value(QStringLiteral("cli"));

    print(QStringLiteral("card_map: a whole card read in the card map window and by "
                         "rfidtool-cli dump, against the simulated module\n") +
          rfid::bench::machineLines() +
          QStringLiteral("cards in transport state (every sector opens with the first key "
                         "tried); the module keeps line time at the rate the tool set; window "
                         "and command line alternate, %1 runs each, medians; stall: the "
                         "longest gap between two ticks of a %2 ms timer on the window's "
                         "thread, less %2 ms, the largest of the runs\n\n")
              .arg(repeat)
              .arg(kTickMs));
    QTemporaryDir dir;
    bool allOk = true;
    print(QStringLiteral("| Card | Baud | Card map window | rfidtool-cli dump | Ratio | Longest "
                         "stall |\n|---|---|---|---|---|---|\n"));
    for (const CardType type : {CardType::S50, CardType::S70}) {
        for (const int baud : {9600, 115200}) {
            const QString name =
                type == CardType::S50 ? QStringLiteral("S50") : QStringLiteral("S70");
            PtySimulator sim;
            std::string error;
            if (!sim.start(&error)) {
                print(
                    QStringLiteral("no pseudo-terminal: %1\n").arg(QString::fromStdString(error)));
                return 1;
            }
            sim.placeCard(type);
            std::vector<double> window;
            std::vector<double> cliTimes;
            double stall = 0;
            for (int i = 0; i < repeat; ++i) {
                const WindowRun run = readInWindow(sim, baud);
                const double c = dumpWithCli(cli, sim, dir.filePath(name + QStringLiteral(".mfd")), baud);
                allOk = allOk && run.ok && c > 0;
                window.push_back(run.seconds);
                cliTimes.push_back(c);
                stall = qMax(stall, run.longestStallMs);
                std::fprintf(stderr,
                             "  %s at %d run %d: window %.2f s (stall %.1f ms), cli %.2f s\n",
                             qPrintable(name), baud, i + 1, run.seconds, run.longestStallMs, c);
            }
            const double w = rfid::bench::median(window);
            const double c = rfid::bench::median(cliTimes);
            print(QStringLiteral("| %1 | %2 | %3 s | %4 s | %5x | %6 ms |\n")
                      .arg(name)
                      .arg(baud)
                      .arg(w, 0, 'f', 2)
                      .arg(c, 0, 'f', 2)
                      .arg(c > 0 ? w / c : 0, 0, 'f', 2)
                      .arg(stall, 0, 'f', 1));
        }
    }
    return allOk ? 0 : 1;
}
