#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "core/TraceLog.h"
#include "serial/Port.h"
#include "widgets/ReceiveText.h"
#include "widgets/ReceiveView.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/functions/FunctionDispatcher.h"
#include "windows/trace/TraceWindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <thread>

using rfid::core::Function;
using rfid::test::FunctionWindowUser;
using rfid::test::ScriptedPeer;
using TimedWrite = rfid::test::ScriptedPeer::TimedWrite;

namespace {

// What the module writes: in answer to the Nth press of Read or READ (press
// 0, 1, ...), afterMs after it received that press's command; or, with
// press -1, unasked, afterMs after the function window opened.
struct ModuleWrite
{
    int press;
    int afterMs;
    QByteArray bytes;
};

const QByteArray kReadBlockStart = hex("AB0A030000FFFFFFFFFFFF"); // block 00, key A, factory key
const QByteArray kReadEeprom = hex("AB0509001004");               // 4 bytes from 0010
const QByteArray kEndFunction = hex("AB0210");

// A ReadBlock data reply: AB 12 03 and the 16 bytes.
QByteArray blockReply(const QByteArray &data)
{
    return hex("AB1203") + data + QByteArray(16 - data.size(), '\0');
}

QByteArray modeCommand(Function function)
{
    return function == Function::CardSerialNumbers ? hex("02") : hex("03");
}

// A user takes a moment between two presses: what the module sent late has
// arrived by the next one.
void pressAfterPause(QPushButton *button, int press)
{
    if (press > 0)
        QTest::qWait(400);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The protocol trace's lines from the module.
QStringList linesFromModule(rfid::app::MainWindow &window)
{
    rfid::core::TraceLog &log = window.traceWindow()->log();
    log.flush();
    QStringList lines;
    for (int row = 0; row < log.rowCount(); ++row) {
        if (log.line(row).contains(u"  <-  "))
            lines.append(log.line(row));
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(ModuleWrite)

// A module that misbehaves, against the windows as a user drives them over a
// scripted peer: late, split, noisy and run-together replies. Each row gives
// the bytes, when they come, and what the window shows. Whatever the module
// does, nothing reaches the Receive Area while a function window is open or
// after its function has ended, and no message box comes up.
class TestMisbehavingModule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void lateReplyIsNotTheNextBlock();
    void bytesDuringTheCardTypeTips();
    void replyInTwoPiecesIsOneTraceLine();
    void cardListKeepsItsNewestLines();
    void cardListRefusesABurstWithoutPauses();
    void floodWhileAFunctionWindowIsOpenIsBounded();
    void terminalUnderAFloodKeepsTheWindowRunning();
    void cardTypeEmptiesTheReceiveArea();
    void tracingLeavesTheWireTimingAlone();

private:
    rfid::test::FunctionWindowFixture<ScriptedPeer> m_fixture;
};

void TestMisbehavingModule::init()
{
    m_fixture.init();
}

void TestMisbehavingModule::cleanup()
{
    m_fixture.cleanup();
}

void TestMisbehavingModule::replies_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<int>("presses"); // of Read (block) or READ (EEPROM)
    QTest::addColumn<QList<ModuleWrite>>("writes");
    QTest::addColumn<QString>("shown"); // the Result box, or the list of Form3

    const QByteArray hello = blockReply("Hello");
    const QByteArray eeprom = hex("AB06094142430D"); // A B C and a lone CR
    const QString abc = u"ABC\u240D\n"_qs;

    // What waits on the port before a command goes out belongs to no command:
    // a late reply is dropped, never shown as the next press's result.
    QTest::newRow("block reply 600 ms late, dropped by the next Read")
        << Function::CardBlock << 2 << QList<ModuleWrite>{{0, 600, hello}} << QString();
    QTest::newRow("block reply 600 ms late, no further Read")
        << Function::CardBlock << 1 << QList<ModuleWrite>{{0, 600, hello}} << QString();
    QTest::newRow("block reply 600 ms late, then the next Read's own reply")
        << Function::CardBlock << 2 << QList<ModuleWrite>{{0, 600, hello}, {1, 0, hello}}
        << u"Hello\n"_qs;
    // A reply begun within the wait is read to its end, by its length byte.
    QTest::newRow("block reply split 100 ms apart, both halves within the wait")
        << Function::CardBlock << 1
        << QList<ModuleWrite>{{0, 0, hello.left(10)}, {0, 100, hello.sliced(10)}} << u"Hello\n"_qs;
    QTest::newRow("block reply whose second half comes after the wait")
        << Function::CardBlock << 2
        << QList<ModuleWrite>{{0, 0, hello.left(10)}, {0, 300, hello.sliced(10)}, {1, 0, hello}}
        << u"Hello\nHello\n"_qs;
    QTest::newRow("block reply beginning after the wait")
        << Function::CardBlock << 1 << QList<ModuleWrite>{{0, 260, hello}} << u"Hello\n"_qs;
    // Bytes around a reply are stray; the reply is judged on its own.
    QTest::newRow("noise byte before a block reply")
        << Function::CardBlock << 1 << QList<ModuleWrite>{{0, 0, hex("5A") + hello}}
        << u"Hello\n"_qs;
    QTest::newRow("false header before a block reply")
        << Function::CardBlock << 1 << QList<ModuleWrite>{{0, 0, hex("AB65") + hello}}
        << u"Hello\n"_qs;
    QTest::newRow("late EEPROM reply holding a block failure, then the block")
        << Function::CardBlock << 1
        << QList<ModuleWrite>{{0, 0, hex("AB0609AB02FC00")}, {0, 50, hello}} << u"Hello\n"_qs;
    QTest::newRow("noise byte before an EEPROM reply")
        << Function::Eeprom << 1 << QList<ModuleWrite>{{0, 0, hex("5A") + eeprom}} << abc;
    QTest::newRow("noise byte after an EEPROM reply")
        << Function::Eeprom << 1 << QList<ModuleWrite>{{0, 0, eeprom + hex("5A")}} << abc;
    QTest::newRow("noise byte 100 ms before an EEPROM reply")
        << Function::Eeprom << 1 << QList<ModuleWrite>{{0, 0, hex("00")}, {0, 100, eeprom}} << abc;
    QTest::newRow("EEPROM reply, then noise 300 ms late")
        << Function::Eeprom << 2
        << QList<ModuleWrite>{{0, 0, eeprom}, {0, 300, hex("5A")}, {1, 0, eeprom}} << abc + abc;
    // Reports are cut at the line's quiet gaps, not at the 50 ms polls.
    QTest::newRow("serial number in pieces 15 ms apart, across a poll")
        << Function::CardSerialNumbers << 0
        << QList<ModuleWrite>{{-1, 40, hex("4A6B")}, {-1, 55, hex("2C91")}} << u"4A 6B 2C 91 \n"_qs;
    QTest::newRow("halves 150 ms apart are no serial number; then a whole one")
        << Function::CardSerialNumbers << 0
        << QList<ModuleWrite>{{-1, 50, hex("4A6B")},
                              {-1, 200, hex("2C91")},
                              {-1, 350, hex("01020304")}}
        << u"01 02 03 04 \n"_qs;
    QTest::newRow("two serial numbers in one poll")
        << Function::CardSerialNumbers << 0 << QList<ModuleWrite>{{-1, 50, hex("4A6B2C9101020304")}}
        << u"4A 6B 2C 91 \n01 02 03 04 \n"_qs;
    QTest::newRow("two results in one poll, then one alone")
        << Function::AddToList << 0
        << QList<ModuleWrite>{{-1, 50, hex("0303")}, {-1, 200, hex("FC")}}
        << u"Add Success\nAdd Success\nUnable to add\n"_qs;
}

void TestMisbehavingModule::replies()
{
    QFETCH(Function, function);
    QFETCH(int, presses);
    QFETCH(QList<ModuleWrite>, writes);
    QFETCH(QString, shown);

    const QByteArray command = function == Function::CardBlock ? kReadBlockStart : kReadEeprom;
    for (int press = 0; press < presses; ++press) {
        QList<TimedWrite> answer; // an empty answer still takes its press's command
        for (const ModuleWrite &write : writes) {
            if (write.press == press)
                answer.append({write.afterMs, write.bytes});
        }
        m_fixture.peer().expect(command, answer);
    }

    QString seen;
    qsizetype receiveAreaWhileOpen = -1;
    const bool opened = m_fixture.user().inWindow(function, [&](QDialog *window) {
        QElapsedTimer clock;
        clock.start();
        for (const ModuleWrite &write : writes) {
            if (write.press >= 0)
                continue;
            QTest::qWait(int(qMax<qint64>(0, write.afterMs - clock.elapsed())));
            m_fixture.peer().send(write.bytes);
        }
        QPlainTextEdit *result = nullptr;
        if (auto *block = qobject_cast<rfid::windows::CardBlockWindow *>(window)) {
            result = block->resultBox;
            for (int press = 0; press < presses; ++press)
                pressAfterPause(block->readButton, press);
        } else if (auto *eeprom = qobject_cast<rfid::windows::EepromWindow *>(window)) {
            result = eeprom->resultBox;
            eeprom->addressEdit->setText(u"00 10 "_qs);
            eeprom->lengthEdit->setText(u"04 "_qs);
            for (int press = 0; press < presses; ++press)
                pressAfterPause(eeprom->readButton, press);
        } else {
            result = qobject_cast<rfid::windows::CardListWindow *>(window)->listBox;
        }
        // Whatever is still to come arrives while the window is open.
        QTest::qWait(500);
        seen = result->toPlainText();
        receiveAreaWhileOpen = m_fixture.user().mainWindow().receiveArea->length();
    });
    QVERIFY(opened);
    QCOMPARE(seen, shown);
    QCOMPARE(receiveAreaWhileOpen, 0);

    // The function's end takes what is left: nothing reaches the Receive Area.
    QVERIFY(!m_fixture.user().mainWindow().dispatcher().isBusy());
    QTest::qWait(300);
    QCOMPARE(m_fixture.user().mainWindow().receiveArea->length(), 0);
    QVERIFY(m_fixture.user().mainWindow().port().isOpen());
    QVERIFY(m_fixture.user().boxes().boxes().isEmpty());
    const QByteArray sent = function == Function::CardBlock || function == Function::Eeprom
                                ? command.repeated(presses)
                                : modeCommand(function);
    QCOMPARE(m_fixture.peer().received(), sent + kEndFunction);
}

// Block 4's reply comes late; the user changes the block number to 5 and
// presses Read again: block 4's data must not appear under block 5.
void TestMisbehavingModule::lateReplyIsNotTheNextBlock()
{
    m_fixture.user().mainWindow().showTrace();
    const QByteArray readBlock4 = hex("AB0A030400FFFFFFFFFFFF");
    const QByteArray readBlock5 = hex("AB0A030500FFFFFFFFFFFF");
    m_fixture.peer().expect(readBlock4, QList<TimedWrite>{{600, blockReply("Four")}});
    m_fixture.peer().expect(readBlock5, QList<TimedWrite>{{0, blockReply("Five")}});
    QString seen;
    QVERIFY(m_fixture.user().inWindow(Function::CardBlock, [&](QDialog *window) {
        auto *form = qobject_cast<rfid::windows::CardBlockWindow *>(window);
        rfid::test::enter(form->blockEdit, u"4");
        QTest::mouseClick(form->readButton, Qt::LeftButton);
        rfid::test::enter(form->blockEdit, u"5");
        pressAfterPause(form->readButton, 1);
        seen = form->resultBox->toPlainText();
    }));
    QCOMPARE(seen, u"Five\n"_qs);
    QCOMPARE(m_fixture.peer().received(), readBlock4 + readBlock5 + kEndFunction);
    // The trace says what became of block 4's data.
    const QStringList lines = linesFromModule(m_fixture.user().mainWindow());
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(u"discarded: block data 46 6F 75 72"), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(u"block data 46 69 76 65 00 00 00 00 00 00 00 00 00 00 00 00"),
             qPrintable(lines[1]));
}

// Bytes that arrive while the Tips box waits for OK are no card type reply.
void TestMisbehavingModule::bytesDuringTheCardTypeTips()
{
    m_fixture.peer().expect(hex("AB0201"), hex("AB04010400"));
    m_fixture.user().boxes().onBox([&](const rfid::test::BoxSeen &box) {
        if (box.title == u"Tips") {
            m_fixture.peer().send(
                hex("5AAB04010200")); // noise, then a card type reply that is stale
            QTest::qWait(100);
        }
    });
    QTest::mouseClick(m_fixture.user().mainWindow().functionButton(Function::CardType),
                      Qt::LeftButton);
    QCOMPARE(m_fixture.user().boxes().titles(), QStringList{u"Tips"_qs});
    rfid::windows::CardTypeWindow *typeWindow =
        m_fixture.user().mainWindow().dispatcher().cardTypeWindow();
    QVERIFY(typeWindow);
    QCOMPARE(typeWindow->s50Label->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    delete typeWindow;
}

// The trace reads frames as the window does: a reply that came in two
// pieces is one line, with the time of its last piece.
void TestMisbehavingModule::replyInTwoPiecesIsOneTraceLine()
{
    m_fixture.user().mainWindow().showTrace();
    const QByteArray hello = blockReply("Hello");
    m_fixture.peer().expect(kReadBlockStart,
                            QList<TimedWrite>{{0, hello.left(11)}, {300, hello.sliced(11)}});
    QString seen;
    QVERIFY(m_fixture.user().inWindow(Function::CardBlock, [&](QDialog *window) {
        auto *form = qobject_cast<rfid::windows::CardBlockWindow *>(window);
        QTest::mouseClick(form->readButton, Qt::LeftButton);
        seen = form->resultBox->toPlainText();
    }));
    QCOMPARE(seen, u"Hello\n"_qs);
    const QStringList lines = linesFromModule(m_fixture.user().mainWindow());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(u"AB 12 03 48 65 6C 6C 6F 00"), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(u"block data 48 65 6C 6C 6F 00"), qPrintable(lines[0]));
}

// A device that reports without end, each report on its own (eight results,
// then a pause): the card list keeps its newest 10,000 lines at most, and its
// first line says how many older ones went; Clear starts again. The line runs
// at 115200 baud, where a pause of 1 ms ends a report; the test leaves 3 ms.
void TestMisbehavingModule::cardListKeepsItsNewestLines()
{
    rfid::serial::Port &port = m_fixture.user().mainWindow().port();
    rfid::serial::LineSettings line = port.lineSettings();
    line.baudRate = 115200;
    port.setLineSettings(line);
    QString firstLine;
    int lines = 0;
    qint64 dropped = 0;
    QString afterClear;
    QVERIFY(m_fixture.user().inWindow(Function::AddToList, [&](QDialog *window) {
        auto *form = qobject_cast<rfid::windows::CardListWindow *>(window);
        QVERIFY(m_fixture.peer().waitForReceived(1));
        for (int i = 0; i < 1'500; ++i) {
            m_fixture.peer().send(QByteArray(8, char(0x03)));
            // A report's time is when the port takes it in: each is taken in
            // (or polled away by the window) before the pause and the next,
            // however late a loaded machine hands the bytes over.
            for (int waited = 0; waited < 200 && port.bytesAvailable() == 0; ++waited)
                QTest::qWait(1);
            QTest::qWait(3);
        }
        QTRY_VERIFY_WITH_TIMEOUT(form->droppedLines() + form->listBox->blockCount() - 2 == 12'000,
                                 20'000);
        firstLine = form->listBox->document()->firstBlock().text();
        lines = form->listBox->blockCount() - 2; // the notice, and the empty last line
        dropped = form->droppedLines();
        QTest::mouseClick(form->clearButton, Qt::LeftButton);
        m_fixture.peer().send(hex("03"));
        QTRY_COMPARE(form->listBox->toPlainText(), u"Add Success\n"_qs);
        afterClear = form->listBox->toPlainText();
    }));
    // Lines go in batches of 1,000 beyond the excess, as the list passes
    // 10,000.
    using rfid::windows::CardListWindow;
    QVERIFY2(lines <= CardListWindow::kMaxLines, qPrintable(QString::number(lines)));
    QVERIFY2(lines >= CardListWindow::kMaxLines - CardListWindow::kTrimLines,
             qPrintable(QString::number(lines)));
    QCOMPARE(lines + dropped, 12'000);
    QCOMPARE(firstLine, u"(%1 older lines dropped)"_qs.arg(dropped));
    QCOMPARE(afterClear, u"Add Success\n"_qs);
}

// 60,000 result bytes with no pause, as fast as the window takes them: no
// module reports like that, so none of it is a result and the list stays
// empty; the box keeps no undo history. A report after a pause is shown.
void TestMisbehavingModule::cardListRefusesABurstWithoutPauses()
{
    using rfid::windows::CardListWindow;
    constexpr int kBurst = 60'000;
    QVERIFY(m_fixture.user().inWindow(Function::CheckList, [&](QDialog *window) {
        auto *form = qobject_cast<CardListWindow *>(window);
        QVERIFY(m_fixture.peer().waitForReceived(1));
        // A pseudo-terminal holds about 22 KB without a reader, so the
        // writes block until the window's ticks take them.
        std::atomic<bool> sent = false;
        std::thread device([&] {
            for (int i = 0; i < kBurst / 1'000; ++i)
                m_fixture.peer().send(QByteArray(1'000, char(0xFB)));
            sent = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(sent, 20'000);
        device.join();
        QTest::qWait(200);
        m_fixture.peer().send(hex("04"));
        QTRY_COMPARE(form->listBox->toPlainText(), u"Yes\n"_qs);
        QCOMPARE(form->droppedLines(), 0);
        QVERIFY(!form->listBox->document()->isUndoAvailable());
    }));
}

// 4 MiB unasked while the card block window is open and idle: the port
// holds at most 1 MiB (and what one notification brings) at any time, the
// rest is discarded and the trace says so, and nothing reaches the Receive
// Area.
void TestMisbehavingModule::floodWhileAFunctionWindowIsOpenIsBounded()
{
    m_fixture.user().mainWindow().showTrace();
    qint64 mostHeld = 0;
    QVERIFY(m_fixture.user().inWindow(Function::CardBlock, [&](QDialog *) {
        rfid::serial::Port &port = m_fixture.user().mainWindow().port();
        // In pieces the pty takes at once: the peer writes from this thread,
        // which must go on reading between them.
        for (int i = 0; i < 1024; ++i) {
            m_fixture.peer().send(QByteArray(4 * 1024, char(0x5A)));
            QCoreApplication::processEvents();
            mostHeld = qMax<qint64>(mostHeld, port.bytesAvailable());
        }
        QTest::qWait(300);
        mostHeld = qMax<qint64>(mostHeld, port.bytesAvailable());
    }));
    QVERIFY2(mostHeld <= 1024 * 1024 + 256 * 1024, qPrintable(QString::number(mostHeld)));
    const QStringList lines = linesFromModule(m_fixture.user().mainWindow());
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().contains(u"discarded"), qPrintable(lines.first().left(300)));
    QCOMPARE(m_fixture.user().mainWindow().receiveArea->length(), 0);
}

// A device that floods the terminal for two seconds, in 4 KiB writes as fast
// as the line takes them: the window's event loop keeps running (a timer in
// the window keeps firing) and the Receive Area gets every byte, in order.
void TestMisbehavingModule::terminalUnderAFloodKeepsTheWindowRunning()
{
    rfid::app::MainWindow &window = m_fixture.user().mainWindow();
    // A pattern with a period (65521 bytes) that no write or read size shares,
    // written in 64 KiB pieces cut from it, so that the writer costs little
    // more than the writes themselves.
    constexpr qint64 kPeriod = 65521;
    const auto floodByte = [](qint64 at) {
        return char(((at % kPeriod) * 131 + (at % kPeriod) / 251) & 0xFF);
    };
    QByteArray pattern(2 * kPeriod, Qt::Uninitialized);
    for (qsizetype i = 0; i < pattern.size(); ++i)
        pattern[i] = floodByte(i);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick(&window);
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, &window,
            [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    std::atomic<qint64> sent{0};
    std::atomic<bool> writing{true};
    sinceTick.start();
    tick.start();
    std::thread writer([&] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            m_fixture.peer().send(pattern.sliced(sent % kPeriod, 64 * 1024));
            sent += 64 * 1024;
        }
        writing = false;
    });
    struct Join
    {
        std::thread &t;
        ~Join() { t.join(); }
    } join{writer};
    const rfid::widgets::ReceiveText &area = window.receiveArea->content();
    QTRY_VERIFY_WITH_TIMEOUT(!writing && area.byteCount() == sent, 60'000);
    tick.stop();
    longestGap = qMax(longestGap, sinceTick.elapsed()); // since the last tick
    // The 200 ms wait before a reply is read and a drain's slice (100 ms)
    // hold the loop at most that long; a drain that never let it in would
    // stop the timer for the whole flood.
    QVERIFY2(longestGap < 1000,
             qPrintable(QStringLiteral("the timer stopped for %1 ms").arg(longestGap)));
    QVERIFY(sent > 1024 * 1024);
    const rfid::widgets::ByteStore &store = area.store();
    for (qint64 at = 0; at < store.size();) {
        const QByteArrayView piece = store.bytesAt(at);
        for (qsizetype i = 0; i < piece.size(); ++i, ++at) {
            if (piece[i] != floodByte(at))
                QFAIL(qPrintable(QStringLiteral("byte %1 of %2 differs").arg(at).arg(sent.load())));
        }
    }
}

// Card Type starts with an empty Receive Area: what the terminal showed
// before is gone by the time the "put the card" box asks.
void TestMisbehavingModule::cardTypeEmptiesTheReceiveArea()
{
    rfid::app::MainWindow &window = m_fixture.user().mainWindow();
    m_fixture.peer().send(hex("1122334455"));
    QTRY_COMPARE(window.receiveArea->content().byteCount(), 5);
    m_fixture.peer().expect(hex("AB0201"), hex("AB04010400"));
    qint64 lengthAtTips = -1;
    m_fixture.user().boxes().onBox([&](const rfid::test::BoxSeen &box) {
        if (box.title == u"Tips")
            lengthAtTips = window.receiveArea->length();
    });
    QTest::mouseClick(window.functionButton(Function::CardType), Qt::LeftButton);
    QCOMPARE(m_fixture.user().boxes().titles(), QStringList{u"Tips"_qs});
    QCOMPARE(lengthAtTips, 0);
    QCOMPARE(window.receiveArea->length(), 0);
    QCOMPARE(window.receiveArea->content().byteCount(), 0);
    delete window.dispatcher().cardTypeWindow();
}

// Tracing changes nothing on the line: the same two reads of a block and
// the Exit, with the trace window closed and then open, send the same bytes,
// and each command leaves the module at least the 200 ms reply wait after
// the one before.
void TestMisbehavingModule::tracingLeavesTheWireTimingAlone()
{
    QList<QByteArray> sent;
    for (const bool traced : {false, true}) {
        if (traced)
            m_fixture.user().mainWindow().showTrace();
        m_fixture.peer().clearReceived();
        m_fixture.peer().expect(kReadBlockStart, blockReply("Hello"));
        m_fixture.peer().expect(kReadBlockStart, blockReply("Hello"));
        m_fixture.peer().expect(kEndFunction, kEndFunction);
        QVERIFY(m_fixture.user().inWindow(Function::CardBlock, [&](QDialog *window) {
            auto *form = qobject_cast<rfid::windows::CardBlockWindow *>(window);
            QTest::mouseClick(form->readButton, Qt::LeftButton);
            QTest::mouseClick(form->readButton, Qt::LeftButton);
        }));
        const QByteArray expected = kReadBlockStart + kReadBlockStart + kEndFunction;
        QVERIFY(m_fixture.peer().waitForReceived(expected.size()));
        sent << m_fixture.peer().received();
        // When each command was complete on the line.
        QList<qint64> done;
        qsizetype end = 0;
        for (const QByteArray &command : {kReadBlockStart, kReadBlockStart, kEndFunction}) {
            end += command.size();
            for (const auto &[ms, size] : m_fixture.peer().arrivals()) {
                if (size >= end) {
                    done << ms;
                    break;
                }
            }
        }
        QCOMPARE(done.size(), 3);
        for (int i = 1; i < done.size(); ++i)
            QVERIFY2(done[i] - done[i - 1] >= 200,
                     qPrintable(QStringLiteral("traced %1: command %2 came %3 ms after the one "
                                               "before")
                                    .arg(traced)
                                    .arg(i)
                                    .arg(done[i] - done[i - 1])));
    }
    QCOMPARE(sent[0], kReadBlockStart + kReadBlockStart + kEndFunction);
    QCOMPARE(sent[1], sent[0]);
}

QTEST_MAIN(TestMisbehavingModule)
#include "tst_misbehavingmodule.moc"
