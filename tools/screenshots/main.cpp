// rfidtool-shots [--scale-2] OUTPUT_DIR
//
// Takes the pictures of the README: the real windows against the simulated
// module on a pseudo-terminal, each saved after the exchange a user makes in
// it (buttons clicked, fields typed into, message boxes answered with OK).
// With --scale-2 it takes only the picture of a window at a scale factor of
// 2, which the display server and QT_SCALE_FACTOR must give it.
// Run it on a real display server; scripts/screenshots starts one under Xvfb.

#include "FunctionWindowUser.h"
#include "Palettes.h"
#include "app/MainWindow.h"
#include "app/PickList.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/cardmap/CardMapWindow.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/functions/InformationWindow.h"
#include "windows/moduletest/ModuleTestWindow.h"
#include "windows/shared/Fonts.h"
#include "windows/trace/TraceWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using rfid::app::MainWindow;
using rfid::sim::CardType;
using rfid::sim::PtySimulator;
using rfid::test::enter;
using rfid::test::FunctionWindowUser;
using rfid::test::typeKeys;

// Function buttons (Command4) by index.
constexpr auto kCardType = rfid::core::Function::CardType;
constexpr auto kCardSn = rfid::core::Function::CardSerialNumbers;
constexpr auto kCardBlock = rfid::core::Function::CardBlock;
constexpr auto kEeprom = rfid::core::Function::Eeprom;

// What the Receive Area picture holds: 3 MiB, 9 Mi characters of hex text.
constexpr qsizetype kBulkBytes = 3 * 1024 * 1024;
// Written by a thread of its own, as fast as the window takes it.

// A picture of the wrong state is worse than none: stop with the reason.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "rfidtool-shots: %s\n", qPrintable(why));
    std::exit(1);
}

// Runs the event loop, as the program's own loop runs, until done() holds.
void waitUntil(const std::function<bool()> &done, const QString &what, int timeoutMs = 10000,
               int checkMs = 20)
{
    if (done())
        return;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(checkMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    if (!done())
        fail(QStringLiteral("gave up waiting for %1").arg(what));
}

template<typename Window> Window *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The message boxes answered since the last call must be exactly these.
void expectBoxes(FunctionWindowUser &user, const QStringList &texts, const QString &where)
{
    if (user.boxes().texts() != texts)
        fail(QStringLiteral("%1 showed the boxes [%2]")
                 .arg(where, user.boxes().texts().join(QStringLiteral("] ["))));
    user.boxes().clear();
}

void expectText(const QPlainTextEdit *box, const QString &text, const QString &where)
{
    if (box->toPlainText() != text)
        fail(QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(where, box->toPlainText(), text));
}

class Camera
{
public:
    explicit Camera(const QDir &dir) : m_dir(dir) {}

    // The window's client area as it shows now. Xvfb runs no window manager,
    // so there is no title bar to take.
    void take(QWidget *window, const QString &name) const
    {
        if (!QTest::qWaitForWindowExposed(window))
            fail(QStringLiteral("%1 never showed").arg(window->objectName()));
        QTest::qWait(50); // queued repaints and layout
        const QString path = m_dir.filePath(name);
        if (!window->grab().save(path))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
    }

    // A part of the screen as it shows now: also the popups over a window,
    // which a window's own grab leaves out.
    void takeScreen(const QRect &globalRect, const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen->grabWindow(0, globalRect.x(), globalRect.y(),
                                                globalRect.width(), globalRect.height());
        if (!shot.save(path))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
    }

    // The window with windows of its own laid over it where they show (a
    // drop-down list, a tooltip), as the screen shows them together.
    void takeWithPopups(QWidget *window, const QList<QPointer<QWidget>> &popups,
                        const QString &name) const
    {
        if (!QTest::qWaitForWindowExposed(window))
            fail(QStringLiteral("%1 never showed").arg(window->objectName()));
        QTest::qWait(50);
        for (const QPointer<QWidget> &popup : popups) {
            if (!popup || !popup->isVisible())
                fail(QStringLiteral("a list or tooltip over %1 went away")
                         .arg(window->objectName()));
        }
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        QRect area(QPoint(0, 0), window->size());
        for (const QWidget *popup : popups)
            area = area.united(QRect(popup->mapToGlobal(QPoint(0, 0)) - origin, popup->size()));
        QPixmap shot(area.size());
        shot.fill(Qt::black);
        QPainter painter(&shot);
        painter.drawPixmap(-area.topLeft(), window->grab());
        for (QWidget *popup : popups)
            painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - origin - area.topLeft(),
                               popup->grab());
        painter.end();
        const QString path = m_dir.filePath(name);
        if (!shot.save(path))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
    }

    // Windows next to each other from the left, their tops aligned, on
    // ground.
    void takeSideBySide(const QList<QWidget *> &windows, const QColor &ground,
                        const QString &name) const
    {
        constexpr int kGap = 16;
        QList<QPixmap> shots;
        QSize whole(-kGap, 0);
        for (QWidget *window : windows) {
            if (!QTest::qWaitForWindowExposed(window))
                fail(QStringLiteral("%1 never showed").arg(window->objectName()));
            QTest::qWait(50);
            shots.append(window->grab());
            whole.rwidth() += kGap + window->width();
            whole.setHeight(qMax(whole.height(), window->height()));
        }
        const qreal ratio = shots.isEmpty() ? 1.0 : shots.first().devicePixelRatio();
        QPixmap shot(whole * ratio);
        shot.setDevicePixelRatio(ratio);
        shot.fill(ground);
        QPainter painter(&shot);
        int x = 0;
        for (int i = 0; i < shots.size(); ++i) {
            painter.drawPixmap(x, 0, shots[i]);
            x += windows[i]->width() + kGap;
        }
        painter.end();
        save(shot, name);
    }

private:
    void save(const QPixmap &shot, const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        if (!shot.save(path))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
    }

    QDir m_dir;
};

