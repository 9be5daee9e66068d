/*
 * Drives the card block and EEPROM windows with clicks and typed text against a simulated module,
 * then compares what the window reports with what the module holds. Both sides matter: the result
 * box shows only what the user is told, while the simulator's memory and its log of received bytes
 * show what really happened. The fixture is set up and torn down around each test, and it gives
 * access to the simulator, the main window and the message boxes that appeared. Result lines
 * accumulate in the order of the presses, so the expected texts read as a transcript of the steps.
 */
#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/EepromWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using rfid::core::Function;
using rfid::sim::BlockData;
using rfid::sim::PtySimulator;
using rfid::test::enter;
using rfid::test::FunctionWindowUser;
using rfid::test::typeKeys;
using rfid::windows::CardBlockWindow;
using rfid::windows::EepromWindow;

namespace {

constexpr auto kCardWindow = rfid::core::Function::CardBlock;
constexpr auto kEepromWindow = rfid::core::Function::Eeprom;

// Copies the simulator's bytes into a QByteArray, so that they can be compared with literals and
// hex text and do not depend on the simulator afterwards.
QByteArray eepromOf(const PtySimulator &sim, int address, int count)
{
    const auto bytes = sim.eeprom(address, count);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Overloaded on the window type, so the tests of both windows read alike. A mouse click passes
// through the button's own event handling, so a disabled button would not act on it.
void pressRead(CardBlockWindow *form)
{
    QTest::mouseClick(form->readButton, Qt::LeftButton);
}

void pressWrite(CardBlockWindow *form)
{
    QTest::mouseClick(form->writeButton, Qt::LeftButton);
}

void pressRead(EepromWindow *form)
{
    QTest::mouseClick(form->readButton, Qt::LeftButton);
}

void pressWrite(EepromWindow *form)
{
    QTest::mouseClick(form->writeButton, Qt::LeftButton);
}

} // namespace

// Most checks sit in a lambda that runs while the window is open. A failing QCOMPARE there returns
// from the lambda alone, and the statements after the inWindow call still run.
class TestBlockEepromSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blockWithKeyA();
    void blockWithKeyB();
    void wrongKey();
    void trailerRefusalKeepsTheCard();
    void eepromWriteAndRead();
    void eepromCoverAndSectors();
    void longEepromExchangesAt9600();
    void closeBoxEndsTheFunction();

private:
    rfid::test::FunctionWindowFixture<PtySimulator> m_fixture;
};

void TestBlockEepromSim::init()
{
    m_fixture.init();
}

void TestBlockEepromSim::cleanup()
{
    m_fixture.cleanup();
}

void TestBlockEepromSim::blockWithKeyA()
{
    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        enter(form->blockEdit, u"4");
        typeKeys(form->dataEdit, u"Hello, card!");
        pressWrite(form);
        pressRead(form);
        // Block 1 of a new card is all zero: an empty line.
        enter(form->blockEdit, u"1");
        pressRead(form);
        // Block 0 is the maker's; it does not take a write.
        enter(form->blockEdit, u"0");
        pressWrite(form);
        // One line per press: the write to block 4, its read, the empty read of block 1, and the
        // refused write to block 0.
        QCOMPARE(form->resultBox->toPlainText(), u"Success\nHello, card!\n\nFailed\n"_qs);
    });
    QCOMPARE(m_fixture.peer().block(4), blockOf("Hello, card!"));
    // The refused write to block 0 is reported in the result box alone, without a message box.
    QVERIFY(m_fixture.user().boxes().boxes().isEmpty());
}

void TestBlockEepromSim::blockWithKeyB()
{
    // Sector 1's trailer: key A factory, access bits 7F 07 88 (data blocks
    // read and written with A or B, key B not readable), GPB 69, key B
    // 11 22 33 44 55 66.
    m_fixture.peer().setBlock(7, blockOf(QByteArray::fromHex("FFFFFFFFFFFF7F078869112233445566")));
    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        // Key B has to be chosen as well as typed: the trailer above gives sector 1 different A
        // and B keys.
        QTest::mouseClick(form->keyBButton, Qt::LeftButton);
        enter(form->keyEdit, u"112233445566");
        // The field regroups the typed digits into pairs, each followed by a space, the last one
        // included.
        QCOMPARE(form->keyEdit->text(), u"11 22 33 44 55 66 "_qs);
        // Block 5 lies in sector 1 (blocks 4 to 7), the sector whose trailer was replaced above.
        enter(form->blockEdit, u"5");
        typeKeys(form->dataEdit, u"written with B");
        pressWrite(form);
        pressRead(form);
        // In sector 0 the transport trailer leaves key B readable, so key B
        // cannot authenticate there, as on a real card.
        enter(form->keyEdit, u"FFFFFFFFFFFF");
        enter(form->blockEdit, u"1");
        pressRead(form);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\nwritten with B\nFail to read\n"_qs);
    });
    QCOMPARE(m_fixture.peer().block(5), blockOf("written with B"));
}

