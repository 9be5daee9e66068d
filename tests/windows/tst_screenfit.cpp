/*
 * Opens the program's windows on a small screen and reports what a user could not reach or read
 * there. Two tests look closely at one window each, the EEPROM window and the module test. The
 * third opens one window for each data row and hands it to problemsOf(), which walks all its child
 * widgets and collects a sentence for each fault: a window too large, a control outside its
 * parent, a text cut short. The text helpers share one convention: an empty string means the text
 * shows whole. The tests start a ScriptedPeer first and give its path to the FunctionWindowUser
 * through which they reach the windows.
 */
#include "FunctionWindowUser.h"
#include "Pty.h"
#include "card/Layout.h"
#include "windows/cardmap/AccessEditor.h"
#include "windows/cardmap/CardMapWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/functions/InformationWindow.h"
#include "windows/moduletest/AnswerHistogram.h"
#include "windows/moduletest/ModuleTestWindow.h"
#include "windows/trace/TraceWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOption>
#include <QTest>

using rfid::test::FunctionWindowUser;
using rfid::test::ScriptedPeer;
using rfid::windows::EepromWindow;

namespace {

// Room for a window manager's title bar and borders, which the offscreen
// platform does not draw.
constexpr int kTitleBar = 40;

// Falls back on the class name, so that a message about a control without an object name still
// says what kind it is.
QString nameOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// Measures as the controls draw: with TextShowMnemonic the & of a shortcut takes no room, so
// "&Read" is as wide as "Read". Line breaks in the text add to the height.
QSize textSize(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// Only words the message; the callers have already found that the text does not fit.
QString needsIn(const QString &text, QSize needed, QSize room)
{
    return QStringLiteral("\"%1\" needs %2x%3 in %4x%5")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

QString labelCut(const QLabel *label)
{
    // Rich text is passed over, as its markup would be measured or quoted as if it were words. The
    // test is for the format set on the label, so a label left at AutoText is still measured.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return {};
    // A wrapping label adapts to its width, so only its height can fall short: the height its text
    // takes at the present width is compared with the height it has.
    if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) <= label->height())
            return {};
        return QStringLiteral("\"%1\" wraps to more lines than %2 pixels hold")
            .arg(label->text())
            .arg(label->height());
    }
    // The size hint includes the label's margins and frame, so it is compared with the whole label
    // and not with its contents.
    const QSize needed = label->sizeHint();
    if (needed.width() <= label->width() && needed.height() <= label->height())
        return {};
    return needsIn(label->text(), needed, label->size());
}

QString frameTitleCut(const QGroupBox *frame)
{
    // Describes the frame to the style as the group box would when painting itself, so that the
    // rectangle returned is where the title really goes.
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    option.textAlignment = frame->alignment();
    const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, frame);
    // A trailing space in a caption ("Input ") is no text to cut.
    const QString text = frame->title().trimmed();
    const QSize needed = textSize(frame, text);
    // The title's place must lie inside the frame and also be wide enough. A style may return a
    // rectangle cut to the frame or one running past it, and each half of the condition catches
    // one of these.
    if (frame->rect().contains(title) && title.width() >= needed.width())
        return {};
    // Reports as room only the part of the title's place that lies within the frame.
    return needsIn(text, needed, title.intersected(frame->rect()).size());
}

