#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rfid::windows {

class Host;

// The EEPROM window behind "W/R EEP": reads or writes a run of the module's
// own EEPROM bytes at a two-byte address, within one 512-byte sector for a
// write, and logs the outcomes in a Result box as hex or plain text.
class Form5 : public QDialog
{
    Q_OBJECT

public:
    explicit Form5(Host &host, QWidget *parent = nullptr);

    QGroupBox *Frame1;
    QPlainTextEdit *Text1;
    QCheckBox *Check3;
    QLabel *Label1;
    QLineEdit *Text2;
    QLabel *Label2;
    QLineEdit *Text3;
    QPushButton *Command3;
    QCheckBox *Check1;
    // READ, WRITE, Clear Result, Clear Input.
    std::array<QPushButton *, 4> Command1;
    QGroupBox *Frame2;
    QPlainTextEdit *Text4;
    QCheckBox *Check2;
    QPushButton *Command2;

private:
    void buildResult();
    void buildFields();
    void buildInput();

    void command1Click(int index);
    void read();
    void write();
    // The frame text of a write, or nothing when a field is refused.
    QString writeCommand();
    void autoLength();
    // A HEX box's click: its text box becomes hex text when ticked, plain text
    // when not.
    void convertBox(QPlainTextEdit *box, QCheckBox *check);
    void refuse(const QString &why);

    Host &m_host;
    QString m_commandText; // the frame text sent last
    QString m_replyText;   // hex text of the last WRITE reply
};

} // namespace rfid::windows
