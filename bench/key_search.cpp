// key_search: rfidtool-cli keys and dump with a key file of 2,500 keys, on a
// card whose sectors open with keys found far into the file, against the
// simulated module keeping line time: the exchanges made beside the least
// the search order allows, and the time beside the line-time floor (every
// byte of every command and reply at 10 bits, plus the module's processing
// time for every command). See README.md.

#include "BenchInfo.h"
#include "DumpRun.h"
#include "sim/PtySimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using rfid::sim::PtySimulator;

namespace {

// The goal: each run, program start and exit included, within this factor
// of the floor.
constexpr double kFloorGoal = 1.15;

// The file: 2,500 keys, one a line, with a comment now and then.
constexpr int kListKeys = 2500;
// The card (an S50): sectors 0-7 open with key 1,000 of the file as key A,
// sectors 8-15 with key 2,500; every sector's key B is key 1,500, a key
// (trailer bits 011, access bytes 7F 07 88: key B is never readable).
constexpr int kFirstKeyA = 1000;
constexpr int kSecondKeyA = 2500;
constexpr int kKeyB = 1500;

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Key n of the file (1 to kListKeys): C1 and n in five bytes.
QByteArray listKey(int n)
{
    return QByteArray::fromHex("C1" + QByteArray::number(n, 16).rightJustified(10, '0'));
}

QByteArray keyFile()
{
    QByteArray text = "# key_search: 2500 generated keys\n";
    for (int n = 1; n <= kListKeys; ++n) {
        if (n % 100 == 1)
            text += "# keys " + QByteArray::number(n) + " on\n";
        text += listKey(n).toHex().toUpper() + '\n';
    }
    return text;
}

void prepareCard(PtySimulator &sim)
{
    sim.placeCard(rfid::sim::CardType::S50);
    for (int sector = 0; sector < 16; ++sector) {
        const QByteArray trailer = listKey(sector < 8 ? kFirstKeyA : kSecondKeyA) +
                                   QByteArray::fromHex("7F078869") + listKey(kKeyB);
        rfid::sim::BlockData block{};
        std::copy_n(trailer.begin(), 16, block.begin());
        sim.setBlock(sector * 4 + 3, block);
    }
}

// The least number of exchanges the search order (the previous sector's
// key, then the keys found, then the list; key A before key B) allows on
// this card, worked out by hand, CardTypeRequest and EndFunction included.
int allowedExchanges(const QString &command)
{
    if (command == u"keys") {
        // Sector 0: key A at key 1,000 (1,000 tries); key B: key 1,000
        // (found), keys 1-999, 1,001-1,500: 1 + 999 + 500.
        const int sector0 = kFirstKeyA + 1 + (kFirstKeyA - 1) + (kKeyB - kFirstKeyA);
        // Sectors 1-7: key A 1,000 at once; key B: 1,000 fails, 1,500 opens.
        const int sectors1to7 = 7 * (1 + 2);
        // Sector 8: key A: 1,000 (previous) and 1,500 (found) fail, then the
        // other 2,497 keys before 2,500, which opens; key B: 1,000, 1,500.
        const int sector8 = (1 + 1 + (kSecondKeyA - 3) + 1) + 2;
        // Sectors 9-15: key A 2,500 at once; key B: 2,500, 1,000, 1,500.
        const int sectors9to15 = 7 * (1 + 3);
        return 1 + sector0 + sectors1to7 + sector8 + sectors9to15 + 1;
    }
    // dump: key A opens every trailer and reads every data block (000); key
    // B is never needed, so never tried nor found.
    // Sector 0: 1,000 tries, 3 blocks. Sectors 1-7: 1 + 3.
    // Sector 8: 1,000 (previous) fails, then keys 1-999 and 1,001-2,500:
    // 1 + 999 + 1,500, 3 blocks. Sectors 9-15: 1 + 3.
    return 1 + (kFirstKeyA + 3) + 7 * 4 + (1 + (kSecondKeyA - 1) + 3) + 7 * 4 + 1;
}

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

// What the simulated module alone takes for the exchange the search makes
// most, a ReadBlock it refuses (11 bytes out, AB 02 FC back): a bare client
// on the pty (no Qt, no trace, a poll() on the descriptor) writes it and
// reads the 3 bytes back, runs times; the median in ms, -1 when the pty
// could not be opened. The tool cannot be faster than this.
double moduleAloneMs(const PtySimulator &sim, int baud, int runs)
{
    const int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, speedOf(baud));
    ::tcsetattr(fd, TCSANOW, &tio);
    const QByteArray refused = QByteArray::fromHex("AB0A030300") + listKey(kListKeys + 1);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (::write(fd, refused.constData(), size_t(refused.size())) != refused.size())
            break;
        int got = 0;
        char reply[64];
        while (got < 3) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            const ssize_t n = ::read(fd, reply, sizeof reply);
            if (n <= 0)
                break;
            got += int(n);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        QThread::usleep(1000);
    }
    ::close(fd);
    return times.empty() ? -1 : rfid::bench::median(times);
}

