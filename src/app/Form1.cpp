/*
 * Builds the main window and ties its controls to one serial component, MSComm1. Opening, closing
 * or losing the port goes through showPortState(), which keeps the caption, indicator and enabled
 * buttons in step. Typed text is converted to bytes and written in writeConverted(), while
 * arriving bytes go from receive() to drainToReceiveArea() and into the view. The numbered
 * function buttons go to the dispatcher instead, and while FunctionBusy is set the receive path
 * leaves incoming bytes in the buffer.
 */
#include "Form1.h"

#include "Indicator.h"
#include "PickList.h"
#include "core/CodePage.h"
#include "core/HexText.h"
#include "core/SharedState.h"
#include "core/TextError.h"
#include "serial/PortError.h"
#include "widgets/HexEntry.h"
#include "widgets/ReceiveView.h"
#include "windows/Controls.h"
#include "windows/Form2.h"
#include "windows/Form6.h"
#include "windows/FunctionDispatcher.h"
#include "windows/MessageBox.h"
#include "windows/ResultBox.h"
#include "windows/UiSleep.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace rfid::app {
namespace {

// &H000000FF and &H00000000 in the design's BGR notation.
const QColor kRed(0xFF, 0, 0);
const QColor kBlack(0, 0, 0);

// A drain that has run this long lets the event loop in before it goes on, so
// a device that never stops sending cannot freeze the window.
constexpr int kDrainSliceMs = 100;
// A device that kept sending while the drain ran gets this long to deliver its
// next bytes before the drain ends. A flooding device writes in bursts with
// short gaps; ending the drain in such a gap would make its next bytes wait
// out a whole reply wait (200 ms) before they are shown.
constexpr int kStreamGapMs = 2;

// The caption doubles as the accessible name, and the parent owns the frame. Positions given to
// the controls inside are relative to the frame, not to the window.
QGroupBox *makeFrame(QWidget *parent, const QString &caption, const QString &name,
                     const QRect &geometry)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setAccessibleName(caption);
    frame->setGeometry(geometry);
    return frame;
}

// True when bytes are waiting; a streaming line gets kStreamGapMs to deliver more.
bool bytesWaiting(serial::SerialComponent &port, bool streaming)
{
    if (port.inBufferCount() != 0)
        return true;
    // A short reply ends here without any delay; only a line already seen to stream pays for the
    // extra wait.
    if (!streaming)
        return false;
    windows::uiSleep(kStreamGapMs);
    return port.inBufferCount() != 0;
}

} // namespace

// The order matters: MSComm1 exists before the body because buildPortSetting() asks it for device
// names, the build functions create the buttons that are connected below, and load() comes last
// because it sets controls from all four areas.
Form1::Form1(serial::SerialComponent::Resolver resolver, QWidget *parent)
    : QWidget(parent), MSComm1(new serial::SerialComponent(this, std::move(resolver)))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(
        QStringLiteral("RFID Software            %1").arg(QStringLiteral(RFIDTOOL_MAKER_HOST)));
    resize(545, 561); // 8175 x 8415 twips
    MSComm1->setObjectName(QStringLiteral("MSComm1"));

    buildPortSetting();
    buildFunctions();
    buildReceiveArea();
    buildSendArea();

    connect(MSComm1, &serial::SerialComponent::onComm, this, &Form1::receive);
    connect(MSComm1, &serial::SerialComponent::deviceLost, this, &Form1::deviceLost);

    m_dispatcher = new windows::FunctionDispatcher(*this, this);
    // Each lambda captures its own i, so the button's place in Command4 is the function number the
    // dispatcher receives.
    for (int i = 0; i < int(Command4.size()); ++i)
        connect(Command4[i], &QPushButton::clicked, this,
                [this, i] { m_dispatcher->click(qint16(i)); });
    load();
}

// Form6 is created without a parent, so Qt's child cleanup would not delete it. WA_DeleteOnClose
// deletes through the event loop, so the pointer can still be set here even after closeEvent() has
// closed that window; deleting null does nothing.
Form1::~Form1()
{
    delete m_form6;
}

// Closes the secondary windows along with this one. Without a parent, Form6 would otherwise stay
// on screen after the main window had gone.
void Form1::closeEvent(QCloseEvent *event)
{
    if (m_form6)
        m_form6->close();
    if (windows::Form2 *form2 = m_dispatcher->cardTypeWindow())
        form2->close();
    QWidget::closeEvent(event);
}

