// cli_dump: a full dump of an S50 and of an S70 card by rfidtool-cli against
// the simulated module, timed, next to what the same exchanges cost at the
// windows' fixed 200 ms wait per exchange. See README.md.

#include "BenchInfo.h"
#include "sim/PtySimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using rfid::sim::CardType;
using rfid::sim::PtySimulator;

namespace {

// The card block and EEPROM windows sleep this long after every command
// before they read the reply.
constexpr int kWindowWaitMs = 200;

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

struct DumpRun
{
    double seconds = 0;
    int exchanges = 0;
    bool ok = false;
};

DumpRun dumpOnce(const QString &cli, PtySimulator &sim, const QString &image)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(cli, {QStringLiteral("--port"), QString::fromStdString(sim.slavePath()),
                  QStringLiteral("--json"), QStringLiteral("dump"), QStringLiteral("-o"), image});
    DumpRun run;
    if (!p.waitForFinished(300000))
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
    run.exchanges = summary.value(QStringLiteral("exchanges")).toInt();
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && run.exchanges > 0;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs per card (default 3)."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("cli"), QStringLiteral("The rfidtool-cli to run."),
                      QStringLiteral("PATH"), QStringLiteral(RFIDTOOL_CLI_PATH)});
    parser.process(app);
    const int repeat = qMax(1, parser.value(QStringLiteral("repeat")).toInt());
    const QString cli = parser.value(QStringLiteral("cli"));

    print(QStringLiteral("cli_dump: rfidtool-cli dump of a whole card against the simulated "
                         "module\n") +
          rfid::bench::machineLines() +
          QStringLiteral("cards in transport state (every sector opens with key A FFFFFFFFFFFF, "
                         "the first key tried); the module answers 50 ms after a frame's last "
                         "byte; %1 runs each, medians\n\n")
              .arg(repeat));

    QTemporaryDir dir;
    bool allOk = true;
    for (const CardType type : {CardType::S50, CardType::S70}) {
        const QString name = type == CardType::S50 ? QStringLiteral("S50") : QStringLiteral("S70");
        PtySimulator sim;
        std::string error;
        if (!sim.start(&error)) {
            print(QStringLiteral("no pseudo-terminal: %1\n").arg(QString::fromStdString(error)));
            return 1;
        }
        sim.placeCard(type);
        std::vector<double> times;
        int exchanges = 0;
        for (int i = 0; i < repeat; ++i) {
            const DumpRun run = dumpOnce(cli, sim, dir.filePath(name + QStringLiteral(".mfd")));
            allOk = allOk && run.ok;
            times.push_back(run.seconds);
            exchanges = run.exchanges;
            print(QStringLiteral("  %1 run %2: %3 s, %4 exchanges%5\n")
                      .arg(name)
                      .arg(i + 1)
                      .arg(run.seconds, 0, 'f', 2)
                      .arg(run.exchanges)
                      .arg(run.ok ? QString() : QStringLiteral(" (FAILED)")));
        }
        const double median = rfid::bench::median(times);
        const double windows = exchanges * kWindowWaitMs / 1000.0;
        print(QStringLiteral("%1: median %2 s for %3 exchanges (%4 ms each); at the windows' "
                             "fixed %5 ms per exchange the same exchanges wait %6 s: %7x "
                             "longer\n\n")
                  .arg(name)
                  .arg(median, 0, 'f', 2)
                  .arg(exchanges)
                  .arg(exchanges ? median * 1000 / exchanges : 0, 0, 'f', 1)
                  .arg(kWindowWaitMs)
                  .arg(windows, 0, 'f', 1)
                  .arg(median > 0 ? windows / median : 0, 0, 'f', 1));
    }
    return allOk ? 0 : 1;
}
