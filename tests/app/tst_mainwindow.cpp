/*
 * Drives a MainWindow through its widgets and checks what reaches a ScriptedPeer at the other end
 * of the line. Before each test or data row init() starts a fresh peer and a ModalAnswerer that
 * answers and records message boxes; the test then makes a form over the peer's device, acts on it
 * and compares bytes, captions and recorded boxes. The form is a local of the test and is gone
 * before cleanup() deletes the peer and the answerer. Much of the outcome arrives through the
 * event loop, hence the retrying comparisons and short waits.
 */
#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Modal.h"
#include "Pty.h"
#include "app/Indicator.h"
#include "app/MainWindow.h"
#include "app/PickList.h"
#include "serial/Port.h"
#include "widgets/ElidingLineEdit.h"
#include "widgets/ReceiveView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <thread>
#include <unistd.h>

using rfid::app::MainWindow;
using rfid::test::ModalAnswerer;
using rfid::test::ScriptedPeer;

namespace {

// How the text reaches the Send Area.
enum class Entry { Set, Pasted };

} // namespace

// Makes Entry usable as a data column in addColumn() and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Entry)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void functionButtons_data();
    void functionButtons();
    void openAndClose();
    void missingDevice();
    void busyDevice();
    void portPickedWhileOpen();
    void typedTextIsNeverApplied();
    void ratePickedWhileOpenAppliesAtOnce();
    void deviceLossWhileOpen();

    void send_data();
    void send();
    void receive_data();
    void receive();
    void burstsWithinTheWaitJoin();
    void bytesStayWhileAFunctionRuns();
    void clearButtons();

private:
    MainWindow *makeForm(const QString &device);
    void open(MainWindow &form);

    // Made by init() and deleted by cleanup() around each test and each data row, so received()
    // starts empty every time.
    ScriptedPeer *m_peer = nullptr;
    ModalAnswerer *m_boxes = nullptr;
};

void TestMainWindow::init()
{
    m_peer = new ScriptedPeer;
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
    m_boxes = new ModalAnswerer;
    // Set before a form exists, so that a modal box raised by any later step is answered and does
    // not hold up the test.
    m_boxes->answerBoxes();
}

void TestMainWindow::cleanup()
{
    delete m_boxes;
    delete m_peer;
}

