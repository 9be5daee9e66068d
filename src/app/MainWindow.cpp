/*
 * Lays out the main window and joins its controls to the serial port it owns. A picked port or
 * rate goes through portChoice() or baudChoice() to the port and, once start() has handed over
 * settings, into those as well; portStateChanged then tells the listeners to read the new state.
 * Outgoing text is converted whole before it is written, and incoming bytes pass through the
 * terminal receiver to the Receive Area. Two flags, m_portHeld and m_terminalSending, keep a card
 * function and a repeat or file under way apart by disabling controls. The secondary windows are
 * made on demand and forgotten when they are destroyed.
 */
#include "MainWindow.h"

#include "Indicator.h"
#include "PickList.h"
#include "SendTools.h"
#include "core/CodePage.h"
#include "core/HexText.h"
#include "core/TextError.h"
#include "serial/PortError.h"
#include "serial/PortNames.h"
#include "widgets/HexEntry.h"
#include "widgets/ReceiveView.h"
#include "windows/cardmap/CardMapWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/FunctionDispatcher.h"
#include "windows/functions/InformationWindow.h"
#include "windows/functions/ResultBox.h"
#include "windows/moduletest/ModuleTestWindow.h"
#include "windows/shared/Controls.h"
#include "windows/shared/FontZoom.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/PortLine.h"
#include "windows/shared/PortTrace.h"
#include "windows/shared/Settings.h"
#include "windows/shared/TerminalReceiver.h"
#include "windows/shared/UiSleep.h"
#include "windows/trace/TraceWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace rfid::app {
namespace {

// The port indicator: red while the port is open, black while it is closed.
const QColor kRed(0xFF, 0, 0);
const QColor kBlack(0, 0, 0);

// COM1 to COM15 are the list's first items (index 0 to 14); the system's
// devices follow, each carrying its path in this role.
constexpr int kComItems = 15;
// The COM items leave this role unset, so reading it from them gives an empty string;
// listSystemPorts() relies on that to tell them from devices.
constexpr int kDevicePathRole = Qt::UserRole;

} // namespace

// The order matters: the build functions ask m_port for device names, the dispatcher is connected
// to buttons that must exist, and SendTools takes pointers to the Send Area's finished controls.
MainWindow::MainWindow(serial::Port::Resolver resolver, serial::PortEnumerator enumerator,
                       QWidget *parent)
    : QWidget(parent), m_port(new serial::Port(this, std::move(resolver))),
      m_enumerator(std::move(enumerator))
{
    // An empty enumerator stands for the system's own port list. This comes before
    // buildPortSetting(), which already calls the enumerator through listSystemPorts().
    if (!m_enumerator)
        m_enumerator = [] { return serial::systemPorts(); };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("RFID Software            %1").arg(QStringLiteral(RFIDTOOL_MAKER_HOST)));
    resize(545, 561); // in pixels: every control below has a fixed place in it
    m_port->setObjectName(QStringLiteral("MSComm1"));

    buildPortSetting();
    buildFunctions();
    buildReceiveArea();
    buildSendArea();

    m_dispatcher = new windows::FunctionDispatcher(*this, this);
    for (std::size_t i = 0; i < kFunctionButtons.size(); ++i) {
        // Copied into the lambda, so each button keeps its own function after the loop has moved
        // on. Button i and table entry i belong together.
        const core::Function function = kFunctionButtons[i].function;
        connect(functionButtons[i], &QPushButton::clicked, m_dispatcher,
                [this, function] { m_dispatcher->run(function); });
    }
    connect(m_dispatcher, &windows::FunctionDispatcher::portHeld, this, &MainWindow::portHeld);
    // SendTools reaches the terminal through these callbacks alone: the port counts as free while
    // it is open and no function holds it, and lock must be called with false again to give the
    // controls back.
    sendTools = new SendTools({.window = this,
                               .port = m_port,
                               .sendArea = sendArea,
                               .sendHexBox = sendHexBox,
                               .sendAreaBytes = [this] { return sendAreaBytes(); },
                               .portFree = [this] { return m_port->isOpen() && !m_portHeld; },
                               .lock = [this](bool locked) { lockTerminal(locked); }},
                              this);
    connect(this, &MainWindow::portStateChanged, sendTools, &SendTools::portChanged);
    // The receiver asks the dispatcher whether a function is running each time it calls the first
    // lambda, so it needs no copy of that state. The second lambda is its way to the Receive Area.
    m_receiver = new windows::TerminalReceiver(
        *m_port, [this] { return m_dispatcher->isBusy(); },
        [this](QByteArrayView bytes) { showReceived(bytes); }, this);
    connect(m_port, &serial::Port::readyRead, m_receiver, &windows::TerminalReceiver::bytesArrived);
    connect(m_port, &serial::Port::deviceLost, this, &MainWindow::deviceLost);
    // The list may show a path with its middle left out: the whole device is
    // a hover away.
    connect(this, &MainWindow::portStateChanged, this,
            [this] { portList->setToolTip(m_port->deviceName()); });
    // Comes last because it emits portStateChanged, which the connections above must already be
    // there to hear.
    load();
}

