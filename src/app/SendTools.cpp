/*
 * Runs the three ways to send beyond a single click: recalling an earlier text into the Send Area,
 * writing the same bytes at a fixed interval, and streaming a file through FileSender. The widgets
 * belong to the window given in SendToolsParts, and its callbacks supply the bytes, say whether
 * the port is free and lock the rest of the window. Starting or ending a repeat or a file goes
 * through setRunning(), which ends in portChanged(), where the buttons are set and a closed port
 * stops what is running. The history lives in the shared settings file and is saved on each
 * change.
 */
#include "SendTools.h"

#include "core/FileError.h"
#include "core/TextError.h"
#include "serial/LineTime.h"
#include "serial/Port.h"
#include "serial/PortError.h"
#include "windows/shared/Controls.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <cmath>

namespace rfid::app {
namespace {

// The settings file every part of the program shares.
QSettings programSettings()
{
    // QSettings can be neither copied nor moved. Returning the temporary builds it directly in the
    // caller's variable; a named local returned from here would not compile.
    return QSettings(QStringLiteral("rfidtool"), QStringLiteral("rfidtool"));
}

// Characters of a send shown in the drop-down; the rest is left out.
constexpr qsizetype kShownChars = 60;

// One line of the drop-down: line breaks shown, hex marked, a long send cut.
QString historyItemText(const core::SentText &sent)
{
    // Cut first, then replace one character by one, so the shown length stays at 60. A text of 61
    // characters shows 60 and the ellipsis; one of exactly 60 shows whole.
    QString text = sent.text.left(kShownChars);
    text.replace(u'\n', u'\u21B5');
    if (sent.text.size() > kShownChars)
        text += u'\u2026';
    return sent.hex ? SendTools::tr("Hex: %1").arg(text) : text;
}

// "1 byte", "2 bytes"; "1 time", "2 times".
QString bytesText(qint64 count)
{
    return count == 1 ? SendTools::tr("1 byte") : SendTools::tr("%1 bytes").arg(count);
}

QString timesText(int count)
{
    return count == 1 ? SendTools::tr("1 time") : SendTools::tr("%1 times").arg(count);
}

constexpr int kDefaultIntervalMs = 1000;
// Ten minutes. It is the interval box's upper limit, and startRepeat() caps the interval it
// proposes with it too.
constexpr int kMaxIntervalMs = 600'000;

} // namespace

SendTools::SendTools(const SendToolsParts &parts, QObject *parent)
    : QObject(parent), m_parts(parts), m_fileSender(new FileSender(*parts.port, this))
{
    // The controls must exist before showHistory() fills the list and portChanged() sets the
    // buttons for the port's present state.
    buildControls();
    // A QTimer is coarse by default and may be off by about 5 percent, some 50 ms at an interval
    // of 1000 ms.
    m_repeatTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repeatTimer, &QTimer::timeout, this, &SendTools::sendRepeated);
    connect(m_fileSender, &FileSender::progressed, this, &SendTools::fileProgressed);
    connect(m_fileSender, &FileSender::finished, this, &SendTools::fileFinished);
    m_parts.sendArea->installEventFilter(this);
    QSettings settings = programSettings();
    m_history.load(settings);
    showHistory();
    portChanged();
}

