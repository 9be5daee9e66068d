#pragma once

#include <QDialog>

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
class CardBlockWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CardBlockWindow(Host &host, QWidget *parent = nullptr);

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

    // "00" for key A, "01" for key B.
    const QString &keyTypeCode() const { return m_keyTypeCode; }

private:
    void buildResult();
    void buildFields();
    void buildKeyType();
    void buildButtons();

    // Selects key A or key B; the clicked button stays selected.
    void selectKeyType(QRadioButton *clicked);
    // The block number, once both it and the key are valid; throws
    // core::TextError with the refusal otherwise.
    quint8 checkBlockAndKey() const;
    void read();
    void write();
    void refuse(const QString &why);

    Host &m_host;
    QString m_keyTypeCode;
};

} // namespace rfid::windows