MainWindow::~MainWindow()
{
    // These windows are not children of this one, so Qt does not delete them with it. They go
    // here, in the destructor's body, while the dispatcher and the port they were given still
    // exist. A window that was never opened, or is already gone, is a null pointer, and deleting
    // that does nothing.
    delete m_informationWindow;
    delete m_traceWindow;
    delete m_cardMapWindow;
    delete m_moduleTestWindow;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A window exists only from its first opening until it is destroyed, hence the null checks.
    // With WA_DeleteOnClose, close() leaves the deletion to the event loop, so the pointer can
    // still be set after this; the destructor then deletes what is left.
    if (m_informationWindow)
        m_informationWindow->close();
    if (m_traceWindow)
        m_traceWindow->close();
    if (m_cardMapWindow)
        m_cardMapWindow->close();
    if (m_moduleTestWindow)
        m_moduleTestWindow->close();
    // The card type window is kept by the dispatcher, not by a member here, and may not exist yet.
    if (windows::CardTypeWindow *cardTypeWindow = m_dispatcher->cardTypeWindow())
        cardTypeWindow->close();
    QWidget::closeEvent(event);
}

void MainWindow::buildPortSetting()
{
    portSettingFrame = windows::makeFrame(this, {.name = QStringLiteral("Frame3"),
                                                 .caption = tr("Port Setting"),
                                                 .geometry = {8, 8, 185, 140}});

    portList = new PickList(portSettingFrame);
    portList->setObjectName(QStringLiteral("Combo1"));
    portList->setAccessibleName(tr("Port"));
    // COMn is item n - 1, so COM1 is item 0 and COM15 is item 14. portChoice(), choosePort() and
    // load() count on this offset.
    for (int n = 1; n <= kComItems; ++n) {
        portList->addItem(QStringLiteral("COM%1").arg(n));
        portList->setItemData(n - 1, m_port->deviceNameOf(n), Qt::ToolTipRole);
    }
    // Must follow the COM items: system devices are appended behind them, and a later refresh
    // removes whatever lies past the first kComItems.
    listSystemPorts();
    // The whole frame's width: a device path needs more than a COM name.
    portList->setGeometry(10, 26, 166, 26);
    connect(portList, &PickList::picked, this, &MainWindow::portChoice);
    // Adapters come and go while the program runs: list what is there now.
    connect(portList, &PickList::aboutToShowList, this, &MainWindow::listSystemPorts);
    // On Linux a drop-down list is named by its current item; its typing
    // field is where the reader says what the list is for.
    portList->lineEdit()->setAccessibleName(portList->accessibleName());

    baudList = new PickList(portSettingFrame);
    baudList->setObjectName(QStringLiteral("Combo2"));
    baudList->setAccessibleName(tr("Baud rate"));
    for (int rate : serial::kListedRates)
        baudList->addItem(QString::number(rate));
    // No item is current; the default rate is only shown as text. baudChoice() does not run here,
    // so the port's line settings are left as they are.
    baudList->setCurrentIndex(-1);
    baudList->setEditText(QString::number(serial::kDefaultBaudRate));
    baudList->setGeometry(10, 57, 80, 26);
    connect(baudList, &PickList::picked, this, &MainWindow::baudChoice);
    baudList->lineEdit()->setAccessibleName(baudList->accessibleName());

    portIndicator = new Indicator(portSettingFrame);
    portIndicator->setObjectName(QStringLiteral("Shape2"));
    portIndicator->setAccessibleName(tr("Port indicator"));
    portIndicator->setGeometry(118, 61, 17, 17); // in pixels
    portIndicator->setBackColor(kBlack);

    // The caption "Open" is seen until the port state first changes; from then on showPortState()
    // writes "CLOSE COM" or "OPEN COM".
    openButton = windows::makeButton(
        portSettingFrame,
        {.name = QStringLiteral("Command3"), .caption = tr("Open"), .geometry = {10, 90, 166, 40}});
    // Black words on the red face whatever the palette: a dark theme's light
    // button text is hard to read on it. Disabled, the palette greys them.
    openButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #ff0000; } "
                                             "QPushButton:enabled { color: #000000; }"));
    connect(openButton, &QPushButton::clicked, this, &MainWindow::openOrClose);
}