void cardTypeWindow(FunctionWindowUser &user, const Camera &camera)
{
    // The Tips box asks for the card, which the simulated module already holds.
    click(user.mainWindow().functionButton(kCardType));
    expectBoxes(user, {QStringLiteral("Please put the card on the module, then click OK")},
                QStringLiteral("Card Type"));
    auto *typeWindow = shownWindow<rfid::windows::CardTypeWindow>();
    if (!typeWindow)
        fail(QStringLiteral("Card Type opened no window"));
    camera.take(typeWindow, QStringLiteral("form2.png"));
    typeWindow->close();
}

void serialNumberWindow(FunctionWindowUser &user, PtySimulator &sim, const Camera &camera)
{
    const bool opened = user.inWindow(kCardSn, [&](QDialog *window) {
        auto *listWindow = qobject_cast<rfid::windows::CardListWindow *>(window);
        if (!listWindow)
            fail(QStringLiteral("Card SN opened the wrong window"));
        const auto listed = [listWindow](int lines) {
            return [listWindow, lines] {
                return listWindow->listBox->toPlainText().count(u'\n') == lines;
            };
        };
        // Entering the mode with a card on the module reports it at once; then
        // each presentation adds a line.
        waitUntil(listed(1), QStringLiteral("the first serial number"));
        sim.placeCard(CardType::S70, {0x8E, 0x31, 0x5D, 0x07});
        waitUntil(listed(2), QStringLiteral("the S70's serial number"));
        sim.tap();
        waitUntil(listed(3), QStringLiteral("the S70 again"));
        sim.placeCard(CardType::S50, {0x13, 0x57, 0x9B, 0xDF});
        waitUntil(listed(4), QStringLiteral("the second S50's serial number"));
        sim.tap();
        waitUntil(listed(5), QStringLiteral("the second S50 again"));
        camera.take(listWindow, QStringLiteral("form3.png"));
    });
    if (!opened)
        fail(QStringLiteral("Card SN opened no window"));
    expectBoxes(user, {}, QStringLiteral("Card SN"));
}

void cardBlockWindow(FunctionWindowUser &user, const Camera &camera)
{
    const bool opened = user.inWindow(kCardBlock, [&](QDialog *window) {
        auto *blockWindow = qobject_cast<rfid::windows::CardBlockWindow *>(window);
        if (!blockWindow)
            fail(QStringLiteral("W/R Card opened the wrong window"));
        // Block 4, the first data block of sector 1, with the factory key A.
        enter(blockWindow->blockEdit, u"4");
        typeKeys(blockWindow->dataEdit, u"Hello, card!");
        click(blockWindow->writeButton); // Write
        click(blockWindow->readButton);  // Read
        expectText(blockWindow->resultBox, QStringLiteral("Success\nHello, card!\n"),
                   QStringLiteral("W/R Card's Result"));
        camera.take(blockWindow, QStringLiteral("form4.png"));
    });
    if (!opened)
        fail(QStringLiteral("W/R Card opened no window"));
    expectBoxes(user, {}, QStringLiteral("W/R Card"));
}