// Makes a shown form whose port numbers all lead to the one given device, whichever COM item is
// picked. The caller owns it. The tests keep it in a unique_ptr and must not close it: with
// WA_DeleteOnClose a close deletes the form, and the unique_ptr would then delete it a second
// time.
MainWindow *TestMainWindow::makeForm(const QString &device)
{
    // No system devices: the list holds COM1 to COM15 only.
    auto *form = new MainWindow([device](int) { return device; },
                                [] { return QList<rfid::serial::SystemPort>(); });
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

// Opens the port through the shared helper, which returns an empty string on success and otherwise
// the reason. A failing check here marks the test as failed but returns only from this function;
// the calling test goes on to its next line.
void TestMainWindow::open(MainWindow &form)
{
    const QString failed = rfid::test::openPort(form, *m_boxes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestMainWindow::startState()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    QVERIFY(form->windowTitle().startsWith(u"RFID Software            "));
    QCOMPARE(form->portList->currentText(), u"COM3"_qs);
    QCOMPARE(form->portList->count(), 15);
    QCOMPARE(form->port().portNumber(), 3);
    QCOMPARE(form->baudList->currentText(), u"9600"_qs);
    // The box shows 9600 although no item is selected, not even the 9600 in the list. The rate in
    // effect comes from the port's own default, checked below.
    QCOMPARE(form->baudList->currentIndex(), -1);
    QStringList rates;
    for (int i = 0; i < form->baudList->count(); ++i)
        rates.append(form->baudList->itemText(i));
    QCOMPARE(rates, (QStringList{u"1200"_qs, u"2400"_qs, u"4800"_qs, u"9600"_qs, u"38400"_qs,
                                 u"115200"_qs}));
    QCOMPARE(form->port().lineSettings().baudRate, 9600);
    QCOMPARE(form->openButton->text(), u"Open"_qs);
    QCOMPARE(form->portIndicator->backColor(), QColor(Qt::black));
    for (QPushButton *b : form->functionButtons)
        QVERIFY(!b->isEnabled());
    QVERIFY(!form->sendButton->isEnabled());
    QVERIFY(!form->receiveHexBox->isChecked());
    QVERIFY(!form->sendHexBox->isChecked());
    QVERIFY(form->receiveArea->text().isEmpty());
    QVERIFY(form->sendArea->toPlainText().isEmpty());
    QVERIFY(!form->port().isOpen());
    QVERIFY(form->informationButton->isEnabled());
    QCOMPARE(form->findChild<QPushButton *>(u"Command4_5"_qs)->text(), u"W/R Card"_qs);
}

// The places form a grid: columns at x = 10 and 96, rows 45 apart from y = 26, so 26, 71, 116 and
// 161.
void TestMainWindow::functionButtons_data()
{
    using rfid::core::Function;
    QTest::addColumn<Function>("function");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("place"); // in the Function frame
    QTest::newRow("Card Type, top left")
        << Function::CardType << u"Command4_0"_qs << u"Card Type"_qs << QPoint(10, 26);
    QTest::newRow("Card SN, top right")
        << Function::CardSerialNumbers << u"Command4_1"_qs << u"Card SN"_qs << QPoint(96, 26);
    QTest::newRow("Add2List, second row left")
        << Function::AddToList << u"Command4_2"_qs << u"Add2List"_qs << QPoint(10, 71);
    QTest::newRow("ReMovList, second row right")
        << Function::RemoveFromList << u"Command4_3"_qs << u"ReMovList"_qs << QPoint(96, 71);
    QTest::newRow("IfInList, third row left")
        << Function::CheckList << u"Command4_4"_qs << u"IfInList"_qs << QPoint(10, 116);
    QTest::newRow("W/R Card, third row right")
        << Function::CardBlock << u"Command4_5"_qs << u"W/R Card"_qs << QPoint(96, 116);
    QTest::newRow("W/R EEP, alone on the last row")
        << Function::Eeprom << u"Command4_6"_qs << u"W/R EEP"_qs << QPoint(10, 161);
}

// Each function's button: found by its object name, with its caption as text
// and accessible name, in its place, and the one functionButton() gives.
void TestMainWindow::functionButtons()
{
    QFETCH(rfid::core::Function, function);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(QPoint, place);
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    auto *button = form->functionFrame->findChild<QPushButton *>(objectName);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->accessibleName(), caption);
    QCOMPARE(button->pos(), place);
    QCOMPARE(form->functionButton(function), button);
}

void TestMainWindow::openAndClose()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    QCOMPARE(form->openButton->text(), u"CLOSE COM"_qs);
    QCOMPARE(form->portIndicator->backColor(), QColor(Qt::red));
    for (QPushButton *b : form->functionButtons)
        QVERIFY(b->isEnabled());
    QVERIFY(form->sendButton->isEnabled());

    QTest::mouseClick(form->openButton, Qt::LeftButton);
    QVERIFY(!form->port().isOpen());
    // After a close the caption is "OPEN COM", not the "Open" of a form whose port has not been
    // opened yet.
    QCOMPARE(form->openButton->text(), u"OPEN COM"_qs);
    QCOMPARE(form->portIndicator->backColor(), QColor(Qt::black));
    for (QPushButton *b : form->functionButtons)
        QVERIFY(!b->isEnabled());
    QVERIFY(!form->sendButton->isEnabled());
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestMainWindow::missingDevice()
{
    std::unique_ptr<MainWindow> form(makeForm(u"/dev/rfidtool-missing"_qs));
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    // Retried, because the box is answered and recorded through the event loop.
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    const auto box = m_boxes->boxes().first();
    QCOMPARE(box.title, u"COM ERROR"_qs);
    QCOMPARE(box.text, u"Com doesn't exist or is already used by other software"_qs);
    QVERIFY(box.informativeText.contains(u"/dev/rfidtool-missing"));
    QVERIFY(!box.hasIcon);
    QCOMPARE(box.buttons.size(), 1);
    // A failed attempt leaves the form as it started: the caption is still "Open", since nothing
    // was opened that could be closed.
    QCOMPARE(form->openButton->text(), u"Open"_qs);
    QCOMPARE(form->portIndicator->backColor(), QColor(Qt::black));
    QVERIFY(!form->sendButton->isEnabled());
    // The next step, as rfidtool-cli gives it.
    QVERIFY2(box.informativeText.endsWith(
                 u"\nSee the ports in the port list; map COM3 to a device with "
                 u"RFIDTOOL_COM3=PATH, or name the device with --port PATH."_qs),
             qPrintable(box.informativeText));

    // A device given by path: too long for the list, which shows its start
    // and end, and the whole path as its tooltip.
    const QString path = u"/tmp/rfidtool-missing/a-long-directory/COM3"_qs;
    // Drops the first box, so that the count of 1 below stands for the new one.
    m_boxes->clear();
    // No click follows: start() itself tries to open the given path, and the box reports the
    // failure.
    form->start(rfid::app::StartOptions{path, 0, true, {}});
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    // The hint leaves out the RFIDTOOL_COM3 mapping here, as a device named by its path has no COM
    // number to map.
    QVERIFY2(m_boxes->boxes().first().informativeText.endsWith(
                 u"\nSee the ports in the port list, or name the device with --port PATH."_qs),
             qPrintable(m_boxes->boxes().first().informativeText));
    QCOMPARE(form->portList->currentText(), path);
    QCOMPARE(form->portList->toolTip(), path);
    auto *field = qobject_cast<rfid::widgets::ElidingLineEdit *>(form->portList->lineEdit());
    QVERIFY(field);
    // Takes the focus away from the port list, so that the field is read as it looks when nobody
    // is editing it.
    form->openButton->setFocus();
    const QString shown = field->shownText();
    // Only the two ends and the ellipsis are checked; how much of the path fits between them
    // depends on the font and the width.
    QVERIFY2(shown.startsWith(u"/tm"_qs) && shown.endsWith(u"M3"_qs) && shown.contains(u'…'),
             qPrintable(shown));
}

// Two forms share one device. The second has to be refused while the first holds it, and its
// caption stays "Open".
void TestMainWindow::busyDevice()
{
    std::unique_ptr<MainWindow> first(makeForm(m_peer->slavePath()));
    std::unique_ptr<MainWindow> second(makeForm(m_peer->slavePath()));
    open(*first);
    QTest::mouseClick(second->openButton, Qt::LeftButton);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().title, u"COM ERROR"_qs);
    QVERIFY(!second->port().isOpen());
    QCOMPARE(second->openButton->text(), u"Open"_qs);
}