// The block is filled beforehand, so that a write that got through would show as a change. The
// read is pressed first, which fixes the order of the two messages; a failed read and a failed
// write are worded differently.
void TestBlockEepromSim::wrongKey()
{
    m_fixture.peer().setBlock(4, blockOf("kept"));
    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        enter(form->blockEdit, u"4");
        enter(form->keyEdit, u"000000000000");
        typeKeys(form->dataEdit, u"lost");
        pressRead(form);
        pressWrite(form);
        QCOMPARE(form->resultBox->toPlainText(), u"Fail to read\nFailed\n"_qs);
    });
    QCOMPARE(m_fixture.peer().block(4), blockOf("kept"));
}

void TestBlockEepromSim::trailerRefusalKeepsTheCard()
{
    // Taken before the window opens, as the reference for the comparison at the end.
    const auto trailer = m_fixture.peer().block(3);
    m_fixture.inWindow<CardBlockWindow>(kCardWindow, [&](CardBlockWindow *form) {
        enter(form->blockEdit, u"3");
        typeKeys(form->dataEdit, u"any text at all");
        pressWrite(form);
        // The refusal comes as a message box and adds no line to the result box, so the later
        // comparison expects a single Success.
        QCOMPARE(form->resultBox->toPlainText(), QString());
        // The sector still works with the factory key.
        enter(form->blockEdit, u"2");
        enter(form->dataEdit, u"still fine");
        pressWrite(form);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\n"_qs);
    });
    QCOMPARE(m_fixture.peer().block(3), trailer);
    QCOMPARE(m_fixture.user().boxes().boxes().size(), 1);
    QVERIFY(m_fixture.user().boxes().boxes()[0].text.contains(u"Block 3"_qs));
    // The block is unchanged, and in addition this byte sequence must not have reached the module
    // at all.
    QVERIFY(!received(m_fixture.peer()).contains(QByteArray::fromHex("AB1A0403")));
}

// At 9600 baud a write of 250 bytes is 256 bytes on the line (267 ms) before
// the module can answer, and a read of FD bytes answers with 256 bytes (267
// ms): neither fits the 200 ms wait alone. The simulated module keeps line
// time, as a real one does.
void TestBlockEepromSim::longEepromExchangesAt9600()
{
    // These two checks are preconditions. At 19200 baud the 256 bytes would take about 133 ms and
    // fit the wait, and without pacing the line time would not count, so the test would pass
    // without proving anything.
    QCOMPARE(m_fixture.user().mainWindow().port().lineSettings().baudRate, 9600);
    QVERIFY(m_fixture.peer().pacing().paced);
    QByteArray data;
    // The values run from AB up to FF, wrap to 00 and end at A4: 250 bytes, all different, so a
    // lost or shifted byte shows up.
    for (int i = 0; i < 0xFA; ++i)
        data.append(char(0xAB + i)); // AB and other head bytes among the data
    const QString hexData = QString::fromLatin1(data.toHex(' ').toUpper());
    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        enter(form->addressEdit, u"0200");
        enter(form->lengthEdit, u"FA");
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        enter(form->inputBox, u"="_qs + hexData);
        pressWrite(form);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\n"_qs);
        // Compared before the read below, so that a write fault is not mistaken for a read fault.
        QCOMPARE(eepromOf(m_fixture.peer(), 0x0200, 0xFA), data);

        // The length is hexadecimal: FD is 253, three bytes more than were written. The expected
        // text therefore comes from the simulator's memory and not from data.
        enter(form->lengthEdit, u"FD");
        pressRead(form);
        const QByteArray read = eepromOf(m_fixture.peer(), 0x0200, 0xFD);
        QCOMPARE(form->resultBox->toPlainText(),
                 u"Success\n"_qs + QString::fromLatin1(read.toHex(' ').toUpper()) + u" \n"_qs);
    });
}

