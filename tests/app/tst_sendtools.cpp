/*
 * Exercises the history of sends, the timed repeat and the sending of files through a MainWindow,
 * and compares what the other end of a pty received with what the window says it sent. A typical
 * test makes a window, opens its port, starts a run, ends it and then calls verifyUnlocked; two
 * tests bring a device of their own in place of m_peer. The tests of a repeat and of a file share
 * end, which stops a run by its button, by closing the port or by losing the device. The history
 * is kept in the settings, so main moves those to a temporary folder before anything else runs,
 * and init empties them before each test function and data row.
 */
#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Modal.h"
#include "NamedPipe.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "app/PickList.h"
#include "app/SendTools.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using rfid::app::MainWindow;
using rfid::app::SendTools;
using rfid::core::SentText;
using rfid::test::ModalAnswerer;
using rfid::test::ScriptedPeer;

namespace {

// How a run is ended from outside the tools.
enum class Ending { StopButton, PortClosed, DeviceLost };

// Seeded with the size, so the same size gives the same bytes in each run and a failure can be
// repeated. The values range from 0 to 255 and so can include control characters, which a terminal
// line would alter if it were not set to pass bytes unchanged.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

// The baud list's rows.
constexpr int k1200Row = 0;
constexpr int k9600Row = 3;

} // namespace

// Lets a QTest column hold an Ending. The macro has to stand at global scope, outside the unnamed
// namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Ending)

class TestSendTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void historyRecallsTheLastSendsInOrder();
    void historySurvivesARestart();
    void repeat_data();
    void repeat();
    void repeatShorterThanTheLineIsRefused();
    void repeatAgainstASlowUntidyModule();
    void repeatStopsAtASendError();
    void sendFile_data();
    void sendFile();
    void fileStopsEarly_data();
    void fileStopsEarly();
    void fileRefused_data();
    void fileRefused();
    void largeFileAsksFirst();

private:
    MainWindow *makeForm();
    void open(MainWindow &form);
    // Everything a repeat or a file locks is usable again.
    void verifyUnlocked(MainWindow &form);
    void writeFile(const QString &path, const QByteArray &bytes);
    // Ends a repeat or a file the way ending says: stop clicked, the port
    // closed or the device lost; running says whether it still runs.
    void end(Ending ending, MainWindow &form, QAbstractButton *stop,
             const std::function<bool()> &running);

    ScriptedPeer *m_peer = nullptr;
    ModalAnswerer *m_boxes = nullptr;
    // One folder for the whole run, removed with the test object. Files stay from one row to the
    // next, so a test has to write or remove what it relies on.
    QTemporaryDir m_files;
};

void TestSendTools::init()
{
    // Sends of an earlier test would otherwise come back in the next window and upset the counts.
    // This clears the settings at the place main has set, so it must not run without that setup.
    QSettings(u"rfidtool"_qs, u"rfidtool"_qs).clear();
    m_peer = new ScriptedPeer;
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
    m_boxes = new ModalAnswerer;
    m_boxes->answerBoxes();
}

void TestSendTools::cleanup()
{
    delete m_boxes;
    delete m_peer;
}

// Each COM number leads to the same pty and no system device is listed, so whichever item is
// chosen opens m_peer. The caller owns the window. It is shown because isVisible, which several
// tests check, is true only for widgets in a visible window.
MainWindow *TestSendTools::makeForm()
{
    const QString device = m_peer->slavePath();
    auto *form = new MainWindow([device](int) { return device; },
                                [] { return QList<rfid::serial::SystemPort>(); });
    form->show();
    return form;
}