void TestMainWindow::portPickedWhileOpen()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->portList->setCurrentIndex(6);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
    // test emits it. Index 6 is COM7, as the list starts at COM1.
    emit form->portList->activated(6);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, u"Please close the port first"_qs);
    QCOMPARE(m_boxes->boxes().first().title, u"Error"_qs);
    // List and port differ on purpose here: the list keeps the refused pick, COM7, while the port
    // stays on number 3.
    QCOMPARE(form->portList->currentText(), u"COM7"_qs);
    QCOMPARE(form->port().portNumber(), 3);

    // Closed again, the old port opens until an item is picked again.
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    open(*form);
    QCOMPARE(form->port().portNumber(), 3);
    QTest::mouseClick(form->openButton, Qt::LeftButton);
    // The same index as before, but now with the port closed: this time the pick is applied and
    // the number becomes 7.
    emit form->portList->activated(6);
    QCOMPARE(form->port().portNumber(), 7);
}

void TestMainWindow::typedTextIsNeverApplied()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    // Key events and focus changes need an active window; without it the typed text might not be
    // committed the way a user would do it.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QLineEdit *edit = form->portList->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, u"COM4"_qs);
    // Return and the loss of focus on the next line are the two ways an editable combo box takes
    // typed text. Neither may reach the port.
    QTest::keyClick(edit, Qt::Key_Return);
    form->sendArea->setFocus();
    QLineEdit *rate = form->baudList->lineEdit();
    rate->setFocus();
    rate->selectAll();
    // A rate that is not in the list; the port has to stay at 9600.
    QTest::keyClicks(rate, u"19200"_qs);
    QTest::keyClick(rate, Qt::Key_Return);
    form->sendArea->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(form->port().portNumber(), 3);
    QCOMPARE(form->port().lineSettings().baudRate, 9600);
}