// Creates the controls as children of the window, which owns and deletes them; the coordinates are
// therefore the window's, not those of a group box.
void SendTools::buildControls()
{
    QWidget *window = m_parts.window;
    // Below the Information button, where the window had room to spare: the
    // controls that were there before keep their places.
    historyList = new QComboBox(window);
    historyList->setObjectName(QStringLiteral("sendHistoryList"));
    historyList->setAccessibleName(tr("Send history"));
    historyList->setPlaceholderText(tr("Sent before (Ctrl+Up)"));
    historyList->setGeometry(8, 422, 185, 26);
    historyList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(historyList, &QComboBox::activated, this, &SendTools::historyPicked);

    repeatButton = windows::makeButton(window, {.name = QStringLiteral("repeatButton"),
                                                .caption = tr("Repeat every"),
                                                .geometry = {8, 454, 94, 28}});
    connect(repeatButton, &QPushButton::clicked, this, &SendTools::startOrStopRepeat);
    repeatIntervalBox = new QSpinBox(window);
    repeatIntervalBox->setObjectName(QStringLiteral("repeatIntervalBox"));
    repeatIntervalBox->setAccessibleName(tr("Repeat interval"));
    // The lower limit of 1 keeps the timer from getting an interval of 0, which would fire on each
    // pass of the event loop.
    repeatIntervalBox->setRange(1, kMaxIntervalMs);
    repeatIntervalBox->setValue(kDefaultIntervalMs);
    repeatIntervalBox->setSuffix(tr(" ms"));
    repeatIntervalBox->setGeometry(106, 455, 87, 26);

    sendFileButton = windows::makeButton(window, {.name = QStringLiteral("sendFileButton"),
                                                  .caption = tr("Send file\u2026"),
                                                  .geometry = {8, 488, 185, 28}});
    connect(sendFileButton, &QPushButton::clicked, this, &SendTools::chooseAndSendFile);

    fileProgress = new QProgressBar(window);
    fileProgress->setObjectName(QStringLiteral("sendFileProgress"));
    fileProgress->setAccessibleName(tr("File sent"));
    fileProgress->setGeometry(8, 522, 115, 26);
    fileProgress->hide();
    cancelFileButton = windows::makeButton(window, {.name = QStringLiteral("cancelFileButton"),
                                                    .caption = tr("Cancel"),
                                                    .geometry = {128, 521, 65, 28}});
    cancelFileButton->hide();
    connect(cancelFileButton, &QPushButton::clicked, m_fileSender, &FileSender::cancel);

    // Takes the same strip as the progress bar and Cancel together (x from 8 to 193), so
    // sendFile() hides it while those two show and fileFinished() brings it back.
    statusLabel = windows::makeLabel(
        window,
        {.name = QStringLiteral("sendStatusLabel"), .caption = {}, .geometry = {8, 522, 185, 26}});
    statusLabel->setAccessibleName(tr("Send status"));
}

// Saves at once rather than when the program ends, so a send is kept even if the program does not
// close in the normal way.
void SendTools::remember(const core::SentText &sent)
{
    m_history.add(sent);
    showHistory();
    saveHistory();
}

void SendTools::saveHistory() const
{
    QSettings settings = programSettings();
    // A command sent may carry a card key.
    windows::Settings::keepPrivate(settings.fileName());
    // Written only after keepPrivate() has dealt with the file. The changes reach the disk at the
    // latest when the local QSettings is destroyed on return.
    m_history.save(settings);
}

// Rebuilds the whole list in the order of entries(), so a row number is also the index
// historyPicked() uses.
void SendTools::showHistory()
{
    historyList->clear();
    for (const core::SentText &sent : m_history.entries()) {
        historyList->addItem(historyItemText(sent));
        // The tooltip shows more of a long send than the item does, but still stops at 20 * 60 =
        // 1200 characters.
        historyList->setItemData(historyList->count() - 1, sent.text.left(20 * kShownChars),
                                 Qt::ToolTipRole);
    }
    // Adding the first item to an empty combo box selects it; with no selection the placeholder
    // text shows instead.
    historyList->setCurrentIndex(-1);
}

void SendTools::historyPicked(int index)
{
    if (index >= 0 && index < m_history.entries().size())
        recall(m_history.entries().at(index));
    // Back to no selection: the list serves as a menu, and its placeholder stays in sight after a
    // pick.
    historyList->setCurrentIndex(-1);
    m_parts.sendArea->setFocus();
}

