// trace_flood: the protocol trace window under a stream of exchanges.
//
// Feeds the trace window's list as the port's hook does, kItemsPerTurn items
// between two turns of the event loop, for kItems items: ten times what the
// list keeps, so most of the run drops the oldest lines. The items alternate a
// ReadBlock command written and its data reply read, whole: each makes one
// line. (Stray bytes no longer do: a run of them is one line until a frame, a
// command or a pause, so a flood of stray chunks makes a single line.) Prints
// the cost of the hook's record() per item, the time of each event-loop turn
// (flush, drop, insert, follow, paint), and the memory held.

#include "BenchInfo.h"
#include "core/Protocol.h"
#include "windows/trace/TraceWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

namespace {

constexpr int kItems = 1'000'000;
constexpr int kItemsPerTurn = 1'000;

namespace protocol = rfid::core::protocol;

// ReadBlock of block 4 with key A FFFFFFFFFFFF: AB 0A 03 04 00 FF FF FF FF FF FF.
QByteArray readBlockCommand()
{
    return protocol::frame(
        protocol::Command::ReadBlock,
        {.block = 4, .keyType = protocol::KeyType::A, .key = QByteArray(6, char(0xFF))});
}

// Its data reply: AB 12 03 and the block's 16 bytes.
QByteArray readBlockReply()
{
    QByteArray reply = QByteArray::fromHex("AB1203");
    for (int i = 0; i < 16; ++i)
        reply += char(i * 7);
    return reply;
}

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

    QByteArray command = readBlockCommand();
    QByteArray reply = readBlockReply();
    std::vector<double> recordNs;
    std::vector<double> turnMs;
    QElapsedTimer clock;
    for (int sent = 0; sent < kItems; sent += kItemsPerTurn) {
        clock.start();
        for (int i = sent; i < sent + kItemsPerTurn; i += 2) {
            // New bytes each time, as the port's reads are.
            command[3] = char(i / 2);
            reply[3] = char(i);
            window.log().record(i, rfid::core::decoder::Direction::ToModule, command);
            window.log().record(i + 1, rfid::core::decoder::Direction::FromModule, reply);
        }
        recordNs.push_back(double(clock.nsecsElapsed()) / kItemsPerTurn);
        clock.start();
        QCoreApplication::processEvents(); // the flush, the list's layout and paint
        turnMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const bool following = window.isFollowingEnd();
    const qint64 lines = window.log().rowCount() + window.log().dropped();
    std::printf("items: %d, alternating a ReadBlock written (%lld bytes) and its reply read "
                "(%lld bytes), %d per event-loop turn; lines made: %lld\n",
                kItems, static_cast<long long>(command.size()),
                static_cast<long long>(reply.size()), kItemsPerTurn, static_cast<long long>(lines));
    std::printf("record() per item: median %.0f ns, worst batch %.0f ns\n",
                rfid::bench::median(recordNs), *std::max_element(recordNs.begin(), recordNs.end()));
    std::printf("event-loop turn with %d new lines: median %.2f ms, worst %.2f ms\n", kItemsPerTurn,
                rfid::bench::median(turnMs), *std::max_element(turnMs.begin(), turnMs.end()));
    std::printf("lines held %d, dropped %lld, following the end: %s\n", window.log().rowCount(),
                static_cast<long long>(window.log().dropped()), following ? "yes" : "no");
    std::printf("resident memory: %ld kB before, %ld kB after (peak %ld kB)\n", rssBefore,
                rfid::bench::statusKb("VmRSS"), rfid::bench::statusKb("VmHWM"));
    return lines == kItems ? 0 : 1;
}
