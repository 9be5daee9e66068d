/*
 * Drives Form1 with mouse clicks, list picks and typed text while a scripted peer holds the other
 * end of a pseudo-terminal. init() gives every test, and every data row, a new peer and a new
 * answerer for message boxes; cleanup() deletes both. A test builds its form with makeForm(),
 * usually opens the port with open(), and then compares what the peer received, what the form
 * shows and which boxes came up. Since boxes and bytes may arrive after the click returns, they
 * are awaited with a timeout, and a fixed wait is used where nothing more may come.
 */
#include "Modal.h"
#include "Pty.h"
#include "app/Form1.h"
#include "app/Indicator.h"
#include "app/PickList.h"
#include "core/SharedState.h"
#include "serial/SerialComponent.h"
#include "widgets/ReceiveView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using rfid::app::Form1;
using rfid::test::ModalAnswerer;
using rfid::test::ScriptedPeer;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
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
    void paste_data();
    void paste();

private:
    Form1 *makeForm(const QString &device);
    void open(Form1 &form);

    ScriptedPeer *m_peer = nullptr;
    ModalAnswerer *m_boxes = nullptr;
};

void TestForm1::init()
{
    // These two are shared by the whole process, so they are reset here in case a test ended early
    // and left them set.
    rfid::FunctionBusy = false;
    rfid::CurrentFunction = 0;
    m_peer = new ScriptedPeer;
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
    m_boxes = new ModalAnswerer;
    // Active before a test does anything, so that a box raised by a click is answered and does not
    // hold up the test.
    m_boxes->answerBoxes();
}

void TestForm1::cleanup()
{
    delete m_boxes;
    delete m_peer;
}

Form1 *TestForm1::makeForm(const QString &device)
{
    // The port number is ignored: whichever COM port is picked, the form gets the same device
    // path.
    auto *form = new Form1([device](int) { return device; });
    // Closing the form deletes it, so a test that keeps it in a unique_ptr must not close it.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

void TestForm1::open(Form1 &form)
{
    QTest::mouseClick(form.Command3, Qt::LeftButton);
    // The port has to be open as soon as the click returns. A failure here leaves only this
    // helper: the calling test is marked failed but runs on.
    QVERIFY(form.MSComm1->portOpen());
}

void TestForm1::startState()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    QVERIFY(form->windowTitle().startsWith(u"RFID Software            "));
    QCOMPARE(form->Combo1->currentText(), u"COM3"_qs);
    QCOMPARE(form->Combo1->count(), 15);
    QCOMPARE(form->MSComm1->commPort(), 3);
    QCOMPARE(form->Combo2->currentText(), u"9600"_qs);
    // No list item is current although the box shows 9600: the text is set without a choice from
    // the list.
    QCOMPARE(form->Combo2->currentIndex(), -1);
    QCOMPARE(form->MSComm1->settings(), u"9600,n,8,1"_qs);
    QCOMPARE(form->Command3->text(), u"Open"_qs);
    QCOMPARE(form->Shape2->backColor(), QColor(Qt::black));
    for (QPushButton *b : form->Command4)
        QVERIFY(!b->isEnabled());
    QVERIFY(!form->Command1->isEnabled());
    QVERIFY(!form->Check2[0]->isChecked());
    QVERIFY(!form->Check2[1]->isChecked());
    QVERIFY(form->Text1->text().isEmpty());
    QVERIFY(form->Text2->toPlainText().isEmpty());
    QVERIFY(!form->MSComm1->portOpen());
    QVERIFY(form->Command6->isEnabled());
    QCOMPARE(form->findChild<QPushButton *>(u"Command4_5"_qs)->text(), u"W/R Card"_qs);
}

void TestForm1::openAndClose()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    QCOMPARE(form->Command3->text(), u"CLOSE COM"_qs);
    QCOMPARE(form->Shape2->backColor(), QColor(Qt::red));
    for (QPushButton *b : form->Command4)
        QVERIFY(b->isEnabled());
    QVERIFY(form->Command1->isEnabled());

    QTest::mouseClick(form->Command3, Qt::LeftButton);
    QVERIFY(!form->MSComm1->portOpen());
    // A closed port gives "OPEN COM", while a form whose port was not opened yet says "Open";
    // missingDevice() and busyDevice() use this to show that a failed opening left the button as
    // it was.
    QCOMPARE(form->Command3->text(), u"OPEN COM"_qs);
    QCOMPARE(form->Shape2->backColor(), QColor(Qt::black));
    for (QPushButton *b : form->Command4)
        QVERIFY(!b->isEnabled());
    QVERIFY(!form->Command1->isEnabled());
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestForm1::missingDevice()
{
    std::unique_ptr<Form1> form(makeForm(u"/dev/rfidtool-missing"_qs));
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    const auto box = m_boxes->boxes().first();
    QCOMPARE(box.title, u"COM ERROR"_qs);
    QCOMPARE(box.text, u"Com doesn't exist or is already used by other software"_qs);
    QVERIFY(box.informativeText.contains(u"/dev/rfidtool-missing"));
    QVERIFY(!box.hasIcon);
    QCOMPARE(box.buttons.size(), 1);
    // The caption, the indicator and the disabled button are those of startState(): the failed
    // attempt changed nothing.
    QCOMPARE(form->Command3->text(), u"Open"_qs);
    QCOMPARE(form->Shape2->backColor(), QColor(Qt::black));
    QVERIFY(!form->Command1->isEnabled());
}