void Form1::buildPortSetting()
{
    Frame3 =
        makeFrame(this, QStringLiteral("Port Setting"), QStringLiteral("Frame3"), {8, 8, 185, 140});

    Combo1 = new PickList(Frame3);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setAccessibleName(QStringLiteral("Port"));
    // Row n - 1 holds COMn, and portChoice() adds the one back. Adding, removing or reordering
    // rows here must keep that relation.
    for (int n = 1; n <= 15; ++n) {
        Combo1->addItem(QStringLiteral("COM%1").arg(n));
        Combo1->setItemData(n - 1, MSComm1->deviceNameOf(n), Qt::ToolTipRole);
    }
    Combo1->setGeometry(10, 26, 80, 26);
    connect(Combo1, &PickList::picked, this, &Form1::portChoice);
    // On Linux a drop-down list is named by its current item; its typing
    // field is where the reader says what the list is for.
    Combo1->lineEdit()->setAccessibleName(Combo1->accessibleName());

    Combo2 = new PickList(Frame3);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setAccessibleName(QStringLiteral("Baud rate"));
    Combo2->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                      QStringLiteral("9600"), QStringLiteral("38400"), QStringLiteral("115200")});
    // Adding items to an empty list selects the first one, so the selection is cleared before 9600
    // is put in as plain text. The handler is connected only afterwards, so filling the box does
    // not set a rate on the port.
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QStringLiteral("9600"));
    Combo2->setGeometry(96, 26, 80, 26);
    connect(Combo2, &PickList::picked, this, &Form1::baudChoice);
    Combo2->lineEdit()->setAccessibleName(Combo2->accessibleName());

    Shape2 = new Indicator(Frame3);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setAccessibleName(QStringLiteral("Port indicator"));
    Shape2->setGeometry(84, 62, 17, 17); // 255 x 255 twips
    Shape2->setBackColor(kBlack);

    Command3 = windows::makeButton(Frame3, QStringLiteral("Open"), QStringLiteral("Command3"),
                                   {10, 88, 166, 40});
    // This colour is set once. showPortState() later changes the caption, from Open to CLOSE COM
    // or OPEN COM, and shows the state by colour on Shape2 only.
    Command3->setStyleSheet(QStringLiteral("QPushButton { background-color: #ff0000; }"));
    connect(Command3, &QPushButton::clicked, this, &Form1::openOrClose);
}

void Form1::buildFunctions()
{
    Frame1 =
        makeFrame(this, QStringLiteral("Function"), QStringLiteral("Frame1"), {8, 156, 185, 210});
    const QString captions[7] = {QStringLiteral("Card Type"), QStringLiteral("Card SN"),
                                 QStringLiteral("Add2List"),  QStringLiteral("ReMovList"),
                                 QStringLiteral("IfInList"),  QStringLiteral("W/R Card"),
                                 QStringLiteral("W/R EEP")};
    for (int i = 0; i < 7; ++i) {
        // Two columns, filled row by row: button 5 lands in column 1, row 2, at x 96 and y 116,
        // and button 6 stands alone in the fourth row at y 161.
        const int column = i % 2;
        const int row = i / 2;
        Command4[i] = windows::makeButton(Frame1, captions[i], QStringLiteral("Command4_%1").arg(i),
                                          {10 + column * 86, 26 + row * 45, 80, 38});
    }
    Command6 = windows::makeButton(this, QStringLiteral("Information"), QStringLiteral("Command6"),
                                   {8, 376, 185, 38});
    connect(Command6, &QPushButton::clicked, this, &Form1::showInformation);
}

void Form1::buildReceiveArea()
{
    Frame2 = makeFrame(this, QStringLiteral("Receive Area"), QStringLiteral("Frame2"),
                       {201, 8, 336, 330});
    Text1 = new widgets::ReceiveView(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Receive Area"));
    Text1->setGeometry(10, 24, 316, 256);

    // The drain reads this box for every chunk, so switching it changes how later bytes are shown
    // and leaves the text already in the view as it is.
    Check2[0] = new QCheckBox(QStringLiteral("Hex"), Frame2);
    Check2[0]->setObjectName(QStringLiteral("Check2_0"));
    Check2[0]->setAccessibleName(QStringLiteral("Hex"));
    Check2[0]->setAccessibleDescription(QStringLiteral("Show received bytes as hex"));
    Check2[0]->setGeometry(12, 290, 80, 26);

    Command2 = windows::makeButton(Frame2, QStringLiteral("Clear"), QStringLiteral("Command2"),
                                   {236, 288, 90, 30});
    connect(Command2, &QPushButton::clicked, this, &Form1::clearReceiveArea);
}

void Form1::buildSendArea()
{
    Frame4 = makeFrame(this, QStringLiteral("Send Area"), QStringLiteral("Frame4"),
                       {201, 346, 336, 207});
    Text2 = new QPlainTextEdit(Frame4);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("Send Area"));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setGeometry(10, 24, 316, 134);
    // The callback looks the box up each time it runs, so it follows the user's switching. It must
    // not run before Check2[1] is created just below.
    widgets::HexEntry::install(Text2, [this] { return Check2[1]->isChecked(); });

    Check2[1] = new QCheckBox(QStringLiteral("Hex"), Frame4);
    Check2[1]->setObjectName(QStringLiteral("Check2_1"));
    Check2[1]->setAccessibleName(QStringLiteral("Hex"));
    Check2[1]->setAccessibleDescription(QStringLiteral("Send the text as hex bytes"));
    Check2[1]->setGeometry(12, 168, 70, 26);

    Command5 = windows::makeButton(Frame4, QStringLiteral("Clear"), QStringLiteral("Command5"),
                                   {140, 166, 90, 30});
    connect(Command5, &QPushButton::clicked, this, [this] { Text2->clear(); });
    Command1 = windows::makeButton(Frame4, QStringLiteral("Send"), QStringLiteral("Command1"),
                                   {236, 166, 90, 30});
    connect(Command1, &QPushButton::clicked, this, &Form1::send);
}

