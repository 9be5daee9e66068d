#include "FunctionWindowUser.h"
#include "Pty.h"
#include "windows/functions/EepromWindow.h"
#include "windows/moduletest/AnswerHistogram.h"
#include "windows/moduletest/ModuleTestWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

using rfid::test::FunctionWindowUser;
using rfid::test::ScriptedPeer;
using rfid::windows::EepromWindow;

// Runs in a process of its own on an offscreen screen of 1366x768, a common
// laptop's, shorter than the EEPROM window's 836 pixels (see
// tests/windows/CMakeLists.txt).
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void eepromWindowExitReachable();
    void moduleTestWindowFitsWithATitleBar();
};

void TestScreenFit::eepromWindowExitReachable()
{
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    FunctionWindowUser user(peer.slavePath());
    QVERIFY2(user.portOpen(), qPrintable(user.openFailure()));

    bool exited = false;
    const bool opened = user.inWindow(rfid::core::Function::Eeprom, [&](QDialog *window) {
        auto *form = qobject_cast<EepromWindow *>(window);
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY2(form->frameGeometry().height() <= form->screen()->availableGeometry().height(),
                 qPrintable(QStringLiteral("%1 pixels tall").arg(form->frameGeometry().height())));
        // Room for a window manager's title bar and borders, not only Qt's
        // guess at one (the style's title bar height).
        QVERIFY2(form->height() + 40 <= form->screen()->availableGeometry().height(),
                 qPrintable(QStringLiteral("%1 pixels tall").arg(form->height())));
        // The controls above Exit keep their places in a scroll area; Exit
        // stays in sight below it, at its own size, without scrolling.
        auto *scroll = form->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCOMPARE(form->readButton->geometry(), QRect(28, 490, 212, 44));
        QVERIFY(!scroll->widget()->isAncestorOf(form->exitButton));
        QCOMPARE(form->exitButton->size(), QSize(479, 50));
        const QRect exitOnWindow(form->exitButton->mapTo(form, QPoint(0, 0)),
                                 form->exitButton->size());
        QVERIFY2(form->rect().contains(exitOnWindow),
                 qPrintable(QStringLiteral("Exit at %1,%2 in a window of %3x%4")
                                .arg(exitOnWindow.x())
                                .arg(exitOnWindow.y())
                                .arg(form->width())
                                .arg(form->height())));
        // The rest is reached by scrolling.
        scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        const QRect readOnWindow(form->readButton->mapTo(scroll->viewport(), QPoint(0, 0)),
                                 form->readButton->size());
        QVERIFY(scroll->viewport()->rect().contains(readOnWindow));
        QVERIFY(form->exitButton->isVisible());
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
        exited = !form->isVisible();
    });
    QVERIFY(opened);
    QVERIFY(exited);
}

void TestScreenFit::moduleTestWindowFitsWithATitleBar()
{
    // The offscreen platform draws no frame: leave room for a title bar and
    // a panel.
    constexpr int kTitleBarAndPanel = 64;
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    FunctionWindowUser user(peer.slavePath());
    user.mainWindow().showModuleTest();
    rfid::windows::ModuleTestWindow *window = user.mainWindow().moduleTestWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A histogram row for every command a run times.
    using Command = rfid::core::protocol::Command;
    rfid::station::AnswerTimes times;
    QList<rfid::station::Exchange> exchanges;
    for (Command command : {Command::CardTypeRequest, Command::ReadBlock, Command::WriteBlock,
                            Command::ReadEeprom, Command::WriteEeprom, Command::EndFunction,
                            Command::SerialNumberMode, Command::CheckListMode}) {
        times.add(command, 5);
        exchanges.append({.command = command, .answerMs = 5.0});
    }
    window->histogram->setRun(exchanges, times);
    QCoreApplication::processEvents();
    const QRect screen = window->screen()->availableGeometry();
    for (const QSize size : {window->size(), window->minimumSizeHint()}) {
        QVERIFY2(size.width() <= screen.width() &&
                     size.height() + kTitleBarAndPanel <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    }
    // Every control is inside the window, none cut off at its edge.
    for (QWidget *control : std::initializer_list<QWidget *>{
             window->runButton, window->cancelButton, window->saveButton, window->repeatBox,
             window->statusLabel, window->histogram})
        QVERIFY2(
            window->rect().contains(QRect(control->mapTo(window, QPoint(0, 0)), control->size())),
            qPrintable(control->objectName()));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