void MainWindow::buildFunctions()
{
    functionFrame = windows::makeFrame(this, {.name = QStringLiteral("Frame1"),
                                              .caption = tr("Function"),
                                              .geometry = {8, 156, 185, 210}});
    for (std::size_t i = 0; i < kFunctionButtons.size(); ++i) {
        // Two to a row: index 5 gives column 1 and row 2, so its button stands at x = 10 + 86 = 96
        // and y = 26 + 90 = 116.
        const int column = int(i % 2);
        const int row = int(i / 2);
        // The translation context must be the same string that the table's QT_TRANSLATE_NOOP
        // entries use, or the caption stays untranslated.
        functionButtons[i] = windows::makeButton(
            functionFrame, {.name = QString::fromLatin1(kFunctionButtons[i].objectName),
                            .caption = QCoreApplication::translate("rfid::app::FunctionButton",
                                                                   kFunctionButtons[i].caption),
                            .geometry = {10 + column * 86, 26 + row * 45, 80, 38}});
    }
    informationButton = windows::makeButton(this, {.name = QStringLiteral("Command6"),
                                                   .caption = tr("Information"),
                                                   .geometry = {8, 376, 185, 38}});
    connect(informationButton, &QPushButton::clicked, this, &MainWindow::showInformation);
}

void MainWindow::buildReceiveArea()
{
    receiveFrame = windows::makeFrame(this, {.name = QStringLiteral("Frame2"),
                                             .caption = tr("Receive Area"),
                                             .geometry = {201, 8, 336, 330}});
    receiveArea = new widgets::ReceiveView(receiveFrame);
    receiveArea->setObjectName(QStringLiteral("Text1"));
    receiveArea->setAccessibleName(tr("Receive Area"));
    receiveArea->setGeometry(10, 24, 316, 256);
    // Clear in the Receive Area's context menu is the Clear button's.
    connect(receiveArea, &widgets::ReceiveView::clearRequested, this,
            &MainWindow::clearReceiveArea);
    m_fontZoom = new windows::FontZoom(this, {receiveArea});

    receiveHexBox = windows::makeCheck(receiveFrame, {.name = QStringLiteral("Check2_0"),
                                                      .caption = tr("Hex"),
                                                      .accessibleName = tr("Hex"),
                                                      .geometry = {12, 290, 80, 26}});
    receiveHexBox->setAccessibleDescription(tr("Show received bytes as hex"));

    clearReceiveButton = windows::makeButton(receiveFrame, {.name = QStringLiteral("Command2"),
                                                            .caption = tr("Clear"),
                                                            .geometry = {236, 288, 90, 30}});
    connect(clearReceiveButton, &QPushButton::clicked, this, &MainWindow::clearReceiveArea);

    traceAction = new QAction(tr("Protocol &trace"), this);
    traceAction->setObjectName(QStringLiteral("traceAction"));
    traceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    traceAction->setShortcutContext(Qt::WindowShortcut);
    connect(traceAction, &QAction::triggered, this, &MainWindow::showTrace);
    // Adding the action to the window, together with the window shortcut context, makes Ctrl+T
    // work wherever the focus is in this window. The Receive Area gets the same action object, so
    // both trigger one handler. The two actions below follow the same pattern.
    addAction(traceAction);
    receiveArea->addAction(traceAction);

    cardMapAction = new QAction(tr("Card &map"), this);
    cardMapAction->setObjectName(QStringLiteral("cardMapAction"));
    cardMapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    cardMapAction->setShortcutContext(Qt::WindowShortcut);
    connect(cardMapAction, &QAction::triggered, this, &MainWindow::showCardMap);
    addAction(cardMapAction);
    receiveArea->addAction(cardMapAction);

    moduleTestAction = new QAction(tr("Module t&est"), this);
    moduleTestAction->setObjectName(QStringLiteral("moduleTestAction"));
    moduleTestAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    moduleTestAction->setShortcutContext(Qt::WindowShortcut);
    connect(moduleTestAction, &QAction::triggered, this, &MainWindow::showModuleTest);
    addAction(moduleTestAction);
    receiveArea->addAction(moduleTestAction);
}