void TestForm1::busyDevice()
{
    std::unique_ptr<Form1> first(makeForm(m_peer->slavePath()));
    std::unique_ptr<Form1> second(makeForm(m_peer->slavePath()));
    open(*first);
    // Both forms lead to the same device, which the first one holds open.
    QTest::mouseClick(second->Command3, Qt::LeftButton);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().title, u"COM ERROR"_qs);
    QVERIFY(!second->MSComm1->portOpen());
    QCOMPARE(second->Command3->text(), u"Open"_qs);
}

void TestForm1::portPickedWhileOpen()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->Combo1->setCurrentIndex(6);
    // setCurrentIndex() does not emit activated(), which reports a user's choice, so the test
    // emits it. The items start at COM1: index 6 is COM7.
    emit form->Combo1->activated(6);
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, u"Please close the port first"_qs);
    QCOMPARE(m_boxes->boxes().first().title, u"Error"_qs);
    // The list keeps showing the refused choice while the component stays on port 3, so the two
    // differ from here on.
    QCOMPARE(form->Combo1->currentText(), u"COM7"_qs);
    QCOMPARE(form->MSComm1->commPort(), 3);

    // Closed again, the old port opens until an item is picked again.
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    open(*form);
    QCOMPARE(form->MSComm1->commPort(), 3);
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    // The list still shows COM7, and picking the same item again is what applies it now that the
    // port is closed.
    emit form->Combo1->activated(6);
    QCOMPARE(form->MSComm1->commPort(), 7);
}

void TestForm1::typedTextIsNeverApplied()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    // Key events go to the focus widget of the active window, so the window must be active before
    // focus is set.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QLineEdit *edit = form->Combo1->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, u"COM4"_qs);
    // Return, and then the move of the focus to Text2, are the two ways typed text could be taken
    // over; the port and the rate must survive both.
    QTest::keyClick(edit, Qt::Key_Return);
    form->Text2->setFocus();
    QLineEdit *rate = form->Combo2->lineEdit();
    rate->setFocus();
    rate->selectAll();
    QTest::keyClicks(rate, u"19200"_qs);
    QTest::keyClick(rate, Qt::Key_Return);
    form->Text2->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(form->MSComm1->commPort(), 3);
    QCOMPARE(form->MSComm1->settings(), u"9600,n,8,1"_qs);
}

void TestForm1::ratePickedWhileOpenAppliesAtOnce()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->Combo2->setCurrentIndex(5);
    emit form->Combo2->activated(5);
    QCOMPARE(form->MSComm1->settings(), u"115200,n,8,1"_qs);
    // settings() tells only what the component believes. Terminal attributes belong to the device
    // and not to one descriptor, so a second descriptor on the same path shows the rate really
    // set.
    const int fd = ::open(m_peer->slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY);
    QVERIFY(fd >= 0);
    termios tio{};
    QCOMPARE(tcgetattr(fd, &tio), 0);
    ::close(fd);
    QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestForm1::deviceLossWhileOpen()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    // With the master end gone the slave is hung up, which stands for a device that disappears.
    m_peer->closeMaster();
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    const auto box = m_boxes->boxes().first();
    QCOMPARE(box.title, u"COM ERROR"_qs);
    QVERIFY(box.informativeText.contains(m_peer->slavePath()));
    QCOMPARE(form->Command3->text(), u"OPEN COM"_qs);
    QCOMPARE(form->Shape2->backColor(), QColor(Qt::black));
    QVERIFY(!form->Command1->isEnabled());
    QVERIFY(!form->Command4[0]->isEnabled());
    // Leaves time for a second report of the same loss; there must still be one box.
    QTest::qWait(200);
    QCOMPARE(m_boxes->boxes().size(), 1);

    // The device is back (a new peer under the same port number).
    ScriptedPeer back;
    QString error;
    QVERIFY(back.start(&error));
    std::unique_ptr<Form1> again(makeForm(back.slavePath()));
    open(*again);
}

