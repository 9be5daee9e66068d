#pragma once

#include "serial/SerialComponent.h"
#include "windows/Host.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace rfid::widgets {
class ReceiveView;
}
namespace rfid::windows {
class FunctionDispatcher;
class Form6;
} // namespace rfid::windows

namespace rfid::app {

class Indicator;
class PickList;

// The main window: port choice and control, the raw terminal, the function
// buttons, and the one serial port that every window shares.
class Form1 : public QWidget, public windows::Host
{
    Q_OBJECT

public:
    explicit Form1(serial::SerialComponent::Resolver resolver = {}, QWidget *parent = nullptr);
    ~Form1() override;

    void SendHex(const QString &text) override;
    void EmptyInputBuffer() override;
    serial::SerialComponent &port() override { return *MSComm1; }
    void clearReceiveArea() override;
    QWidget *hostWindow() override { return this; }

    // The Send Area's text as it goes out in text mode: line breaks as CR LF.
    QString sendAreaText() const;

    // Controls, named as the product names them.
    QGroupBox *Frame3;
    PickList *Combo1;
    PickList *Combo2;
    Indicator *Shape2;
    QPushButton *Command3;
    QGroupBox *Frame1;
    std::array<QPushButton *, 7> Command4;
    QPushButton *Command6;
    QGroupBox *Frame2;
    widgets::ReceiveView *Text1;
    std::array<QCheckBox *, 2> Check2;
    QPushButton *Command2;
    QGroupBox *Frame4;
    QPlainTextEdit *Text2;
    QPushButton *Command5;
    QPushButton *Command1;
    serial::SerialComponent *MSComm1;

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

    void portChoice(int index);
    void baudChoice(int index);
    void openOrClose();
    void EnableFunctions(bool enable);
    void showPortState(bool open);
    void send();
    // Writes convert(text) in one write; a text that does not convert is
    // reported and nothing is written.
    void writeConverted(QByteArray (*convert)(QStringView), const QString &text,
                        const QString &portFailureTitle);
    void receive();
    void drainToReceiveArea();
    void deviceLost(const QString &device, const QString &reason);
    void showInformation();

    windows::FunctionDispatcher *m_dispatcher = nullptr;
    windows::Form6 *m_form6 = nullptr;
    bool m_centred = false;
    bool m_drainQueued = false;
};

} // namespace rfid::app
