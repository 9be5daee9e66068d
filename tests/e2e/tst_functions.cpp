#include "Modal.h"
#include "app/Form1.h"
#include "core/SharedState.h"
#include "serial/SerialComponent.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/Form2.h"
#include "windows/Form3.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using rfid::app::Form1;
using rfid::sim::CardType;
using rfid::sim::PtySimulator;
using rfid::test::ModalAnswerer;
using rfid::windows::Form2;
using rfid::windows::Form3;

namespace {

QByteArray received(const PtySimulator &sim)
{
    const auto bytes = sim.received();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

Form2 *cardTypeWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *form2 = qobject_cast<Form2 *>(w); form2 && form2->isVisible())
            return form2;
    }
    return nullptr;
}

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
    void deviceLostInsideAFunction();

private:
    // Presses a function button; action drives the function window it opens.
    void runFunction(int index, std::function<void(Form3 *)> action);

    PtySimulator *m_sim = nullptr;
    Form1 *m_form = nullptr;
    ModalAnswerer *m_boxes = nullptr;
};

void TestFunctions::init()
{
    rfid::FunctionBusy = false;
    rfid::CurrentFunction = 0;
    m_sim = new PtySimulator;
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    const QString path = QString::fromStdString(m_sim->slavePath());
    m_form = new Form1([path](int) { return path; });
    m_form->show();
    QTest::mouseClick(m_form->Command3, Qt::LeftButton);
    QVERIFY(m_form->MSComm1->portOpen());
    m_boxes = new ModalAnswerer;
    m_boxes->answerBoxes();
}

void TestFunctions::cleanup()
{
    delete m_boxes;
    delete m_form;
    delete m_sim;
    QVERIFY(!rfid::FunctionBusy);
}

void TestFunctions::runFunction(int index, std::function<void(Form3 *)> action)
{
    bool ran = false;
    m_boxes->onNextWindow([&](QWidget *window) {
        auto *form3 = qobject_cast<Form3 *>(window);
        QVERIFY(form3);
        QVERIFY(rfid::FunctionBusy);
        ran = true;
        action(form3);
        if (form3->isVisible())
            QTest::mouseClick(form3->Command1, Qt::LeftButton);
    });
    QTest::mouseClick(m_form->Command4[index], Qt::LeftButton);
    QVERIFY(ran);
    QVERIFY(!rfid::FunctionBusy);
    QCOMPARE(rfid::CurrentFunction, qint16(index));
}

void TestFunctions::cardTypeOfEachCard()
{
    m_form->Check2[0]->setChecked(true);
    m_sim->placeCard(CardType::S50);
    QTest::mouseClick(m_form->Command4[0], Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{u"Please put the card on the module, then click OK"_qs});
    QCOMPARE(m_boxes->boxes().first().title, u"Tips"_qs);
    Form2 *form2 = cardTypeWindow();
    QVERIFY(form2);
    QCOMPARE(backColor(form2->Label2[0]), kLit);
    QCOMPARE(backColor(form2->Label2[1]), kDark);
    QCOMPARE(received(*m_sim), QByteArray::fromHex("AB0201"));

    // The same window changes from S50 lit to S70 lit.
    m_sim->placeCard(CardType::S70);
    QTest::mouseClick(m_form->Command4[0], Qt::LeftButton);
    QCOMPARE(cardTypeWindow(), form2);
    QCOMPARE(backColor(form2->Label2[0]), kDark);
    QCOMPARE(backColor(form2->Label2[1]), kLit);

    // No card: "Unkown card", and the window keeps its colours.
    m_boxes->clear();
    m_sim->removeCard();
    QTest::mouseClick(m_form->Command4[0], Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), (QStringList{u"Please put the card on the module, then click OK"_qs,
                                            u"Unkown card"_qs}));
    QCOMPARE(m_boxes->boxes().last().title, u"Error"_qs);
    QCOMPARE(cardTypeWindow(), form2);
    QCOMPARE(backColor(form2->Label2[1]), kLit);
    QCOMPARE(rfid::CurrentFunction, qint16(0));
    // The replies were the function's: the terminal shows none of them.
    QTest::qWait(300);
    QVERIFY(m_form->Text1->text().isEmpty());

    // Closed, the next load shows the design colours and the box again.
    form2->close();
    QTRY_VERIFY(!cardTypeWindow());
    m_boxes->clear();
    QTest::mouseClick(m_form->Command4[0], Qt::LeftButton);
    QCOMPARE(m_boxes->texts().last(), u"Unkown card"_qs);
    QVERIFY(cardTypeWindow());
    QVERIFY(backColor(cardTypeWindow()->Label2[0]) != kLit);
    QVERIFY(backColor(cardTypeWindow()->Label2[1]) != kLit);
    cardTypeWindow()->close();
}

