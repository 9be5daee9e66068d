// repeat_interval: how closely the terminal's Repeat every N ms keeps its
// interval. The main window with its port open on a pseudo-terminal repeats
// the Send Area's bytes; a peer thread on the master side stamps every read
// (steady clock, milliseconds), and each send's time is when its last byte
// was read. Quiet: nothing comes back. Answered: the peer answers every send
// 5 ms later with a 5-byte reply, and the Receive Area is to show every one.
// See README.md.

#include "BenchInfo.h"
#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Modal.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "app/SendTools.h"
#include "widgets/ReceiveView.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <cstdio>

using rfid::test::ScriptedPeer;

namespace {

// Measures the gaps between repeated sends for each interval, first with a silent peer and then
// with an answering one, and prints one table row per case. Each case goes through run, which
// builds a fresh peer and window, presses the repeat button and waits in the event loop. It then
// turns the peer's log of reads into send times, and those into gaps and Figures. The log is read
// only after the repeat has been stopped and the last bytes have had time to arrive. A failed case
// gets its own row and makes the exit status 1, but the remaining cases still run.
void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // Flushed so that each row shows as soon as its case ends, even when the output is piped.
    std::fflush(stdout);
}

struct Figures
{
    int sends = 0;
    double medianGap = 0;
    double p5Gap = 0;
    double p95Gap = 0;
    double maxGap = 0;
    // The whole run over sends x interval.
    double drift = 0;
    // Replies the Receive Area shows, and that the peer wrote.
    int repliesShown = 0;
    int repliesWritten = 0;
};

// Picks the nearest measured value without interpolating: with 21 gaps, p = 0.05 gives index 1 and
// p = 0.95 gives index 19. The vector is taken by value because sorting would destroy the caller's
// time order.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::lround(p * double(values.size() - 1)));
    return values.empty() ? 0 : values[at];
}

// When each send was complete at the peer: the first read at or after its
// last byte.
std::vector<double> sendTimes(const QList<std::pair<qint64, qsizetype>> &arrivals,
                              qsizetype sendBytes)
{
    std::vector<double> times;
    qsizetype next = sendBytes;
    for (const auto &[ms, total] : arrivals) {
        // total is the running byte count, so one read can complete several sends. With 3-byte
        // sends and totals 2 then 7, the second read records its time twice and next becomes 9;
        // the odd byte adds no time.
        while (total >= next) {
            times.push_back(double(ms));
            next += sendBytes;
        }
    }
    return times;
}

