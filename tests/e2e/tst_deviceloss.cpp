#include "Bytes.h"
#include "CpuTime.h"
#include "FunctionWindowUser.h"
#include "Modal.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/EepromWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <sys/resource.h>
#include <thread>

using rfid::app::MainWindow;
using rfid::sim::PtySimulator;
using rfid::test::ModalAnswerer;

namespace {

// Pulls the device away from another thread once the module has received a
// command of commandBytes bytes after arm(): the user interface thread then
// sleeps in the exchange's 200 ms reply wait, and the module, which answers
// 50 ms after a command, has not answered yet. The thread is joined before the
// test ends.
class LossAfterCommand
{
public:
    LossAfterCommand(PtySimulator &sim, std::size_t commandBytes)
        : m_sim(sim), m_commandBytes(commandBytes)
    {
    }
    ~LossAfterCommand() { join(); }

    void arm()
    {
        const std::size_t from = m_sim.received().size();
        m_thread = std::thread([this, from] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (m_sim.received().size() < from + m_commandBytes &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_sim.closeMaster();
        });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    PtySimulator &m_sim;
    std::size_t m_commandBytes;
    std::thread m_thread;
};

enum class State {
    Idle,
    ReceiveDrain,
    CardTypeTip,
    CardTypeExchange,
    CardListWindow,
    BlockWindow,
    BlockExchange,
    EepromWindow,
    EepromExchange,
};

// What shows that the port works again once the device is back: an exchange
// from the Send Area, or a function (card serial numbers) run to its end.
enum class WorksAgain { Send, Function };

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(WorksAgain)

class TestDeviceLoss : public QObject
{
    Q_OBJECT

private slots:
    void lossInEveryState_data();
    void lossInEveryState();
};

void TestDeviceLoss::lossInEveryState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("button"); // function button pressed, -1 for none
    QTest::addColumn<WorksAgain>("worksAgain");
    QTest::newRow("idle") << State::Idle << -1 << WorksAgain::Send;
    QTest::newRow("receive handler draining") << State::ReceiveDrain << -1 << WorksAgain::Send;
    QTest::newRow("card type tip box open") << State::CardTypeTip << 0 << WorksAgain::Send;
    QTest::newRow("card type exchange") << State::CardTypeExchange << 0 << WorksAgain::Send;
    QTest::newRow("card list window") << State::CardListWindow << 1 << WorksAgain::Send;
    QTest::newRow("card list window, the function after the return")
        << State::CardListWindow << 1 << WorksAgain::Function;
    QTest::newRow("card block window") << State::BlockWindow << 5 << WorksAgain::Send;
    QTest::newRow("card block read") << State::BlockExchange << 5 << WorksAgain::Send;
    QTest::newRow("EEPROM window") << State::EepromWindow << 6 << WorksAgain::Send;
    QTest::newRow("EEPROM read") << State::EepromExchange << 6 << WorksAgain::Send;
}

void TestDeviceLoss::lossInEveryState()
{
    QFETCH(State, state);
    QFETCH(int, button);
    QFETCH(WorksAgain, worksAgain);

    PtySimulator sim;
    std::string error;
    QVERIFY2(sim.start(&error), error.c_str());
    MainWindow form([&sim](int) { return QString::fromStdString(sim.slavePath()); });
    form.show();
    ModalAnswerer boxes;
    const QString failed = rfid::test::openPort(form, boxes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // The commands of the exchanges the device is lost in: CardTypeRequest
    // AB 02 01, ReadBlock AB 0A 03 and 8 bytes, ReadEeprom AB 05 09 and 3.
    LossAfterCommand lossInCardType(sim, 3);
    LossAfterCommand lossInBlockRead(sim, 11);
    LossAfterCommand lossInEepromRead(sim, 6);
    bool tipSeen = false;
    boxes.onBox([&](const rfid::test::BoxSeen &box) {
        if (state == State::CardTypeTip && box.title == u"Tips" && !tipSeen) {
            tipSeen = true;
            sim.closeMaster();
            // The loss is noticed, and reported, while the tip is still open.
            QTRY_VERIFY(!form.port().isOpen());
        }
        if (state == State::CardTypeExchange && box.title == u"Tips")
            lossInCardType.arm();
    });

    switch (state) {
    case State::Idle:
        sim.closeMaster();
        break;
    case State::ReceiveDrain: {
        rfid::sim::FaultOptions noisy = sim.options();
        noisy.noiseInterval = 2;
        sim.setOptions(noisy);
        QTRY_VERIFY(form.receiveArea->length() > 0);
        sim.closeMaster();
        break;
    }
    case State::CardListWindow:
    case State::BlockWindow:
    case State::EepromWindow:
        boxes.onNextWindow([&](QWidget *) { sim.closeMaster(); });
        break;
    case State::BlockExchange:
        boxes.onNextWindow([&](QWidget *window) {
            auto *blockWindow = qobject_cast<rfid::windows::CardBlockWindow *>(window);
            lossInBlockRead.arm();
            QTest::mouseClick(blockWindow->readButton, Qt::LeftButton);
        });
        break;
    case State::EepromExchange:
        boxes.onNextWindow([&](QWidget *window) {
            auto *eepromWindow = qobject_cast<rfid::windows::EepromWindow *>(window);
            eepromWindow->addressEdit->setText(u"00 10 "_qs);
            eepromWindow->lengthEdit->setText(u"04 "_qs);
            lossInEepromRead.arm();
            QTest::mouseClick(eepromWindow->readButton, Qt::LeftButton);
        });
        break;
    default:
        break;
    }
    if (button >= 0)
        QTest::mouseClick(form.functionButtons[button], Qt::LeftButton);

    QTRY_VERIFY(!form.port().isOpen());
    QTRY_VERIFY(boxes.titles().contains(u"COM ERROR"_qs));
    for (LossAfterCommand *loss : {&lossInCardType, &lossInBlockRead, &lossInEepromRead})
        loss->join();
    QTest::qWait(300);
    // One box says so; no other box follows from the functions' replies.
    QCOMPARE(boxes.titles().count(u"COM ERROR"_qs), 1);
    QVERIFY2(!boxes.texts().contains(u"Unkown card"_qs), qPrintable(boxes.texts().join(u'|')));
    QCOMPARE(boxes.titles().size(), boxes.titles().count(u"COM ERROR"_qs) + (button == 0 ? 1 : 0));
    QVERIFY(!form.dispatcher().isBusy());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(form.openButton->text(), u"OPEN COM"_qs);
    QVERIFY(!form.sendButton->isEnabled());
    for (QPushButton *b : form.functionButtons)
        QVERIFY(!b->isEnabled());
    // No end frame went to a device that is not there.
    QVERIFY(!received(sim).endsWith(hex("AB0210")));

    // No busy loop on the vanished device.
    const double before = threadCpuSeconds();
    QTest::qWait(400);
    QVERIFY2(threadCpuSeconds() - before < 0.2, "the processor stays busy after the loss");

    // The device comes back: the same window opens the port again, keeps it
    // open past several of the port's periodic checks (every 250 ms), and
    // exchanges bytes over it.
    QVERIFY2(sim.start(&error), error.c_str());
    sim.setOptions({});
    boxes.clear();
    const QString failedAgain = rfid::test::openPort(form, boxes);
    QVERIFY2(failedAgain.isEmpty(), qPrintable(failedAgain));
    QCOMPARE(form.openButton->text(), u"CLOSE COM"_qs);
    QVERIFY(form.sendButton->isEnabled());
    QTest::qWait(800);
    QVERIFY(form.port().isOpen());
    QVERIFY(boxes.boxes().isEmpty());
    if (worksAgain == WorksAgain::Send) {
        sim.placeCard(rfid::sim::CardType::S70);
        QTest::mouseClick(form.clearReceiveButton, Qt::LeftButton);
        form.receiveHexBox->setChecked(true);
        form.sendHexBox->setChecked(true);
        form.sendArea->setPlainText(u"AB 02 01"_qs);
        QTest::mouseClick(form.sendButton, Qt::LeftButton);
        QTRY_COMPARE(form.receiveArea->text(), u"AB 04 01 02 00 "_qs);
    } else {
        sim.placeCard(rfid::sim::CardType::S50, rfid::sim::Uid{0x11, 0x22, 0x33, 0x44});
        QString listed;
        boxes.onNextWindow([&](QWidget *window) {
            auto *listWindow = qobject_cast<rfid::windows::CardListWindow *>(window);
            QVERIFY(listWindow);
            QTRY_COMPARE(listWindow->listBox->toPlainText(), u"11 22 33 44 \n"_qs);
            listed = listWindow->listBox->toPlainText();
            QTest::mouseClick(listWindow->exitButton, Qt::LeftButton);
        });
        QTest::mouseClick(form.functionButtons[1], Qt::LeftButton);
        QCOMPARE(listed, u"11 22 33 44 \n"_qs);
        QVERIFY(!form.dispatcher().isBusy());
        QVERIFY(received(sim).endsWith(hex("02AB0210")));
    }
    QVERIFY(boxes.boxes().isEmpty());
}

QTEST_MAIN(TestDeviceLoss)
#include "tst_deviceloss.moc"
