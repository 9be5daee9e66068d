/*
 * Checks that the protocol trace describes the bytes exchanged with a simulated module, both in
 * the trace window and in the file that --trace writes. Setup opens the port and starts the file
 * trace; tests that compare trace text then open the window before causing any traffic, so that
 * both hold the same lines. Functions with a window of their own are driven through
 * FunctionWindowUser::inWindow, and the resulting text is compared as a whole, with the times
 * checked separately. The last test runs the rfidtool program itself to see how it fails.
 */
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "app/StartOptions.h"
#include "app/TraceOption.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/trace/TraceWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using rfid::app::MainWindow;
using rfid::core::Function;
using rfid::sim::PtySimulator;
using rfid::test::enter;
using rfid::test::FunctionWindowUser;
using rfid::test::typeKeys;
using rfid::windows::CardBlockWindow;
using rfid::windows::CardListWindow;
using rfid::windows::EepromWindow;
using rfid::windows::TraceWindow;

namespace {

// Group 1 is the number of milliseconds. From "  12 ms  ->  02" it captures 12, and removing the
// match leaves "->  02".
const QRegularExpression kTimeColumn(u"^ *(\\d+) ms  "_qs);

// The lines without their time column, which no run repeats.
QStringList withoutTimes(const QString &text)
{
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line.remove(kTimeColumn);
    return lines;
}

// A line without the time column counts as 0, which breaks the ascending order if it follows a
// later time.
QList<qint64> timesOf(const QString &text)
{
    QList<qint64> times;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        times.append(kTimeColumn.match(line).captured(1).toLongLong());
    return times;
}

// Gives a null string while the file cannot be opened, so a QTRY_COMPARE on it simply goes on
// polling.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestTrace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensFromShortcutAndReceiveAreaMenu();
    void everyFunctionInOrder();
    void terminalSendAndReceive();
    void traceOptionThatCannotWrite();

private:
    TraceWindow *openTrace();
    // Presses a card list function; a card is tapped once the window shows.
    void tapIn(Function function, const QString &word);

    PtySimulator *m_sim = nullptr;
    FunctionWindowUser *m_user = nullptr;
    QTemporaryDir *m_dir = nullptr;
    rfid::app::TraceOption *m_traceOption = nullptr;
};

void TestTrace::init()
{
    m_sim = new PtySimulator;
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    m_user = new FunctionWindowUser(QString::fromStdString(m_sim->slavePath()));
    QVERIFY2(m_user->portOpen(), qPrintable(m_user->openFailure()));
    // What `rfidtool --trace FILE` starts.
    m_dir = new QTemporaryDir;
    // The path goes through the real command line parser, so the tests also cover how --trace is
    // read.
    const rfid::app::CommandLine line = rfid::app::parseCommandLine(
        {u"rfidtool"_qs, u"--trace"_qs, m_dir->filePath(u"trace.txt"_qs)});
    QVERIFY(line.start);
    m_traceOption = new rfid::app::TraceOption;
    QVERIFY(m_traceOption->start(line.options.traceFile, m_user->mainWindow()));
}

void TestTrace::cleanup()
{
    // The trace option goes before the directory that holds its file, and the simulator goes last
    // because the main window's port is open on it.
    delete m_user;
    delete m_traceOption;
    delete m_dir;
    delete m_sim;
}

// Returns null if the main window does not become active or no trace window results, so callers
// verify the pointer. QVERIFY itself cannot be used here, as it returns without a value.
TraceWindow *TestTrace::openTrace()
{
    MainWindow &mainWindow = m_user->mainWindow();
    mainWindow.activateWindow();
    if (!QTest::qWaitForWindowActive(&mainWindow))
        return nullptr;
    // With the focus in a text field, the test also shows that the field does not swallow the
    // shortcut.
    mainWindow.sendArea->setFocus();
    QTest::keyClick(&mainWindow, Qt::Key_T, Qt::ControlModifier);
    return mainWindow.traceWindow();
}

void TestTrace::opensFromShortcutAndReceiveAreaMenu()
{
    MainWindow &mainWindow = m_user->mainWindow();
    TraceWindow *traceWindow = openTrace();
    QVERIFY(traceWindow);
    QVERIFY(traceWindow->isVisible());
    // One instance: Ctrl+T again brings the same window.
    QCOMPARE(openTrace(), traceWindow);
    traceWindow->close();
    QTRY_VERIFY(!mainWindow.traceWindow());

    // The Receive Area's context menu offers it too.
    QStringList offered;
    QTimer poll;
    poll.setInterval(10);
    // The open menu runs its own event loop inside sendEvent below, so the timer is what reaches
    // it. Until the menu is up, each tick returns and the next one tries again.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped first, so that no further tick acts on the same menu.
        poll.stop();
        for (QAction *action : menu->actions())
            offered.append(action->text());
        // Return triggers the active action, so the trace action is made active before the key is
        // sent.
        menu->setActiveAction(mainWindow.traceAction);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            mainWindow.receiveArea->viewport()->mapToGlobal(at));
    QApplication::sendEvent(mainWindow.receiveArea->viewport(), &event);
    // Can be checked without waiting, because the menu has been answered and closed by the time
    // sendEvent returns. The & marks the mnemonic and is part of the action's text.
    QVERIFY(offered.contains(u"Protocol &trace"_qs));
    QTRY_VERIFY(mainWindow.traceWindow() && mainWindow.traceWindow()->isVisible());
}

