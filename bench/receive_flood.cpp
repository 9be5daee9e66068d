// receive_flood: the real main window on a pseudo-terminal, fed as fast as it
// takes the bytes (hex and plain mode) and at 115200 baud, with every byte
// kept in the Receive Area. See bench/README.md.

#include "BenchInfo.h"
#include "FloodWriter.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "widgets/ReceiveView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <map>

using rfid::bench::FloodWriter;

namespace {

using Ms = std::chrono::duration<double, std::milli>;
// Binary MiB sizes the floods and marks the per-MiB times; the MB/s figures printed later use 1e6
// bytes instead.
constexpr std::int64_t kMiB = 1024 * 1024;

// Settings of the parent process and of a single run alike, filled by parseOptions. pacedBytes and
// pacedIntervalMs have no command-line option, so a parent and the runs it starts share these
// defaults.
struct Options
{
    int mib = 20;
    int repeat = 3;
    int pacedSeconds = 30;
    int pacedBytes = 1152; // 115200 baud, 10 bits a byte: 11,520 bytes/s
    int pacedIntervalMs = 100;
    bool plainAll = false;
    int pacedAfter = 0; // seconds of 115200 baud after each flood, with the area full
    bool save = true;
    bool outside = false; // flood from a separate process in 4 KiB writes
    // Without --run, parseOptions stores "parent:" and the list of modes here, and main goes by
    // that prefix.
    QString run;          // one run in this process: hex, plain or paced
};

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // When stdout is a pipe or a file it is buffered in blocks; the flush makes each result appear
    // as soon as its run ends.
    std::fflush(stdout);
}

// Key and value on one line, for the parent process to collect.
void emitValue(const char *key, double value)
{
    // The key must hold no space, since parseValues cuts the line at the first one.
    std::printf("%s %.6f\n", key, value);
}