void MainWindow::buildSendArea()
{
    sendFrame = windows::makeFrame(this, {.name = QStringLiteral("Frame4"),
                                          .caption = tr("Send Area"),
                                          .geometry = {201, 346, 336, 207}});
    sendArea = windows::makeBox(sendFrame, {.name = QStringLiteral("Text2"),
                                            .accessibleName = tr("Send Area"),
                                            .geometry = {10, 24, 316, 134}});
    // sendHexBox is created just below. The lambda reads the member when it is called, so it must
    // not be called before this function has finished.
    widgets::HexEntry::install(sendArea, [this] { return sendHexBox->isChecked(); });

    sendHexBox = windows::makeCheck(sendFrame, {.name = QStringLiteral("Check2_1"),
                                                .caption = tr("Hex"),
                                                .accessibleName = tr("Hex"),
                                                .geometry = {12, 168, 70, 26}});
    sendHexBox->setAccessibleDescription(tr("Send the text as hex bytes"));

    clearSendButton = windows::makeButton(sendFrame, {.name = QStringLiteral("Command5"),
                                                      .caption = tr("Clear"),
                                                      .geometry = {140, 166, 90, 30}});
    connect(clearSendButton, &QPushButton::clicked, this, [this] { sendArea->clear(); });
    sendButton = windows::makeButton(sendFrame, {.name = QStringLiteral("Command1"),
                                                 .caption = tr("Send"),
                                                 .geometry = {236, 166, 90, 30}});
    connect(sendButton, &QPushButton::clicked, this, &MainWindow::send);
}