void TestMainWindow::ratePickedWhileOpenAppliesAtOnce()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    // Index 5 is the last rate, 115200. As with the port list, the signal has to be emitted by
    // hand.
    form->baudList->setCurrentIndex(5);
    emit form->baudList->activated(5);
    QCOMPARE(form->port().lineSettings().baudRate, 115200);
    // Asks the terminal device itself for its speed, so a change that was only stored in the
    // port's settings would fail here.
    QCOMPARE(rfid::test::lineSpeed(m_peer->slavePath()), speed_t(B115200));
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestMainWindow::deviceLossWhileOpen()
{
    // The port number stays; the device behind it changes when it comes back.
    auto device = std::make_shared<QString>(m_peer->slavePath());
    // The resolver shares the string with the test and reads it at each call. Changing the string
    // later redirects the same form to another device, which makeForm() with its copied name
    // cannot do.
    auto form = std::make_unique<MainWindow>([device](int) { return *device; });
    form->show();
    open(*form);
    // Closing the master side hangs up the line. Nobody clicks anything: the form has to notice
    // the loss by itself.
    m_peer->closeMaster();
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    const auto box = m_boxes->boxes().first();
    QCOMPARE(box.title, u"COM ERROR"_qs);
    QVERIFY(box.informativeText.contains(m_peer->slavePath()));
    QCOMPARE(form->openButton->text(), u"OPEN COM"_qs);
    QCOMPARE(form->portIndicator->backColor(), QColor(Qt::black));
    QVERIFY(!form->sendButton->isEnabled());
    QVERIFY(!form->functionButtons[0]->isEnabled());
    // A loss is reported once. The wait leaves time for a second box, which must not come.
    QTest::qWait(200);
    QCOMPARE(m_boxes->boxes().size(), 1);

    // The device is back (a new peer under the same port number): the same
    // window opens it again, keeps it open past several of the port's
    // periodic checks (every 250 ms), and bytes go both ways.
    ScriptedPeer back;
    QString error;
    QVERIFY2(back.start(&error), qPrintable(error));
    *device = back.slavePath();
    open(*form);
    // 800 ms spans three of the 250 ms checks, at 250, 500 and 750 ms.
    QTest::qWait(800);
    QVERIFY(form->port().isOpen());
    QCOMPARE(form->openButton->text(), u"CLOSE COM"_qs);
    // Still the one box from the loss; reopening added none.
    QCOMPARE(m_boxes->boxes().size(), 1);
    // Scripts the peer: on receiving AB 02 01 it answers AB 04 01 04 00, which proves both
    // directions with one click.
    back.expect(hex("AB0201"), hex("AB04010400"));
    form->receiveHexBox->setChecked(true);
    form->sendHexBox->setChecked(true);
    form->sendArea->setPlainText(u"AB 02 01"_qs);
    QTest::mouseClick(form->sendButton, Qt::LeftButton);
    QTRY_COMPARE(form->receiveArea->text(), u"AB 04 01 04 00 "_qs);
    QCOMPARE(back.received(), hex("AB0201"));
    QCOMPARE(m_boxes->boxes().size(), 1);
}