// Runs the event loop until done() or timeoutMs, checking every pollMs.
bool runUntil(const std::function<bool()> &done, int timeoutMs, int pollMs)
{
    // Waits in a local event loop, so the window goes on receiving and painting meanwhile. done()
    // is first asked after one pollMs, not on entry, and the timeout is seen only on a tick, so
    // the wait can overrun by up to about pollMs. Passing a done() that returns false makes this a
    // plain sleep.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    check.setInterval(pollMs);
    bool ok = false;
    QObject::connect(&check, &QTimer::timeout, [&] {
        // done() is asked before the clock is looked at, so a condition met on the tick that
        // passes the timeout still counts as success.
        if (done()) {
            ok = true;
            loop.quit();
        } else if (clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return ok;
}

// The hash of the bytes the area holds, read back from its store (memory and
// temporary file).
std::uint64_t areaHash(const rfid::widgets::ReceiveView &area)
{
    // The store hands out its bytes in pieces of its own choosing, each starting at the offset
    // asked for; the loop steps by the piece's length and so needs pieces that are not empty. The
    // comparison in areaHolds relies on the hash coming out the same wherever the stream is cut.
    const rfid::widgets::ByteStore &store = area.content().store();
    rfid::bench::StreamHash hash;
    for (qint64 at = 0; at < store.size();) {
        const QByteArrayView piece = store.bytesAt(at);
        hash.add(piece.data(), std::size_t(piece.size()));
        at += piece.size();
    }
    return hash.value();
}

// True when characters, bytes and content all match what the writer sent. The two counts come
// first because they are cheap: a wrong length ends the check before the whole store, part of it
// perhaps on disk, is read back.
bool areaHolds(const rfid::widgets::ReceiveView &area, const FloodWriter &writer)
{
    return area.length() == writer.expectedChars() &&
           area.content().byteCount() == writer.expectedBytes() &&
           areaHash(area) == writer.expectedHash();
}

// Scrolls to row and paints the viewport at once; milliseconds.
double jumpAndPaint(rfid::widgets::ReceiveView &area, qint64 row)
{
    QElapsedTimer clock;
    clock.start();
    area.scrollToRow(row);
    // repaint() paints before it returns, where update() would only queue the paint and leave it
    // out of the time.
    area.viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Save As of the whole area to a file next to the system's temporary files;
// MB/s of the file written, or -1 if it failed. The file is removed after.
double timedSave(rfid::widgets::ReceiveView &area, rfid::widgets::ReceiveView::SaveFormat format)
{
    // The process ID in the name keeps two benchmark processes from writing to the same file.
    const QString path = QDir::temp().filePath(
        QStringLiteral("receive_flood-save.%1").arg(QCoreApplication::applicationPid()));
    QElapsedTimer clock;
    clock.start();
    QString reason;
    const bool saved = area.saveTo({path, format}, &reason);
    // Read straight after saveTo, so that looking up the size and removing the file are not
    // counted. The size has to be taken before the removal.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const qint64 size = QFileInfo(path).size();
    // Removed before the result is looked at, so a partly written file does not stay behind after
    // a failed save.
    QFile::remove(path);
    if (!saved) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(reason));
        return -1;
    }
    // Decimal megabytes: 20,971,520 bytes saved in 0.1 s give 209.7 MB/s.
    return double(size) / 1e6 / seconds;
}

// Process CPU (less the feeding thread) over a paced feed at 115200 baud in
// hex mode, in percent of one core.
double pacedCpuPercent(const Options &options, FloodWriter &writer, rfid::app::MainWindow &form)
{
    // Runs after a flood, on the same writer and window, to show what a slow feed costs while the
    // area is full. The caller makes sure that pacedAfter is above 0.
    FloodWriter::Plan plan;
    plan.hex = true;
    plan.pacedBytes = options.pacedBytes;
    plan.pacedIntervalMs = options.pacedIntervalMs;
    // Widened to 64 bits first and divided last, so the product neither overflows an int nor loses
    // a remainder early: 1152 bytes * 10 s * 1000 / 100 ms = 115,200 bytes.
    plan.totalBytes =
        std::int64_t(options.pacedBytes) * options.pacedAfter * 1000 / options.pacedIntervalMs;
    // A plain flood leaves the box unchecked, while this feed is planned as hex. Switched before
    // the CPU clock is read, so work done inside the call stays out of the figure.
    form.receiveHexBox->setChecked(true);
    const double cpuStart = rfid::bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    writer.start(plan);
    // Sleeps through the feed with a single check at its end. For 10 s the tick comes at 10,000 ms
    // and the limit is 9,950 ms, so that one tick ends the wait even if it fires a little early.
    runUntil([] { return false; }, options.pacedAfter * 1000 - 50, options.pacedAfter * 1000);
    // Gives the last bytes up to 5 s more to reach the area.
    runUntil([&] { return writer.done() && form.receiveArea->length() >= writer.expectedChars(); },
             5000, 10);
    // The feeding thread belongs to this process, so its CPU time is in the process total and has
    // to be taken out. 0.08 s left over 10 s of wall time is 0.8 %.
    const double cpu = rfid::bench::processCpuSeconds() - cpuStart - writer.threadCpuSeconds();
    return 100 * cpu / (double(wall.nsecsElapsed()) / 1e9);
}

// One flood or paced run in this process. Prints key/value lines.
int runOnce(const Options &options)
{
    // Standard output carries only the key/value lines the parent parses; messages for people go
    // to stderr. Keep it so when adding output here.
    const bool paced = options.run == u"paced";
    // A paced run is a hex run too.
    const bool hex = options.run != u"plain";
    // Declared before the window, so it is destroyed after it: the line outlives the window that
    // has it open.
    FloodWriter writer;
    QString error;
    if (!writer.open(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    const QString path = writer.slavePath();
    // The number passed in is ignored, so whichever port the window asks for, it gets the
    // pseudo-terminal. The path is captured by value, as the window keeps the function.
    rfid::app::MainWindow form([path](int) { return path; });
    // A message box would stop the run for good: report it, close it, and
    // count the run as failed.
    int boxes = 0;
    // A modal box runs an event loop of its own, in which this timer still fires; that is how the
    // box gets closed while the code that opened it waits. The timer starts before the window is
    // shown and the port opened, so a box raised by the opening is caught as well.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++boxes;
            std::fprintf(stderr, "message box during the run: \"%s\" %s\n", qPrintable(box->text()),
                         qPrintable(box->informativeText()));
            box->done(0);
        }
    });
    boxWatch.start(250);
    form.show();
    // Set before the port is opened, so the mode is in place when the first byte arrives.
    form.receiveHexBox->setChecked(hex);
    // click() runs its handlers before it returns, so the port's state can be checked on the next
    // line.
    form.openButton->click();
    if (!form.port().isOpen()) {
        std::fprintf(stderr, "the window did not open %s\n", qPrintable(path));
        return 1;
    }
    runUntil([] { return false; }, 300, 50); // settle: the window painted once
    const long baseKb = rfid::bench::statusKb("VmRSS");

    FloodWriter::Plan plan;
    plan.hex = hex;
    if (paced) {
        plan.pacedBytes = options.pacedBytes;
        plan.pacedIntervalMs = options.pacedIntervalMs;
        // With the defaults 1152 * 30 * 1000 / 100 = 345,600 bytes, in 64-bit arithmetic.
        plan.totalBytes = std::int64_t(options.pacedBytes) * options.pacedSeconds * 1000 /
                          options.pacedIntervalMs;
        plan.content = FloodWriter::Content::RandomBytes;
    } else {
        plan.totalBytes = std::int64_t(options.mib) * kMiB;
        // Hex floods send random bytes. Plain ones send text lines unless --plain-all asks for
        // every value but zero.
        plan.content = hex                ? FloodWriter::Content::RandomBytes
                       : options.plainAll ? FloodWriter::Content::NonZeroBytes
                                          : FloodWriter::Content::TextLines;
        // Only floods can come from a separate process; a paced run does not look at this option.
        if (options.outside) {
            plan.separateProcess = true;
            plan.blockBytes = 4096;
        }
    }

    // Both clocks are read before the writer starts, so the whole feed falls inside them.
    const double cpuStart = rfid::bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    writer.start(plan);
    // Set by allShown when the last byte is stored; the speed is worked out from it, not from the
    // wall clock, which also covers what follows.
    FloodWriter::Clock::time_point end;
    // CPU time of this (the window's) thread when each whole MiB was stored:
    // the cost of a MiB whatever else the machine is doing.
    std::vector<double> cpuAtMib{rfid::bench::threadCpuSeconds()};
    // Ends the wait when the port is lost or when the writer has finished and every byte is
    // stored. It runs from the event loop on the window's thread, which is what makes
    // threadCpuSeconds() the window's own CPU time.
    auto allShown = [&] {
        const qint64 stored = form.receiveArea->content().byteCount();
        // Entry 0 is the start and entry k the CPU time when k MiB were seen stored. One check may
        // find several new MiB: with 2.5 MiB stored and only the start entry present, the loop
        // adds entries 1 and 2, nearly equal, and stops at 3.
        while (!paced && stored >= qint64(cpuAtMib.size()) * kMiB)
            cpuAtMib.push_back(rfid::bench::threadCpuSeconds());
        if (!form.port().isOpen())
            return true; // lost: nothing more will come
        // Both halves are needed: a writer that has finished may still have bytes on their way to
        // the area.
        if (!writer.done() || form.receiveArea->content().byteCount() < writer.expectedBytes())
            return false;
        end = FloodWriter::Clock::now();
        return true;
    };
    // Paced: sleep through the feed and look only at its end, so that the
    // check itself costs nothing worth measuring.
    if (paced)
        runUntil([] { return false; }, options.pacedSeconds * 1000 - 50,
                 options.pacedSeconds * 1000);
    // Floods are checked every 1 ms, to time the end closely, for up to 10 minutes. A paced run
    // has slept through its feed already and waits 5 s at most. allShown also returns true for a
    // lost port, so the port is asked again before the run counts as complete.
    const bool complete =
        runUntil(allShown, paced ? 5000 : 600000, paced ? 10 : 1) && form.port().isOpen();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = rfid::bench::processCpuSeconds() - cpuStart;
    writer.stop();
    if (!form.port().isOpen())
        std::fprintf(stderr, "the port closed during the run\n");
    // An incomplete run still reports its figures, but goes on to give verified 0.
    if (!complete) {
        std::fprintf(stderr, "the area holds %lld of %lld characters after the feed\n",
                     qlonglong(form.receiveArea->length()), qlonglong(writer.expectedChars()));
    }

    // VmHWM is the process's highest resident memory so far and does not fall again. It is read
    // here to show the flood alone, before jumps, saves and the copy can raise it; hwm_end_kb
    // below takes those in. It is also why each run needs a fresh process.
    const long hwmKb = rfid::bench::statusKb("VmHWM");
    const long rssKb = rfid::bench::statusKb("VmRSS");
    const qsizetype chars = form.receiveArea->length();
    // From the first write until the area held everything, so the time the window needs to catch
    // up counts.
    const double seconds = std::chrono::duration<double>(end - writer.firstWrite()).count();
    emitValue("bytes", double(plan.totalBytes));
    emitValue("chars", double(chars));
    emitValue("expected_chars", double(writer.expectedChars()));
    emitValue("seconds", seconds);
    emitValue("base_rss_kb", double(baseKb));
    emitValue("hwm_kb", double(hwmKb));
    emitValue("end_rss_kb", double(rssKb));

    if (paced) {
        emitValue("wall_s", wallSeconds);
        emitValue("cpu_s", cpuSeconds);
        emitValue("writer_cpu_s", writer.threadCpuSeconds());
    } else {
        // mib[i] is the time MiB i + 1 was taken from the line. A flood of 20 MiB gives a window
        // of 4, one of 1000 MiB a window of 100, and one under 5 MiB still gets 1.
        const auto &mib = writer.mibDone();
        // The first and the last 100 MiB (a fifth of a shorter flood).
        const std::size_t window =
            std::max<std::size_t>(1, std::min<std::size_t>(100, mib.size() / 5));
        // Keeps the two windows from overlapping.
        if (mib.size() > 2 * window) {
            emitValue("window_mib", double(window));
            // The first window has no earlier MiB to start from, so it starts when the first bytes
            // were taken. With 20 MiB and a window of 4 it spans MiB 1 to 4, and the last one,
            // mib[19] - mib[15], spans MiB 17 to 20.
            emitValue("first_window_ms", Ms(mib[window - 1] - writer.firstTaken()).count());
            emitValue("last_window_ms", Ms(mib.back() - mib[mib.size() - 1 - window]).count());
        }
        // cpuAtMib has one entry more than there are MiB, for the start, hence the + 1 here. After
        // 20 MiB last is 20, and the last window is entry 20 less entry 16.
        if (cpuAtMib.size() > 2 * window + 1) {
            const std::size_t last = cpuAtMib.size() - 1;
            emitValue("first_window_cpu_s", cpuAtMib[window] - cpuAtMib[0]);
            emitValue("last_window_cpu_s", cpuAtMib[last] - cpuAtMib[last - window]);
            emitValue("flood_cpu_s", cpuAtMib[last] - cpuAtMib[0]);
        }
        // Starts at the second MiB, the first that has one before it. The first MiB is reported
        // apart, timed once from the first write and once from the first bytes taken;
        // reply_wait_ms is the difference between the two.
        std::vector<double> perMib;
        for (std::size_t i = 1; i < mib.size(); ++i)
            perMib.push_back(Ms(mib[i] - mib[i - 1]).count());
        emitValue("first_mib_ms_from_write", Ms(mib.front() - writer.firstWrite()).count());
        emitValue("first_mib_ms_from_taken", Ms(mib.front() - writer.firstTaken()).count());
        emitValue("reply_wait_ms", Ms(writer.firstTaken() - writer.firstWrite()).count());
        emitValue("last_mib_ms", perMib.empty() ? 0 : perMib.back());
        emitValue("median_mib_ms", rfid::bench::median(perMib));
        emitValue("slowest_mib_ms",
                  perMib.empty() ? 0 : *std::max_element(perMib.begin(), perMib.end()));
    }

    rfid::widgets::ReceiveView &area = *form.receiveArea;
    // areaHolds comes last, so the store is read back only for a run that finished with no message
    // box.
    bool same = complete && boxes == 0 && areaHolds(area, writer);
    if (!paced) {
        // From the top to the middle, then to the end: each a jump and a paint.
        jumpAndPaint(area, 0);
        // The untimed jump to row 0 above gives this one the same starting point in every run.
        emitValue("jump_middle_ms", jumpAndPaint(area, area.rowCount() / 2));
        emitValue("jump_end_ms", jumpAndPaint(area, area.rowCount()));
        emitValue("rows", double(area.rowCount()));
        if (options.save) {
            using Format = rfid::widgets::ReceiveView::SaveFormat;
            emitValue("save_bytes_mbps", timedSave(area, Format::Bytes));
            emitValue("save_text_mbps", timedSave(area, Format::Text));
        }
        // A larger area skips the copy and leaves its key out; printRun then leaves that part of
        // the line out too.
        if (chars <= rfid::widgets::ReceiveView::kCopyLimit) {
            QElapsedTimer copyClock;
            copyClock.start();
            area.selectAll();
            area.copy();
            emitValue("select_copy_ms", double(copyClock.nsecsElapsed()) / 1e6);
            area.setSelection(0, 0);
        }
        if (options.pacedAfter > 0) {
            emitValue("paced_full_cpu_percent", pacedCpuPercent(options, writer, form));
            // Compares the whole area, flood and paced bytes together, with the same writer, so it
            // relies on the writer's expected totals running on from the flood into the paced
            // feed.
            same = same && boxes == 0 && areaHolds(area, writer);
        }
    }
    emitValue("hwm_end_kb", double(rfid::bench::statusKb("VmHWM")));
    // Written after all the measured values: the parent takes output without this key as a failed
    // run, so once it is there the keys read with at() are there too.
    emitValue("verified", same ? 1 : 0);
    if (form.port().isOpen())
        form.openButton->click();
    // 1 above means the run could not start; 2 means it ran, but was incomplete, met a message box
    // or left other content in the area.
    return same ? 0 : 2;
}

using Values = std::map<QString, double>;

// Reads what emitValue wrote: "seconds 1.250000" becomes seconds = 1.25. Lines with no space, or
// with one at the very start, are skipped; a key given twice keeps its last value, and text that
// is no number reads as 0.
Values parseValues(const QStringList &lines)
{
    Values values;
    for (const QString &line : lines) {
        const qsizetype space = line.indexOf(u' ');
        if (space > 0)
            values[line.left(space)] = line.mid(space + 1).toDouble();
    }
    return values;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

double mibPerSecond(const Values &v)
{
    // at() throws when a key is missing, so this is for runs that have passed the check for
    // verified. 20 MiB in 0.25 s is 80 MiB/s.
    return v.at(u"bytes"_qs) / kMiB / v.at(u"seconds"_qs);
}

// For keys a run may leave out: a missing one gives -1 instead of an exception.
double value(const Values &v, const char *key)
{
    const auto it = v.find(QString::fromLatin1(key));
    return it == v.end() ? -1 : it->second;
}

// The last window of the flood against the first, in time taken.
double windowRatio(const Values &v)
{
    // Above 1 the area slows down as it fills: 250 ms against 200 ms is 1.25, over the goal of
    // 1.2.
    return value(v, "last_window_ms") / value(v, "first_window_ms");
}

void printRun(const QString &mode, int index, const Values &v)
{
    // mibPerSecond is turned into decimal MB for the first figure: 80 MiB/s is 83.9 MB/s. %5
    // stands twice in the text and one arg() fills both places.
    print(QStringLiteral("  %1 run %2: %3 MB/s (%4 MiB/s); first %5 MiB %6 s, last %5 MiB %7 s "
                         "(%8x); median MiB %9 ms, slowest %10 ms\n")
              .arg(mode)
              .arg(index)
              .arg(mibPerSecond(v) * kMiB / 1e6, 0, 'f', 1)
              .arg(mibPerSecond(v), 0, 'f', 1)
              .arg(value(v, "window_mib"), 0, 'f', 0)
              .arg(value(v, "first_window_ms") / 1000, 0, 'f', 2)
              .arg(value(v, "last_window_ms") / 1000, 0, 'f', 2)
              .arg(windowRatio(v), 0, 'f', 2)
              .arg(value(v, "median_mib_ms"), 0, 'f', 1)
              .arg(value(v, "slowest_mib_ms"), 0, 'f', 1));
    print(QStringLiteral("         the window's thread: %1 s of CPU for the flood (%2 MB per CPU "
                         "second); first %3 MiB %4 s, last %3 MiB %5 s (%6x)\n")
              .arg(value(v, "flood_cpu_s"), 0, 'f', 2)
              .arg(value(v, "bytes") / 1e6 / value(v, "flood_cpu_s"), 0, 'f', 1)
              .arg(value(v, "window_mib"), 0, 'f', 0)
              .arg(value(v, "first_window_cpu_s"), 0, 'f', 2)
              .arg(value(v, "last_window_cpu_s"), 0, 'f', 2)
              .arg(value(v, "last_window_cpu_s") / value(v, "first_window_cpu_s"), 0, 'f', 2));
    print(QStringLiteral("         memory: base %1 MB, peak (VmHWM) %2 MB, end %3 MB; "
                         "jump + paint: middle %4 ms, end %5 ms (%6 rows)\n")
              .arg(value(v, "base_rss_kb") / 1024, 0, 'f', 1)
              .arg(value(v, "hwm_kb") / 1024, 0, 'f', 1)
              .arg(value(v, "end_rss_kb") / 1024, 0, 'f', 1)
              .arg(value(v, "jump_middle_ms"), 0, 'f', 1)
              .arg(value(v, "jump_end_ms"), 0, 'f', 1)
              .arg(value(v, "rows"), 0, 'f', 0));
    // Collects the figures that depend on options or on the size of the area, each only if the run
    // reported it.
    QString extra;
    if (v.count(u"save_bytes_mbps"_qs))
        extra += QStringLiteral("Save As: bytes %1 MB/s, text %2 MB/s; ")
                     .arg(value(v, "save_bytes_mbps"), 0, 'f', 0)
                     .arg(value(v, "save_text_mbps"), 0, 'f', 0);
    if (v.count(u"select_copy_ms"_qs))
        extra +=
            QStringLiteral("select-all + copy %1 ms; ").arg(value(v, "select_copy_ms"), 0, 'f', 0);
    if (v.count(u"paced_full_cpu_percent"_qs))
        extra += QStringLiteral("115200 baud with the area full: %1 % of a core; ")
                     .arg(value(v, "paced_full_cpu_percent"), 0, 'f', 2);
    print(QStringLiteral("         %1peak at the end %2 MB; area %3 chars, verified %4\n")
              .arg(extra)
              .arg(value(v, "hwm_end_kb") / 1024, 0, 'f', 1)
              .arg(value(v, "chars"), 0, 'f', 0)
              .arg(value(v, "verified") != 0 ? u"yes: length and hash of the stored bytes match"_qs
                                             : u"NO: the area differs from what was sent"_qs));
}

// Starts the program anew for every run, prints each run and then the medians against the goals.
// The first failed run gives up the whole mode, with no summary.
bool reportFloods(const QString &mode, const Options &options)
{
    std::vector<Values> runs;
    for (int i = 0; i < options.repeat; ++i) {
        // The child knows only what is passed here, so a new option that changes a run has to be
        // added to this list. --repeat and --modes are left out because they concern the parent
        // alone.
        QStringList args{u"--run"_qs,         mode,
                         u"--mib"_qs,         QString::number(options.mib),
                         u"--paced-after"_qs, QString::number(options.pacedAfter)};
        if (options.plainAll)
            args << u"--plain-all"_qs;
        if (!options.save)
            args << u"--no-save"_qs;
        if (options.outside)
            args << u"--outside"_qs;
        bool ok = false;
        const Values v = parseValues(rfid::bench::runSelf(args, &ok));
        if (!ok || !v.count(u"verified"_qs)) {
            print(QStringLiteral("%1 run %2: FAILED (see the messages above)\n")
                      .arg(mode)
                      .arg(i + 1));
            return false;
        }
        runs.push_back(v);
        printRun(mode, i + 1, v);
    }
    // Takes the median of each figure on its own, so the figures in one summary line may come from
    // different runs. For a ratio it is the median of the runs' ratios, not the ratio of two
    // medians.
    auto medianOf = [&](const std::function<double(const Values &)> &f) {
        std::vector<double> xs;
        for (const Values &v : runs)
            xs.push_back(f(v));
        return rfid::bench::median(xs);
    };
    const double mbps = medianOf(mibPerSecond) * kMiB / 1e6;
    const double ratio = medianOf(windowRatio);
    const double cpuRatio = medianOf([](const Values &v) {
        return value(v, "last_window_cpu_s") / value(v, "first_window_cpu_s");
    });
    const double cpuMbps =
        medianOf([](const Values &v) { return value(v, "bytes") / 1e6 / value(v, "flood_cpu_s"); });
    const double peakMb = medianOf([](const Values &v) { return value(v, "hwm_kb") / 1024; });
    // The slower of the two jumps is picked within each run, before the median.
    const double jumpMs = medianOf([](const Values &v) {
        return std::max(value(v, "jump_middle_ms"), value(v, "jump_end_ms"));
    });
    bool verified = true;
    for (const Values &v : runs)
        verified = verified && v.at(u"verified"_qs) != 0;
    // Hex floods are shown at 70 MB/s at least, plain text at 60; the window's
    // thread may spend no more CPU a GiB than before a stream went on
    // without a reply wait (9.45 s hex, 14.78 s plain).
    const bool hex = mode == u"hex";
    const double speedGoal = hex ? 70 : 60;
    const double cpuGoal = hex ? 9.45 : 14.78;
    // A GiB is 1073.7 MB, so 120 MB per CPU second comes to 8.95 s a GiB, inside the hex goal of
    // 9.45.
    const double cpuPerGiB = kMiB * 1024.0 / 1e6 / cpuMbps;
    // arg() fills the lowest number still open, so the calls below follow the numbers and not the
    // text: the speed goal stands early in the text as %15 but is passed after %14.
    print(QStringLiteral("%1, median of %2: %3 MB/s (goal >= %15: %4); last/first %5 MiB %6x "
                         "(goal <= 1.2: %7); peak %8 MB (goal < 200: %9); slower jump + paint "
                         "%10 ms (goal < 50: %11); content %12\n"
                         "    in CPU of the window's thread: %13 MB per CPU second, %16 s a GiB "
                         "(goal <= %17: %18); last/first %5 MiB %14x\n\n")
              .arg(mode)
              .arg(runs.size())
              .arg(mbps, 0, 'f', 1)
              .arg(verdict(mbps >= speedGoal))
              .arg(value(runs.front(), "window_mib"), 0, 'f', 0)
              .arg(ratio, 0, 'f', 2)
              .arg(verdict(ratio <= 1.2))
              .arg(peakMb, 0, 'f', 1)
              .arg(verdict(peakMb < 200))
              .arg(jumpMs, 0, 'f', 1)
              .arg(verdict(jumpMs < 50))
              .arg(verified ? u"verified in every run"_qs : u"NOT VERIFIED"_qs)
              .arg(cpuMbps, 0, 'f', 1)
              .arg(cpuRatio, 0, 'f', 2)
              .arg(speedGoal, 0, 'f', 0)
              .arg(cpuPerGiB, 0, 'f', 2)
              .arg(cpuGoal, 0, 'f', 2)
              .arg(verdict(cpuPerGiB <= cpuGoal)));
    // Only the content decides the result. A missed speed, memory or jump goal is printed and does
    // not change the exit code.
    return verified;
}

// A single run, not a median of several: --repeat applies to floods only.
bool reportPaced(const Options &options)
{
    bool ok = false;
    const Values v = parseValues(rfid::bench::runSelf(
        {u"--run"_qs, u"paced"_qs, u"--paced-seconds"_qs, QString::number(options.pacedSeconds)},
        &ok));
    if (!ok || !v.count(u"verified"_qs)) {
        print(u"paced: FAILED (see the messages above)\n"_qs);
        return false;
    }
    const double wallS = v.at(u"wall_s"_qs);
    const double cpu = v.at(u"cpu_s"_qs);
    const double writer = v.at(u"writer_cpu_s"_qs);
    const double percent = 100 * cpu / wallS;
    // The feeding thread runs inside the measured process, so its share is taken out to leave what
    // the window costs.
    const double windowPercent = 100 * (cpu - writer) / wallS;
    print(QStringLiteral(
              "paced, hex mode, %1 bytes every %2 ms (%3 bytes/s) for %4 s: process CPU %5 s "
              "over %6 s wall = %7 % of one core; without the feeding thread (%8 s) %9 % "
              "(target < 1 %: %10); area %11 chars, verified %12\n")
              .arg(options.pacedBytes)
              .arg(options.pacedIntervalMs)
              .arg(options.pacedBytes * 1000 / options.pacedIntervalMs)
              .arg(options.pacedSeconds)
              .arg(cpu, 0, 'f', 3)
              .arg(wallS, 0, 'f', 2)
              .arg(percent, 0, 'f', 2)
              .arg(writer, 0, 'f', 3)
              .arg(windowPercent, 0, 'f', 2)
              .arg(verdict(percent < 1))
              .arg(v.at(u"chars"_qs), 0, 'f', 0)
              .arg(v.at(u"verified"_qs) != 0 ? u"yes"_qs : u"NO"_qs));
    return v.at(u"verified"_qs) != 0;
}

// Used by the parent and by the runs it starts, so both understand the same options.
Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Feeds the main window's Receive Area over a pseudo-terminal and prints figures."_qs);
    parser.addHelpOption();
    const QCommandLineOption mib(u"mib"_qs, u"MiB per flood (default 20)."_qs, u"N"_qs, u"20"_qs);
    const QCommandLineOption repeat(u"repeat"_qs, u"Floods per mode (default 3)."_qs, u"N"_qs,
                                    u"3"_qs);
    const QCommandLineOption pacedSeconds(
        u"paced-seconds"_qs, u"Length of the 115200 baud feed (default 30)."_qs, u"S"_qs, u"30"_qs);
    const QCommandLineOption plainAll(
        u"plain-all"_qs, u"Plain flood of bytes 01-FF instead of ASCII text lines."_qs);
    const QCommandLineOption modes(u"modes"_qs,
                                   u"Comma-separated: hex, plain, paced (default all three)."_qs,
                                   u"LIST"_qs, u"hex,plain,paced"_qs);
    const QCommandLineOption pacedAfter(
        u"paced-after"_qs,
        u"After each flood, S seconds at 115200 baud with the area full (default 0: none)."_qs,
        u"S"_qs, u"0"_qs);
    const QCommandLineOption noSave(u"no-save"_qs, u"Skip the timed Save As after a flood."_qs);
    const QCommandLineOption outside(
        u"outside"_qs,
        u"Flood from a separate process in 4 KiB writes instead of a thread in 64 KiB ones."_qs);
    // Given by the parent to the processes it starts; its presence is what makes a process do one
    // run and exit.
    const QCommandLineOption run(u"run"_qs, u"Internal: one run in this process."_qs, u"MODE"_qs);
    parser.addOptions(
        {mib, repeat, pacedSeconds, plainAll, modes, pacedAfter, noSave, outside, run});
    // Ends the program itself on --help or an unknown option, so what follows sees only arguments
    // that parsed.
    parser.process(app);
    Options options;
    // toInt() gives 0 for text that is no number, and the lower bound then applies, not the
    // default: --mib abc floods 2 MiB, not 20.
    options.mib = std::max(2, parser.value(mib).toInt());
    options.repeat = std::max(1, parser.value(repeat).toInt());
    options.pacedSeconds = std::max(1, parser.value(pacedSeconds).toInt());
    options.plainAll = parser.isSet(plainAll);
    options.pacedAfter = std::max(0, parser.value(pacedAfter).toInt());
    options.save = !parser.isSet(noSave);
    options.outside = parser.isSet(outside);
    options.run = parser.value(run);
    // The prefix tells main that this process starts the runs. With the default modes the value is
    // "parent:hex,plain,paced".
    if (options.run.isEmpty())
        options.run = u"parent:"_qs + parser.value(modes);
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, which chooses its platform plugin while it is constructed.
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    const Options options = parseOptions(app);
    // A process started with --run ends here, before the heading below could mix with its
    // key/value lines.
    if (!options.run.startsWith(u"parent:"))
        return runOnce(options);

    // 7 is the length of "parent:"; empty names, as in "hex,,plain", are dropped.
    const QStringList modes = options.run.mid(7).split(u',', Qt::SkipEmptyParts);
    print(u"receive_flood: the main window's Receive Area fed over a pseudo-terminal\n"_qs +
          rfid::bench::machineLines() +
          QStringLiteral("floods: %1 MiB each, %2 runs per mode, each run in a fresh process; "
                         "MiB times are when the writer's bytes were taken from the line\n\n")
              .arg(options.mib)
              .arg(options.repeat));
    bool ok = true;
    for (const QString &mode : modes) {
        // The report is called before ok is looked at, so a mode that failed does not keep the
        // later ones from running.
        if (mode == u"hex" || mode == u"plain")
            ok = reportFloods(mode, options) && ok;
        else if (mode == u"paced")
            ok = reportPaced(options) && ok;
    }
    return ok ? 0 : 1;
}