// A button's, check box's, list's or spin box's text and the room its style
// gives the text; no text for any other control.
std::pair<QString, QRect> textAndRoom(const QWidget *widget)
{
    QStyle *style = widget->style();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const auto *push = qobject_cast<const QPushButton *>(button);
        // Styles can reserve a border around a button that may become the default one. Without
        // this feature set, the room would come out larger than the button really has.
        if (push && push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        // Push buttons and radio buttons have a rectangle of their own; every other kind of button
        // is measured as a check box.
        const QStyle::SubElement contents = push ? QStyle::SE_PushButtonContents
                                            : qobject_cast<const QRadioButton *>(button)
                                                ? QStyle::SE_RadioButtonContents
                                                : QStyle::SE_CheckBoxContents;
        return {button->text(), style->subElementRect(contents, &option, button)};
    }
    if (const auto *list = qobject_cast<const QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        const QRect field =
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        // Only the entry chosen now is measured, not the longer ones the list may hold.
        return {list->currentText(), field.adjusted(2, 0, -2, 0)}; // the line edit's margins
    }
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget)) {
        const QLineEdit *edit = spin->findChild<QLineEdit *>();
        // Without a line edit the room is an empty rectangle, 0 by 0, so a text there is reported
        // as cut and not passed over.
        return {spin->text(), edit ? edit->contentsRect().adjusted(2, 0, -2, 0) : QRect()};
    }
    return {};
}

// Why widget's own text does not show whole, or nothing.
QString cutText(const QWidget *widget)
{
    // Labels and frames come first because they need their own measure; textAndRoom() knows
    // neither and would return no text for them.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return labelCut(label);
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frameTitleCut(frame);
    const auto [text, room] = textAndRoom(widget);
    // Also the way out for controls textAndRoom() does not know, which come back with an empty
    // text.
    if (text.isEmpty())
        return {};
    const QSize needed = textSize(widget, text);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return needsIn(text, needed, room.size());
}

// Parts of a control that the control itself lays out (a list's viewport,
// scroll bars and header; a spin box's line edit): checked as the control.
bool isPartOfControl(const QWidget *widget, const QWidget *window)
{
    // Climbs from the widget's parent up to the window, so a list or scroll area is not taken for
    // a part of itself, only the widgets inside it.
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        const auto *scroll = qobject_cast<const QScrollArea *>(up);
        if (scroll && scroll->widget() == widget)
            return true; // scrolled: it shows whole, a part at a time
        // A control on the scrolled content is a control in its own right and must be checked. The
        // climb goes on past the scroll area, because something further up may still own it.
        // Without this, the next condition would match, since a QScrollArea is a
        // QAbstractScrollArea too, and everything on the content would be skipped.
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(widget))
            continue;
        // Reached for a scroll area's own viewport and scroll bars as well, since they are not on
        // its content.
        if (qobject_cast<const QAbstractScrollArea *>(up) ||
            qobject_cast<const QAbstractSpinBox *>(up) || qobject_cast<const QComboBox *>(up))
            return true;
    }
    return false;
}

// What a user cannot reach or read in window: the window taller or wider
// than the screen, a control outside what its parent shows (a scroll area
// shows all of its content, by scrolling), a text cut.
QStringList problemsOf(QWidget *window)
{
    QStringList problems;
    // The available part of the screen leaves out panels where the platform reports them. With all
    // 768 pixels available, a window may be 728 tall, as 40 go to the title bar.
    const QRect screen = window->screen()->availableGeometry();
    if (window->width() > screen.width() || window->height() + kTitleBar > screen.height())
        problems << QStringLiteral("the window is %1x%2 with its title bar on a screen of %3x%4")
                        .arg(window->width())
                        .arg(window->height() + kTitleBar)
                        .arg(screen.width())
                        .arg(screen.height());
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // Hidden controls and child widgets that are windows themselves take no room in this one.
        // isVisibleTo() asks whether a control would show if the window did, so the answer does
        // not depend on the window being on the screen.
        if (control->isWindow() || !control->isVisibleTo(window) ||
            isPartOfControl(control, window))
            continue;
        const QWidget *parent = control->parentWidget();
        // Both rectangles are in the parent's coordinates. Comparing with the direct parent is
        // enough, because findChildren() goes through all levels and the parent gets its own turn.
        if (!parent->rect().contains(control->geometry()))
            problems << QStringLiteral("%1 at %2,%3 %4x%5 is outside %6 (%7x%8)")
                            .arg(nameOf(control))
                            .arg(control->x())
                            .arg(control->y())
                            .arg(control->width())
                            .arg(control->height())
                            .arg(nameOf(parent))
                            .arg(parent->width())
                            .arg(parent->height());
        // Checked even if the control was found outside its parent, so one control can add two
        // problems.
        if (const QString cut = cutText(control); !cut.isEmpty())
            problems << nameOf(control) + QStringLiteral(": ") + cut;
    }
    return problems;
}