// The Send button with what the Send Area holds, set as a program sets it
// or pasted by the context menu's Paste, which passes no key filter on the
// way: the bytes that go out, or the box that says why none do.
void TestMainWindow::send_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QString>("text");
    // In each row exactly one of written and boxText is empty: either bytes go out and no box is
    // expected, or a box appears and not a single byte is sent.
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("boxText");

    QTest::newRow("empty, text mode")
        << Entry::Set << false << QString() << QByteArray() << u"Enter Data First"_qs;
    QTest::newRow("empty, hex mode")
        << Entry::Set << true << QString() << QByteArray() << u"Enter Data First"_qs;
    QTest::newRow("spaces, hex mode")
        << Entry::Set << true << u"   "_qs << QByteArray() << u"Out of range"_qs;
    QTest::newRow("spaces, text mode")
        << Entry::Set << false << u"   "_qs << QByteArray("   ") << QString();
    // Extra spaces make no empty tokens, lower case counts as hex, and a single digit is a whole
    // byte: "2" gives 02.
    QTest::newRow("runs of spaces")
        << Entry::Set << true << u"  ab  2   FF "_qs << hex("AB02FF") << QString();
    // 100 hex is 256 and does not fit a byte. The valid AB before it must not go out either.
    QTest::newRow("overflow sends nothing")
        << Entry::Set << true << u"AB 100"_qs << QByteArray() << u"100"_qs;
    // A token counts up to its first character that is no hex digit: "ZZ" has none and gives 00,
    // "1G" gives 01.
    QTest::newRow("token rule") << Entry::Set << true << u"AB ZZ 1G"_qs << hex("AB0001")
                                << QString();
    QTest::newRow("text mode") << Entry::Set << false << u"AB 02"_qs << hex("4142203032")
                               << QString();
    QTest::newRow("text line break is CR LF")
        << Entry::Set << false << u"a\nb"_qs << QByteArray("a\r\nb") << QString();
    QTest::newRow("text Windows-1252")
        << Entry::Set << false << u"\u20AC\u00E9"_qs << hex("80E9") << QString();
    // Must not leave as an ordinary space, 20. QPlainTextEdit::toPlainText() turns U+00A0 into
    // one, so the text to send cannot simply be taken from there.
    QTest::newRow("no-break space stays A0")
        << Entry::Set << false << u"a\u00A0b"_qs << hex("61A062") << QString();
    // One character without a Windows-1252 code holds back the whole text, "ok " included, and the
    // box names it by its code point.
    QTest::newRow("text without code sends nothing")
        << Entry::Set << false << u"ok \u4E2D"_qs << QByteArray() << u"U+4E2D"_qs;

    QString megabyte;
    QByteArray megabyteBytes;
    // Builds text and expected bytes side by side. Each line gains one byte on the way out, as its
    // line feed becomes CR LF.
    for (int i = 0; megabyte.size() < 1024 * 1024; ++i) {
        const QString line = QStringLiteral("line %1 of the pasted text\n").arg(i);
        megabyte += line;
        megabyteBytes += line.toLatin1().replace("\n", "\r\n");
    }
    QString hexMegabyte;
    // Nine characters hold three tokens, so a megabyte comes to some 349,500 tokens, more than ten
    // times the 32767 that may be sent.
    while (hexMegabyte.size() < 1024 * 1024)
        hexMegabyte += u"41 42 43 "_qs;
    QString tokens40k;
    for (int i = 0; i < 40000; ++i)
        tokens40k += u"5A "_qs;
    // Exactly the largest count that still goes out; 5A is the letter Z in the expected bytes. The
    // 40,000 tokens above lie beyond the limit.
    QString tokens32767;
    for (int i = 0; i < 32767; ++i)
        tokens32767 += u"5A "_qs;

    QTest::newRow("1 MB of text") << Entry::Pasted << false << megabyte << megabyteBytes
                                  << QString();
    QTest::newRow("1 MB of hex text")
        << Entry::Pasted << true << hexMegabyte << QByteArray() << u"32767"_qs;
    QTest::newRow("40,000 tokens")
        << Entry::Pasted << true << tokens40k << QByteArray() << u"32767"_qs;
    QTest::newRow("32,767 tokens")
        << Entry::Pasted << true << tokens32767 << QByteArray(32767, 'Z') << QString();
    // The bad token comes last, so this holds only if all tokens are checked before the first byte
    // is written.
    QTest::newRow("three-digit token at the end")
        << Entry::Pasted << true << u"AB 02 01 ABC"_qs << QByteArray() << u"ABC"_qs;
    QTest::newRow("character outside the code page")
        << Entry::Pasted << false << u"caf\u00E9 \u2603"_qs << QByteArray() << u"U+2603"_qs;
    // In hex mode line breaks separate tokens just as spaces do, and the trailing one adds
    // nothing.
    QTest::newRow("multi-line hex")
        << Entry::Pasted << true << u"AB 02\n01\n"_qs << hex("AB0201") << QString();
}

void TestMainWindow::send()
{
    QFETCH(Entry, entry);
    QFETCH(bool, hexMode);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QFETCH(QString, boxText);

    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->sendHexBox->setChecked(hexMode);
    if (entry == Entry::Pasted) {
        QApplication::clipboard()->setText(text);
        form->sendArea->setFocus();
        form->sendArea->paste();
        // Makes sure that the paste delivered the whole text, so that a later mismatch is down to
        // sending.
        QCOMPARE(form->sendArea->toPlainText(), text);
    } else {
        form->sendArea->setPlainText(text);
    }
    QTest::mouseClick(form->sendButton, Qt::LeftButton);
    if (!boxText.isEmpty()) {
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
        QVERIFY2(m_boxes->boxes().first().text.contains(boxText),
                 qPrintable(m_boxes->boxes().first().text));
        const QString title = m_boxes->boxes().first().title;
        QVERIFY(title == u"Tips" || title == u"RFID Software");
    }
    // Waits until the expected number of bytes is there, for at most 10 seconds, which leaves room
    // for the megabyte row.
    if (!written.isEmpty())
        QVERIFY(m_peer->waitForReceived(written.size(), 10000));
    // Leaves time for bytes too many to arrive; in the rows that expect a box it shows that none
    // were sent.
    QTest::qWait(100);
    QCOMPARE(m_peer->received().size(), written.size());
    QCOMPARE(m_peer->received(), written);
    // The Send Area keeps its text.
    QCOMPARE(form->sendAreaText(), QString(text).replace(u"\n"_qs, u"\r\n"_qs));
}