struct Row
{
    rfid::bench::CliDump last;
    double medianSeconds = 0;
    double medianSpan = 0;
    double moduleAloneMs = -1; // a refused ReadBlock, bare client
    bool ok = true;
};

Row measure(const QString &cli, const QString &command, int baud, int processingMs,
            const QString &keys, const QString &dir, int repeat)
{
    Row row;
    PtySimulator sim;
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
        row.ok = false;
        return row;
    }
    sim.setPacing({.paced = true, .processing = processingMs});
    prepareCard(sim);
    row.moduleAloneMs = moduleAloneMs(sim, baud, 200);
    std::vector<double> times;
    std::vector<double> spans;
    for (int i = 0; i < repeat; ++i) {
        prepareCard(sim);
        QStringList args{QStringLiteral("--port"),
                         QString::fromStdString(sim.slavePath()),
                         QStringLiteral("--baud"),
                         QString::number(baud),
                         QStringLiteral("--trace"),
                         QStringLiteral("--json"),
                         command,
                         QStringLiteral("--keys"),
                         keys};
        if (command == u"dump")
            args << QStringLiteral("-o") << dir + QStringLiteral("/card.mfd");
        row.last = rfid::bench::runCli(cli, args);
        row.ok = row.ok && row.last.ok;
        times.push_back(row.last.seconds);
        spans.push_back(row.last.line.spanSeconds());
        std::fprintf(stderr, "  %s, %d baud, run %d: %.2f s, %d exchanges%s\n", qPrintable(command),
                     baud, i + 1, row.last.seconds, row.last.exchanges,
                     row.last.ok ? "" : " (FAILED)");
    }
    row.medianSeconds = rfid::bench::median(times);
    row.medianSpan = rfid::bench::median(spans);
    return row;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs per case (default 3)."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("bauds"),
                      QStringLiteral("Line rates, comma-separated (default 9600,115200)."),
                      QStringLiteral("LIST"), QStringLiteral("9600,115200")});
    parser.addOption({QStringLiteral("processing"),
                      QStringLiteral("The module's processing time in ms (default 10)."),
                      QStringLiteral("MS"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("commands"),
                      QStringLiteral("keys, dump or both, comma-separated (default keys,dump)."),
                      QStringLiteral("LIST"), QStringLiteral("keys,dump")});
    parser.addOption({QStringLiteral("cli"), QStringLiteral("The rfidtool-cli to run."),
                      QStringLiteral("PATH"), QStringLiteral(RFIDTOOL_CLI_PATH)});
    parser.process(app);
    const int repeat = qMax(1, parser.value(QStringLiteral("repeat")).toInt());
    const QList<int> bauds = rfid::bench::numberList(parser.value(QStringLiteral("bauds")), 1);
    const int processing = parser.value(QStringLiteral("processing")).toInt();
    const QStringList commands =
        parser.value(QStringLiteral("commands")).split(u',', Qt::SkipEmptyParts);
    if (bauds.isEmpty() || commands.isEmpty()) {
        print(QStringLiteral("--bauds takes numbers, --commands keys and dump, separated by "
                             "commas\n"));
        return 2;
    }

    QTemporaryDir dir;
    const QString keys = dir.filePath(QStringLiteral("keys.txt"));
    QFile file(keys);
    if (!file.open(QIODevice::WriteOnly) || file.write(keyFile()) < 0)
        return 1;
    file.close();

    print(QStringLiteral("key_search: rfidtool-cli keys and dump with a 2,500-key file against "
                         "the simulated module\n") +
          rfid::bench::machineLines() +
          QStringLiteral(
              "card: S50; sectors 0-7 open with key A %1 of the file, sectors 8-15 with key A "
              "%2; key B of every sector is key %3 (access bytes 7F 07 88: key B is a key, "
              "never readable); data blocks 000\n"
              "the module keeps line time at the rate the tool set and answers a frame %4 ms "
              "after its last byte; %5 runs each, each a fresh process timed from start to "
              "exit, medians\n"
              "allowed: the least exchanges the search order allows on this card (worked out "
              "by hand); floor: every byte of the trace at 10 bits, plus %4 ms for every "
              "command; in exchanges: the trace's first command to its last reply\n"
              "module alone: a ReadBlock the module refuses, written and its reply read by a "
              "bare client (no Qt, no trace), median of 200, and it over its own floor (14 "
              "bytes at 10 bits, plus %4 ms): what the simulated module itself adds\n"
              "goal: exchanges no more than allowed, time within %6x of the floor\n\n")
              .arg(kFirstKeyA)
              .arg(kSecondKeyA)
              .arg(kKeyB)
              .arg(processing)
              .arg(repeat)
              .arg(kFloorGoal));
    print(QStringLiteral("| Command | Baud | Exchanges | Allowed | Line bytes | Floor | "
                         "rfidtool-cli | Ratio, goal | In exchanges | Ratio | Module alone |\n"
                         "|---|---|---|---|---|---|---|---|---|---|---|\n"));
    bool allOk = true;
    int met = 0;
    int cases = 0;
    for (const QString &command : commands) {
        for (const int baud : bauds) {
            const Row row = measure(parser.value(QStringLiteral("cli")), command, baud, processing,
                                    keys, dir.path(), repeat);
            allOk = allOk && row.ok;
            const double floor = row.last.line.floorSeconds(baud, processing);
            const double ratio = floor > 0 ? row.medianSeconds / floor : 0;
            const int allowed = allowedExchanges(command);
            const bool goal = row.last.exchanges <= allowed && ratio <= kFloorGoal;
            // A refused ReadBlock's floor: 14 bytes at 10 bits, and the
            // processing time.
            const double refusedFloorMs = 14 * 10 * 1000.0 / baud + processing;
            print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 s | %7 s | %8x %9 | %10 s | %11x "
                                 "| %12 ms, %13x |\n")
                      .arg(command)
                      .arg(baud)
                      .arg(row.last.exchanges)
                      .arg(allowed)
                      .arg(row.last.line.lineBytes)
                      .arg(floor, 0, 'f', 2)
                      .arg(row.medianSeconds, 0, 'f', 2)
                      .arg(ratio, 0, 'f', 2)
                      .arg(goal ? QStringLiteral("met") : QStringLiteral("MISSED"))
                      .arg(row.medianSpan, 0, 'f', 2)
                      .arg(floor > 0 ? row.medianSpan / floor : 0, 0, 'f', 2)
                      .arg(row.moduleAloneMs, 0, 'f', 2)
                      .arg(row.moduleAloneMs / refusedFloorMs, 0, 'f', 2));
            ++cases;
            met += goal ? 1 : 0;
        }
    }
    print(QStringLiteral("\ngoal met in %1 of %2 cases%3\n")
              .arg(met)
              .arg(cases)
              .arg(allOk ? QString() : QStringLiteral("; SOME RUNS FAILED")));
    return allOk ? 0 : 1;
}
