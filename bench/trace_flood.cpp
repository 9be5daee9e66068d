// trace_flood: the protocol trace window under a device that floods.
//
// Feeds the trace window's list as the port's hook does, kChunksPerTurn
// chunks of kChunkBytes between two turns of the event loop, for 1,000,000
// chunks: ten times what the list keeps, so most of the run drops the oldest
// lines. Prints the cost of the hook's record() per chunk, the time of each
// event-loop turn (flush, drop, insert, follow, paint), and the memory held.

#include "BenchInfo.h"
#include "windows/TraceWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

namespace {

constexpr int kChunks = 1'000'000;
constexpr int kChunksPerTurn = 1'000;
constexpr int kChunkBytes = 32;

} // namespace

int main(int argc, char *argv[])
{
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    std::printf("%s", qPrintable(rfid::bench::machineLines()));

    rfid::windows::TraceWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const long rssBefore = rfid::bench::statusKb("VmRSS");

    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    for (int i = 0; i < kChunkBytes; ++i)
        chunk[i] = char(i * 7);
    std::vector<double> recordNs;
    std::vector<double> turnMs;
    QElapsedTimer clock;
    for (int sent = 0; sent < kChunks; sent += kChunksPerTurn) {
        clock.start();
        for (int i = 0; i < kChunksPerTurn; ++i) {
            chunk[0] = char(sent + i); // a new chunk each time, as the port's reads are
            window.log().record(sent + i, rfid::core::decoder::Direction::FromModule, chunk);
        }
        recordNs.push_back(double(clock.nsecsElapsed()) / kChunksPerTurn);
        clock.start();
        QCoreApplication::processEvents(); // the flush, the list's layout and paint
        turnMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const bool following = window.isFollowingEnd();
    std::printf("chunks: %d of %d bytes, %d per event-loop turn\n", kChunks, kChunkBytes,
                kChunksPerTurn);
    std::printf("record() per chunk: median %.0f ns, worst batch %.0f ns\n",
                rfid::bench::median(recordNs), *std::max_element(recordNs.begin(), recordNs.end()));
    std::printf("event-loop turn with %d new lines: median %.2f ms, worst %.2f ms\n",
                kChunksPerTurn, rfid::bench::median(turnMs),
                *std::max_element(turnMs.begin(), turnMs.end()));
    std::printf("lines held %d, dropped %lld, following the end: %s\n", window.log().rowCount(),
                static_cast<long long>(window.log().dropped()), following ? "yes" : "no");
    std::printf("resident memory: %ld kB before, %ld kB after (peak %ld kB)\n", rssBefore,
                rfid::bench::statusKb("VmRSS"), rfid::bench::statusKb("VmHWM"));
    return 0;
}
