#pragma once

#include "FileSender.h"
#include "core/SendHistory.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace rfid::serial {
class Port;
}

namespace rfid::app {

// What the Send Area's tools work with: the main window's Send Area and its
// Hex tick, the port, and the main window's share of the work.
struct SendToolsParts
{
    QWidget *window = nullptr; // the controls' parent, and their boxes'
    serial::Port *port = nullptr;
    QPlainTextEdit *sendArea = nullptr;
    QCheckBox *sendHexBox = nullptr;
    // The Send Area's bytes as Send writes them; throws core::TextError.
    std::function<QByteArray()> sendAreaBytes{};
    // True while the port is open and no function or window holds it.
    std::function<bool()> portFree{};
    // Locks (true) or unlocks everything else that would change what is sent
    // or use the port while a repeat or a file runs.
    std::function<void(bool)> lock{};
};

// The Send Area's tools beside the function buttons: the history of what was
// sent (a drop-down, and Ctrl+Up / Ctrl+Down in the Send Area), Repeat every
// N ms, and Send file... with its progress and Cancel. The history is kept
// under terminal/ in the program's settings.
class SendTools : public QObject
{
    Q_OBJECT

public:
    // A file longer than this is sent only when the user agrees.
    static constexpr qint64 kAskAboveBytes = 16 * 1024 * 1024;

    explicit SendTools(const SendToolsParts &parts, QObject *parent = nullptr);

    // Send wrote the Send Area: remembered, in front of the history.
    void remember(const core::SentText &sent);
    const core::SendHistory &history() const { return m_history; }

    // Puts a sent text back into the Send Area, with its Hex tick.
    void recall(const core::SentText &sent);

    bool isRepeating() const { return m_repeatTimer.isActive(); }
    bool isSendingFile() const { return m_fileSender->isRunning(); }
    // Bytes of the file being sent, or of the last one, handed to the port.
    qint64 sentFileBytes() const { return m_fileSender->sent(); }
    // Sends of the repeat running now, or of the last one.
    int repeatCount() const { return m_repeatCount; }

    // Sends the file at path as Send file... does once a file is chosen.
    void sendFile(const QString &path);

    // Chooses the file for Send file...; by default a file dialog.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The port's state or holder changed: a closed port ends a repeat or a
    // file, and the tools are enabled as the port allows.
    void portChanged();

    QComboBox *historyList;
    QPushButton *repeatButton;
    QSpinBox *repeatIntervalBox;
    QPushButton *sendFileButton;
    QProgressBar *fileProgress;
    QPushButton *cancelFileButton;
    QLabel *statusLabel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void showHistory();
    void historyPicked(int index);
    void startOrStopRepeat();
    void startRepeat();
    void stopRepeat(const QString &status);
    QString portClosedText() const;
    void sendRepeated();
    void chooseAndSendFile();
    bool agreesToSend(qint64 size);
    void fileProgressed(qint64 sent);
    void fileFinished(FileSender::Outcome outcome, const QString &reason);
    void setRunning(bool running);
    QString sizeText() const;
    void saveHistory() const;

    SendToolsParts m_parts;
    core::SendHistory m_history;
    QTimer m_repeatTimer;
    QByteArray m_repeatBytes;
    int m_repeatCount = 0;
    FileSender *m_fileSender;
    QString m_fileName;
    bool m_portClosedUnderFile = false;
    FileChooser m_chooseFile;
};

} // namespace rfid::app