void TestFunctions::cardSnListsPresentations()
{
    runFunction(1, [&](Form3 *form3) {
        // Entering the mode with a card on the module reports it once.
        QTRY_COMPARE(form3->Text1->toPlainText(), u"4A 6B 2C 91 \n"_qs);
        m_sim->placeCard(CardType::S70, {0x01, 0x02, 0x03, 0x04});
        QTRY_COMPARE(form3->Text1->toPlainText(), u"4A 6B 2C 91 \n01 02 03 04 \n"_qs);
        m_sim->tap();
        QTRY_COMPARE(form3->Text1->toPlainText().count(u'\n'), 3);
        QVERIFY(form3->Text1->textCursor().atEnd());
    });
    QCOMPARE(received(*m_sim), QByteArray::fromHex("02AB0210"));
}

void TestFunctions::cardListRoundTrip()
{
    const struct
    {
        int index;
        const char16_t *word;
    } steps[] = {{2, u"Add Success"}, {4, u"Yes"}, {3, u"Delect Success"}, {4, u"No"}};
    for (const auto &step : steps) {
        runFunction(step.index, [&](Form3 *form3) {
            m_sim->tap();
            QTRY_COMPARE(form3->Text1->toPlainText(), QString::fromUtf16(step.word) + u'\n');
        });
    }
    QCOMPARE(received(*m_sim), QByteArray::fromHex("03AB021004AB021005AB021004AB0210"));
    QVERIFY(m_form->Text1->text().isEmpty());
}

void TestFunctions::closeBoxEndsTheFunction()
{
    m_form->Check2[0]->setChecked(true);
    runFunction(2, [&](Form3 *form3) {
        m_sim->tap();
        QTRY_VERIFY(!form3->Text1->toPlainText().isEmpty());
        form3->close(); // the title bar's close box
    });
    QVERIFY(received(*m_sim).endsWith(QByteArray::fromHex("AB0210")));
    // The module's answer to the end frame was discarded, not shown.
    QTest::qWait(400);
    QVERIFY(m_form->Text1->text().isEmpty());
    QCOMPARE(m_form->MSComm1->inBufferCount(), 0);
    QCOMPARE(rfid::CurrentFunction, qint16(2));

    // The terminal has the port back.
    m_form->Check2[1]->setChecked(true);
    m_form->Text2->setPlainText(u"AB 02 01"_qs);
    QTest::mouseClick(m_form->Command1, Qt::LeftButton);
    QTRY_COMPARE(m_form->Text1->text(), u"AB 04 01 04 00 "_qs);
}

void TestFunctions::deviceLostInsideAFunction()
{
    runFunction(1, [&](Form3 *) {
        m_sim->closeMaster();
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
    });
    QCOMPARE(m_boxes->boxes().first().title, u"COM ERROR"_qs);
    QVERIFY(!m_form->MSComm1->portOpen());
    QCOMPARE(m_form->Command3->text(), u"OPEN COM"_qs);
    QVERIFY(!m_form->Command4[1]->isEnabled());
    // No end frame went to a device that is not there.
    QVERIFY(!received(*m_sim).endsWith(QByteArray::fromHex("AB0210")));

    // Back again: the port reopens and the functions work.
    std::string error;
    QVERIFY(m_sim->start(&error));
    const QString path = QString::fromStdString(m_sim->slavePath());
    Form1 again([path](int) { return path; });
    QTest::mouseClick(again.Command3, Qt::LeftButton);
    QVERIFY(again.MSComm1->portOpen());
}

QTEST_MAIN(TestFunctions)
#include "tst_functions.moc"