// Sets the starting state: COM3 chosen (row 2), both Hex boxes off, and the port buttons disabled
// until openOrClose() succeeds. All controls must exist by now.
void Form1::load()
{
    Combo1->setCurrentIndex(2);
    portChoice(2); // picking from code runs the handler as a user's pick does
    Check2[0]->setChecked(false);
    Check2[1]->setChecked(false);
    EnableFunctions(false);
    MSComm1->setInputMode(serial::SerialComponent::InputMode::Binary);
}

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centring happens on the first show only, so hiding and showing the window again keeps the
    // place the user gave it.
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen *screen = this->screen()) {
        // The frame geometry includes the title bar and borders, and move() places that outer
        // corner too, so the whole window is centred rather than just its contents.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::portChoice(int index)
{
    // The port number is changed only while the port is closed; a pick made while it is open gets
    // a message and leaves the component as it was.
    if (MSComm1->portOpen()) {
        windows::showMessage(this, QStringLiteral("Please close the port first"),
                             QStringLiteral("Error"));
        return;
    }
    MSComm1->setCommPort(index + 1);
}

void Form1::baudChoice(int index)
{
    const QString rate = Combo2->itemText(index);
    try {
        // Row 3, for example, gives "9600,n,8,1"; parity, data bits and stop bits are the same for
        // every rate. The error is caught here because exceptions must not pass through Qt's
        // signal delivery.
        MSComm1->setSettings(QStringLiteral("%1,n,8,1").arg(rate));
    } catch (const serial::PortError &e) {
        windows::showMessage(this, QStringLiteral("The port does not take the rate %1").arg(rate),
                             QStringLiteral("COM ERROR"), e.details());
    }
}

void Form1::openOrClose()
{
    try {
        MSComm1->setPortOpen(!MSComm1->portOpen());
        // The state is read back from the component rather than assumed. When opening or closing
        // throws, this line is skipped and the window keeps showing the state it had.
        showPortState(MSComm1->portOpen());
    } catch (const serial::PortError &e) {
        windows::showMessage(
            this, QStringLiteral("Com doesn't exist or is already used by other software"),
            QStringLiteral("COM ERROR"), e.details());
    }
}

// Covers just the buttons that need an open port. Clearing, changing the port settings and
// Information stay available while it is closed.
void Form1::EnableFunctions(bool enable)
{
    for (QPushButton *button : Command4)
        button->setEnabled(enable);
    Command1->setEnabled(enable);
}

void Form1::showPortState(bool open)
{
    const QString caption = open ? QStringLiteral("CLOSE COM") : QStringLiteral("OPEN COM");
    Command3->setText(caption);
    // A screen reader names the button by what it says now.
    Command3->setAccessibleName(caption);
    Shape2->setBackColor(open ? kRed : kBlack);
    EnableFunctions(open);
}

QString Form1::sendAreaText() const
{
    return windows::boxText(Text2);
}

void Form1::send()
{
    // The two ways of sending differ in the converter and in the title of a port failure; the
    // empty check is shared, so neither converter is handed empty text from here.
    const QString text = sendAreaText();
    if (text.isEmpty()) {
        windows::showMessage(this, QStringLiteral("Enter Data First"), QStringLiteral("Tips"));
        return;
    }
    if (Check2[1]->isChecked()) {
        SendHex(text);
        return;
    }
    writeConverted(core::CodePage::encode, text, QStringLiteral("COM ERROR"));
}

void Form1::SendHex(const QString &text)
{
    writeConverted(core::parseHexBytes, text, QString::fromUtf16(windows::kAppTitle));
}

// Converts the whole text before touching the port, so one bad character means that no byte goes
// out. portFailureTitle is used only when the port refuses the data; conversion errors carry the
// application title.
void Form1::writeConverted(QByteArray (*convert)(QStringView), const QString &text,
                           const QString &portFailureTitle)
{
    QByteArray bytes;
    try {
        bytes = convert(text);
    } catch (const core::TextError &e) {
        windows::showMessage(this, e.message() + QStringLiteral(". Nothing was sent."),
                             QString::fromUtf16(windows::kAppTitle));
        return;
    }
    try {
        MSComm1->output(bytes);
    } catch (const serial::PortError &e) {
        // A lost device is reported once, by deviceLost().
        if (e.kind() != serial::PortError::Kind::Lost &&
            e.kind() != serial::PortError::Kind::NotOpen)
            windows::showMessage(this, QStringLiteral("The port refused the data"),
                                 portFailureTitle, e.details());
    }
}

// Discards whatever has been received without showing it. The count is read again after each
// input(), so bytes that arrive during the loop are dropped too, and it returns only once the
// buffer is found empty.
void Form1::EmptyInputBuffer()
{
    while (MSComm1->inBufferCount() != 0)
        MSComm1->input();
}

void Form1::clearReceiveArea()
{
    Text1->clear();
}

void Form1::receive()
{
    // The signal carries other events as well; only received data concerns the view.
    if (MSComm1->commEvent() != serial::SerialComponent::kEventReceive)
        return;
    if (FunctionBusy)
        return;
    // A drain that paused to let the event loop in goes on by itself: these
    // bytes continue a stream already being shown, not a reply to wait for.
    if (m_drainQueued)
        return;
    // Let the rest of a reply arrive before showing it.
    windows::uiSleep(windows::kReplyWaitMs);
    // FunctionBusy may have changed during the wait, which is why the drain tests it again.
    drainToReceiveArea();
}

void Form1::drainToReceiveArea()
{
    // Cleared first, so that receive() reacts again once this drain has ended, including when it
    // ends at the busy check below.
    m_drainQueued = false;
    if (FunctionBusy)
        return;
    QElapsedTimer slice;
    slice.start();
    // More than one read means bytes arrived while the drain ran: a stream.
    int reads = 0;
    // A reply taken in one read makes reads 1, and an empty buffer then ends the loop at once.
    // From the second read on, each empty check waits kStreamGapMs before giving up.
    while (bytesWaiting(*MSComm1, reads > 1)) {
        ++reads;
        const QByteArray chunk = MSComm1->input();
        const bool hex = Check2[0]->isChecked();
        // The chunk is formatted in pieces of at most kMaxCount bytes: one two and a half times
        // that long takes three rounds, and qMin cuts the last to the half that remains.
        for (qsizetype at = 0; at < chunk.size(); at += core::kMaxCount) {
            const QByteArrayView piece = QByteArrayView(chunk).sliced(
                at, qMin<qsizetype>(core::kMaxCount, chunk.size() - at));
            Text1->append(core::FormatBytes(piece, hex));
        }
        // The flag is cleared on entry, so finding it set here means another drain ran meanwhile
        // and has already queued the continuation; a second timer would be one too many.
        if (slice.elapsed() >= kDrainSliceMs && !m_drainQueued) {
            m_drainQueued = true;
            // A zero timer runs from the event loop, so input and repaints get their turn. The
            // continuation starts with a fresh time slice and a read count of zero.
            QTimer::singleShot(0, this, &Form1::drainToReceiveArea);
            return;
        }
    }
}

// The message comes last, so that by the time it appears the buttons are disabled, the indicator
// is black and the dispatcher has been told to give up its function.
void Form1::deviceLost(const QString &device, const QString &reason)
{
    showPortState(false);
    m_dispatcher->abandon();
    windows::showMessage(
        this,
        QStringLiteral("The device of COM%1 has gone away; the port is closed.")
            .arg(MSComm1->commPort()),
        QStringLiteral("COM ERROR"),
        QStringLiteral("Device: %1\nReason: %2\nReconnect it and open the port again.")
            .arg(device, reason));
}

void Form1::showInformation()
{
    // At most one information window is kept; a further click shows and raises the existing one.
    if (!m_form6) {
        m_form6 = new windows::Form6();
        m_form6->setAttribute(Qt::WA_DeleteOnClose);
        // Closing deletes the window, so the pointer must be cleared or the next click would use a
        // dead object. Passing this as context drops the connection once the main window is gone.
        connect(m_form6, &QObject::destroyed, this, [this] { m_form6 = nullptr; });
    }
    m_form6->show();
    m_form6->raise();
}

} // namespace rfid::app
