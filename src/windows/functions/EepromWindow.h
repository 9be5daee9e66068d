#pragma once

#include "windows/functions/FunctionDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rfid::windows {

class TerminalSide;

// The EEPROM window behind "W/R EEP": reads or writes a run of the module's
// own EEPROM bytes at a two-byte address, within one 512-byte sector for a
// write, and logs the outcomes in a Result box as hex or plain text.
class EepromWindow : public FunctionDialog
{
    Q_OBJECT

public:
    explicit EepromWindow(TerminalSide &terminal, QWidget *parent = nullptr);

    QGroupBox *resultFrame;
    QPlainTextEdit *resultBox;
    QCheckBox *resultHexBox;
    QLabel *addressLabel;
    QLineEdit *addressEdit;
    QLabel *lengthLabel;
    QLineEdit *lengthEdit;
    QPushButton *autoButton;
    QCheckBox *coverBox;
    QPushButton *readButton;
    QPushButton *writeButton;
    QPushButton *clearResultButton;
    QPushButton *clearInputButton;
    QGroupBox *inputFrame;
    QPlainTextEdit *inputBox;
    QCheckBox *inputHexBox;
    QPushButton *exitButton;

private:
    void buildResult();
    void buildFields();
    void buildInput();

    void read();
    void write();
    // The frame of a write; throws core::TextError when a field is refused.
    QByteArray writeCommand();
    void autoLength();
    // A HEX box's click: its text box becomes hex text when ticked, plain text
    // when not.
    void convertBox(QPlainTextEdit *box, QCheckBox *check);
    // Result HEX's click: each data line turns into its bytes' other form;
    // the outcome words stay words.
    void convertResult();

    TerminalSide &m_terminal;
};

} // namespace rfid::windows
