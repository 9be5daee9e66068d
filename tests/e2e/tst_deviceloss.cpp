#include "CpuTime.h"
#include "Modal.h"
#include "app/MainWindow.h"
#include "serial/SerialComponent.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/CardBlockWindow.h"
#include "windows/CardListWindow.h"
#include "windows/EepromWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sys/resource.h>
#include <thread>

using rfid::app::MainWindow;
using rfid::sim::PtySimulator;
using rfid::test::ModalAnswerer;

namespace {

// Pulls the device away from another thread while the user interface thread
// sleeps inside an exchange.
void loseDeviceIn(PtySimulator *sim, int ms)
{
    std::thread([sim, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        sim->closeMaster();
    }).detach();
}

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

} // namespace

Q_DECLARE_METATYPE(State)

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
    QTest::newRow("idle") << State::Idle << -1;
    QTest::newRow("receive handler draining") << State::ReceiveDrain << -1;
    QTest::newRow("card type tip box open") << State::CardTypeTip << 0;
    QTest::newRow("card type exchange") << State::CardTypeExchange << 0;
    QTest::newRow("card list window") << State::CardListWindow << 1;
    QTest::newRow("card block window") << State::BlockWindow << 5;
    QTest::newRow("card block read") << State::BlockExchange << 5;
    QTest::newRow("EEPROM window") << State::EepromWindow << 6;
    QTest::newRow("EEPROM read") << State::EepromExchange << 6;
}

void TestDeviceLoss::lossInEveryState()
{
    QFETCH(State, state);
    QFETCH(int, button);

    PtySimulator sim;
    std::string error;
    QVERIFY2(sim.start(&error), error.c_str());
    MainWindow form([&sim](int) { return QString::fromStdString(sim.slavePath()); });
    form.show();
    QTest::mouseClick(form.openButton, Qt::LeftButton);
    QVERIFY(form.port().portOpen());

    ModalAnswerer boxes;
    bool tipSeen = false;
    boxes.onBox([&](const rfid::test::BoxSeen &box) {
        if (state == State::CardTypeTip && box.title == u"Tips" && !tipSeen) {
            tipSeen = true;
            sim.closeMaster();
            // The loss is noticed, and reported, while the tip is still open.
            QTRY_VERIFY(!form.port().portOpen());
        }
        if (state == State::CardTypeExchange && box.title == u"Tips")
            loseDeviceIn(&sim, 80);
    });
    boxes.answerBoxes();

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
            loseDeviceIn(&sim, 80);
            QTest::mouseClick(blockWindow->readButton, Qt::LeftButton);
        });
        break;
    case State::EepromExchange:
        boxes.onNextWindow([&](QWidget *window) {
            auto *eepromWindow = qobject_cast<rfid::windows::EepromWindow *>(window);
            eepromWindow->addressEdit->setText(u"00 10 "_qs);
            eepromWindow->lengthEdit->setText(u"04 "_qs);
            loseDeviceIn(&sim, 80);
            QTest::mouseClick(eepromWindow->readButton, Qt::LeftButton);
        });
        break;
    default:
        break;
    }
    if (button >= 0)
        QTest::mouseClick(form.functionButtons[button], Qt::LeftButton);

    QTRY_VERIFY(!form.port().portOpen());
    QTRY_VERIFY(boxes.titles().contains(u"COM ERROR"_qs));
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

    // No busy loop on the vanished device.
    const double before = cpuSeconds();
    QTest::qWait(400);
    QVERIFY2(cpuSeconds() - before < 0.2, "the processor stays busy after the loss");

    // The device comes back; opening the port works again.
    QVERIFY(sim.start(&error));
    QTest::mouseClick(form.openButton, Qt::LeftButton);
    QVERIFY(form.port().portOpen());
    QCOMPARE(form.openButton->text(), u"CLOSE COM"_qs);
    QVERIFY(form.sendButton->isEnabled());
}

QTEST_MAIN(TestDeviceLoss)
#include "tst_deviceloss.moc"