// Which window a data row opens. A new value needs both a row in
// everyControlReachableAndWhole_data() and a case in the switch of the test: without a case no
// window is checked, the list of problems stays empty and the row passes.
enum class Shown {
    MainWindow,
    CardType,
    SerialNumbers,
    AddToList,
    CardBlock,
    Eeprom,
    Information,
    Trace,
    CardMap,
    AccessEditor,
    ModuleTest,
};

} // namespace

// Runs in processes of their own (see tests/windows/CMakeLists.txt): on an
// offscreen screen of 1366x768, a common laptop's, shorter than the EEPROM
// window's 836 pixels; and on one of 2732x1536 at a scale factor of
// 2, the same room in device-independent pixels with fonts drawn at twice
// the size.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void eepromWindowExitReachable();
    void moduleTestWindowFitsWithATitleBar();
    void everyControlReachableAndWhole_data();
    void everyControlReachableAndWhole();
};

void TestScreenFit::eepromWindowExitReachable()
{
    // Makes sure the process runs on the intended screen; on a larger one the checks below would
    // prove nothing. size() is in device-independent pixels, the same at both scale factors, and
    // multiplied by the ratio it gives the real ones: 1366x768 times 2 is 2732x1536.
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
    QCOMPARE(QGuiApplication::primaryScreen()->size() *
                 QGuiApplication::primaryScreen()->devicePixelRatio(),
             qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? QSize(2732, 1536)
                                                                  : QSize(1366, 768));
    // Declared before the user of its path, so that the peer is destroyed after it.
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    FunctionWindowUser user(peer.slavePath());
    QVERIFY2(user.portOpen(), qPrintable(user.openFailure()));

    // A failing QVERIFY in the function below leaves only that function, not the test. This stays
    // false then, and is checked after the window is done with.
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
        // In the coordinates of the button's parent, so scrolling does not change it. Its lower
        // edge is at 490 + 44 = 534.
        QCOMPARE(form->readButton->geometry(), QRect(28, 490, 212, 44));
        QVERIFY(!scroll->widget()->isAncestorOf(form->exitButton));
        QCOMPARE(form->exitButton->size(), QSize(479, 50));
        // Mapped to the window, because geometry() would be relative to whatever parent the button
        // has.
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
        // Mapped after scrolling to the end: the content has moved within the viewport, so this is
        // where the button shows now.
        const QRect readOnWindow(form->readButton->mapTo(scroll->viewport(), QPoint(0, 0)),
                                 form->readButton->size());
        QVERIFY(scroll->viewport()->rect().contains(readOnWindow));
        QVERIFY(form->exitButton->isVisible());
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
        // Read right after the click and inside the function, while the form is sure to exist.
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
    // Eight commands, each with one answer of 5 ms, given both as exchanges and as times.
    for (Command command : {Command::CardTypeRequest, Command::ReadBlock, Command::WriteBlock,
                            Command::ReadEeprom, Command::WriteEeprom, Command::EndFunction,
                            Command::SerialNumberMode, Command::CheckListMode}) {
        times.add(command, 5);
        exchanges.append({.command = command, .answerMs = 5.0});
    }
    window->histogram->setRun(exchanges, times);
    // Lets the layout take in the new rows before the window is measured.
    QCoreApplication::processEvents();
    const QRect screen = window->screen()->availableGeometry();
    // Both the size the window has now and the smallest its layout asks for must fit. Of 768
    // available pixels, 64 are kept for the title bar and panel, which leaves 704.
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

void TestScreenFit::everyControlReachableAndWhole_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::newRow("the main window") << Shown::MainWindow;
    QTest::newRow("the card type window") << Shown::CardType;
    QTest::newRow("the serial number window") << Shown::SerialNumbers;
    QTest::newRow("the card list window") << Shown::AddToList;
    QTest::newRow("the card block window") << Shown::CardBlock;
    QTest::newRow("the EEPROM window") << Shown::Eeprom;
    QTest::newRow("the information window") << Shown::Information;
    QTest::newRow("the protocol trace") << Shown::Trace;
    QTest::newRow("the card map") << Shown::CardMap;
    QTest::newRow("the access conditions editor") << Shown::AccessEditor;
    QTest::newRow("the module test") << Shown::ModuleTest;
}

