// key_list: a key file of 50,000 keys with comments, read without a card
// (card::readKeyFile), then loaded into the card map's key list and used for
// a read, with the window's thread watched for stalls: what a user of such a
// list waits for, and whether the window stays responsive. See README.md.

#include "BenchInfo.h"
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "card/KeyList.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "windows/cardmap/CardMapWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

using rfid::sim::PtySimulator;

namespace {

constexpr int kKeys = 50000;
// The window's thread ticks a timer every kTickMs; a stall is the time
// between two ticks beyond kTickMs.
constexpr int kTickMs = 2;

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// 50,000 keys, each with a comment, a comment line every thousand and a key
// given again every 5,000: about 3.3 MB. The transport key is key 1, so a
// read of a transport card makes the same exchanges as with the default list.
QByteArray keyFile()
{
    QByteArray text = "# key_list: 50,000 generated keys, each with a comment\n";
    for (int n = 1; n <= kKeys; ++n) {
        const QByteArray key =
            n == 1 ? QByteArray("FFFFFFFFFFFF")
                   : "C2" + QByteArray::number(n, 16).rightJustified(10, '0').toUpper();
        text += key + "  # key " + QByteArray::number(n) +
                " of the generated list, as a comment says where a key comes from\n";
        if (n % 1000 == 0)
            text += "\n# the next thousand\n";
        if (n % 5000 == 0)
            text += "ffffffffffff\n";
    }
    return text;
}

// The median of runs of work, in ms.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(msSince(timer));
    }
    return rfid::bench::median(times);
}

// Watches the window's thread while work runs: the longest time between two
// ticks of a kTickMs timer, less kTickMs. work itself runs on that thread,
// so a click that returns only when its work is done counts whole: what it
// measures is the longest stretch the window could not react.
struct Watched
{
    double ms = 0;
    double longestStallMs = 0;
};

Watched watch(const std::function<void()> &work)
{
    Watched watched;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        watched.longestStallMs =
            qMax(watched.longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6 - kTickMs);
        sinceTick.restart();
    });
    QElapsedTimer timer;
    sinceTick.start();
    tick.start(kTickMs);
    QTest::qWait(20);
    timer.start();
    work();
    watched.ms = msSince(timer);
    QTest::qWait(20);
    tick.stop();
    return watched;
}

} // namespace

int main(int argc, char *argv[])
{
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.keys"));
    const QByteArray text = keyFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();

    print(QStringLiteral("key_list: a key file of 50,000 keys, read, loaded into the card map and "
                         "used for a read\n") +
          rfid::bench::machineLines() +
          QStringLiteral("file: %1 bytes, %2 lines, 50,000 keys each with a comment, 10 given "
                         "again (the cap is %3 bytes)\n\n")
              .arg(text.size())
              .arg(text.count('\n'))
              .arg(rfid::card::kMaxKeyFileBytes));

    int keys = 0;
    const double readMs = medianMs(9, [&] { keys = int(rfid::card::readKeyFile(path).size()); });
    print(QStringLiteral("card::readKeyFile (as --keys reads it, no card): %1 keys in %2 ms, "
                         "median of 9\n")
              .arg(keys)
              .arg(readMs, 0, 'f', 1));

    PtySimulator sim;
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    sim.setPacing({.paced = true, .processing = 10});
    rfid::test::FunctionWindowUser user(QString::fromStdString(sim.slavePath()));
    if (!user.portOpen())
        return 1;
    rfid::serial::Port &port = user.mainWindow().port();
    rfid::serial::LineSettings settings = port.lineSettings();
    settings.baudRate = 115200;
    port.setLineSettings(settings);
    user.mainWindow().showCardMap();
    rfid::windows::CardMapWindow *map = user.mainWindow().cardMapWindow();
    map->setFileChooser([&](QWidget *, rfid::windows::CardMapWindow::FileUse) { return path; });
    QPlainTextEdit *box = map->keyBox;

    const Watched defaultRead = watch([&] { QTest::mouseClick(map->readButton, Qt::LeftButton); });
    const QString defaultStatus = map->statusLabel->text();
    const Watched load = watch([&] { QTest::mouseClick(map->loadKeysButton, Qt::LeftButton); });
    print(QStringLiteral("\ncard map, Load keys: %1 ms from the click to its return (the file "
                         "read, the box filled with %2 lines); status \"%3\"\n")
              .arg(load.ms, 0, 'f', 1)
              .arg(box->blockCount())
              .arg(map->statusLabel->text()));
    QString plain;
    const double toPlainMs = medianMs(9, [&] { plain = box->toPlainText(); });
    const double parseMs = medianMs(
        9, [&] { rfid::card::parseKeyList(plain.toUtf8(), QStringLiteral("The key list")); });
    print(QStringLiteral("the box's text taken (toPlainText) %1 ms, parsed %2 ms, medians of 9: "
                         "what Read card does before its first exchange\n")
              .arg(toPlainMs, 0, 'f', 1)
              .arg(parseMs, 0, 'f', 1));

    const Watched bigRead = watch([&] { QTest::mouseClick(map->readButton, Qt::LeftButton); });
    print(QStringLiteral("Read card of a transport S50 at 115200 baud (the transport key first "
                         "in both lists): with the 8 default keys %1 ms, longest stall %2 ms "
                         "(\"%3\"); with the 50,000 keys %4 ms, longest stall %5 ms (\"%6\")\n")
              .arg(defaultRead.ms, 0, 'f', 0)
              .arg(defaultRead.longestStallMs, 0, 'f', 1)
              .arg(defaultStatus)
              .arg(bigRead.ms, 0, 'f', 0)
              .arg(bigRead.longestStallMs, 0, 'f', 1)
              .arg(map->statusLabel->text()));

    // Typing and scrolling in the full box, as a user edits the list.
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    const double typeEndMs = medianMs(21, [&] {
        QTest::keyClick(box, Qt::Key_A);
        QCoreApplication::processEvents();
    });
    box->moveCursor(QTextCursor::Start);
    const double typeStartMs = medianMs(21, [&] {
        QTest::keyClick(box, Qt::Key_A);
        QCoreApplication::processEvents();
    });
    QScrollBar *bar = box->verticalScrollBar();
    const double scrollMs = medianMs(9, [&] {
        bar->setValue(bar->value() == bar->maximum() ? bar->minimum() : bar->maximum());
        box->viewport()->repaint();
    });
    const double middleMs = medianMs(9, [&] {
        bar->setValue(bar->maximum() / 2 + int(QRandomGenerator::global()->bounded(1000)));
        box->viewport()->repaint();
    });
    print(QStringLiteral("in the box of %1 lines: a key typed (and the event loop turned) %2 ms "
                         "at the end, %3 ms at the start; a jump between the ends with a paint "
                         "%4 ms, to the middle %5 ms; medians\n")
              .arg(box->blockCount())
              .arg(typeEndMs, 0, 'f', 2)
              .arg(typeStartMs, 0, 'f', 2)
              .arg(scrollMs, 0, 'f', 2)
              .arg(middleMs, 0, 'f', 2));
    return 0;
}