void MainWindow::load()
{
    // Item index and port number differ by one, as in portChoice().
    const int defaultItem = serial::kDefaultPortNumber - 1;
    portList->setCurrentIndex(defaultItem);
    // m_settings is handed over only in start(), so rememberPort() stores nothing here and the
    // default cannot overwrite the port remembered from last time.
    portChoice(defaultItem); // picking from code runs the handler as a user's pick does
    receiveHexBox->setChecked(false);
    sendHexBox->setChecked(false);
    enableFunctions(false);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    // Set before the next test, so that a window left in its given place is not centred on a later
    // show either.
    m_centred = true;
    // A window placed before it shows (where it was the last time) stays
    // there.
    if (testAttribute(Qt::WA_Moved))
        return;
    if (const QScreen *screen = this->screen()) {
        // The frame includes the title bar and borders, and move() places the frame's corner, so
        // the whole window is centred and not just its contents.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Runs while the list is built and again each time it is about to drop down. It replaces the items
// past the COM ones and leaves the port's own choice untouched.
void MainWindow::listSystemPorts()
{
    // Rebuilding the items must not change what the list shows or what the
    // port will open: keep the shown text, and the current item if it is
    // still there.
    const int current = portList->currentIndex();
    // Empty for a COM item and when no item is current. A device is found again by its path
    // because its index may shift when others come or go.
    const QString currentPath = portList->itemData(current, kDevicePathRole).toString();
    const QString shown = portList->currentText();
    // Removing from the end leaves the COM items at index 0 to 14. Removing the current item
    // changes the selection and the text, which is why both were read first.
    while (portList->count() > kComItems)
        portList->removeItem(portList->count() - 1);

    // The filter is given the devices the COM items stand for, so that a device is not listed a
    // second time under its system name.
    const QList<serial::SystemPort> ports =
        serial::portsBeyondCom(m_enumerator(), [this](int n) { return m_port->deviceNameOf(n); });
    // A COM item keeps its index, and -1 stays -1. A device starts as -1 until its path turns up:
    // one at index 16 becomes 15 if the device before it was unplugged, and stays -1 if it went
    // itself.
    int again = current < kComItems ? current : -1;
    for (const serial::SystemPort &port : ports) {
        const int index = portList->count();
        portList->addItem(port.name);
        portList->setItemData(index, port.path, kDevicePathRole);
        portList->setItemData(index, serial::describePort(port), Qt::ToolTipRole);
        if (!currentPath.isEmpty() && port.path == currentPath)
            again = index;
    }
    // The index first and the text second, as setting the index replaces the text. A device that
    // is no longer present thus still shows its name while no item is current.
    portList->setCurrentIndex(again);
    portList->setEditText(shown);
    emit portStateChanged();
}

// Applies a row of the port list to the port. The row must exist: the index is turned straight
// into a port number or looked up as a device.
void MainWindow::portChoice(int index)
{
    // An open port keeps its device; neither the settings nor the listeners hear of the refused
    // pick.
    if (m_port->isOpen()) {
        windows::showMessage(this,
                             {.title = tr("Error"), .text = tr("Please close the port first")});
        return;
    }
    // Index 2 selects port number 3, while index 15, the first one past the COM items, is opened
    // by the path stored with it.
    if (index < kComItems)
        m_port->setPortNumber(index + 1);
    else
        m_port->setDevicePath(portList->itemData(index, kDevicePathRole).toString());
    // Must come after the port has taken the choice, because portName() reads the name back from
    // the port.
    rememberPort();
    emit portStateChanged();
}

// Tries a COM item first, then a listed device, and at last takes the name as a free path. The
// last way does not check for an open port as portChoice() does, so call this while the port is
// closed, as start() does.
void MainWindow::choosePort(const QString &name)
{
    // A device that is one of COM1 to COM15 is chosen as that item, as the
    // list shows it only there.
    const QString path = serial::devicePathOf(name);
    // 0 means that the name is not a COM item. The next step then asks whether the path is the
    // device behind one: if it is COM3's, n becomes 3 and item 2 is chosen.
    int n = serial::comItemNumber(name);
    if (n == 0)
        n = serial::comNumberOfDevice(path, [this](int k) { return m_port->deviceNameOf(k); });
    if (n != 0) {
        portList->setCurrentIndex(n - 1);
        portChoice(n - 1);
        return;
    }
    // A system item by the name the list shows, or by its device.
    const QString device = serial::canonicalDevice(path);
    for (int index = kComItems; index < portList->count(); ++index) {
        // Both paths go through canonicalDevice(), so two names that it brings to the same device
        // match even when their text differs.
        const QString itemPath = portList->itemData(index, kDevicePathRole).toString();
        if (portList->itemText(index) == name || serial::canonicalDevice(itemPath) == device) {
            portList->setCurrentIndex(index);
            portChoice(index);
            return;
        }
    }
    // Not present now (or a path no enumeration lists, such as a pty): shown
    // as given, opened by its path.
    portList->setCurrentIndex(-1);
    portList->setEditText(name);
    m_port->setDevicePath(path);
    rememberPort();
    emit portStateChanged();
}

// Without settings nothing is stored. What is stored is the form choosePort() takes back at the
// next start.
void MainWindow::rememberPort()
{
    if (m_settings)
        m_settings->setPort(portName());
}

// Remembered values are applied before the options, so a port or rate given in the options wins,
// and is then remembered in its turn. The settings are kept as a plain pointer that later handlers
// use, so they must outlive this window; null means that nothing is restored or stored.
void MainWindow::start(const StartOptions &options, windows::Settings *settings)
{
    m_settings = settings;
    if (m_settings)
        applySettings();
    if (!options.port.isEmpty())
        choosePort(options.port);
    // 0 means that no rate was given. Any other value must be one of the listed rates, as it is
    // looked up by its text.
    if (options.baudRate != 0) {
        const int index = baudList->findText(QString::number(options.baudRate));
        baudList->setCurrentIndex(index);
        baudChoice(index);
    }
    show();
    // Queued, so the port is opened from the event loop after start() has returned; a failure's
    // message box then comes over a window that is already shown.
    if (options.open)
        QTimer::singleShot(0, this, &MainWindow::openOrClose);
    if (options.cardMap)
        showCardMap();
    if (options.moduleTest)
        showModuleTest();
}

// Needs m_settings to be set, and must run once: a second call would connect the handlers below
// twice.
void MainWindow::applySettings()
{
    if (const QString port = m_settings->port(); !port.isEmpty())
        applyRememberedPort(port);
    if (const int rate = m_settings->baudRate(); rate != 0)
        applyRememberedRate(rate);
    // The boxes are set before their toggled signals are connected, so that restoring a value does
    // not write it back.
    receiveHexBox->setChecked(m_settings->receiveHex());
    sendHexBox->setChecked(m_settings->sendHex());
    connect(receiveHexBox, &QCheckBox::toggled, this,
            [this](bool ticked) { m_settings->setReceiveHex(ticked); });
    connect(sendHexBox, &QCheckBox::toggled, this,
            [this](bool ticked) { m_settings->setSendHex(ticked); });
    // No stored size leaves the view's own font size in place.
    if (const std::optional<int> points =
            m_settings->fontSize(windows::Settings::TextArea::ReceiveArea))
        m_fontZoom->setPointSize(*points);
    // When built is true, no number is stored, so the next start leaves the font size alone
    // instead of fixing it at today's value.
    connect(m_fontZoom, &windows::FontZoom::pointSizeChosen, this, [this](int points, bool built) {
        m_settings->setFontSize(windows::Settings::TextArea::ReceiveArea,
                                built ? std::nullopt : std::optional<int>(points));
    });
}

void MainWindow::applyRememberedPort(const QString &name)
{
    // COM1 to COM15 are always in the list; a device is there while its
    // path is (a system port, a link in /dev/serial/by-id, a pty).
    if (serial::comItemNumber(name) != 0 || QFileInfo::exists(serial::devicePathOf(name))) {
        choosePort(name);
        return;
    }
    // The stored name is not overwritten here. If the user picks nothing else, the device is
    // chosen again at a start where it is present.
    qWarning().noquote() << tr("%1: the port %2 chosen last time is not there now; %3 is chosen.")
                                .arg(QCoreApplication::applicationName(), name, portName());
}

void MainWindow::applyRememberedRate(int rate)
{
    // The rate is matched as text, just as the items were made: 9600 looks for "9600". A rate that
    // is not found leaves both the port and the stored value unchanged.
    const int index = baudList->findText(QString::number(rate));
    if (index < 0) {
        qWarning().noquote()
            << tr("%1: the rate %2 chosen last time is not one of the list; %3 is shown.")
                   .arg(QCoreApplication::applicationName())
                   .arg(rate)
                   .arg(baudList->currentText());
        return;
    }
    baudList->setCurrentIndex(index);
    baudChoice(index);
}

// An empty device path means that the port was chosen by number. The result is either like "COM3"
// or a path, and choosePort() accepts both.
QString MainWindow::portName() const
{
    return m_port->devicePath().isEmpty() ? QStringLiteral("COM%1").arg(m_port->portNumber())
                                          : m_port->devicePath();
}

QString MainWindow::lostDeviceText() const
{
    if (m_port->devicePath().isEmpty())
        return tr("The device of COM%1 has gone away; the port is closed.")
            .arg(m_port->portNumber());
    return tr("The device %1 has gone away; the port is closed.").arg(m_port->devicePath());
}

void MainWindow::baudChoice(int index)
{
    const QString rate = baudList->itemText(index);
    try {
        // Works on a copy and changes the rate alone, so the other line settings go back to the
        // port as they were.
        serial::LineSettings settings = m_port->lineSettings();
        settings.baudRate = rate.toInt();
        m_port->setLineSettings(settings);
        // Reached only when the port took the rate, since a refusal throws on the line before; a
        // refused rate is therefore not remembered.
        if (m_settings)
            m_settings->setBaudRate(settings.baudRate);
    } catch (const serial::PortError &e) {
        windows::showMessage(this, {.title = tr("COM ERROR"),
                                    .text = tr("The port does not take the rate %1").arg(rate),
                                    .informative = e.details()});
    }
    // Sent after a refusal too, so that listeners go back to the rate the port really has, which
    // rateText() reports.
    emit portStateChanged();
}

// One call toggles the port: it closes an open one and opens a closed one. boxParent is the window
// that a failure's message box belongs to, as the request may come from another window's port
// line.
void MainWindow::openOrCloseOver(QWidget *boxParent)
{
    try {
        if (m_port->isOpen())
            m_port->close();
        else
            m_port->open();
        // Skipped when opening or closing throws, so the button and the indicator keep their last
        // state.
        showPortState(m_port->isOpen());
    } catch (const serial::PortError &e) {
        QString details = e.details();
        if (e.kind() == serial::PortError::Kind::NotFound)
            details += u'\n' + serial::notFoundAdvice(portName(), tr("See the ports "
                                                                     "in the port list"));
        windows::showMessage(boxParent,
                             {.title = tr("COM ERROR"),
                              .text = tr("Com doesn't exist or is already used by other software"),
                              .informative = details});
    }
}

// Hands out the list's own model rather than a copy, so a refresh by listSystemPorts() reaches its
// other users, and their row numbers are the ones pickPort() expects. The list keeps ownership.
QAbstractItemModel *MainWindow::portItems()
{
    return portList->model();
}

QAbstractItemModel *MainWindow::rateItems()
{
    return baudList->model();
}

QString MainWindow::portText() const
{
    return portList->currentText();
}

QString MainWindow::portDevice() const
{
    return m_port->deviceName();
}

// Read from the port, not from the list, so it is right even when the port refused the rate picked
// last.
QString MainWindow::rateText() const
{
    return QString::number(m_port->lineSettings().baudRate);
}

void MainWindow::pickPort(int row)
{
    // Checked before the list is touched, so that the list goes on showing the port that is open.
    if (m_port->isOpen()) {
        portChoice(row); // refused with the main window's box
        return;
    }
    portList->setCurrentIndex(row);
    portChoice(row);
}

void MainWindow::pickRate(int row)
{
    // The rate sets the pace of a repeat or a file under way: it waits for
    // them, also when picked in another window's port line, which is told
    // the rate it still has.
    if (m_terminalSending) {
        emit portStateChanged();
        return;
    }
    baudList->setCurrentIndex(row);
    baudChoice(row);
}

// Returns the state after the attempt, so false can mean either a port that was closed or one that
// failed to open.
bool MainWindow::openOrClosePort(QWidget *boxParent)
{
    openOrCloseOver(boxParent);
    return m_port->isOpen();
}

void MainWindow::enableFunctions(bool enable)
{
    // A repeat or a file under way overrides the caller's wish: enableFunctions(true) then still
    // disables the buttons. lockTerminal(false) calls this again at the end to bring them back.
    enable = enable && !m_terminalSending;
    for (QPushButton *button : functionButtons)
        button->setEnabled(enable);
    sendButton->setEnabled(enable);
}

// Brings the button, the indicator, the function buttons and the listeners to a new state
// together. The port does not call it by itself: whoever opens, closes or loses the port must.
void MainWindow::showPortState(bool open)
{
    const QString caption = open ? tr("CLOSE COM") : tr("OPEN COM");
    openButton->setText(caption);
    // A screen reader names the button by what it says now.
    openButton->setAccessibleName(caption);
    portIndicator->setBackColor(open ? kRed : kBlack);
    enableFunctions(open);
    emit portStateChanged();
}

QString MainWindow::sendAreaText() const
{
    return windows::boxText(sendArea);
}

void MainWindow::send()
{
    const QString text = sendAreaText();
    if (text.isEmpty()) {
        windows::showMessage(this, {.title = tr("Tips"), .text = tr("Enter Data First")});
        return;
    }
    // Keeps the box's own text, not the form with CR LF line breaks that is sent, along with the
    // mode it was sent in.
    const core::SentText sent{sendArea->toPlainText(), sendHexBox->isChecked()};
    const bool written =
        sent.hex ? sendHex(text) : writeConverted(core::CodePage::encode, text, tr("COM ERROR"));
    // A text that did not convert, or that the port refused, is not remembered.
    if (written)
        sendTools->remember(sent);
}

bool MainWindow::sendHex(const QString &text)
{
    return writeConverted(core::parseHexBytes, text, QString::fromUtf16(windows::kAppTitle));
}

// Converts just as send() does, but lets a core::TextError pass to the caller, where
// writeConverted() would show it in a message box.
QByteArray MainWindow::sendAreaBytes() const
{
    const QString text = sendAreaText();
    return sendHexBox->isChecked() ? core::parseHexBytes(text) : core::CodePage::encode(text);
}

void MainWindow::lockTerminal(bool locked)
{
    // Set first, because enableFunctions() reads it at the end of this function.
    m_terminalSending = locked;
    m_dispatcher->setTerminalSending(locked);
    // Replies are waited for again as soon as the lock is released.
    m_receiver->setWaitsForReplies(!locked);
    sendArea->setReadOnly(locked);
    sendHexBox->setEnabled(!locked);
    clearSendButton->setEnabled(!locked);
    // The rate sets the pace of a file and the shortest repeat.
    baudList->setEnabled(!locked && !m_portHeld);
    // Releasing the lock is not enough to enable the buttons: the port must also be open and not
    // held. If the device was lost during a file, they stay disabled.
    enableFunctions(!m_portHeld && m_port->isOpen());
}

bool MainWindow::writeConverted(QByteArray (*convert)(QStringView), const QString &text,
                                const QString &portFailureTitle)
{
    QByteArray bytes;
    try {
        // The whole text is converted before the first byte is written, so an error at its end
        // cannot leave half a command sent.
        bytes = convert(text);
    } catch (const core::TextError &e) {
        windows::showMessage(this, {.title = QString::fromUtf16(windows::kAppTitle),
                                    .text = e.message() + tr(". Nothing was sent.")});
        return false;
    }
    return writeBytes(bytes, portFailureTitle);
}

bool MainWindow::writeBytes(QByteArrayView bytes, const QString &portFailureTitle)
{
    // False tells the caller that the bytes did not go out. A port that is not open gives false
    // without a message box, as does a lost device.
    try {
        m_port->write(bytes);
        return true;
    } catch (const serial::PortError &e) {
        // A lost device is reported once, by deviceLost().
        if (e.kind() != serial::PortError::Kind::Lost &&
            e.kind() != serial::PortError::Kind::NotOpen)
            windows::showMessage(this, {.title = portFailureTitle,
                                        .text = tr("The port refused the data"),
                                        .informative = e.details()});
        return false;
    }
}

void MainWindow::emptyInputBuffer()
{
    // Bounded by bytes and time: a device that never stops sending would
    // otherwise hold the user interface thread here for as long as it sends.
    // What is left is discarded before the next command.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    constexpr int kMaxMs = 100;
    QElapsedTimer spent;
    spent.start();
    qint64 dropped = 0;
    // The limits are checked between two discards, so the last one may go past kMaxBytes. If a
    // discard drops nothing while bytes are still reported, the time limit ends the loop.
    while (m_port->bytesAvailable() != 0 && dropped < kMaxBytes && spent.elapsed() < kMaxMs)
        dropped += m_port->discardInput(-1);
}

void MainWindow::clearReceiveArea()
{
    receiveArea->clear();
}

void MainWindow::showReceived(QByteArrayView bytes)
{
    // The Receive Area keeps the bytes and shows them as the Hex box says
    // now; what is shown already stays as it is.
    receiveArea->append(bytes, receiveHexBox->isChecked() ? widgets::ReceiveMode::Hex
                                                          : widgets::ReceiveMode::Plain);
}

QPushButton *MainWindow::functionButton(core::Function function) const
{
    // For a function without a button the index is the size of the table, which the range check
    // turns into a null pointer.
    const std::size_t i = functionButtonIndex(function);
    return i < functionButtons.size() ? functionButtons[i] : nullptr;
}

void MainWindow::deviceLost(const QString &device, const QString &reason)
{
    // The controls and the running function are dealt with before the message box, so the window
    // behind the box no longer shows an open port.
    showPortState(false);
    m_dispatcher->abandon();
    // Built only for its details() text and never thrown, so a lost device is described in the
    // same form as the other port errors.
    const serial::PortError lost(serial::PortError::Kind::Lost, device, reason,
                                 tr("Reconnect it and open the port again."));
    windows::showMessage(
        this, {.title = tr("COM ERROR"), .text = lostDeviceText(), .informative = lost.details()});
}

void MainWindow::showInformation()
{
    if (!m_informationWindow) {
        m_informationWindow = new windows::InformationWindow();
        m_informationWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Clearing the pointer lets the next call make a new window, and keeps the destructor from
        // deleting this one again. While the window lives, another call just brings it to the
        // front.
        connect(m_informationWindow, &QObject::destroyed, this,
                [this] { m_informationWindow = nullptr; });
    }
    m_informationWindow->show();
    m_informationWindow->raise();
}

void MainWindow::portHeld(bool held)
{
    // Set before the signal below, because SendTools reads it through its portFree callback.
    m_portHeld = held;
    openButton->setEnabled(!held);
    portList->setEnabled(!held);
    // The rate has two locks, this one and the terminal's. If the hold ends while a file is being
    // sent, the list stays disabled until lockTerminal(false).
    baudList->setEnabled(!held && !m_terminalSending);
    enableFunctions(!held && m_port->isOpen());
    emit portStateChanged();
}

void MainWindow::showCardMap()
{
    if (!m_cardMapWindow) {
        m_cardMapWindow = new windows::CardMapWindow(*this, *m_dispatcher, *this);
        m_cardMapWindow->setAttribute(Qt::WA_DeleteOnClose);
        if (m_settings)
            m_cardMapWindow->useSettings(*m_settings);
        // The new window's port line follows the state from here on. Qt drops the connection when
        // the port line is destroyed, so reopening the window does not leave old ones behind.
        connect(this, &MainWindow::portStateChanged, m_cardMapWindow->portLine,
                &windows::PortLine::showState);
        connect(m_cardMapWindow, &QObject::destroyed, this, [this] { m_cardMapWindow = nullptr; });
    }
    m_cardMapWindow->show();
    m_cardMapWindow->raise();
    m_cardMapWindow->activateWindow();
}

void MainWindow::showModuleTest()
{
    // Lives and ends like the card map window, but is handed no settings.
    if (!m_moduleTestWindow) {
        m_moduleTestWindow = new windows::ModuleTestWindow(*this, *m_dispatcher);
        m_moduleTestWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_moduleTestWindow, &QObject::destroyed, this,
                [this] { m_moduleTestWindow = nullptr; });
    }
    m_moduleTestWindow->show();
    m_moduleTestWindow->raise();
    m_moduleTestWindow->activateWindow();
}

void MainWindow::showTrace()
{
    if (!m_traceWindow) {
        m_traceWindow = new windows::TraceWindow();
        m_traceWindow->setAttribute(Qt::WA_DeleteOnClose);
        if (m_settings)
            m_traceWindow->useSettings(*m_settings);
        connect(m_traceWindow, &QObject::destroyed, this, [this] { m_traceWindow = nullptr; });
        // Tracing starts when the window is made, not with the program, and a window opened anew
        // gets its own log. The log is the window's, so this belongs inside the branch that
        // creates it.
        windows::tracePort(*m_port, &m_traceWindow->log());
    }
    m_traceWindow->show();
    m_traceWindow->raise();
    m_traceWindow->activateWindow();
}

} // namespace rfid::app