void TestScreenFit::everyControlReachableAndWhole()
{
    QFETCH(Shown, shown);
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    FunctionWindowUser user(peer.slavePath());
    QVERIFY2(user.portOpen(), qPrintable(user.openFailure()));
    rfid::app::MainWindow &main = user.mainWindow();
    // Kept outside the windows, since some of them are closed again before the list is read at the
    // end.
    QStringList problems;
    // Serves both as the function run inside a function window and as a direct call. It replaces
    // the list instead of adding to it, so a row can check one window only. If the window is never
    // exposed, the list stays empty, but the failed QVERIFY has already failed the row.
    const auto check = [&problems](QWidget *window) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        problems = problemsOf(window);
    };
    using rfid::core::Function;
    // For the windows that inWindow() opens and hands to the check while they are up.
    const auto inFunctionWindow = [&](Function function) {
        QVERIFY(user.inWindow(function, check));
    };
    switch (shown) {
    case Shown::MainWindow:
        check(&main);
        break;
    case Shown::CardType: {
        // The click returns with the window still open, so it is looked for among the top-level
        // widgets, checked and closed here.
        QTest::mouseClick(main.functionButton(Function::CardType), Qt::LeftButton);
        QWidget *window = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Hidden windows of the same class are passed over: only the one on the screen has a
            // layout worth checking.
            if (qobject_cast<rfid::windows::CardTypeWindow *>(top) && top->isVisible())
                window = top;
        }
        QVERIFY(window);
        check(window);
        window->close();
        break;
    }
    case Shown::SerialNumbers:
        inFunctionWindow(Function::CardSerialNumbers);
        break;
    case Shown::AddToList:
        inFunctionWindow(Function::AddToList);
        break;
    case Shown::CardBlock:
        inFunctionWindow(Function::CardBlock);
        break;
    case Shown::Eeprom:
        inFunctionWindow(Function::Eeprom);
        break;
    case Shown::Information: {
        // Opened by its own button and not through a Function, then found in the same way as the
        // card type window.
        QTest::mouseClick(main.informationButton, Qt::LeftButton);
        QWidget *window = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<rfid::windows::InformationWindow *>(top) && top->isVisible())
                window = top;
        }
        QVERIFY(window);
        check(window);
        window->close();
        break;
    }
    case Shown::Trace:
        main.showTrace();
        check(main.traceWindow());
        break;
    case Shown::CardMap:
        main.showCardMap();
        check(main.cardMapWindow());
        break;
    case Shown::AccessEditor: {
        // Block 7 is the trailer of sector 1, which holds blocks 4 to 7.
        const rfid::card::Sector sector = rfid::card::sectorOfBlock(7);
        // The access bytes FF 07 80 agree with their inverted copies: the 8 in the third byte is
        // the inverse of the 7 in the second. The editor lives on the stack although it has a
        // parent; it is destroyed at the end of this case, before the main window could delete it
        // as a child.
        rfid::windows::AccessEditor editor(sector,
                                           QByteArray::fromHex("FFFFFFFFFFFFFF078069FFFFFFFFFFFF"),
                                           QByteArray(6, char(0xFF)), std::nullopt, &main);
        editor.show();
        check(&editor);
        break;
    }
    case Shown::ModuleTest:
        main.showModuleTest();
        check(main.moduleTestWindow());
        break;
    }
    // Prints all problems of the window at once, one to a line, so a single run shows everything
    // there is to mend.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_qs)));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
