#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "windows/functions/CardBlockWindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using rfid::test::clearField;
using rfid::test::enter;
using rfid::test::FunctionWindowUser;
using rfid::test::ScriptedPeer;
using rfid::test::typeKeys;
using rfid::windows::CardBlockWindow;

namespace {

constexpr auto kCardWindow = rfid::core::Function::CardBlock;

const QByteArray kEndFunction = hex("AB0210");
const QByteArray kReadStart = hex("AB0A030000FFFFFFFFFFFF");
const QByteArray kWriteStartHead = hex("AB1A040000FFFFFFFFFFFF");

// A ReadBlock data reply: AB 12 03 and the 16 bytes.
QByteArray blockReply(const QByteArray &data)
{
    return hex("AB1203") + data + QByteArray(16 - data.size(), '\0');
}

enum class Press { Read, Write };

} // namespace

class TestCardBlockWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frames_data();
    void frames();
    void replies();
    void refusals_data();
    void refusals();
    void startFieldsAndExit();

private:
    rfid::test::FunctionWindowFixture<ScriptedPeer> m_fixture;
};

void TestCardBlockWindow::init()
{
    m_fixture.init();
}

void TestCardBlockWindow::cleanup()
{
    m_fixture.cleanup();
}

void TestCardBlockWindow::frames_data()
{
    QTest::addColumn<QString>("block");    // keys typed into the emptied field; null: leave "00"
    QTest::addColumn<QString>("keyTypes"); // the Key Type buttons clicked, in order
    QTest::addColumn<QString>("data");
    QTest::addColumn<Press>("press");
    QTest::addColumn<QByteArray>("frame");

    const QByteArray key = hex("FFFFFFFFFFFF");
    const QByteArray zeros16(16, '\0');

    QTest::newRow("Read with the start fields")
        << QString() << QString() << QString() << Press::Read << kReadStart;
    QTest::newRow("Write Hi with the start fields")
        << QString() << QString() << u"Hi"_qs << Press::Write
        << kWriteStartHead + hex("4869") + QByteArray(14, '\0');
    QTest::newRow("Read block 12 is 0C")
        << u"12"_qs << QString() << QString() << Press::Read << hex("AB0A030C00") + key;
    QTest::newRow("Write block 12 is 0C, empty data sixteen 00")
        << u"12"_qs << QString() << QString() << Press::Write << hex("AB1A040C00") + key + zeros16;
    QTest::newRow("block field swallows other keys")
        << u"1xG!2"_qs << QString() << QString() << Press::Read << hex("AB0A030C00") + key;
    QTest::newRow("Read block 255 of an S70")
        << u"255"_qs << QString() << QString() << Press::Read << hex("AB0A03FF00") + key;
    QTest::newRow("Read with key B")
        << QString() << u"B"_qs << QString() << Press::Read << hex("AB0A030001") + key;
    QTest::newRow("Write with key B") << u"5"_qs << u"B"_qs << u"x"_qs << Press::Write
                                      << hex("AB1A040501") + key + "x" + QByteArray(15, '\0');
    QTest::newRow("A again after B")
        << QString() << u"BA"_qs << QString() << Press::Read << kReadStart;
    QTest::newRow("A clicked while selected stays A")
        << QString() << u"A"_qs << QString() << Press::Read << kReadStart;
    QTest::newRow("B clicked twice stays B")
        << QString() << u"BB"_qs << QString() << Press::Read << hex("AB0A030001") + key;
    // Bytes 6 to 8 are K D >> (4B 44 BB): C1 = 4, C2 = B, C3 = B, each with
    // its inverted copy.
    QTest::newRow("consistent trailer goes out")
        << u"7"_qs << QString() << u"ABCDEFKD\u00BB"_qs << Press::Write
        << hex("AB1A040700") + key + hex("4142434445464B44BB") + QByteArray(7, '\0');
}