void TestSendTools::open(MainWindow &form)
{
    // openPort answers with an empty text when the port is open, otherwise with the reason, which
    // becomes the failure message.
    const QString failed = rfid::test::openPort(form, *m_boxes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestSendTools::verifyUnlocked(MainWindow &form)
{
    SendTools &tools = *form.sendTools;
    QVERIFY(!tools.isRepeating());
    QVERIFY(!tools.isSendingFile());
    QVERIFY(!form.sendArea->isReadOnly());
    QVERIFY(form.sendHexBox->isEnabled());
    QVERIFY(tools.historyList->isEnabled());
    QCOMPARE(tools.repeatButton->text(), u"Repeat every"_qs);
    QVERIFY(!tools.fileProgress->isVisible());
    QVERIFY(tools.statusLabel->isVisible());
    // With the port closed or lost, these buttons are not checked, as the tools are then not the
    // only thing that decides their state.
    if (form.port().isOpen()) {
        QVERIFY(form.sendButton->isEnabled());
        QVERIFY(form.functionButtons[0]->isEnabled());
        QVERIFY(form.baudList->isEnabled());
        QVERIFY(tools.sendFileButton->isEnabled());
        QVERIFY(tools.repeatButton->isEnabled());
    }
}

// A click has ended the run by the time it returns, so the first two cases do not wait. A lost
// device is noticed only while events are processed, so that case waits until running says no.
// Callers can therefore check the result straight after the call.
void TestSendTools::end(Ending ending, MainWindow &form, QAbstractButton *stop,
                        const std::function<bool()> &running)
{
    switch (ending) {
    case Ending::StopButton:
        QTest::mouseClick(stop, Qt::LeftButton);
        break;
    case Ending::PortClosed:
        QTest::mouseClick(form.openButton, Qt::LeftButton);
        break;
    case Ending::DeviceLost:
        m_peer->closeMaster();
        QTRY_VERIFY(!running());
        break;
    }
}

void TestSendTools::writeFile(const QString &path, const QByteArray &bytes)
{
    // The destructor closes the file and writes out what is buffered, so the content is complete
    // before the path is handed on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestSendTools::historyRecallsTheLastSendsInOrder()
{
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    const auto sendNow = [&](const QString &text, bool hexMode) {
        form->sendHexBox->setChecked(hexMode);
        form->sendArea->setPlainText(text);
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
    };
    sendNow(u"first"_qs, false);
    sendNow(u"AB 02 01"_qs, true);
    sendNow(u"line one\nline two"_qs, false);
    sendNow(u"line one\nline two"_qs, false);
    // Not sent, so not remembered: hex that does not convert.
    sendNow(u"AB 100"_qs, true);
    // The refused hex brings one box and no bytes, so it adds nothing to the total below.
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    // 5 bytes of first, 3 of AB 02 01 and twice 18 of the two lines, 44 in all. Each line has 8
    // characters, so the 18 include two bytes for the line break.
    QVERIFY(m_peer->waitForReceived(3 + 5 + 2 * 18));

    QComboBox *list = form->sendTools->historyList;
    // Four sends went out but three are listed: the same text sent twice running is kept once. The
    // newest comes first.
    QCOMPARE(list->count(), 3);
    // An item has one line, so the break is shown as an arrow. A hex send is marked by the Hex: in
    // front.
    QCOMPARE(list->itemText(0), u"line one\u21B5line two"_qs);
    QCOMPARE(list->itemText(1), u"Hex: AB 02 01"_qs);
    QCOMPARE(list->itemText(2), u"first"_qs);

    // Ctrl+Up steps back from what is being typed, Ctrl+Down forward again.
    form->sendHexBox->setChecked(false);
    form->sendArea->setPlainText(u"typing"_qs);
    form->sendArea->setFocus();
    // Gives the text and the hex tick together after the key, since a recall has to bring back
    // both. Events are processed first, so that work the key press has queued is done before the
    // two are read.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(form->sendArea, k, modifiers);
        QCoreApplication::processEvents();
        return SentText{form->sendArea->toPlainText(), form->sendHexBox->isChecked()};
    };
    QCOMPARE(key(Qt::Key_Up), (SentText{u"line one\nline two"_qs, false}));
    QCOMPARE(key(Qt::Key_Up), (SentText{u"AB 02 01"_qs, true}));
    QCOMPARE(key(Qt::Key_Up), (SentText{u"first"_qs, false}));
    // At the oldest entry a further step back changes nothing.
    QCOMPARE(key(Qt::Key_Up), (SentText{u"first"_qs, false}));
    QCOMPARE(key(Qt::Key_Down), (SentText{u"AB 02 01"_qs, true}));
    QCOMPARE(key(Qt::Key_Down), (SentText{u"line one\nline two"_qs, false}));
    // Stepping forward past the newest entry brings back the text that had not been sent, so it
    // must be kept when the first Ctrl+Up replaces it.
    QCOMPARE(key(Qt::Key_Down), (SentText{u"typing"_qs, false}));

    // Up alone moves the caret in the area and recalls nothing.
    form->sendArea->setPlainText(u"a\nb"_qs);
    // The caret starts in the second line, block 1, so that plain Up has a line to move to, block
    // 0.
    form->sendArea->moveCursor(QTextCursor::End);
    QCOMPARE(key(Qt::Key_Up, Qt::NoModifier), (SentText{u"a\nb"_qs, false}));
    QCOMPARE(form->sendArea->textCursor().blockNumber(), 0);

    // A pick from the drop-down puts the send back with its tick, and what
    // it sends is what was sent then.
    emit list->activated(1);
    QCOMPARE(form->sendArea->toPlainText(), u"AB 02 01"_qs);
    QVERIFY(form->sendHexBox->isChecked());
    // A pick leaves no item selected; the recalled send is held by the area and its tick.
    QCOMPARE(list->currentIndex(), -1);
    m_peer->clearReceived();
    QTest::mouseClick(form->sendButton, Qt::LeftButton);
    QVERIFY(m_peer->waitForReceived(3));
    QCOMPARE(m_peer->received(), hex("AB0201"));
    QCOMPARE(list->itemText(0), u"Hex: AB 02 01"_qs);
    // Only a send equal to the newest entry is folded into it. AB 02 01 was second in the list, so
    // sending it again adds a fourth entry and leaves the older one in place.
    QCOMPARE(list->count(), 4);

    // A long send shows its start; it comes back whole.
    sendNow(QString(100, u'y'), false);
    // The item shows the first 60 of 100 characters and an ellipsis. The recall below must give
    // all 100, so it cannot take its text from the item.
    QCOMPARE(list->itemText(0), QString(60, u'y') + u'\u2026');
    emit list->activated(0);
    QCOMPARE(form->sendArea->toPlainText(), QString(100, u'y'));
}

void TestSendTools::historySurvivesARestart()
{
    // On Unix, QSettings keeps its native format under the config folder as
    // organization/application.conf, and here both names are rfidtool.
    const QString file =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(u"rfidtool/rfidtool.conf"_qs);
    {
        // The block ends the first window's life before the file is looked at, as quitting the
        // program would.
        std::unique_ptr<MainWindow> form(makeForm());
        QCOMPARE(form->sendTools->historyList->count(), 0);
        open(*form);
        for (int i = 1; i <= 55; ++i) {
            form->sendArea->setPlainText(QStringLiteral("send %1").arg(i));
            QTest::mouseClick(form->sendButton, Qt::LeftButton);
        }
        form->sendHexBox->setChecked(true);
        form->sendArea->setPlainText(u"AB 02 01"_qs);
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
    }
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QFile text(file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(text.readAll().contains("send 55"));
    // A command sent may carry a card key: the file is its owner's alone.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Only the read and write bits of the group and of others are compared; none of them may be
    // set. The owner's own bits are left open.
    QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());

    std::unique_ptr<MainWindow> again(makeForm());
    QComboBox *list = again->sendTools->historyList;
    // 55 numbered sends and one in hex make 56, of which the newest 50 are kept. The hex one has
    // index 0, send 55 has index 1, and index 49 holds send 7, since 56 - 49 = 7.
    QCOMPARE(list->count(), 50);
    QCOMPARE(list->itemText(0), u"Hex: AB 02 01"_qs);
    QCOMPARE(list->itemText(1), u"send 55"_qs);
    QCOMPARE(list->itemText(49), u"send 7"_qs);
    // The first start sees the default tick, and the recall brings its own.
    QVERIFY(!again->sendHexBox->isChecked());
    again->sendArea->setFocus();
    QTest::keyClick(again->sendArea, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(again->sendArea->toPlainText(), u"AB 02 01"_qs);
    QVERIFY(again->sendHexBox->isChecked());
}

void TestSendTools::repeat_data()
{
    QTest::addColumn<Ending>("ending");
    // The number of boxes expected: a lost device brings one and the tools must not add a second,
    // while Stop and closing the port bring none.
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("status");
    QTest::newRow("Stop ends the repeat") << Ending::StopButton << 0 << u"Repeat stopped: sent"_qs;
    QTest::newRow("closing the port ends the repeat")
        << Ending::PortClosed << 0 << u"the port closed"_qs;
    QTest::newRow("a lost device ends the repeat, said once")
        << Ending::DeviceLost << 1 << u"the port closed"_qs;
}

// The peer sees the Send Area's bytes again and again, whole and in order,
// as many times as the window counts, and nothing after the end.
void TestSendTools::repeat()
{
    QFETCH(Ending, ending);
    QFETCH(int, boxes);
    QFETCH(QString, status);
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    SendTools &tools = *form->sendTools;
    form->sendHexBox->setChecked(true);
    form->sendArea->setPlainText(u"AB 02 01"_qs);
    // The interval must not be shorter than the time the bytes need. Three bytes of 10 bits take
    // about 3 ms at 9600 baud, so 20 ms is accepted; at 1200 baud they would take 25 ms and it
    // would be refused.
    tools.repeatIntervalBox->setValue(20);
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    QVERIFY(tools.isRepeating());
    // Waits for five whole commands, so that the checks below meet a repeat in full swing.
    QTRY_VERIFY(m_peer->received().size() >= 5 * 3);

    // Nothing else changes while it runs.
    QCOMPARE(tools.repeatButton->text(), u"Stop"_qs);
    QVERIFY(tools.repeatButton->isEnabled());
    QVERIFY(form->sendArea->isReadOnly());
    QVERIFY(!form->sendHexBox->isEnabled());
    QVERIFY(!form->sendButton->isEnabled());
    for (QPushButton *button : form->functionButtons)
        QVERIFY(!button->isEnabled());
    QVERIFY(!form->baudList->isEnabled());
    QVERIFY(!tools.historyList->isEnabled());
    QVERIFY(!tools.repeatIntervalBox->isEnabled());
    QVERIFY(!tools.sendFileButton->isEnabled());
    // holdPort must give nothing while the repeat runs, so that no one else can take the port
    // between two sends.
    QVERIFY(!form->dispatcher().holdPort());
    // Closing the port is one of the ways to end a repeat, so this button stays usable.
    QVERIFY(form->openButton->isEnabled());
    // Nor from another window's port line: the rate sets the pace.
    const int rate = form->port().lineSettings().baudRate;
    // Row 0 is 1200 baud. The call goes past the disabled list, so it must be refused by the
    // window itself.
    form->pickRate(0);
    QCOMPARE(form->port().lineSettings().baudRate, rate);

    end(ending, *form, tools.repeatButton, [&] { return tools.isRepeating(); });
    QVERIFY(!tools.isRepeating());
    const int count = tools.repeatCount();
    // 200 ms are ten intervals: a timer left running would raise the count or send more bytes.
    QTest::qWait(200);
    QCOMPARE(tools.repeatCount(), count);
    QVERIFY(count >= 5);
    if (ending == Ending::DeviceLost) {
        // The last sends may have gone into the line as it vanished.
        const qsizetype whole = m_peer->received().size() / 3;
        QVERIFY(whole >= 5 && whole <= count);
        // whole is rounded down, so a command cut off at the end fails here: 16 bytes give 5 whole
        // ones, and five commands make only 15.
        QCOMPARE(m_peer->received(), hex("AB0201").repeated(whole));
    } else {
        QCOMPARE(m_peer->received(), hex("AB0201").repeated(count));
    }
    QCOMPARE(m_boxes->boxes().size(), boxes);
    QVERIFY2(tools.statusLabel->text().contains(status), qPrintable(tools.statusLabel->text()));
    QVERIFY2(tools.statusLabel->text().endsWith(QStringLiteral("sent %1 times").arg(count)),
             qPrintable(tools.statusLabel->text()));
    verifyUnlocked(*form);
    // init emptied the history and nothing else was sent, so this entry comes from the repeat
    // itself.
    QCOMPARE(form->sendTools->historyList->itemText(0), u"Hex: AB 02 01"_qs);
}

void TestSendTools::repeatShorterThanTheLineIsRefused()
{
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    form->pickRate(k1200Row);
    SendTools &tools = *form->sendTools;
    // 30 bytes of 10 bits at 1200 baud: 250 ms on the line.
    form->sendArea->setPlainText(QString(30, u'x'));
    tools.repeatIntervalBox->setValue(100);
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    const QString text = m_boxes->boxes().first().text;
    QVERIFY2(text.contains(u"30 bytes take 250 ms on the line at 1200 baud"), qPrintable(text));
    QVERIFY(!tools.isRepeating());
    // The refusal also raises the interval to the shortest one that fits, so the second click
    // below is accepted without further change.
    QCOMPARE(tools.repeatIntervalBox->value(), 250);
    // One interval of the length first asked for, long enough for a wrongly started repeat to show
    // itself.
    QTest::qWait(100);
    QVERIFY(m_peer->received().isEmpty());
    verifyUnlocked(*form);

    // At the line's own pace it runs.
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    QVERIFY(tools.isRepeating());
    QTRY_VERIFY(m_peer->received().size() >= 2 * 30);
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    // A count that ran ahead of the sends, or a send cut short, would make the two sides differ.
    QCOMPARE(m_peer->received(), QByteArray(30, 'x').repeated(tools.repeatCount()));
}

// The simulated module at 1200 baud, slow to answer, its replies late and
// in two writes: every card type request is answered, and every answer is
// shown whole and in order, the repeat's sends interleaved with them.
void TestSendTools::repeatAgainstASlowUntidyModule()
{
    // Takes the place of m_peer, which init still starts but which gets nothing in this test.
    rfid::sim::PtySimulator sim;
    std::string error;
    QVERIFY2(sim.start(&error), error.c_str());
    sim.placeCard(rfid::sim::CardType::S50);
    sim.setPacing({.paced = true, .processing = 40, .moduleBaud = 0});
    sim.setOptions({.replyDelay = 20, .splitReplies = true});
    const QString device = QString::fromStdString(sim.slavePath());
    std::unique_ptr<MainWindow> form(new MainWindow(
        [device](int) { return device; }, [] { return QList<rfid::serial::SystemPort>(); }));
    form->show();
    open(*form);
    form->pickRate(k1200Row);
    form->receiveHexBox->setChecked(true);
    form->sendHexBox->setChecked(true);
    form->sendArea->setPlainText(u"AB 02 01"_qs);
    SendTools &tools = *form->sendTools;
    // 3 bytes out and 5 back at 1200 baud, 40 ms to answer, 20 ms late and
    // 30 ms between the halves: about 160 ms an exchange.
    tools.repeatIntervalBox->setValue(250);
    // 250 ms leave about 90 ms between the end of one answer and the next request, so the answers
    // cannot run into the following exchange.
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    // Five bytes as the window shows them, two hex digits and a space each, 15 characters. The
    // space at the end is needed for the repeated text to match the whole view.
    const QString reply = u"AB 04 01 04 00 "_qs;
    // The answers show while the repeat runs, not only once it stops.
    QTRY_VERIFY_WITH_TIMEOUT(form->receiveArea->text().size() >= reply.size() * 4, 10000);
    QVERIFY(tools.isRepeating());
    QTRY_VERIFY_WITH_TIMEOUT(tools.repeatCount() >= 6, 10000);
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    const int count = tools.repeatCount();
    // The count no longer changes after Stop, but the answer to the last request may still be on
    // its way, so the text is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(form->receiveArea->text().size(), reply.size() * count, 5000);
    QCOMPARE(form->receiveArea->text(), reply.repeated(count));
    const rfid::sim::Bytes received = sim.received();
    QCOMPARE(
        QByteArray(reinterpret_cast<const char *>(received.data()), qsizetype(received.size())),
        hex("AB0201").repeated(count));
    QVERIFY(m_boxes->boxes().isEmpty());
}

// A device that takes no more bytes: the write that stalls stops the repeat,
// and it is said in one box, not in one box per tick.
void TestSendTools::repeatStopsAtASendError()
{
    rfid::test::Pty pty; // nobody reads its other side
    QString error;
    QVERIFY2(pty.open(&error), qPrintable(error));
    const QString device = pty.slavePath();
    std::unique_ptr<MainWindow> form(new MainWindow(
        [device](int) { return device; }, [] { return QList<rfid::serial::SystemPort>(); }));
    form->show();
    open(*form);
    // The fastest way to fill the pty: 2000 bytes take about 174 ms at 115200 baud, which fits the
    // interval of 200 ms. At 9600 baud they would take over 2 seconds and the repeat would be
    // refused.
    form->pickRate(form->baudList->findText(u"115200"_qs));
    SendTools &tools = *form->sendTools;
    form->sendArea->setPlainText(QString(2000, u'z'));
    tools.repeatIntervalBox->setValue(200);
    QTest::mouseClick(tools.repeatButton, Qt::LeftButton);
    QVERIFY(tools.isRepeating());
    // The limit is wide because the pty takes the first sends into its buffer, and only a write
    // that finds it full can stall and fail.
    QTRY_VERIFY_WITH_TIMEOUT(!tools.isRepeating(), 90000);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    // Five intervals, time enough for a tick that still came to bring a second box.
    QTest::qWait(1000);
    QCOMPARE(m_boxes->boxes().size(), 1);
    const auto box = m_boxes->boxes().first();
    QCOMPARE(box.title, u"COM ERROR"_qs);
    QCOMPARE(box.text, u"The port refused the data; the repeat has stopped"_qs);
    QVERIFY2(box.informativeText.contains(u"took no data"), qPrintable(box.informativeText));
    QCOMPARE(tools.statusLabel->text(),
             QStringLiteral("Repeat stopped by an error: sent %1 times").arg(tools.repeatCount()));
    // The error ends the repeat but does not close the port, so verifyUnlocked also checks the
    // buttons that need an open one.
    QVERIFY(form->port().isOpen());
    verifyUnlocked(*form);
}

void TestSendTools::sendFile_data()
{
    QTest::addColumn<int>("rateRow");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("size");
    // A pty's line discipline holds 4095 bytes: both files are longer.
    QTest::newRow("6000 bytes at 9600 baud") << k9600Row << 9600 << 6000;
    // About 38 seconds of line time, 4600 * 10 / 1200, against 6.25 seconds for the row above.
    // Both stay well below the limit of 120 seconds in sendFile.
    QTest::newRow("4600 bytes at 1200 baud") << k1200Row << 1200 << 4600;
}

// Every byte arrives, in order, no faster than the line carries them.
void TestSendTools::sendFile()
{
    QFETCH(int, rateRow);
    QFETCH(int, rate);
    QFETCH(int, size);
    const QByteArray content = randomBytes(size);
    const QString path = m_files.filePath(u"content.bin"_qs);
    writeFile(path, content);
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    form->pickRate(rateRow);
    SendTools &tools = *form->sendTools;
    // Started before the call, so that a first piece sent straight away counts towards the time.
    QElapsedTimer sending;
    sending.start();
    tools.sendFile(path);
    // sendFile returns while the file is still going out; the rest is sent as events are
    // processed, which the waiting below allows.
    QVERIFY(tools.isSendingFile());
    QVERIFY(tools.fileProgress->isVisible());
    QVERIFY(tools.cancelFileButton->isVisible());
    QVERIFY(!tools.repeatButton->isEnabled());
    QVERIFY(!form->sendButton->isEnabled());
    QVERIFY(!form->functionButtons[0]->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!tools.isSendingFile(), 120000);
    const qint64 took = sending.elapsed();
    // The window is done once the last bytes are handed over, and the peer may still have to read
    // them.
    QVERIFY(m_peer->waitForReceived(size));
    QCOMPARE(m_peer->received().size(), content.size());
    QVERIFY(m_peer->received() == content);
    // 10 bits a byte: a file sent at once would be here long before.
    const qint64 lineMs = qint64(size) * 10 * 1000 / rate;
    // elapsed and the division both cut to whole milliseconds, hence the 1 ms of tolerance.
    QVERIFY2(took >= lineMs - 1,
             qPrintable(QStringLiteral("%1 ms for %2 ms of line time").arg(took).arg(lineMs)));
    // arg replaces both places of %1, so the sent and the total number must be the same.
    QCOMPARE(tools.statusLabel->text(),
             QStringLiteral("content.bin: sent %1 of %1 bytes").arg(size));
    QVERIFY(m_boxes->boxes().isEmpty());
    verifyUnlocked(*form);
}

void TestSendTools::fileStopsEarly_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("status");
    // The %1 is filled in by the test once the run has ended, as the number of bytes sent differs
    // from run to run.
    QTest::newRow("Cancel stops the file between pieces")
        << Ending::StopButton << u"content.bin: cancelled, sent %1 of 20000 bytes"_qs;
    QTest::newRow("closing the port stops the file")
        << Ending::PortClosed << u"content.bin: port closed, sent %1 of 20000 bytes"_qs;
    QTest::newRow("a lost device stops the file")
        << Ending::DeviceLost << u"content.bin: port closed, sent %1 of 20000 bytes"_qs;
}

// What was sent is the file's start, as many bytes as the window says.
void TestSendTools::fileStopsEarly()
{
    QFETCH(Ending, ending);
    QFETCH(QString, status);
    const QByteArray content = randomBytes(20000);
    const QString path = m_files.filePath(u"content.bin"_qs);
    writeFile(path, content);
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    SendTools &tools = *form->sendTools;
    tools.sendFile(path);
    // 500 of 20000 bytes: at 9600 baud about half a second into a file of some 21 seconds, so the
    // end comes in the middle of it.
    QTRY_VERIFY(m_peer->received().size() >= 500);
    end(ending, *form, tools.cancelFileButton, [&] { return tools.isSendingFile(); });
    QVERIFY(!tools.isSendingFile());
    const qint64 sent = tools.sentFileBytes();
    // Bytes already handed over get time to arrive, and a piece sent after the end would show as a
    // surplus below.
    QTest::qWait(300);
    QVERIFY(sent < content.size());
    QCOMPARE(tools.statusLabel->text(), status.arg(sent));
    // The last piece may have gone into the line as it vanished.
    const QByteArray received = m_peer->received();
    if (ending == Ending::DeviceLost)
        QVERIFY(received.size() <= sent);
    else
        QCOMPARE(received.size(), sent);
    // Checks that the bytes received are the beginning of the file, with no gap or change,
    // whatever their number.
    QVERIFY(received == content.left(received.size()));
    // A lost device is said once, by the main window.
    QCOMPARE(m_boxes->boxes().size(), ending == Ending::DeviceLost ? 1 : 0);
    verifyUnlocked(*form);
}

void TestSendTools::fileRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::newRow("a file that is not there")
        << u"missing.bin"_qs << u"cannot be read: No such file or directory."_qs;
    QTest::newRow("a folder") << u"folder"_qs << u"cannot be read: it is a folder."_qs;
    // Unlike the two rows above, this one is not turned away as unreadable: the text tells of a
    // send that stopped, at 0 bytes.
    QTest::newRow("a named pipe that no program writes to")
        << u"pipe"_qs << u"stopped after 0 bytes.\na named pipe that no program writes to"_qs;
}

// Said in one box, and nothing is sent or left locked.
void TestSendTools::fileRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, said);
    const QString path = m_files.filePath(name);
    // Clears away a file or pipe of that name. For a folder left from before, remove fails and
    // changes nothing, and mkpath accepts one that exists.
    QFile::remove(path);
    if (name == u"folder")
        QVERIFY(QDir(m_files.path()).mkpath(name));
    if (name == u"pipe")
        QVERIFY(rfid::test::makeNamedPipe(path));
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    form->sendTools->sendFile(path);
    // The box need not be there when sendFile returns, so it is waited for, with 5 seconds as the
    // limit.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->boxes().size(), 1, 5000);
    const auto box = m_boxes->boxes().first();
    // The two parts of the box are joined by a line break, so the words looked for may stand in
    // either part or run from one into the other.
    const QString shown = box.text + u'\n' + box.informativeText;
    QVERIFY2(shown.contains(said), qPrintable(shown));
    QTest::qWait(100);
    QVERIFY(m_peer->received().isEmpty());
    verifyUnlocked(*form);
}