void eepromWindow(FunctionWindowUser &user, const Camera &camera,
                  const QString &picture = QStringLiteral("form5.png"))
{
    const bool opened = user.inWindow(kEeprom, [&](QDialog *window) {
        auto *eepromWindow = qobject_cast<rfid::windows::EepromWindow *>(window);
        if (!eepromWindow)
            fail(QStringLiteral("W/R EEP opened the wrong window"));
        click(eepromWindow->resultHexBox); // the Result in hex
        enter(eepromWindow->addressEdit, u"0010");
        typeKeys(eepromWindow->inputBox, u"rfidtool");
        click(eepromWindow->autoButton);  // Auto: the Length from the Input
        click(eepromWindow->writeButton); // WRITE
        click(eepromWindow->readButton);  // READ
        expectText(eepromWindow->resultBox, QStringLiteral("Success\n72 66 69 64 74 6F 6F 6C \n"),
                   QStringLiteral("W/R EEP's Result"));
        camera.take(eepromWindow, picture);
    });
    if (!opened)
        fail(QStringLiteral("W/R EEP opened no window"));
    expectBoxes(user, {}, QStringLiteral("W/R EEP"));
}

// Sends one command from the Send Area in hex, as typed, and waits for the
// Receive Area to grow by the reply.
void sendHex(MainWindow &form, QStringView command, const QString &what)
{
    click(form.clearSendButton); // Clear the Send Area
    typeKeys(form.sendArea, command);
    const qsizetype before = form.receiveArea->length();
    click(form.sendButton);
    waitUntil([&] { return form.receiveArea->length() > before; },
              QStringLiteral("the reply to %1 (Send Area \"%2\")")
                  .arg(what, form.sendArea->toPlainText()));
    QTest::qWait(300); // the rest of the reply, if it came in two reads
}

void mainWindow(FunctionWindowUser &user, const Camera &camera)
{
    MainWindow &form = user.mainWindow();
    // The hex entry types its separators into the focused widget: the main
    // window must be the active one again now that the function windows are
    // gone.
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        fail(QStringLiteral("the main window did not become active"));
    click(form.receiveHexBox); // show what arrives as hex
    click(form.sendHexBox);    // send the Send Area as hex
    sendHex(form, u"AB0201", QStringLiteral("Card Type"));
    // Reads back the eight bytes that the EEPROM window wrote at 0010.
    sendHex(form, u"AB0509001008", QStringLiteral("ReadEEPROM"));
    expectBoxes(user, {}, QStringLiteral("the terminal"));
    camera.take(&form, QStringLiteral("form1.png"));
}