// written is all that may reach the peer, and empty means nothing may. boxText is a part of the
// expected box text; when it is empty, no box is waited for.
void TestForm1::send_data()
{
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("boxText");

    QTest::newRow("empty, text mode")
        << false << QString() << QByteArray() << u"Enter Data First"_qs;
    QTest::newRow("empty, hex mode") << true << QString() << QByteArray() << u"Enter Data First"_qs;
    // Spaces are not an empty Send Area: in hex mode they hold no token and give a different
    // message, and in text mode (next row) they are sent as three bytes.
    QTest::newRow("spaces, hex mode") << true << u"   "_qs << QByteArray() << u"Out of range"_qs;
    QTest::newRow("spaces, text mode") << false << u"   "_qs << QByteArray("   ") << QString();
    // Extra spaces are skipped, lower case is accepted and a single digit is a whole byte: "2"
    // becomes 02.
    QTest::newRow("runs of spaces") << true << u"  ab  2   FF "_qs << hex("AB02FF") << QString();
    // 100 does not fit in a byte, and the valid AB before it is not sent either: the text goes out
    // whole or not at all.
    QTest::newRow("overflow sends nothing") << true << u"AB 100"_qs << QByteArray() << u"100"_qs;
    // A token counts as far as its leading hex digits go: "ZZ" has none and gives 00, "1G" gives
    // 01.
    QTest::newRow("token rule") << true << u"AB ZZ 1G"_qs << hex("AB0001") << QString();
    QTest::newRow("text mode") << false << u"AB 02"_qs << hex("4142203032") << QString();
    QTest::newRow("text line break is CR LF")
        << false << u"a\nb"_qs << QByteArray("a\r\nb") << QString();
    // The euro sign is 80 in Windows-1252, where Latin-1 has no code for it; the accented letter
    // is E9 in both.
    QTest::newRow("text Windows-1252") << false << u"\u20AC\u00E9"_qs << hex("80E9") << QString();
    QTest::newRow("no-break space stays A0")
        << false << u"a\u00A0b"_qs << hex("61A062") << QString();
    QTest::newRow("text without code sends nothing")
        << false << u"ok \u4E2D"_qs << QByteArray() << u"U+4E2D"_qs;
}

void TestForm1::send()
{
    QFETCH(bool, hexMode);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QFETCH(QString, boxText);

    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->Check2[1]->setChecked(hexMode);
    form->Text2->setPlainText(text);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    if (!boxText.isEmpty()) {
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
        QVERIFY2(m_boxes->boxes().first().text.contains(boxText),
                 qPrintable(m_boxes->boxes().first().text));
        const QString title = m_boxes->boxes().first().title;
        QVERIFY(title == u"Tips" || title == u"RFID Software");
    }
    if (!written.isEmpty())
        QVERIFY(m_peer->waitForReceived(written.size()));
    // waitForReceived() returns once enough bytes are there. The extra wait lets surplus bytes
    // arrive, or any at all where none are expected, so that the comparison catches them.
    QTest::qWait(100);
    QCOMPARE(m_peer->received(), written);
    // The Send Area keeps its text.
    QCOMPARE(form->sendAreaText(), QString(text).replace(u"\n"_qs, u"\r\n"_qs));
}

void TestForm1::receive_data()
{
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain skips 00") << false << hex("410042") << u"AB"_qs;
    // Each byte is followed by a space, the last one too, so the text of later bytes can simply be
    // appended.
    QTest::newRow("hex shows all") << true << hex("410042") << u"41 00 42 "_qs;
    QTest::newRow("plain Windows-1252") << false << hex("80FF") << u"\u20AC\u00FF"_qs;
}

void TestForm1::receive()
{
    QFETCH(bool, hexMode);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->Check2[0]->setChecked(hexMode);
    m_peer->send(bytes);
    QTRY_COMPARE(form->Text1->text(), shown);
    // The second send shows that new bytes are added to the text and do not replace it.
    m_peer->send(bytes);
    QTRY_COMPARE(form->Text1->text(), shown + shown);
}

void TestForm1::burstsWithinTheWaitJoin()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->Check2[0]->setChecked(true);
    m_peer->send(hex("AB02"));
    QTest::qWait(20);
    m_peer->send(hex("FC"));
    // The two sends, 20 ms apart, must show as one unbroken run of bytes.
    QTRY_COMPARE(form->Text1->text(), u"AB 02 FC "_qs);
}