void TestSendTools::largeFileAsksFirst()
{
    // Sparse: 17 MiB that take no room.
    const QString path = m_files.filePath(u"large.bin"_qs);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(17 * 1024 * 1024));
    }
    std::unique_ptr<MainWindow> form(makeForm());
    open(*form);
    SendTools &tools = *form->sendTools;
    // The answer must be set before sendFile, which asks and gets its answer within the call. That
    // is why the boxes are counted without waiting.
    m_boxes->preferButton(QMessageBox::No);
    tools.sendFile(path);
    QCOMPARE(m_boxes->boxes().size(), 1);
    // 17 * 1024 * 1024 bytes are 17825792, shown as 17.0 MiB.
    QVERIFY2(m_boxes->boxes().first().text.contains(u"large.bin holds 17.0 MiB"),
             qPrintable(m_boxes->boxes().first().text));
    QVERIFY(!tools.isSendingFile());
    QTest::qWait(100);
    QVERIFY(m_peer->received().isEmpty());
    verifyUnlocked(*form);

    m_boxes->preferButton(QMessageBox::Yes);
    tools.sendFile(path);
    // The earlier No is not remembered: the same file is asked about again, which makes two boxes
    // in all.
    QCOMPARE(m_boxes->boxes().size(), 2);
    QVERIFY(tools.isSendingFile());
    QTRY_VERIFY(!m_peer->received().isEmpty());
    // The whole file would take about five hours at 9600 baud, so the test sees the first bytes
    // arrive and then cancels.
    QTest::mouseClick(tools.cancelFileButton, Qt::LeftButton);
    QVERIFY(!tools.isSendingFile());
}

// Written out in place of QTEST_MAIN because the environment has to be changed before the
// application and the first QSettings exist. The temporary folder is declared first and so removed
// last, after the test and the application are gone.
int main(int argc, char *argv[])
{
    // A first start: nothing remembered, and nothing of the user's touched.
    QTemporaryDir config;
    // Without the folder nothing is run, since init would then clear settings somewhere else.
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed before it.
    TestSendTools test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendtools.moc"