void SendTools::recall(const core::SentText &sent)
{
    // The tick first: the text is then what it was under that tick.
    m_parts.sendHexBox->setChecked(sent.hex);
    m_parts.sendArea->setPlainText(sent.text);
    // setPlainText() leaves the caret at the start; at the end, typing continues the recalled
    // text.
    m_parts.sendArea->moveCursor(QTextCursor::End);
}

// Turns Ctrl+Up and Ctrl+Down in the Send Area into steps through the history. Returning true
// keeps a key from the editor, which also happens when there is no entry to step to. Other keys,
// and these two with a further modifier such as Shift, go on to the editor.
bool SendTools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_parts.sendArea || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Up and Down alone move the caret between the area's lines.
    if (key->modifiers() != Qt::ControlModifier ||
        (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down))
        return QObject::eventFilter(watched, event);
    // A read-only area must not have its text replaced, so the key is swallowed without moving in
    // the history.
    if (m_parts.sendArea->isReadOnly())
        return true;
    const std::optional<core::SentText> step =
        key->key() == Qt::Key_Up
            ? m_history.older({m_parts.sendArea->toPlainText(), m_parts.sendHexBox->isChecked()})
            : m_history.newer();
    if (step)
        recall(*step);
    return true;
}

void SendTools::startOrStopRepeat()
{
    if (isRepeating())
        stopRepeat(tr("Repeat stopped: sent %1").arg(timesText(m_repeatCount)));
    else
        startRepeat();
}

// Checks everything before changing any state: a busy port, an empty area, a text that does not
// convert or too short an interval returns with no repeat running and nothing added to the
// history.
void SendTools::startRepeat()
{
    if (!m_parts.portFree())
        return;
    QWidget *window = m_parts.window;
    const QString title = QString::fromUtf16(windows::kAppTitle);
    if (m_parts.sendArea->toPlainText().isEmpty()) {
        windows::showMessage(window, {.title = tr("Tips"), .text = tr("Enter Data First")});
        return;
    }
    QByteArray bytes;
    try {
        bytes = m_parts.sendAreaBytes();
    } catch (const core::TextError &e) {
        windows::showMessage(window,
                             {.title = title, .text = e.message() + tr(". Nothing was sent.")});
        return;
    }
    // A send must be on the line before the next one starts, or the sends
    // would pile up in the port's buffers and go out late and unevenly.
    const serial::LineSettings &line = m_parts.port->lineSettings();
    // Rounded up, as the box holds whole milliseconds: if the bytes take 10.4 ms, the shortest
    // interval is 11, and 10 is refused.
    const int shortest = int(std::ceil(serial::lineMilliseconds(line, bytes.size())));
    if (repeatIntervalBox->value() < shortest) {
        windows::showMessage(
            window,
            {.title = title,
             .text = tr("The Send Area's %1 take %2 ms on the line at %3 baud: repeat every %2 ms "
                        "or more. The interval is now %2 ms; click Repeat every again to start.")
                         .arg(bytesText(bytes.size()))
                         .arg(shortest)
                         .arg(line.baudRate)});
        repeatIntervalBox->setValue(qMin(shortest, kMaxIntervalMs));
        return;
    }
    remember({m_parts.sendArea->toPlainText(), m_parts.sendHexBox->isChecked()});
    // The bytes are fixed here for the whole repeat; sendRepeated() does not read the Send Area
    // again.
    m_repeatBytes = bytes;
    m_repeatCount = 0;
    m_repeatTimer.setInterval(repeatIntervalBox->value());
    // Started before setRunning(), which reads isRepeating() to keep the button usable as Stop and
    // to disable the interval box.
    m_repeatTimer.start();
    repeatButton->setText(tr("Stop"));
    repeatButton->setAccessibleName(repeatButton->text());
    setRunning(true);
    // The first send goes out now; the timer's first timeout comes only after a full interval.
    sendRepeated();
}

