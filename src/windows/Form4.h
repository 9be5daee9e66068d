#pragma once

#include <QDialog>
#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace rfid::windows {

class Host;

// The card block window behind "W/R Card": reads or writes one 16-byte block
// of the card on the module with key A or key B. Each press is one exchange;
// its outcome is one line of the Result box.
class Form4 : public QDialog
{
    Q_OBJECT

public:
    explicit Form4(Host &host, QWidget *parent = nullptr);

    QGroupBox *Frame2;
    QPlainTextEdit *Text4;
    QPushButton *Command3;
    QLabel *Label1;
    QLineEdit *Text1;
    QLabel *Label2;
    QLineEdit *Text2;
    QLabel *Label3;
    QLineEdit *Text3;
    QGroupBox *Frame1;
    std::array<QRadioButton *, 2> KeyType;
    std::array<QPushButton *, 2> Command2;
    QPushButton *Command1;

    // "00" for key A, "01" for key B.
    const QString &keyTypeCode() const { return m_keyTypeCode; }

private:
    void buildResult();
    void buildFields();
    void buildKeyType();
    void buildButtons();

    void keyTypeClick(int index);
    void command2Click(int index);
    // The block number, once both it and the key are valid; refuses otherwise.
    std::optional<quint8> checkedBlockAndKey();
    void read();
    void write();
    void refuse(const QString &why);

    Host &m_host;
    QString m_keyTypeCode;
    QString m_commandText; // the frame text sent last
    QString m_replyText;   // hex text of the last Write reply
};

} // namespace rfid::windows
