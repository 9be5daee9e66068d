// cli_dump: a full dump of an S50 and of an S70 card by rfidtool-cli against
// the simulated module keeping line time at 9600 and at 115200 baud, timed,
// next to the line-time floor (every byte of every command and reply at 10
// bits, plus the module's processing time for every command) and to what the
// same exchanges cost at the windows' 200 ms wait per exchange. See README.md.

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
    qint64 lineBytes = 0; // every byte written and read, from the trace
    int commands = 0;     // framed commands written, each costing the processing time
    bool ok = false;
};

// The bytes of the trace lines of the program's --trace (standard error):
// "   1234 ms  ->  AB 02 01  CardTypeRequest".
void countTrace(const QByteArray &trace, DumpRun &run)
{
    for (const QByteArray &line : trace.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        const qsizetype arrow =
            fields.indexOf(QByteArray("->")) >= 0 ? fields.indexOf("->") : fields.indexOf("<-");
        if (arrow < 0)
            continue;
        qsizetype at = arrow + 1;
        while (at < fields.size() && fields[at].isEmpty())
            ++at;
        const qsizetype first = at;
        while (at < fields.size() && fields[at].size() == 2 &&
               QByteArray::fromHex(fields[at]).toHex().toUpper() == fields[at])
            ++at;
        run.lineBytes += at - first;
        if (fields[arrow] == "->" && at > first && fields[first] == "AB")
            ++run.commands;
    }
}

DumpRun dumpOnce(const QString &cli, PtySimulator &sim, const QString &image, int baud)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(cli, {QStringLiteral("--port"), QString::fromStdString(sim.slavePath()),
                  QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--trace"),
                  QStringLiteral("--json"), QStringLiteral("dump"), QStringLiteral("-o"), image});
    DumpRun run;
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(300000))
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
    run.exchanges = summary.value(QStringLiteral("exchanges")).toInt();
    countTrace(p.readAllStandardError(), run);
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

    const int processing = int(rfid::sim::Pacing::kDefaultProcessing);
    print(QStringLiteral("cli_dump: rfidtool-cli dump of a whole card against the simulated "
                         "module\n") +
          rfid::bench::machineLines() +
          QStringLiteral("cards in transport state (every sector opens with key A FFFFFFFFFFFF, "
                         "the first key tried); the module keeps line time at the rate the "
                         "tool set and answers a frame %1 ms after its last byte; %2 runs "
                         "each, medians\n\n")
              .arg(processing)
              .arg(repeat));

    QTemporaryDir dir;
    bool allOk = true;
    print(QStringLiteral("| Card | Baud | Exchanges | Line bytes | Floor | rfidtool-cli dump | "
                         "Ratio | At 200 ms per exchange |\n|---|---|---|---|---|---|---|---|\n"));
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
            std::vector<double> times;
            DumpRun last;
            for (int i = 0; i < repeat; ++i) {
                const DumpRun run =
                    dumpOnce(cli, sim, dir.filePath(name + QStringLiteral(".mfd")), baud);
                allOk = allOk && run.ok;
                times.push_back(run.seconds);
                last = run;
                std::fprintf(stderr, "  %s at %d run %d: %.2f s%s\n", qPrintable(name), baud, i + 1,
                             run.seconds, run.ok ? "" : " (FAILED)");
            }
            const double median = rfid::bench::median(times);
            // 10 bits a byte, and the processing time of every command.
            const double floor =
                double(last.lineBytes) * 10 / baud + last.commands * processing / 1000.0;
            const double windows = last.exchanges * kWindowWaitMs / 1000.0;
            print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 s | %6 s | %7x | %8 s |\n")
                      .arg(name)
                      .arg(baud)
                      .arg(last.exchanges)
                      .arg(last.lineBytes)
                      .arg(floor, 0, 'f', 2)
                      .arg(median, 0, 'f', 2)
                      .arg(floor > 0 ? median / floor : 0, 0, 'f', 2)
                      .arg(windows, 0, 'f', 1));
        }
    }
    return allOk ? 0 : 1;
}
