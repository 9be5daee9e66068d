#include "FunctionWindowUser.h"
#include "app/Form1.h"
#include "core/SharedState.h"
#include "sim/PtySimulator.h"
#include "windows/Form4.h"
#include "windows/Form5.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using rfid::sim::BlockData;
using rfid::sim::PtySimulator;
using rfid::test::enter;
using rfid::test::FunctionWindowUser;
using rfid::test::typeKeys;
using rfid::windows::Form4;
using rfid::windows::Form5;

namespace {

constexpr int kCardWindow = 5;
constexpr int kEepromWindow = 6;

QByteArray received(const PtySimulator &sim)
{
    const auto bytes = sim.received();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

BlockData blockOf(const QByteArray &bytes)
{
    BlockData block{};
    std::copy_n(bytes.begin(), qMin<qsizetype>(bytes.size(), 16), block.begin());
    return block;
}

QByteArray eepromOf(const PtySimulator &sim, int address, int count)
{
    const auto bytes = sim.eeprom(address, count);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

void pressRead(Form4 *form)
{
    QTest::mouseClick(form->Command2[0], Qt::LeftButton);
}

void pressWrite(Form4 *form)
{
    QTest::mouseClick(form->Command2[1], Qt::LeftButton);
}

void pressRead(Form5 *form)
{
    QTest::mouseClick(form->Command1[0], Qt::LeftButton);
}

void pressWrite(Form5 *form)
{
    QTest::mouseClick(form->Command1[1], Qt::LeftButton);
}

} // namespace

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
    void closeBoxEndsTheFunction();

private:
    template<typename Form> void inWindow(int index, const std::function<void(Form *)> &work);

    PtySimulator *m_sim = nullptr;
    FunctionWindowUser *m_user = nullptr;
};

void TestBlockEepromSim::init()
{
    rfid::FunctionBusy = false;
    m_sim = new PtySimulator;
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    m_user = new FunctionWindowUser(QString::fromStdString(m_sim->slavePath()));
    QVERIFY(m_user->portOpen());
}

void TestBlockEepromSim::cleanup()
{
    delete m_user;
    delete m_sim;
}

template<typename Form>
void TestBlockEepromSim::inWindow(int index, const std::function<void(Form *)> &work)
{
    const bool opened = m_user->inWindow(index, [&](QDialog *window) {
        auto *form = qobject_cast<Form *>(window);
        QVERIFY(form);
        work(form);
    });
    QVERIFY(opened);
    QVERIFY(!rfid::FunctionBusy);
}

void TestBlockEepromSim::blockWithKeyA()
{
    inWindow<Form4>(kCardWindow, [&](Form4 *form) {
        enter(form->Text1, u"4");
        typeKeys(form->Text3, u"Hello, card!");
        pressWrite(form);
        pressRead(form);
        // Block 1 of a new card is all zero: an empty line.
        enter(form->Text1, u"1");
        pressRead(form);
        // Block 0 is the maker's; it does not take a write.
        enter(form->Text1, u"0");
        pressWrite(form);
        QCOMPARE(form->Text4->toPlainText(), u"Success\nHello, card!\n\nFailed\n"_qs);
    });
    QCOMPARE(m_sim->block(4), blockOf("Hello, card!"));
    QVERIFY(m_user->boxes().boxes().isEmpty());
}

void TestBlockEepromSim::blockWithKeyB()
{
    // Sector 1's trailer: key A factory, access bits 7F 07 88 (data blocks
    // read and written with A or B, key B not readable), GPB 69, key B
    // 11 22 33 44 55 66.
    m_sim->setBlock(7, blockOf(QByteArray::fromHex("FFFFFFFFFFFF7F078869112233445566")));
    inWindow<Form4>(kCardWindow, [&](Form4 *form) {
        QTest::mouseClick(form->KeyType[1], Qt::LeftButton);
        enter(form->Text2, u"112233445566");
        QCOMPARE(form->Text2->text(), u"11 22 33 44 55 66 "_qs);
        enter(form->Text1, u"5");
        typeKeys(form->Text3, u"written with B");
        pressWrite(form);
        pressRead(form);
        // In sector 0 the transport trailer leaves key B readable, so key B
        // cannot authenticate there, as on a real card.
        enter(form->Text2, u"FFFFFFFFFFFF");
        enter(form->Text1, u"1");
        pressRead(form);
        QCOMPARE(form->Text4->toPlainText(), u"Success\nwritten with B\nFail to read\n"_qs);
    });
    QCOMPARE(m_sim->block(5), blockOf("written with B"));
}

void TestBlockEepromSim::wrongKey()
{
    m_sim->setBlock(4, blockOf("kept"));
    inWindow<Form4>(kCardWindow, [&](Form4 *form) {
        enter(form->Text1, u"4");
        enter(form->Text2, u"000000000000");
        typeKeys(form->Text3, u"lost");
        pressRead(form);
        pressWrite(form);
        QCOMPARE(form->Text4->toPlainText(), u"Fail to read\nFailed\n"_qs);
    });
    QCOMPARE(m_sim->block(4), blockOf("kept"));
}

void TestBlockEepromSim::trailerRefusalKeepsTheCard()
{
    const auto trailer = m_sim->block(3);
    inWindow<Form4>(kCardWindow, [&](Form4 *form) {
        enter(form->Text1, u"3");
        typeKeys(form->Text3, u"any text at all");
        pressWrite(form);
        QCOMPARE(form->Text4->toPlainText(), QString());
        // The sector still works with the factory key.
        enter(form->Text1, u"2");
        enter(form->Text3, u"still fine");
        pressWrite(form);
        QCOMPARE(form->Text4->toPlainText(), u"Success\n"_qs);
    });
    QCOMPARE(m_sim->block(3), trailer);
    QCOMPARE(m_user->boxes().boxes().size(), 1);
    QVERIFY(m_user->boxes().boxes()[0].text.contains(u"Block 3"_qs));
    QVERIFY(!received(*m_sim).contains(QByteArray::fromHex("AB1A0403")));
}

void TestBlockEepromSim::eepromWriteAndRead()
{
    inWindow<Form5>(kEepromWindow, [&](Form5 *form) {
        enter(form->Text2, u"0010");
        typeKeys(form->Text4, u"Te\nst");
        QTest::mouseClick(form->Command3, Qt::LeftButton); // Auto
        QCOMPARE(form->Text3->text(), u"6"_qs);
        pressWrite(form);
        pressRead(form);
        QCOMPARE(form->Text1->toPlainText(), u"Success\nTe\nst\n"_qs);

        // The same bytes as hex text, then the whole box back to plain text.
        QTest::mouseClick(form->Command1[2], Qt::LeftButton);
        QTest::mouseClick(form->Check3, Qt::LeftButton);
        pressRead(form);
        QCOMPARE(form->Text1->toPlainText(), u"54 65 0D 0A 73 74 \n"_qs);
        QTest::mouseClick(form->Check3, Qt::LeftButton);
        QCOMPARE(form->Text1->toPlainText(), u"Te\nst"_qs);

        // The Input converts to hex text and back.
        QTest::mouseClick(form->Check2, Qt::LeftButton);
        QCOMPARE(form->Text4->toPlainText(), u"54 65 0D 0A 73 74 "_qs);
        QTest::mouseClick(form->Check2, Qt::LeftButton);
        QCOMPARE(form->Text4->toPlainText(), u"Te\nst"_qs);
    });
    QCOMPARE(eepromOf(*m_sim, 0x10, 6), QByteArray("Te\r\nst"));
}

void TestBlockEepromSim::eepromCoverAndSectors()
{
    inWindow<Form5>(kEepromWindow, [&](Form5 *form) {
        enter(form->Text2, u"01F0");
        QTest::mouseClick(form->Check2, Qt::LeftButton);
        enter(form->Text4, u"00112233445566778899AABBCCDDEEFF");
        QTest::mouseClick(form->Command3, Qt::LeftButton); // Auto: 10
        pressWrite(form);                                  // ends on 01FF, the sector's last byte
        pressWrite(form);                                  // over written bytes without Cover
        QTest::mouseClick(form->Check1, Qt::LeftButton);
        pressWrite(form); // with Cover
        // One byte more crosses into sector 1: refused, nothing sent.
        enter(form->Text4, u"00112233445566778899AABBCCDDEEFF10");
        QTest::mouseClick(form->Command3, Qt::LeftButton); // Auto: 11
        pressWrite(form);
        QCOMPARE(form->Text1->toPlainText(), u"Success\nFailed\nSuccess\n"_qs);
    });
    const auto &boxes = m_user->boxes().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, u"Addresses in 2 sectors.Writting fail!"_qs);
    QCOMPARE(eepromOf(*m_sim, 0x1F0, 17),
             QByteArray::fromHex("00112233445566778899AABBCCDDEEFFFF"));
    QVERIFY(!received(*m_sim).contains(QByteArray::fromHex("AB160A")));
}

void TestBlockEepromSim::closeBoxEndsTheFunction()
{
    for (int index : {kCardWindow, kEepromWindow}) {
        m_sim->clearReceived();
        bool busyInside = false;
        QVERIFY(m_user->inWindow(index, [&](QDialog *) { busyInside = rfid::FunctionBusy; }));
        QVERIFY(busyInside);
        QVERIFY(!rfid::FunctionBusy);
        QCOMPARE(rfid::CurrentFunction, qint16(index));
        QCOMPARE(received(*m_sim), QByteArray::fromHex("AB0210"));
    }
}

QTEST_MAIN(TestBlockEepromSim)
#include "tst_blockeeprom_sim.moc"