void TestCardBlockWindow::frames()
{
    QFETCH(QString, block);
    QFETCH(QString, keyTypes);
    QFETCH(QString, data);
    QFETCH(Press, press);
    QFETCH(QByteArray, frame);

    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        if (!block.isNull())
            enter(form->blockEdit, block);
        for (QChar type : keyTypes)
            QTest::mouseClick(type == u'B' ? form->keyBButton : form->keyAButton, Qt::LeftButton);
        QCOMPARE(form->keyBButton->isChecked(), keyTypes.endsWith(u'B'));
        QCOMPARE(form->keyAButton->isChecked(), !keyTypes.endsWith(u'B'));
        typeKeys(form->dataEdit, data);
        QTest::mouseClick(press == Press::Read ? form->readButton : form->writeButton,
                          Qt::LeftButton);
        QVERIFY(m_fixture.peer().waitForReceived(frame.size()));
        // No reply: nothing is appended.
        QCOMPARE(form->resultBox->toPlainText(), QString());
    });
    QCOMPARE(m_fixture.peer().received(), frame + kEndFunction);
    QVERIFY(m_fixture.user().boxes().boxes().isEmpty());
}

void TestCardBlockWindow::replies()
{
    const QByteArray writeHi = kWriteStartHead + hex("4869") + QByteArray(14, '\0');
    m_fixture.peer().expect(kReadStart, blockReply("Hello"));
    m_fixture.peer().expect(kReadStart, hex("AB02FC"));
    m_fixture.peer().expect(kReadStart, blockReply(QByteArray()));
    m_fixture.peer().expect(kReadStart, blockReply("x").left(18)); // 18 bytes: neither
    m_fixture.peer().expect(kReadStart, blockReply(hex("00410042")));
    m_fixture.peer().expect(kReadStart, blockReply("a\nb")); // a lone LF keeps the line whole
    m_fixture.peer().expect(writeHi, hex("AB0204"));
    m_fixture.peer().expect(writeHi, hex("AB02FB"));
    m_fixture.peer().expect(writeHi, hex("AB0204FF")); // the reply, then a stray byte

    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        QTest::mouseClick(form->readButton, Qt::LeftButton);
        // The user's caret at the start stays there while lines are added.
        form->resultBox->moveCursor(QTextCursor::Start);
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(form->readButton, Qt::LeftButton);
        typeKeys(form->dataEdit, u"Hi");
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(form->writeButton, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(),
                 u"Hello\nFail to read\n\nAB\na\u240Ab\nSuccess\nFailed\nSuccess\n"_qs);
        QCOMPARE(form->resultBox->textCursor().position(), 0);

        // Clear empties the Result box and nothing else.
        QTest::mouseClick(form->clearButton, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), QString());
        QCOMPARE(form->dataEdit->text(), u"Hi"_qs);
        QCOMPARE(form->blockEdit->text(), u"00"_qs);
    });
}

