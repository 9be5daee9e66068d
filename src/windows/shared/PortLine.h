#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace rfid::windows {

class PortControl;

// A window's own line of port controls: port, rate, Open/Close and whether
// the port is open, all of them the main window's (PortControl), so that a
// window that covers the main window can still open its port.
class PortLine : public QWidget
{
    Q_OBJECT

public:
    explicit PortLine(PortControl &control, QWidget *parent = nullptr);

    // Shows the port's choice and state as they are now.
    void showState();

    QComboBox *portBox;
    QComboBox *rateBox;
    QPushButton *openButton;
    QLabel *stateLabel;

protected:
    void changeEvent(QEvent *event) override;

private:
    PortControl &m_control;
    bool m_showing = false;
};

} // namespace rfid::windows
