#pragma once

#include "core/Function.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace rfid::windows {

class Host;

// The window of the four reporting functions (Card SN, Add2List, ReMovList,
// IfInList). The module is already in the function's mode when it opens; a
// 50 ms poll reads what the module reports and lists it.
class CardListWindow : public QDialog
{
    Q_OBJECT

public:
    // function is the reporting function whose mode the module is in.
    CardListWindow(Host &host, core::Function function, QWidget *parent = nullptr);

    // One tick: a single read, then the line the function shows.
    void poll();

    QLabel *promptLabel;
    QGroupBox *serialNumberFrame;
    QPlainTextEdit *listBox;
    QPushButton *clearButton;
    QPushButton *exitButton;
    QTimer *pollTimer;

private:
    Host &m_host;
    core::Function m_function;
};

} // namespace rfid::windows