// The Receive Area's context menu, opened with the right mouse button over a
// selected reply; the picture holds the Receive Area frame and the menu.
void receiveAreaMenu(FunctionWindowUser &user, const Camera &camera)
{
    MainWindow &window = user.mainWindow();
    rfid::widgets::ReceiveView *area = window.receiveArea;
    area->setSelection(0, 15); // the Card Type reply
    const QPoint at = area->characterRect(9).bottomLeft().toPoint() + QPoint(0, 24);
    QMenu *shown = nullptr;
    QTimer::singleShot(0, [&] {
        waitUntil([&] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                  QStringLiteral("the context menu"));
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QTest::qWait(50); // its first paint
        const QRect frame(window.receiveFrame->mapToGlobal(QPoint(0, 0)),
                          window.receiveFrame->size());
        camera.takeScreen(frame.united(shown->geometry()),
                          QStringLiteral("form1-context-menu.png"));
        shown->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &event);
    if (!shown)
        fail(QStringLiteral("the Receive Area showed no context menu"));
    area->setSelection(0, 0);
}

void informationWindow(FunctionWindowUser &user, const Camera &camera)
{
    click(user.mainWindow().informationButton);
    auto *infoWindow = shownWindow<rfid::windows::InformationWindow>();
    if (!infoWindow)
        fail(QStringLiteral("Information opened no window"));
    camera.take(infoWindow, QStringLiteral("form6.png"));
    infoWindow->close();
}

// The protocol trace of a card type read and a block read. Taken after the
// other pictures, so that none of them changes.
void traceWindow(FunctionWindowUser &user, const Camera &camera)
{
    MainWindow &form = user.mainWindow();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        fail(QStringLiteral("the main window did not become active"));
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier); // Ctrl+T
    rfid::windows::TraceWindow *trace = form.traceWindow();
    if (!trace)
        fail(QStringLiteral("Ctrl+T opened no trace window"));
    click(form.functionButton(kCardType));
    expectBoxes(user, {QStringLiteral("Please put the card on the module, then click OK")},
                QStringLiteral("Card Type"));
    if (auto *typeWindow = shownWindow<rfid::windows::CardTypeWindow>())
        typeWindow->close();
    const bool opened = user.inWindow(kCardBlock, [&](QDialog *window) {
        auto *blockWindow = qobject_cast<rfid::windows::CardBlockWindow *>(window);
        if (!blockWindow)
            fail(QStringLiteral("W/R Card opened the wrong window"));
        enter(blockWindow->blockEdit, u"4");
        click(blockWindow->readButton); // Read
        expectText(blockWindow->resultBox, QStringLiteral("Hello, card!\n"),
                   QStringLiteral("W/R Card's Result"));
    });
    if (!opened)
        fail(QStringLiteral("W/R Card opened no window"));
    expectBoxes(user, {}, QStringLiteral("W/R Card"));
    waitUntil([trace] { return trace->log().rowCount() == 6; },
              QStringLiteral("six lines in the trace"));
    camera.take(trace, QStringLiteral("trace.png"));
    trace->close();
}

// The card map after reading an S50 whose sector 2 opens with another key of
// the default list and whose sector 5 opens with none; block 4 holds text and
// block 9 a value. Taken last of the main window's, on a card of its own.
void cardMapWindow(FunctionWindowUser &user, PtySimulator &sim, const Camera &camera)
{
    const auto block = [](const char *hex) {
        rfid::sim::BlockData data{};
        const QByteArray bytes = QByteArray::fromHex(hex);
        std::copy_n(bytes.begin(), qMin<qsizetype>(bytes.size(), 16), data.begin());
        return data;
    };
    sim.placeCard(rfid::sim::CardType::S50);
    sim.setBlock(4, block("48656C6C6F2C2063617264206D617021"));
    sim.setBlock(9, block("FBFFFFFF04000000FBFFFFFF09F609F6"));
    sim.setBlock(11, block("A0A1A2A3A4A5FF078069B0B1B2B3B4B5"));
    sim.setBlock(23, block("112233445566FF078069665544332211"));
    MainWindow &form = user.mainWindow();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        fail(QStringLiteral("the main window did not become active"));
    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier); // Ctrl+M
    rfid::windows::CardMapWindow *map = form.cardMapWindow();
    if (!map)
        fail(QStringLiteral("Ctrl+M opened no card map window"));
    click(map->readButton);
    if (!map->statusLabel->text().startsWith(QStringLiteral("S50: 60 of 64 blocks read")))
        fail(QStringLiteral("the card map read: %1").arg(map->statusLabel->text()));
    map->selectBlock(9);
    QTest::qWait(400); // the columns fit the cells once they stay put a moment
    camera.take(map, QStringLiteral("card-map.png"));
    map->close();
}

// The module test after a run with --repeat 20 on the S50 of the card map,
// the module presenting the card every 150 ms: every step filled in, PASS,
// and the answer times of every command.
void moduleTestWindow(FunctionWindowUser &user, PtySimulator &sim, const Camera &camera)
{
    sim.setAutoTap(150);
    MainWindow &form = user.mainWindow();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        fail(QStringLiteral("the main window did not become active"));
    QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier); // Ctrl+E
    rfid::windows::ModuleTestWindow *window = form.moduleTestWindow();
    if (!window)
        fail(QStringLiteral("Ctrl+E opened no module test window"));
    window->repeatBox->setValue(20);
    click(window->runButton);
    if (window->bannerLabel->text() != QStringLiteral("PASS"))
        fail(QStringLiteral("the module test says %1: %2")
                 .arg(window->bannerLabel->text(), window->verdictLabel->text()));
    sim.setAutoTap(0);
    camera.take(window, QStringLiteral("module-test.png"));
    window->close();
}