void TestCardBlockWindow::refusals_data()
{
    QTest::addColumn<QString>("block"); // null: leave "00"; see enter()
    QTest::addColumn<QString>("key");   // null: leave the factory key; see enter()
    QTest::addColumn<QString>("data");
    QTest::addColumn<Press>("press");
    QTest::addColumn<QString>("named"); // what the box must name

    QTest::newRow("empty block") << u""_qs << QString() << QString() << Press::Read
                                 << u"0 to 255"_qs;
    QTest::newRow("block of spaces")
        << u"   "_qs << QString() << QString() << Press::Write << u"0 to 255"_qs;
    QTest::newRow("hex block on Read")
        << u"0A"_qs << QString() << QString() << Press::Read << u"'A'"_qs;
    QTest::newRow("hex block on Write")
        << u"ff"_qs << QString() << QString() << Press::Write << u"'f'"_qs;
    QTest::newRow("block 256") << u"256"_qs << QString() << QString() << Press::Read
                               << u"no block 256"_qs;
    QTest::newRow("key of four bytes")
        << QString() << u"FFFFFFFF"_qs << QString() << Press::Read << u"4 values"_qs;
    QTest::newRow("key of seven bytes pasted")
        << QString() << u"=1 2 3 4 5 6 7"_qs << QString() << Press::Write << u"7 values"_qs;
    QTest::newRow("key byte of three digits pasted")
        << QString() << u"=FF FF FF FF FF 1FF"_qs << QString() << Press::Read << u"\"1FF\""_qs;
    QTest::newRow("key typed one digit short")
        << QString() << u"A0A1A2A3A4A"_qs << QString() << Press::Write
        << u"six bytes of two hex digits each"_qs;
    QTest::newRow("key typed one digit long")
        << QString() << u"A0A1A2A3A4A5F"_qs << QString() << Press::Read << u"7 values"_qs;
    QTest::newRow("key typed two digits long")
        << QString() << u"A0A1A2A3A4A5F1"_qs << QString() << Press::Write << u"7 values"_qs;
    QTest::newRow("data without a single-byte code")
        << QString() << QString() << u"a\u4E2D"_qs << Press::Write << u"'\u4E2D'"_qs;
    QTest::newRow("typed text on trailer 3")
        << u"3"_qs << QString() << u"hello world"_qs << Press::Write << u"Block 3"_qs;
    QTest::newRow("empty data on S70 trailer 143")
        << u"143"_qs << QString() << QString() << Press::Write << u"Block 143"_qs;
}

void TestCardBlockWindow::refusals()
{
    QFETCH(QString, block);
    QFETCH(QString, key);
    QFETCH(QString, data);
    QFETCH(Press, press);
    QFETCH(QString, named);

    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        if (!block.isNull())
            enter(form->blockEdit, block);
        if (!key.isNull())
            enter(form->keyEdit, key);
        typeKeys(form->dataEdit, data);
        QTest::mouseClick(press == Press::Read ? form->readButton : form->writeButton,
                          Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), QString());
    });
    const auto &boxes = m_fixture.user().boxes().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, u"Error"_qs);
    QVERIFY2(boxes[0].text.contains(named), qPrintable(boxes[0].text));
    QVERIFY(!boxes[0].hasIcon);
    QCOMPARE(boxes[0].buttons, QStringList{u"OK"_qs});
    // Nothing went out before the window closed.
    QCOMPARE(m_fixture.peer().received(), kEndFunction);
}

void TestCardBlockWindow::startFieldsAndExit()
{
    bool exited = false;
    const bool opened = m_fixture.user().inWindow(kCardWindow, [&](QDialog *window) {
        auto *form = qobject_cast<CardBlockWindow *>(window);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), u"Write/Read Card"_qs);
        QCOMPARE(form->blockEdit->text(), u"00"_qs);
        QCOMPARE(form->keyEdit->text(), u"FF FF FF FF FF FF"_qs);
        QCOMPARE(form->dataEdit->text(), QString());
        QCOMPARE(form->keyType(), rfid::core::protocol::KeyType::A);
        QVERIFY(form->keyAButton->isChecked());
        QCOMPARE(form->blockEdit->maxLength(), 3);
        QCOMPARE(form->keyEdit->maxLength(), 20);
        QCOMPARE(form->dataEdit->maxLength(), 16);
        // One backspace removes the last group of the key.
        typeKeys(form->keyEdit, u"\b");
        QCOMPARE(form->keyEdit->text(), u"FF FF FF FF FF "_qs);
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
        exited = !form->isVisible();
    });
    QVERIFY(opened);
    QVERIFY(exited);
    QVERIFY(!m_fixture.user().mainWindow().dispatcher().isBusy());
    QCOMPARE(m_fixture.peer().received(), kEndFunction);
}

QTEST_MAIN(TestCardBlockWindow)
#include "tst_cardblockwindow.moc"