void TestBlockEepromSim::eepromWriteAndRead()
{
    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        enter(form->addressEdit, u"0010");
        typeKeys(form->inputBox, u"Te\nst");
        // Auto takes the length from the Input: the line break counts as two bytes, CR and LF, so
        // five typed characters give 6.
        QTest::mouseClick(form->autoButton, Qt::LeftButton); // Auto
        QCOMPARE(form->lengthEdit->text(), u"6"_qs);
        pressWrite(form);
        pressRead(form);
        // CR and LF appear as visible symbols, which keeps the data on one line of the result box.
        QCOMPARE(form->resultBox->toPlainText(), u"Success\nTe\u240D\u240Ast\n"_qs);

        // The same bytes as hex text, then the line back to plain text.
        QTest::mouseClick(form->clearResultButton, Qt::LeftButton);
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        pressRead(form);
        QCOMPARE(form->resultBox->toPlainText(), u"54 65 0D 0A 73 74 \n"_qs);
        // Switching the box converts the line already shown; no new read is needed.
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"Te\u240D\u240Ast\n"_qs);

        // The Input converts to hex text and back.
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QCOMPARE(form->inputBox->toPlainText(), u"54 65 0D 0A 73 74 "_qs);
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        // The CR LF pair turns back into a single line break, so the round trip loses nothing.
        QCOMPARE(form->inputBox->toPlainText(), u"Te\nst"_qs);
    });
    QCOMPARE(eepromOf(m_fixture.peer(), 0x10, 6), QByteArray("Te\r\nst"));
}

void TestBlockEepromSim::eepromCoverAndSectors()
{
    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        // Sixteen bytes from 01F0 end at 01FF; a seventeenth would land on 0200, in the next
        // sector.
        enter(form->addressEdit, u"01F0");
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        enter(form->inputBox, u"00112233445566778899AABBCCDDEEFF");
        QTest::mouseClick(form->autoButton, Qt::LeftButton); // Auto: 10
        pressWrite(form);                                    // ends on 01FF, the sector's last byte
        pressWrite(form);                                    // over written bytes without Cover
        QTest::mouseClick(form->coverBox, Qt::LeftButton);
        pressWrite(form); // with Cover
        // One byte more crosses into sector 1: refused, nothing sent.
        enter(form->inputBox, u"00112233445566778899AABBCCDDEEFF10");
        QTest::mouseClick(form->autoButton, Qt::LeftButton); // Auto: 11
        pressWrite(form);
        // The three lines belong to the first three writes; the fourth, across the sectors, adds
        // none and is reported in a message box.
        QCOMPARE(form->resultBox->toPlainText(), u"Success\nFailed\nSuccess\n"_qs);
    });
    const auto &boxes = m_fixture.user().boxes().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, u"Addresses in 2 sectors.Writting fail!"_qs);
    // Reads one byte past the sector: 0200 must still hold FF and not the 10 that the refused
    // write would have put there.
    QCOMPARE(eepromOf(m_fixture.peer(), 0x1F0, 17),
             QByteArray::fromHex("00112233445566778899AABBCCDDEEFFFF"));
    QVERIFY(!received(m_fixture.peer()).contains(QByteArray::fromHex("AB160A")));
}

void TestBlockEepromSim::closeBoxEndsTheFunction()
{
    const rfid::windows::FunctionDispatcher &dispatcher =
        m_fixture.user().mainWindow().dispatcher();
    for (Function function : {kCardWindow, kEepromWindow}) {
        // Empties the log for each window, so that the exact comparison below sees only this
        // round's bytes.
        m_fixture.peer().clearReceived();
        // Starts as false, so the check also fails if the window never opened and the lambda did
        // not run.
        bool busyInside = false;
        QVERIFY(m_fixture.user().inWindow(function,
                                          [&](QDialog *) { busyInside = dispatcher.isBusy(); }));
        QVERIFY(busyInside);
        QVERIFY(!dispatcher.isBusy());
        // The last function stays on record after the window has closed and the dispatcher is idle
        // again.
        QCOMPARE(dispatcher.lastFunction(), function);
        // An exact comparison, not a search: opening and closing the window may send these three
        // bytes and nothing else.
        QCOMPARE(received(m_fixture.peer()), QByteArray::fromHex("AB0210"));
    }
}

QTEST_MAIN(TestBlockEepromSim)
#include "tst_blockeeprom_sim.moc"