void TestMainWindow::receive_data()
{
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // Without the hex tick a 00 byte leaves no trace, so 41 00 42 reads "AB"; with it each byte
    // becomes two digits and a space.
    QTest::newRow("plain skips 00") << false << hex("410042") << u"AB"_qs;
    QTest::newRow("hex shows all") << true << hex("410042") << u"41 00 42 "_qs;
    QTest::newRow("plain Windows-1252") << false << hex("80FF") << u"\u20AC\u00FF"_qs;
}

void TestMainWindow::receive()
{
    QFETCH(bool, hexMode);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->receiveHexBox->setChecked(hexMode);
    m_peer->send(bytes);
    QTRY_COMPARE(form->receiveArea->text(), shown);
    // The same bytes again: new data is appended and does not replace what is shown.
    m_peer->send(bytes);
    QTRY_COMPARE(form->receiveArea->text(), shown + shown);
}

void TestMainWindow::burstsWithinTheWaitJoin()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->receiveHexBox->setChecked(true);
    // The second burst comes 20 ms after the first, while the receive handler
    // waits out its 200 ms for the rest of a reply: the area shows the two as
    // one chunk and never the first alone.
    m_peer->send(hex("AB02"));
    // Sent from a second thread, because the main thread is busy in its event loop and in the
    // receive handler at that moment.
    std::thread second([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_peer->send(hex("FC"));
    });
    QElapsedTimer waited;
    waited.start();
    // Stops at the first text that appears. Had the first burst been shown alone, the comparison
    // below would find "AB 02 ". After 5 seconds the loop gives up.
    while (form->receiveArea->length() == 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // Joined before the first check, since a failing check returns and destroying a thread that is
    // still joinable ends the program.
    second.join();
    QCOMPARE(form->receiveArea->text(), u"AB 02 FC "_qs);
    QTest::qWait(300);
    QCOMPARE(form->receiveArea->text(), u"AB 02 FC "_qs);
}

void TestMainWindow::bytesStayWhileAFunctionRuns()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    // While the card block window is open its function holds the port: bytes
    // that arrive meanwhile wait in the input buffer for the function.
    bool busy = false;
    // Neither -1 can be a real result, so if the callback never ran, the checks after the click
    // fail.
    qsizetype shown = -1;
    int waiting = -1;
    // Registered before the click, which does not return until the window has closed. That is also
    // why the callback may write to the test's locals by reference.
    m_boxes->onNextWindow([&](QWidget *window) {
        // Puts the work off until the event loop runs again with the window up. With the window as
        // context, the timer is dropped if the window goes first.
        QTimer::singleShot(0, window, [&, window] {
            busy = form->dispatcher().isBusy();
            m_peer->send(hex("0102030405"));
            // Twice the 200 ms that the receive handler waits, so bytes it had taken would be on
            // show by now.
            QTest::qWait(400);
            shown = form->receiveArea->text().size();
            waiting = form->port().bytesAvailable();
            // Ends the function and lets the click below return.
            window->close();
        });
    });
    QTest::mouseClick(form->functionButton(rfid::core::Function::CardBlock), Qt::LeftButton);
    QVERIFY(busy);
    QCOMPARE(shown, 0);
    QCOMPARE(waiting, 5);
    // The function's end empties the buffer: nothing reaches the Receive Area.
    QVERIFY(!form->dispatcher().isBusy());
    QCOMPARE(form->port().bytesAvailable(), 0);
    QTest::qWait(300);
    QVERIFY(form->receiveArea->text().isEmpty());
    // These three bytes are all that the form sent in the whole run.
    QCOMPARE(m_peer->received(), hex("AB0210"));
}

void TestMainWindow::clearButtons()
{
    std::unique_ptr<MainWindow> form(makeForm(m_peer->slavePath()));
    open(*form);
    m_peer->send("abc");
    QTRY_COMPARE(form->receiveArea->text(), u"abc"_qs);
    // Both areas are filled first, so that each button can be seen to empty its own and leave the
    // other alone.
    form->sendArea->setPlainText(u"xyz"_qs);
    QTest::mouseClick(form->clearReceiveButton, Qt::LeftButton);
    QVERIFY(form->receiveArea->text().isEmpty());
    QCOMPARE(form->sendArea->toPlainText(), u"xyz"_qs);
    QTest::mouseClick(form->clearSendButton, Qt::LeftButton);
    QVERIFY(form->sendArea->toPlainText().isEmpty());
    // Clearing is local to the form: nothing goes out on the line.
    QVERIFY(m_peer->received().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