// ok turns true only at the very end, so every early return counts as a failed case.
Figures run(int intervalMs, int seconds, bool answered, bool *ok)
{
    *ok = false;
    // Declared before the window so that it is destroyed after it, and the pseudo-terminal
    // outlives the open port.
    ScriptedPeer peer;
    QString error;
    if (!peer.start(&error)) {
        print(QStringLiteral("no pty: %1\n").arg(error));
        return {};
    }
    const QByteArray command = QByteArray::fromHex("AB0201");
    // 10 s at 50 ms gives 200 sends. The minimum of 2 is what one gap needs.
    const int sends = qMax(2, seconds * 1000 / intervalMs);
    // Ten spare replies, because the repeat can send a few more before the loop below notices the
    // count and stops it.
    if (answered)
        for (int i = 0; i < sends + 10; ++i)
            peer.expect(command, QByteArray::fromHex("AB04010400"), 5);
    const QString device = peer.slavePath();
    rfid::app::MainWindow form([device](int) { return device; },
                               [] { return QList<rfid::serial::SystemPort>(); });
    form.show();
    rfid::test::ModalAnswerer boxes;
    if (!rfid::test::openPort(form, boxes).isEmpty())
        return {};
    form.sendHexBox->setChecked(true);
    form.receiveHexBox->setChecked(true);
    form.sendArea->setPlainText(QStringLiteral("AB 02 01"));
    rfid::app::SendTools &tools = *form.sendTools;
    tools.repeatIntervalBox->setValue(intervalMs);
    QElapsedTimer running;
    running.start();
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    while (tools.isRepeating() && tools.repeatCount() < sends && running.elapsed() < seconds * 1000)
        QTest::qWait(1);
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    // Lets the last send reach the peer, and its reply reach the Receive Area, before either is
    // counted.
    QTest::qWait(300);
    const std::vector<double> times = sendTimes(peer.arrivals(), command.size());
    // Seven bytes received would give two times but not equal two whole commands, so a partial or
    // altered send fails the case.
    if (times.size() < 2 || peer.received() != command.repeated(qsizetype(times.size())))
        return {};
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    Figures figures;
    figures.sends = int(times.size());
    figures.medianGap = rfid::bench::median(gaps);
    figures.p5Gap = percentile(gaps, 0.05);
    figures.p95Gap = percentile(gaps, 0.95);
    figures.maxGap = *std::max_element(gaps.begin(), gaps.end());
    // Eleven sends at 50 ms spanning 505 ms give 505 / (10 x 50) = 1.01; above 1 means the repeat
    // runs slow.
    figures.drift = (times.back() - times.front()) / (double(gaps.size()) * intervalMs);
    if (answered) {
        // Taken from the number of sends seen, not counted at the peer.
        figures.repliesWritten = figures.sends;
        figures.repliesShown =
            int(form.receiveArea->text().count(QStringLiteral("AB 04 01 04 00 ")));
    }
    *ok = true;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    int seconds = 10;
    QList<int> intervals{10, 50, 200, 1000};
    const QStringList args = QCoreApplication::arguments();
    // Stops one short of the end, so an option given last without a value is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == u"--intervals") {
            // The given list replaces the defaults instead of adding to them.
            intervals.clear();
            for (const QString &n : args[i + 1].split(u','))
                intervals.append(n.toInt());
        }
    }
    print(QStringLiteral("repeat_interval: Repeat every N ms in the main window, timed at the "
                         "other end of a pseudo-terminal\n") +
          rfid::bench::machineLines() +
          QStringLiteral("each case about %1 s of sends of AB 02 01 (hex); a send's time is "
                         "the peer's read of its last byte, in whole milliseconds\n\n")
              .arg(seconds));
    print(QStringLiteral("| Replies | Interval | Sends | Median gap | 5 % | 95 % | Longest | "
                         "Whole run / (sends x interval) | Replies shown |\n"
                         "|---|---|---|---|---|---|---|---|---|\n"));
    bool allOk = true;
    for (const bool answered : {false, true}) {
        for (const int interval : intervals) {
            bool ok = false;
            const Figures f = run(interval, seconds, answered, &ok);
            if (!ok) {
                print(QStringLiteral("| %1 | %2 ms | failed: the peer did not see whole sends "
                                     "in order |\n")
                          .arg(answered ? u"answered"_qs : u"quiet"_qs)
                          .arg(interval));
                allOk = false;
                continue;
            }
            const QString replies =
                answered ? QStringLiteral("%1 of %2").arg(f.repliesShown).arg(f.repliesWritten)
                         : QStringLiteral("-");
            // The percentiles and the longest gap are differences of whole milliseconds, so they
            // print without decimals.
            print(QStringLiteral("| %1 | %2 ms | %3 | %4 ms | %5 ms | %6 ms | %7 ms | %8x | %9 |\n")
                      .arg(answered ? u"answered"_qs : u"quiet"_qs)
                      .arg(interval)
                      .arg(f.sends)
                      .arg(f.medianGap, 0, 'f', 1)
                      .arg(f.p5Gap, 0, 'f', 0)
                      .arg(f.p95Gap, 0, 'f', 0)
                      .arg(f.maxGap, 0, 'f', 0)
                      .arg(f.drift, 0, 'f', 3)
                      .arg(replies));
        }
    }
    return allOk ? 0 : 1;
}
