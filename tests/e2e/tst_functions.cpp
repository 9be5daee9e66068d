/*
 * Clicks the main window's function buttons against a module simulated on a pseudo-terminal, then
 * compares what the windows show with the bytes the simulator received. A new simulator, main
 * window and box answerer are built around each test, with the port already open when the test
 * starts. The list functions go through runFunction, which has to register its action before the
 * click, because the function has run to its end by the time the click returns. The card type
 * function is clicked directly, since its window stays open afterwards.
 */
#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Modal.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using rfid::app::MainWindow;
using rfid::core::Function;
using rfid::sim::CardType;
using rfid::sim::PtySimulator;
using rfid::test::ModalAnswerer;
using rfid::windows::CardListWindow;
using rfid::windows::CardTypeWindow;

namespace {

// Returns null when no such window is visible. The visibility check makes a window that is closed
// but not yet deleted count as gone.
CardTypeWindow *cardTypeWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *typeWindow = qobject_cast<CardTypeWindow *>(w);
            typeWindow && typeWindow->isVisible())
            return typeWindow;
    }
    return nullptr;
}

// Reads the colour from the palette, not from drawn pixels, so the comparisons with kLit and kDark
// are exact.
QColor backColor(QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

const QColor kLit(0xFF, 0, 0);
const QColor kDark(4, 0, 0);

} // namespace

class TestFunctions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cardTypeOfEachCard();
    void cardSnListsPresentations();
    void cardListRoundTrip();
    void closeBoxEndsTheFunction();

private:
    // Presses a function button; action drives the function window it opens.
    void runFunction(Function function, std::function<void(CardListWindow *)> action);

    PtySimulator *m_sim = nullptr;
    MainWindow *m_mainWindow = nullptr;
    ModalAnswerer *m_boxes = nullptr;
};

