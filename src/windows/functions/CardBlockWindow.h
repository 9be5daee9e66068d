#pragma once

#include "core/Protocol.h"
#include "windows/functions/FunctionDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace rfid::windows {

class TerminalSide;

// The card block window behind "W/R Card": reads or writes one 16-byte block
// of the card on the module with key A or key B. Each press is one exchange;
// its outcome is one line of the Result box.
class CardBlockWindow : public FunctionDialog
{
    Q_OBJECT

public:
    explicit CardBlockWindow(TerminalSide &terminal, QWidget *parent = nullptr);

    QGroupBox *resultFrame;
    QPlainTextEdit *resultBox;
    QPushButton *clearButton;
    QLabel *blockLabel;
    QLineEdit *blockEdit;
    QLabel *keyLabel;
    QLineEdit *keyEdit;
    QLabel *dataLabel;
    QLineEdit *dataEdit;
    QGroupBox *keyTypeFrame;
    QRadioButton *keyAButton;
    QRadioButton *keyBButton;
    QPushButton *readButton;
    QPushButton *writeButton;
    QPushButton *exitButton;

    core::protocol::KeyType keyType() const { return m_keyType; }

private:
    void buildResult();
    void buildFields();
    void buildKeyType();
    void buildButtons();

    // Selects key A or key B; the clicked button stays selected.
    void selectKeyType(QRadioButton *clicked);
    void read();
    void write();

    TerminalSide &m_terminal;
    core::protocol::KeyType m_keyType = core::protocol::KeyType::A;
};

} // namespace rfid::windows