// One send of the repeat, called once by startRepeat() and then by the timer. A failed write ends
// the repeat, and only the kinds of error the main window does not report get a message box here.
void SendTools::sendRepeated()
{
    try {
        m_parts.port->write(m_repeatBytes);
    } catch (const serial::PortError &e) {
        // A lost or closed port is reported once, by the main window; the
        // write may learn of a loss before the main window does.
        if (e.kind() == serial::PortError::Kind::Lost ||
            e.kind() == serial::PortError::Kind::NotOpen) {
            stopRepeat(portClosedText());
            return;
        }
        // Stopped before the box: its event loop must not run more sends.
        stopRepeat(tr("Repeat stopped by an error: sent %1").arg(timesText(m_repeatCount)));
        windows::showMessage(m_parts.window,
                             {.title = tr("COM ERROR"),
                              .text = tr("The port refused the data; the repeat has stopped"),
                              .informative = e.details()});
        return;
    }
    // Reached only when write() did not throw, so the count in the status texts leaves out the
    // failed send.
    ++m_repeatCount;
    statusLabel->setText(tr("Repeating: sent %1").arg(timesText(m_repeatCount)));
}

QString SendTools::portClosedText() const
{
    return tr("Repeat stopped, the port closed: sent %1").arg(timesText(m_repeatCount));
}

// Ends the repeat and shows status. Does nothing when no repeat runs, so portChanged() can call it
// whenever the port is closed without overwriting the label, for instance the result of a file.
void SendTools::stopRepeat(const QString &status)
{
    if (!isRepeating())
        return;
    // Must come before setRunning(): that calls portChanged(), which on a closed port calls
    // stopRepeat() again, and the nested call has to find the repeat already over.
    m_repeatTimer.stop();
    repeatButton->setText(tr("Repeat every"));
    repeatButton->setAccessibleName(repeatButton->text());
    statusLabel->setText(status);
    setRunning(false);
}

void SendTools::chooseAndSendFile()
{
    // A chooser set in m_chooseFile takes the place of the file dialog. An empty path from either
    // means that nothing was chosen.
    const QString path = m_chooseFile
                             ? m_chooseFile(m_parts.window)
                             : QFileDialog::getOpenFileName(m_parts.window, tr("Send a file"));
    if (!path.isEmpty())
        sendFile(path);
}

void SendTools::sendFile(const QString &path)
{
    if (!m_parts.portFree() || isRepeating() || isSendingFile())
        return;
    // Set before the file is opened, because agreesToSend() and later fileFinished() name the file
    // by it.
    m_fileName = QFileInfo(path).fileName();
    try {
        m_fileSender->open(path);
    } catch (const core::FileError &e) {
        windows::showMessage(m_parts.window,
                             {.title = QString::fromUtf16(windows::kAppTitle),
                              .text = tr("%1 cannot be read: %2.").arg(path, e.message())});
        return;
    }
    if (!agreesToSend(m_fileSender->size()))
        return;
    // The question's event loop may have seen the port close.
    if (!m_parts.portFree())
        return;
    m_portClosedUnderFile = false;
    // A known size gives a bar of 1000 steps. A negative size means it is not known, and the range
    // 0 to 0 makes QProgressBar show a busy indicator instead of a share.
    fileProgress->setRange(0, m_fileSender->size() >= 0 ? 1000 : 0);
    fileProgress->setValue(0);
    statusLabel->hide();
    fileProgress->show();
    cancelFileButton->show();
    // Started before setRunning(), whose call to portChanged() reads isSendingFile() to disable
    // both send buttons.
    m_fileSender->start();
    setRunning(true);
}

