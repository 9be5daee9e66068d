#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "serial/SerialComponent.h"
#include "widgets/ReceiveView.h"
#include "windows/CardBlockWindow.h"
#include "windows/CardListWindow.h"
#include "windows/EepromWindow.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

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

private:
    ScriptedPeer *m_peer = nullptr;
    FunctionWindowUser *m_user = nullptr;
};

void TestMisbehavingModule::init()
{
    m_peer = new ScriptedPeer;
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
    m_user = new FunctionWindowUser(m_peer->slavePath());
    QVERIFY2(m_user->portOpen(), qPrintable(m_user->openFailure()));
}

void TestMisbehavingModule::cleanup()
{
    delete m_user;
    delete m_peer;
}

void TestMisbehavingModule::replies_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<int>("presses"); // of Read (block) or READ (EEPROM)
    QTest::addColumn<QList<ModuleWrite>>("writes");
    QTest::addColumn<QString>("shown"); // the Result box, or the list of Form3

    const QByteArray hello = blockReply("Hello");
    const QByteArray eeprom = hex("AB06094142430D"); // A B C and a lone CR

    // The exchange reads 200 ms after its command. A reply that comes later
    // stays in the input buffer and is the start of the next read.
    QTest::newRow("block reply 350 ms late, taken by the next Read")
        << Function::CardBlock << 2 << QList<ModuleWrite>{{0, 350, hello}} << u"Hello\n"_qs;
    QTest::newRow("block reply 350 ms late, no further Read")
        << Function::CardBlock << 1 << QList<ModuleWrite>{{0, 350, hello}} << QString();
    QTest::newRow("block reply 350 ms late, then the next Read's own reply")
        << Function::CardBlock << 2 << QList<ModuleWrite>{{0, 350, hello}, {1, 0, hello}}
        << QString();
    // The drain reads while bytes wait, and stops at the first empty buffer.
    QTest::newRow("block reply split 100 ms apart, both halves within the wait")
        << Function::CardBlock << 1
        << QList<ModuleWrite>{{0, 0, hello.left(10)}, {0, 100, hello.sliced(10)}} << u"Hello\n"_qs;
    QTest::newRow("block reply split across the drain, spoiling the next Read")
        << Function::CardBlock << 2
        << QList<ModuleWrite>{{0, 0, hello.left(10)}, {0, 300, hello.sliced(10)}, {1, 0, hello}}
        << QString();
    // A data reply is recognised by its head (AB, its length, its code).
    QTest::newRow("noise byte before a block reply")
        << Function::CardBlock << 1 << QList<ModuleWrite>{{0, 0, hex("5A") + hello}} << QString();
    QTest::newRow("noise byte before an EEPROM reply")
        << Function::Eeprom << 1 << QList<ModuleWrite>{{0, 0, hex("5A") + eeprom}} << QString();
    QTest::newRow("noise byte after an EEPROM reply")
        << Function::Eeprom << 1 << QList<ModuleWrite>{{0, 0, eeprom + hex("5A")}} << QString();
    QTest::newRow("noise byte 100 ms before an EEPROM reply")
        << Function::Eeprom << 1 << QList<ModuleWrite>{{0, 0, hex("00")}, {0, 100, eeprom}}
        << QString();
    QTest::newRow("EEPROM reply, then noise 300 ms late")
        << Function::Eeprom << 2
        << QList<ModuleWrite>{{0, 0, eeprom}, {0, 300, hex("5A")}, {1, 0, eeprom}}
        << u"ABC\u240D\n"_qs;
    // The reporting windows poll every 50 ms; one poll's read is one report.
    QTest::newRow("serial number split across two polls, then a whole one")
        << Function::CardSerialNumbers << 0
        << QList<ModuleWrite>{{-1, 50, hex("4A6B")},
                              {-1, 200, hex("2C91")},
                              {-1, 350, hex("01020304")}}
        << u"01 02 03 04 \n"_qs;
    QTest::newRow("two serial numbers in one poll")
        << Function::CardSerialNumbers << 0 << QList<ModuleWrite>{{-1, 50, hex("4A6B2C9101020304")}}
        << QString();
    QTest::newRow("two results in one poll, then one alone")
        << Function::AddToList << 0
        << QList<ModuleWrite>{{-1, 50, hex("0303")}, {-1, 200, hex("FC")}} << u"Unable to add\n"_qs;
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
        m_peer->expect(command, answer);
    }

    QString seen;
    qsizetype receiveAreaWhileOpen = -1;
    const bool opened = m_user->inWindow(function, [&](QDialog *window) {
        QElapsedTimer clock;
        clock.start();
        for (const ModuleWrite &write : writes) {
            if (write.press >= 0)
                continue;
            QTest::qWait(int(qMax<qint64>(0, write.afterMs - clock.elapsed())));
            m_peer->send(write.bytes);
        }
        QPlainTextEdit *result = nullptr;
        if (auto *block = qobject_cast<rfid::windows::CardBlockWindow *>(window)) {
            result = block->resultBox;
            for (int press = 0; press < presses; ++press)
                QTest::mouseClick(block->readButton, Qt::LeftButton);
        } else if (auto *eeprom = qobject_cast<rfid::windows::EepromWindow *>(window)) {
            result = eeprom->resultBox;
            eeprom->addressEdit->setText(u"00 10 "_qs);
            eeprom->lengthEdit->setText(u"04 "_qs);
            for (int press = 0; press < presses; ++press)
                QTest::mouseClick(eeprom->readButton, Qt::LeftButton);
        } else {
            result = qobject_cast<rfid::windows::CardListWindow *>(window)->listBox;
        }
        // Whatever is still to come arrives while the window is open.
        QTest::qWait(500);
        seen = result->toPlainText();
        receiveAreaWhileOpen = m_user->mainWindow().receiveArea->length();
    });
    QVERIFY(opened);
    QCOMPARE(seen, shown);
    QCOMPARE(receiveAreaWhileOpen, 0);

    // The function's end takes what is left: nothing reaches the Receive Area.
    QVERIFY(!m_user->mainWindow().dispatcher().isBusy());
    QTest::qWait(300);
    QCOMPARE(m_user->mainWindow().receiveArea->length(), 0);
    QVERIFY(m_user->mainWindow().port().portOpen());
    QVERIFY(m_user->boxes().boxes().isEmpty());
    const QByteArray sent = function == Function::CardBlock || function == Function::Eeprom
                                ? command.repeated(presses)
                                : modeCommand(function);
    QCOMPARE(m_peer->received(), sent + kEndFunction);
}

QTEST_MAIN(TestMisbehavingModule)
#include "tst_misbehavingmodule.moc"