// The main window and the card map side by side under a dark desktop theme
// (Fusion with a dark palette), after the exchanges of their own pictures:
// two replies in hex, the card of the card map read. The light palette comes
// back afterwards, for the pictures after it.
void darkWindows(FunctionWindowUser &user, const Camera &camera)
{
    const QPalette light = QApplication::palette();
    QApplication::setPalette(rfid::test::darkPalette());
    MainWindow &form = user.mainWindow();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        fail(QStringLiteral("the main window did not become active"));
    click(form.clearReceiveButton);
    sendHex(form, u"AB0201", QStringLiteral("Card Type"));
    sendHex(form, u"AB0509001008", QStringLiteral("ReadEEPROM"));
    expectBoxes(user, {}, QStringLiteral("the terminal"));
    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier); // Ctrl+M
    rfid::windows::CardMapWindow *map = form.cardMapWindow();
    if (!map || !map->isVisible())
        fail(QStringLiteral("Ctrl+M showed no card map"));
    click(map->readButton);
    if (!map->statusLabel->text().startsWith(QStringLiteral("S50: 60 of 64 blocks read")))
        fail(QStringLiteral("the card map read: %1").arg(map->statusLabel->text()));
    map->selectBlock(9);
    QTest::qWait(400); // the columns fit the cells once they stay put a moment
    camera.takeSideBySide({&form, map}, rfid::test::darkPalette().color(QPalette::Shadow),
                          QStringLiteral("dark.png"));
    map->close();
    QApplication::setPalette(light);
}

// The port list dropped down, with a USB serial adapter in it and its tooltip
// showing. The system reports no adapter here, so the simulated module stands
// in for one: a fake enumeration lists its pty under the name an FTDI adapter
// would get, with a by-id name that says what it is.
void portList(PtySimulator &sim, const Camera &camera)
{
    // A link of a fixed name, so that the tooltip (and the picture) does not
    // change with the pty's number.
    const QString link = QDir::temp().filePath(QStringLiteral("rfidtool-shots-ttyUSB0"));
    QFile::remove(link);
    if (!QFile::link(QString::fromStdString(sim.slavePath()), link))
        fail(QStringLiteral("cannot make the link %1").arg(link));
    rfid::serial::SystemPort standIn;
    standIn.name = QStringLiteral("ttyUSB0");
    standIn.path = link;
    standIn.description = QStringLiteral("rfidtool-sim, standing in for a USB serial adapter");
    standIn.byIdPath = QStringLiteral("/dev/serial/by-id/usb-rfidtool-sim_stand-in-if00-port0");
    MainWindow form({}, [standIn] { return QList<rfid::serial::SystemPort>{standIn}; });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        fail(QStringLiteral("the main window never showed"));

    rfid::app::PickList *list = form.portList;
    const int item = list->findText(standIn.name);
    if (item < 0)
        fail(QStringLiteral("the port list does not offer the stand-in"));
    list->showPopup();
    QAbstractItemView *view = list->view();
    waitUntil([view] { return view->isVisible(); }, QStringLiteral("the port list to drop down"));
    const QModelIndex index = view->model()->index(item, 0);
    view->scrollTo(index);
    view->setCurrentIndex(index);
    // The pointer rests on the item, and the view shows the item's tooltip
    // as it does for a user's pointer.
    const QPoint onItem = view->visualRect(index).center();
    const QPoint pointerWas = QCursor::pos();
    QCursor::setPos(view->viewport()->mapToGlobal(onItem));
    QTest::qWait(100);
    QHelpEvent hover(QEvent::ToolTip, onItem, view->viewport()->mapToGlobal(onItem));
    QApplication::sendEvent(view->viewport(), &hover);
    waitUntil([] { return QToolTip::isVisible(); }, QStringLiteral("the tooltip"));

    QList<QPointer<QWidget>> popups{view->window()};
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            popups.append(widget);
    }
    camera.takeWithPopups(&form, popups, QStringLiteral("form1-port-list.png"));
    QToolTip::hideText();
    list->hidePopup();
    // Where it rested, the pointer would hover a button of the next picture.
    QCursor::setPos(pointerWas);

    // The stand-in is a port like any other: picked and opened, it answers.
    emit list->activated(item);
    click(form.openButton);
    if (!form.port().isOpen() || form.port().deviceName() != link)
        fail(QStringLiteral("the stand-in ttyUSB0 did not open"));
    click(form.openButton);
    QFile::remove(link);
}