void TestFunctions::init()
{
    m_sim = new PtySimulator;
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    // The resolver ignores the port number and answers with the simulator's path. It holds a plain
    // pointer to the simulator, which therefore has to outlive the window.
    m_mainWindow =
        new MainWindow([sim = m_sim](int) { return QString::fromStdString(sim->slavePath()); });
    m_mainWindow->show();
    m_boxes = new ModalAnswerer;
    const QString failed = rfid::test::openPort(*m_mainWindow, *m_boxes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestFunctions::cleanup()
{
    // Read before the deletes but verified after them: a failing QVERIFY returns at once and would
    // leave the three objects undeleted.
    const bool busy = m_mainWindow && m_mainWindow->dispatcher().isBusy();
    delete m_boxes;
    delete m_mainWindow;
    delete m_sim;
    QVERIFY(!busy);
}

void TestFunctions::runFunction(Function function, std::function<void(CardListWindow *)> action)
{
    bool ran = false;
    // QVERIFY in here leaves only the lambda. Since ran is set after both checks, a window of the
    // wrong type or an idle dispatcher also fails the QVERIFY(ran) below.
    m_boxes->onNextWindow([&](QWidget *window) {
        auto *listWindow = qobject_cast<CardListWindow *>(window);
        QVERIFY(listWindow);
        QVERIFY(m_mainWindow->dispatcher().isBusy());
        ran = true;
        action(listWindow);
        // The action may have closed the window itself, as closeBoxEndsTheFunction does. Otherwise
        // Exit is clicked even after a failed check in the action, so that the function ends.
        if (listWindow->isVisible())
            QTest::mouseClick(listWindow->exitButton, Qt::LeftButton);
    });
    // The handler runs inside this call, which is why it can capture ran and action by reference.
    QTest::mouseClick(m_mainWindow->functionButton(function), Qt::LeftButton);
    QVERIFY(ran);
    QVERIFY(!m_mainWindow->dispatcher().isBusy());
    QCOMPARE(m_mainWindow->dispatcher().lastFunction(), function);
}

void TestFunctions::cardTypeOfEachCard()
{
    m_mainWindow->receiveHexBox->setChecked(true);
    m_sim->placeCard(CardType::S50);
    QTest::mouseClick(m_mainWindow->functionButton(Function::CardType), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{u"Please put the card on the module, then click OK"_qs});
    QCOMPARE(m_boxes->boxes().first().title, u"Tips"_qs);
    CardTypeWindow *typeWindow = cardTypeWindow();
    QVERIFY(typeWindow);
    QCOMPARE(backColor(typeWindow->s50Label), kLit);
    QCOMPARE(backColor(typeWindow->s70Label), kDark);
    // Just the request: no AB 02 10 end frame follows, unlike in the functions run through
    // runFunction.
    QCOMPARE(received(*m_sim), QByteArray::fromHex("AB0201"));

    // The same window changes from S50 lit to S70 lit.
    m_sim->placeCard(CardType::S70);
    QTest::mouseClick(m_mainWindow->functionButton(Function::CardType), Qt::LeftButton);
    QCOMPARE(cardTypeWindow(), typeWindow);
    QCOMPARE(backColor(typeWindow->s50Label), kDark);
    QCOMPARE(backColor(typeWindow->s70Label), kLit);

    // No card: "Unkown card", and the window keeps its colours.
    m_boxes->clear();
    m_sim->removeCard();
    QTest::mouseClick(m_mainWindow->functionButton(Function::CardType), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), (QStringList{u"Please put the card on the module, then click OK"_qs,
                                            u"Unkown card"_qs}));
    QCOMPARE(m_boxes->boxes().last().title, u"Error"_qs);
    QCOMPARE(cardTypeWindow(), typeWindow);
    QCOMPARE(backColor(typeWindow->s70Label), kLit);
    QCOMPARE(m_mainWindow->dispatcher().lastFunction(), Function::CardType);
    // The replies were the function's: the terminal shows none of them.
    QTest::qWait(300);
    QVERIFY(m_mainWindow->receiveArea->text().isEmpty());

    // Closed, the next load shows neither label lit, and the box again.
    typeWindow->close();
    QTRY_VERIFY(!cardTypeWindow());
    m_boxes->clear();
    QTest::mouseClick(m_mainWindow->functionButton(Function::CardType), Qt::LeftButton);
    QCOMPARE(m_boxes->texts().last(), u"Unkown card"_qs);
    QVERIFY(cardTypeWindow());
    // A new window is only required not to be lit; its labels need not equal kDark.
    QVERIFY(backColor(cardTypeWindow()->s50Label) != kLit);
    QVERIFY(backColor(cardTypeWindow()->s70Label) != kLit);
    cardTypeWindow()->close();
}

void TestFunctions::cardSnListsPresentations()
{
    runFunction(Function::CardSerialNumbers, [&](CardListWindow *listWindow) {
        // Entering the mode with a card on the module reports it once.
        QTRY_COMPARE(listWindow->listBox->toPlainText(), u"4A 6B 2C 91 \n"_qs);
        m_sim->placeCard(CardType::S70, {0x01, 0x02, 0x03, 0x04});
        QTRY_COMPARE(listWindow->listBox->toPlainText(), u"4A 6B 2C 91 \n01 02 03 04 \n"_qs);
        m_sim->tap();
        // Each line ends with a newline, so three presentations make a count of 3.
        QTRY_COMPARE(listWindow->listBox->toPlainText().count(u'\n'), 3);
        QVERIFY(listWindow->listBox->textCursor().atEnd());
    });
    // 02 enters the mode; AB 02 10 is the end frame sent when runFunction clicks Exit.
    QCOMPARE(received(*m_sim), QByteArray::fromHex("02AB0210"));
}

void TestFunctions::cardListRoundTrip()
{
    // The order matters: the same card is checked once after being added (Yes) and once after
    // being removed (No).
    const struct
    {
        Function function;
        const char16_t *word;
    } steps[] = {{Function::AddToList, u"Add Success"},
                 {Function::CheckList, u"Yes"},
                 {Function::RemoveFromList, u"Delect Success"},
                 {Function::CheckList, u"No"}};
    for (const auto &step : steps) {
        runFunction(step.function, [&](CardListWindow *listWindow) {
            m_sim->tap();
            QTRY_COMPARE(listWindow->listBox->toPlainText(), QString::fromUtf16(step.word) + u'\n');
        });
    }
    // Four bytes a step, the mode byte and then the end frame: 03, 04, 05 and 04, each followed by
    // AB 02 10.
    QCOMPARE(received(*m_sim), QByteArray::fromHex("03AB021004AB021005AB021004AB0210"));
    QVERIFY(m_mainWindow->receiveArea->text().isEmpty());
}

void TestFunctions::closeBoxEndsTheFunction()
{
    m_mainWindow->receiveHexBox->setChecked(true);
    runFunction(Function::AddToList, [&](CardListWindow *listWindow) {
        m_sim->tap();
        QTRY_VERIFY(!listWindow->listBox->toPlainText().isEmpty());
        listWindow->close(); // the title bar's close box
    });
    QVERIFY(received(*m_sim).endsWith(QByteArray::fromHex("AB0210")));
    // The module's answer to the end frame was discarded, not shown.
    QTest::qWait(400);
    QVERIFY(m_mainWindow->receiveArea->text().isEmpty());
    QCOMPARE(m_mainWindow->port().bytesAvailable(), 0);
    QCOMPARE(m_mainWindow->dispatcher().lastFunction(), Function::AddToList);

    // The terminal has the port back.
    m_mainWindow->sendHexBox->setChecked(true);
    m_mainWindow->sendArea->setPlainText(u"AB 02 01"_qs);
    QTest::mouseClick(m_mainWindow->sendButton, Qt::LeftButton);
    // An exact match, so a byte left over from the ended function would fail here too.
    QTRY_COMPARE(m_mainWindow->receiveArea->text(), u"AB 04 01 04 00 "_qs);
}

// QTEST_MAIN supplies the QApplication that the widgets need. The moc output is included below the
// class because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFunctions)
#include "tst_functions.moc"
