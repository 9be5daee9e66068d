#pragma once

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
class Form3 : public QDialog
{
    Q_OBJECT

public:
    explicit Form3(Host &host, QWidget *parent = nullptr);

    // One tick: a single read, then the line the current function shows.
    void poll();

    QLabel *Label1;
    QGroupBox *Frame1;
    QPlainTextEdit *Text1;
    QPushButton *Command2;
    QPushButton *Command1;
    QTimer *Timer1;

private:
    Host &m_host;
};

} // namespace rfid::windows
