#pragma once

#include "FunctionButton.h"
#include "StartOptions.h"
#include "core/Function.h"
#include "serial/Port.h"
#include "serial/SystemPorts.h"
#include "windows/functions/FunctionDispatcher.h"
#include "windows/shared/PortControl.h"
#include "windows/shared/TerminalSide.h"

#include <QWidget>
#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace rfid::widgets {
class ReceiveView;
}
namespace rfid::windows {
class CardMapWindow;
class FunctionDispatcher;
class TerminalReceiver;
class InformationWindow;
class FontZoom;
class ModuleTestWindow;
class Settings;
class TraceWindow;
} // namespace rfid::windows

namespace rfid::app {

class Indicator;
class PickList;
class SendTools;

// The main window: port choice and control, the raw terminal, the function
// buttons, and the one serial port that every window shares.
class MainWindow : public QWidget, public windows::TerminalSide, public windows::PortControl
{
    Q_OBJECT

public:
    // resolver maps COMn to its device (by default RFIDTOOL_COMn or
    // /dev/ttyS<n-1>); enumerator lists the system's serial devices for the
    // port list (by default serial::systemPorts()).
    explicit MainWindow(serial::Port::Resolver resolver = {},
                        serial::PortEnumerator enumerator = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Applies what settings remembered (the port, the rate, the Hex ticks,
    // the Receive Area's font size), then the command line's port and rate
    // as picks from the lists; shows the window and, for --open, opens the
    // port once the event loop runs (a failure shows the usual COM ERROR
    // box). From then on the choices are remembered in settings, and the
    // trace and card map windows remember theirs there. Without settings
    // nothing is remembered. A remembered port that is gone or a rate not
    // in the list is left for the start's own, and standard error says so.
    void start(const StartOptions &options, windows::Settings *settings = nullptr);

    // The Send Area's hex sender: the bytes of a hex text in one write; its
    // own failures in a message box. True when the bytes were written.
    bool sendHex(const QString &text);
    void emptyInputBuffer() override;
    serial::Port &port() override { return *m_port; }
    void clearReceiveArea() override;
    QWidget *terminalWindow() override { return this; }

    QAbstractItemModel *portItems() override;
    QAbstractItemModel *rateItems() override;
    QString portText() const override;
    QString portDevice() const override;
    QString rateText() const override;
    void pickPort(int row) override;
    void pickRate(int row) override;
    void listPorts() override { listSystemPorts(); }
    bool isPortOpen() override { return m_port->isOpen(); }
    bool isPortHeld() const override { return m_portHeld; }
    bool openOrClosePort(QWidget *boxParent) override;

    // The Send Area's text as it goes out in text mode: line breaks as CR LF.
    QString sendAreaText() const;
    // The bytes Send writes for the Send Area as it is now (hex or text, as
    // Hex is ticked). Throws core::TextError.
    QByteArray sendAreaBytes() const;

    windows::FunctionDispatcher &dispatcher() const { return *m_dispatcher; }

    // The function button of function.
    QPushButton *functionButton(core::Function function) const;

    // Opens the protocol trace window, or brings the open one to the front.
    // It lists the port's traffic from then on.
    void showTrace();
    windows::TraceWindow *traceWindow() const { return m_traceWindow; }

    // Opens the card map window, or brings the open one to the front.
    void showCardMap();
    windows::CardMapWindow *cardMapWindow() const { return m_cardMapWindow; }

    // Opens the module test window, or brings the open one to the front.
    void showModuleTest();
    windows::ModuleTestWindow *moduleTestWindow() const { return m_moduleTestWindow; }

    QGroupBox *portSettingFrame;
    PickList *portList;
    PickList *baudList;
    Indicator *portIndicator;
    QPushButton *openButton;
    QGroupBox *functionFrame;
    // In the order of kFunctionButtons.
    std::array<QPushButton *, kFunctionButtons.size()> functionButtons;
    QPushButton *informationButton;
    QGroupBox *receiveFrame;
    widgets::ReceiveView *receiveArea;
    QCheckBox *receiveHexBox;
    QPushButton *clearReceiveButton;
    QGroupBox *sendFrame;
    QPlainTextEdit *sendArea;
    QCheckBox *sendHexBox;
    QPushButton *clearSendButton;
    QPushButton *sendButton;
    // History, Repeat every N ms and Send file... for the Send Area.
    SendTools *sendTools;
    // "Protocol trace", Ctrl+T: in the Receive Area's context menu and on the
    // whole main window.
    QAction *traceAction;
    // "Card map", Ctrl+M: beside the trace's item, and on the whole window.
    QAction *cardMapAction;
    // "Module test", Ctrl+E: beside the card map's item, and on the whole
    // window.
    QAction *moduleTestAction;

signals:
    // The port's choice, rate, state or holder changed (PortControl).
    void portStateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    // Closing the main window ends the program: the card type and information
    // windows close with it.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPortSetting();
    void buildFunctions();
    void buildReceiveArea();
    void buildSendArea();
    void load();
    void applySettings();
    void applyRememberedPort(const QString &name);
    void applyRememberedRate(int rate);
    // The port chosen now, as choosePort() takes it again at the next start.
    void rememberPort();

    void listSystemPorts();
    void portChoice(int index);
    void choosePort(const QString &name);
    // "COM3", or the device path of a system item or --port.
    QString portName() const;
    // Names the port number, or the device path of a system item or --port.
    QString lostDeviceText() const;
    void baudChoice(int index);
    void openOrClose() { openOrCloseOver(this); }
    // The COM ERROR box of a failure goes over boxParent.
    void openOrCloseOver(QWidget *boxParent);
    void enableFunctions(bool enable);
    void showPortState(bool open);
    void send();
    // Writes convert(text) in one write; a text that does not convert is
    // reported and nothing is written.
    // True when the bytes were written.
    bool writeConverted(QByteArray (*convert)(QStringView), const QString &text,
                        const QString &portFailureTitle);
    bool writeBytes(QByteArrayView bytes, const QString &portFailureTitle);
    // A repeat or a file is being sent: nothing else may change what is sent
    // or use the port meanwhile.
    void lockTerminal(bool locked);
    void showReceived(QByteArrayView bytes);
    void deviceLost(const QString &device, const QString &reason);
    void showInformation();
    // A window outside the function buttons holds the port: what would use
    // it is disabled meanwhile.
    void portHeld(bool held);

    serial::Port *m_port;
    serial::PortEnumerator m_enumerator;
    windows::FunctionDispatcher *m_dispatcher = nullptr;
    windows::TerminalReceiver *m_receiver = nullptr;
    windows::InformationWindow *m_informationWindow = nullptr;
    windows::TraceWindow *m_traceWindow = nullptr;
    windows::CardMapWindow *m_cardMapWindow = nullptr;
    windows::ModuleTestWindow *m_moduleTestWindow = nullptr;
    windows::Settings *m_settings = nullptr;
    windows::FontZoom *m_fontZoom = nullptr;
    bool m_centred = false;
    bool m_portHeld = false;
    bool m_terminalSending = false;
};

} // namespace rfid::app