void TestForm1::bytesStayWhileAFunctionRuns()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    // While this is set the form must leave arriving bytes in the input buffer, where a running
    // function would read them.
    rfid::FunctionBusy = true;
    m_peer->send(hex("0102030405"));
    // Long enough for the form to have fetched the bytes if it were going to; all five must still
    // be counted in the buffer.
    QTest::qWait(400);
    QVERIFY(form->Text1->text().isEmpty());
    QCOMPARE(form->MSComm1->inBufferCount(), 5);
    form->EmptyInputBuffer();
    QCOMPARE(form->MSComm1->inBufferCount(), 0);
    rfid::FunctionBusy = false;
}

void TestForm1::clearButtons()
{
    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    m_peer->send("abc");
    QTRY_COMPARE(form->Text1->text(), u"abc"_qs);
    form->Text2->setPlainText(u"xyz"_qs);
    // Command2 empties the Receive Area alone and Command5 the Send Area alone, so the other text
    // is checked in between.
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    QVERIFY(form->Text1->text().isEmpty());
    QCOMPARE(form->Text2->toPlainText(), u"xyz"_qs);
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    QVERIFY(form->Text2->toPlainText().isEmpty());
    QVERIFY(m_peer->received().isEmpty());
}

void TestForm1::paste_data()
{
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("boxText");

    QString megabyte;
    QByteArray megabyteBytes;
    // The expected bytes are built along with the text, as each line break is sent as CR LF and
    // the byte count is thus larger than the character count.
    for (int i = 0; megabyte.size() < 1024 * 1024; ++i) {
        const QString line = QStringLiteral("line %1 of the pasted text\n").arg(i);
        megabyte += line;
        megabyteBytes += line.toLatin1().replace("\n", "\r\n");
    }
    QString hexMegabyte;
    // Nine characters make three tokens, so this ends with 349,527 tokens, far above the limit of
    // 32,767.
    while (hexMegabyte.size() < 1024 * 1024)
        hexMegabyte += u"41 42 43 "_qs;
    QString tokens40k;
    for (int i = 0; i < 40000; ++i)
        tokens40k += u"5A "_qs;
    QString tokens32767;
    for (int i = 0; i < 32767; ++i)
        tokens32767 += u"5A "_qs;

    QTest::newRow("1 MB of text") << false << megabyte << megabyteBytes << QString();
    QTest::newRow("1 MB of hex text") << true << hexMegabyte << QByteArray() << u"32767"_qs;
    QTest::newRow("40,000 tokens") << true << tokens40k << QByteArray() << u"32767"_qs;
    // The largest count that is sent; the row above, with 40,000 tokens, is refused whole. 5A is
    // the letter Z.
    QTest::newRow("32,767 tokens") << true << tokens32767 << QByteArray(32767, 'Z') << QString();
    // The bad token comes last, so this row shows that the whole text is checked before the first
    // byte is written.
    QTest::newRow("three-digit token at the end")
        << true << u"AB 02 01 ABC"_qs << QByteArray() << u"ABC"_qs;
    QTest::newRow("character outside the code page")
        << false << u"caf\u00E9 \u2603"_qs << QByteArray() << u"U+2603"_qs;
    // Line breaks separate tokens just as spaces do, and the one at the end adds no byte.
    QTest::newRow("multi-line hex") << true << u"AB 02\n01\n"_qs << hex("AB0201") << QString();
}

void TestForm1::paste()
{
    QFETCH(bool, hexMode);
    QFETCH(QString, pasted);
    QFETCH(QByteArray, written);
    QFETCH(QString, boxText);

    std::unique_ptr<Form1> form(makeForm(m_peer->slavePath()));
    open(*form);
    form->Check2[1]->setChecked(hexMode);
    QApplication::clipboard()->setText(pasted);
    form->Text2->setFocus();
    form->Text2->paste(); // the context menu's Paste: no key filter on the way
    // The pasted text must arrive whole and unchanged; line breaks become CR LF only when it is
    // sent.
    QCOMPARE(form->Text2->toPlainText(), pasted);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    if (!boxText.isEmpty()) {
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
        QVERIFY2(m_boxes->boxes().first().text.contains(boxText),
                 qPrintable(m_boxes->boxes().first().text));
    }
    // The long limit is for the megabyte row, which has to pass through the terminal completely.
    if (!written.isEmpty())
        QVERIFY(m_peer->waitForReceived(written.size(), 10000));
    QTest::qWait(100);
    // Comparing the sizes first makes a short or overlong transfer fail with two plain numbers.
    QCOMPARE(m_peer->received().size(), written.size());
    QCOMPARE(m_peer->received(), written);
}

// The forms and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