// Asks only above kAskAboveBytes. No is the default button, so pressing Enter alone does not start
// a long transfer.
bool SendTools::agreesToSend(qint64 size)
{
    if (size <= kAskAboveBytes)
        return true;
    const serial::LineSettings &line = m_parts.port->lineSettings();
    // The question shows this rounded up: 90,000 ms are 1.5 minutes and read as 2.
    const double minutes = serial::lineMilliseconds(line, size) / 60'000.0;
    const auto answer = QMessageBox::question(
        m_parts.window, QString::fromUtf16(windows::kAppTitle),
        tr("%1 holds %2 MiB, which take about %3 minutes at %4 baud. Send it?")
            .arg(m_fileName)
            .arg(double(size) / (1024 * 1024), 0, 'f', 1)
            .arg(std::ceil(minutes), 0, 'f', 0)
            .arg(line.baudRate),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// Gives "512 of 2048 bytes" when the size is known and "512 bytes" when it is not.
QString SendTools::sizeText() const
{
    const qint64 size = m_fileSender->size();
    return size >= 0 ? tr("%1 of %2").arg(m_fileSender->sent()).arg(bytesText(size))
                     : bytesText(m_fileSender->sent());
}

void SendTools::fileProgressed(qint64 sent)
{
    const qint64 size = m_fileSender->size();
    // Leaves out an unknown size and also an empty file, which would divide by zero. Otherwise 512
    // of 2048 bytes give 512 * 1000 / 2048 = 250 of the 1000 steps; the product is formed in 64
    // bits, and only the result is narrowed to int.
    if (size > 0)
        fileProgress->setValue(int(sent * 1000 / size));
    fileProgress->setToolTip(sizeText());
}

void SendTools::fileFinished(FileSender::Outcome outcome, const QString &reason)
{
    fileProgress->hide();
    cancelFileButton->hide();
    statusLabel->show();
    // Released before the outcome is shown, so the window is not left locked while the message box
    // of a failure is open.
    setRunning(false);
    switch (outcome) {
    case FileSender::Outcome::Sent:
        statusLabel->setText(tr("%1: sent %2").arg(m_fileName, sizeText()));
        break;
    case FileSender::Outcome::Cancelled:
        // A cancel has two causes: the Cancel button, or portChanged() on a closed port, which
        // sets this flag first.
        statusLabel->setText(m_portClosedUnderFile
                                 ? tr("%1: port closed, sent %2").arg(m_fileName, sizeText())
                                 : tr("%1: cancelled, sent %2").arg(m_fileName, sizeText()));
        break;
    case FileSender::Outcome::PortGone:
        statusLabel->setText(tr("%1: port closed, sent %2").arg(m_fileName, sizeText()));
        break;
    case FileSender::Outcome::Failed:
        statusLabel->setText(tr("%1: stopped, sent %2").arg(m_fileName, sizeText()));
        windows::showMessage(
            m_parts.window, {.title = QString::fromUtf16(windows::kAppTitle),
                             .text = tr("Sending %1 stopped after %2.").arg(m_fileName, sizeText()),
                             .informative = reason});
        break;
    }
    // A long file name may not fit the label's fixed width; the tooltip holds the full text.
    statusLabel->setToolTip(statusLabel->text());
}

// Call it after the repeat or the file has started or ended, since it and portChanged() ask
// isRepeating() and isSendingFile() for the new state.
void SendTools::setRunning(bool running)
{
    m_parts.lock(running);
    historyList->setEnabled(!running);
    // Follows the repeat alone, not running: the interval can still be set while a file is being
    // sent.
    repeatIntervalBox->setEnabled(!isRepeating());
    portChanged();
}

// Brings the controls in line with the port. It is called when the port's state may have changed
// and at the end of setRunning(), so it can run again from within its own call to stopRepeat().
void SendTools::portChanged()
{
    if (!m_parts.port->isOpen()) {
        stopRepeat(portClosedText());
        if (isSendingFile()) {
            // Set before cancel(), so that fileFinished() finds it however soon the outcome is
            // reported.
            m_portClosedUnderFile = true;
            m_fileSender->cancel();
        }
    }
    const bool running = isRepeating() || isSendingFile();
    // During a repeat this button is Stop and must stay enabled, though the repeat itself occupies
    // the port. During a file it is disabled.
    repeatButton->setEnabled(isRepeating() || (!running && m_parts.portFree()));
    sendFileButton->setEnabled(!running && m_parts.portFree());
}

} // namespace rfid::app