// A raw pseudo-terminal whose slave side this process keeps open too, to see
// how many bytes wait in the terminal's input queue.
class BulkLine
{
public:
    BulkLine()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            fail(QStringLiteral("no pseudo-terminal: %1").arg(qt_error_string(errno)));
        for (int fd : {m_master, m_slave}) {
            termios tio{};
            tcgetattr(fd, &tio);
            cfmakeraw(&tio);
            tcsetattr(fd, TCSANOW, &tio);
        }
        m_path = QString::fromLocal8Bit(name);
    }
    ~BulkLine()
    {
        ::close(m_master);
        ::close(m_slave);
    }
    BulkLine(const BulkLine &) = delete;
    BulkLine &operator=(const BulkLine &) = delete;

    QString path() const { return m_path; }

    // Writes every byte, waiting while the terminal's buffer is full.
    void send(QByteArrayView bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += n;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

// The Receive Area in hex after a device has sent kBulkBytes, scrolled to the
// middle. A pty of our own stands in for the module, which never says that much.
void bulkReceive(const Camera &camera)
{
    const BulkLine line;
    FunctionWindowUser user(line.path());
    if (!user.portOpen())
        fail(QStringLiteral("the port did not open"));
    MainWindow &form = user.mainWindow();
    click(form.receiveHexBox);

    QByteArray bytes(kBulkBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i & 0xFF);
    std::thread writer([&line, &bytes] { line.send(bytes); });
    waitUntil([&] { return form.receiveArea->length() == 3 * kBulkBytes || !user.portOpen(); },
              QStringLiteral("%1 bytes in the Receive Area").arg(kBulkBytes), 60000, 5);
    writer.join();
    if (!user.portOpen())
        fail(QStringLiteral("the port closed after %1 bytes").arg(form.receiveArea->length() / 3));
    expectBoxes(user, {}, QStringLiteral("the bulk receive"));

    QScrollBar *bar = form.receiveArea->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    camera.take(&form, QStringLiteral("form1-receive-hex.png"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rfidtool"));
    rfid::windows::installFontSubstitutions();
    const bool scale2 = argc == 3 && qstrcmp(argv[1], "--scale-2") == 0;
    if (argc != 2 && !scale2) {
        std::fprintf(stderr, "usage: rfidtool-shots [--scale-2] OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    if (!out.exists())
        fail(QStringLiteral("no folder %1").arg(out.path()));
    const Camera camera(out);

    PtySimulator sim;
    std::string error;
    if (!sim.start(&error))
        fail(QStringLiteral("the simulated module did not start: %1")
                 .arg(QString::fromStdString(error)));
    if (scale2) {
        // The EEPROM window, taller than the room a 2732x1536 screen leaves
        // at scale 2: its controls in a scroll area, Exit below it.
        if (QGuiApplication::primaryScreen()->devicePixelRatio() != 2.0)
            fail(QStringLiteral("the screen's scale is %1, not 2")
                     .arg(QGuiApplication::primaryScreen()->devicePixelRatio()));
        FunctionWindowUser user(QString::fromStdString(sim.slavePath()));
        if (!user.portOpen())
            fail(QStringLiteral("the port did not open"));
        eepromWindow(user, camera, QStringLiteral("scale2.png"));
        return 0;
    }
    {
        FunctionWindowUser user(QString::fromStdString(sim.slavePath()));
        if (!user.portOpen())
            fail(QStringLiteral("the port did not open"));
        cardTypeWindow(user, camera);
        serialNumberWindow(user, sim, camera);
        cardBlockWindow(user, camera);
        eepromWindow(user, camera);
        mainWindow(user, camera);
        receiveAreaMenu(user, camera);
        informationWindow(user, camera);
        traceWindow(user, camera);
        cardMapWindow(user, sim, camera);
        moduleTestWindow(user, sim, camera);
        darkWindows(user, camera);
    }
    portList(sim, camera);
    bulkReceive(camera);
    return 0;
}