void TestTrace::tapIn(Function function, const QString &word)
{
    const bool opened = m_user->inWindow(function, [&](QDialog *window) {
        auto *listWindow = qobject_cast<CardListWindow *>(window);
        QVERIFY(listWindow);
        // The mode command's own report first, if any, then one tap.
        QTest::qWait(300);
        // Without this, a line from the mode command's own report would stay in front of the tap's
        // word and the exact comparison would fail.
        listWindow->listBox->clear();
        m_sim->tap();
        QTRY_COMPARE(listWindow->listBox->toPlainText(), word + u'\n');
    });
    // A failed check inside the lambda leaves only the lambda; this one covers the window not
    // having opened.
    QVERIFY(opened);
}

void TestTrace::everyFunctionInOrder()
{
    TraceWindow *traceWindow = openTrace();
    QVERIFY(traceWindow);
    // Started before the first function is pressed, so its elapsed time is an upper limit for the
    // span of the traced times.
    QElapsedTimer sinceOpen;
    sinceOpen.start();

    QTest::mouseClick(m_user->mainWindow().functionButton(Function::CardType), Qt::LeftButton);
    // This window does not hold up the click, so it is waited for and closed here instead of
    // through inWindow.
    QTRY_VERIFY(m_user->mainWindow().dispatcher().cardTypeWindow());
    m_user->mainWindow().dispatcher().cardTypeWindow()->close();

    QVERIFY(m_user->inWindow(Function::CardSerialNumbers, [&](QDialog *window) {
        auto *listWindow = qobject_cast<CardListWindow *>(window);
        QTRY_COMPARE(listWindow->listBox->toPlainText(), u"4A 6B 2C 91 \n"_qs);
    }));
    tapIn(Function::AddToList, u"Add Success"_qs);
    // The window's word differs from the trace's: the same reply 05 is traced as "Remove Success".
    tapIn(Function::RemoveFromList, u"Delect Success"_qs);
    // The card was removed from the list just before, hence No, which the module sends as FB.
    tapIn(Function::CheckList, u"No"_qs);

    QVERIFY(m_user->inWindow(Function::CardBlock, [&](QDialog *window) {
        auto *form = qobject_cast<CardBlockWindow *>(window);
        enter(form->blockEdit, u"4");
        // The text is 12 bytes long. The trace below shows it filled up with four 00 bytes to the
        // block's 16, and the result box shows it without them.
        typeKeys(form->dataEdit, u"Hello, card!");
        QTest::mouseClick(form->writeButton, Qt::LeftButton);
        QTest::mouseClick(form->readButton, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\nHello, card!\n"_qs);
    }));
    QVERIFY(m_user->inWindow(Function::Eeprom, [&](QDialog *window) {
        auto *form = qobject_cast<EepromWindow *>(window);
        enter(form->addressEdit, u"0010");
        enter(form->lengthEdit, u"04");
        // Makes the typed 11223344 count as four hex bytes rather than eight characters. The
        // result is still shown as text: 22, 33 and 44 appear as a double quote, 3 and D after the
        // control character 11.
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        typeKeys(form->inputBox, u"11223344");
        QTest::mouseClick(form->writeButton, Qt::LeftButton);
        QTest::mouseClick(form->readButton, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\n\u0011\"3D\n"_qs);
    }));

    // The text is read once and not polled for, so the log is flushed first.
    traceWindow->log().flush();
    const QString text = traceWindow->log().text();
    // Each function's exchanges, in order, each chunk read in the context of
    // the command before it; every function that opens a window ends with
    // EndFunction and its reply, which the dispatcher waits for.
    const QStringList expected = {
        u"->  AB 02 01  CardTypeRequest"_qs,
        u"<-  AB 04 01 04 00  S50"_qs,
        u"->  02  SerialNumberMode"_qs,
        u"<-  4A 6B 2C 91  serial number 4A 6B 2C 91"_qs,
        u"->  AB 02 10  EndFunction"_qs,
        u"<-  AB 02 10  EndFunction done"_qs,
        u"->  03  AddToListMode"_qs,
        u"<-  03  Add Success"_qs,
        u"->  AB 02 10  EndFunction"_qs,
        u"<-  AB 02 10  EndFunction done"_qs,
        u"->  05  RemoveFromListMode"_qs,
        u"<-  05  Remove Success"_qs,
        u"->  AB 02 10  EndFunction"_qs,
        u"<-  AB 02 10  EndFunction done"_qs,
        u"->  04  CheckListMode"_qs,
        u"<-  FB  No, not in the list"_qs,
        u"->  AB 02 10  EndFunction"_qs,
        u"<-  AB 02 10  EndFunction done"_qs,
        u"->  AB 1A 04 04 00 FF FF FF FF FF FF 48 65 6C 6C 6F 2C 20 63 61 72 64 21 00 00 00 00  "
        u"WriteBlock block 4 key A FF FF FF FF FF FF "
        u"data 48 65 6C 6C 6F 2C 20 63 61 72 64 21 00 00 00 00"_qs,
        u"<-  AB 02 04  Success"_qs,
        u"->  AB 0A 03 04 00 FF FF FF FF FF FF  ReadBlock block 4 key A FF FF FF FF FF FF"_qs,
        u"<-  AB 12 03 48 65 6C 6C 6F 2C 20 63 61 72 64 21 00 00 00 00  "
        u"block data 48 65 6C 6C 6F 2C 20 63 61 72 64 21 00 00 00 00"_qs,
        u"->  AB 02 10  EndFunction"_qs,
        u"<-  AB 02 10  EndFunction done"_qs,
        u"->  AB 09 0A 00 00 10 11 22 33 44  WriteEeprom 0010 count 4 no cover data 11 22 33 44"_qs,
        u"<-  AB 02 0A  Success (EEPROM)"_qs,
        u"->  AB 05 09 00 10 04  ReadEeprom 0010 count 4"_qs,
        u"<-  AB 06 09 11 22 33 44  EEPROM data, 4 bytes: 11 22 33 44"_qs,
        u"->  AB 02 10  EndFunction"_qs,
        u"<-  AB 02 10  EndFunction done"_qs,
    };
    // Compares the complete list, so an extra, missing or reordered exchange fails as well as a
    // wrongly described one.
    QCOMPARE(withoutTimes(text), expected);

    // Times from the port's opening, in order.
    const QList<qint64> times = timesOf(text);
    // Equal neighbours pass, as two chunks can fall in the same millisecond.
    QVERIFY(std::is_sorted(times.begin(), times.end()));
    QVERIFY(times.last() <= m_user->mainWindow().port().msSinceOpen());
    // If the first line is at 500 ms and the last at 4200 ms, at least 3700 ms must have passed
    // since sinceOpen was started.
    QVERIFY(times.last() - times.first() <= sinceOpen.elapsed());

    // --trace FILE has the same lines, times included.
    QTRY_COMPARE(fileText(m_dir->filePath(u"trace.txt"_qs)), text);
}

void TestTrace::terminalSendAndReceive()
{
    TraceWindow *traceWindow = openTrace();
    QVERIFY(traceWindow);
    MainWindow &mainWindow = m_user->mainWindow();
    mainWindow.sendHexBox->setChecked(true);
    // The = is not among the bytes sent: the trace expected below begins at AB.
    enter(mainWindow.sendArea, u"=AB 02 01"_qs);
    QTest::mouseClick(mainWindow.sendButton, Qt::LeftButton);
    QTRY_COMPARE(withoutTimes(traceWindow->log().text()),
                 (QStringList{u"->  AB 02 01  CardTypeRequest"_qs, u"<-  AB 04 01 04 00  S50"_qs}));
    QTRY_COMPARE(fileText(m_dir->filePath(u"trace.txt"_qs)), traceWindow->log().text());
    // Tracing takes nothing from the terminal.
    QCOMPARE(mainWindow.receiveArea->text(), u"\u00AB\u0004\u0001\u0004"_qs);
}

void TestTrace::traceOptionThatCannotWrite()
{
    QProcess rfidtool;
    // The directory "missing" is never created, so the file cannot be opened for writing.
    const QString path = m_dir->filePath(u"missing/trace.txt"_qs);
    rfidtool.start(QStringLiteral(RFIDTOOL_PROGRAM), {u"--trace"_qs, path});
    // A program that started normally and kept its window open would run into this limit of 20
    // seconds.
    QVERIFY(rfidtool.waitForFinished(20'000));
    QCOMPARE(rfidtool.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(rfidtool.readAllStandardError());
    // Only the end is compared, so other output on standard error may come before the message. On
    // failure the whole output is printed.
    QVERIFY2(
        said.endsWith(
            u"rfidtool: cannot write the trace to %1: No such file or directory\n"_qs.arg(path)),
        qPrintable(said));
}

QTEST_MAIN(TestTrace)
#include "tst_trace.moc"
