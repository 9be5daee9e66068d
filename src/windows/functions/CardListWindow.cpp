#include "windows/functions/CardListWindow.h"

#include "core/HexText.h"
#include "core/Protocol.h"
#include "serial/Port.h"
#include "windows/functions/ReplyCaption.h"
#include "windows/functions/ResultBox.h"
#include "windows/shared/Controls.h"
#include "windows/shared/TerminalSide.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace rfid::windows {
namespace {

constexpr int kPollMs = 50;

// Bytes one poll takes at most, so that a device that never stops sending
// cannot hold the window.
constexpr qint64 kMaxPollBytes = 64 * 1024;

} // namespace

CardListWindow::CardListWindow(TerminalSide &terminal, core::Function function, QWidget *parent)
    : QDialog(parent), m_terminal(terminal), m_function(function),
      m_reports(core::protocol::modeCommand(function), terminal.port().lineSettings().baudRate)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Form3"));
    resize(313, 506); // in pixels: every control below has a fixed place in it

    promptLabel = makeLabel(this, {.name = QStringLiteral("Label1"),
                                   .caption = tr("Please put the card on the module"),
                                   .geometry = {8, 12, 297, 24},
                                   .alignment = Qt::AlignHCenter});

    serialNumberFrame = makeFrame(this, {.name = QStringLiteral("Frame1"),
                                         .caption = tr("Serial Number"),
                                         .geometry = {12, 44, 289, 390}});
    listBox = makeBox(serialNumberFrame, {.name = QStringLiteral("Text1"),
                                          .accessibleName = tr("Serial Number"),
                                          .geometry = {10, 24, 269, 312}});

    clearButton = makeButton(serialNumberFrame, {.name = QStringLiteral("Command2"),
                                                 .caption = tr("Clear"),
                                                 .geometry = {94, 344, 100, 34},
                                                 .enter = EnterKey::PressesFocused});
    connect(clearButton, &QPushButton::clicked, this, &CardListWindow::clearList);

    exitButton = makeButton(this, {.name = QStringLiteral("Command1"),
                                   .caption = tr("Exit"),
                                   .geometry = {96, 448, 120, 40},
                                   .enter = EnterKey::PressesFocused});
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    // Load: an empty list, and the poll runs from now on.
    listBox->clear();
    // The list only grows by what the module reports; an undo history of
    // every line added and dropped would grow without end.
    listBox->setUndoRedoEnabled(false);
    pollTimer = new QTimer(this);
    pollTimer->setObjectName(QStringLiteral("Timer1"));
    pollTimer->setInterval(kPollMs);
    connect(pollTimer, &QTimer::timeout, this, &CardListWindow::poll);
    pollTimer->start();
}

void CardListWindow::poll()
{
    pollTimer->setInterval(kPollMs);
    serial::Port &port = m_terminal.port();
    for (const auto &piece : port.readArrivals(kMaxPollBytes))
        m_reports.feed(piece.bytes, piece.ms);
    show(m_reports.take(port.msSinceOpen()));
    if (m_function == core::Function::CardSerialNumbers) {
        // The caret goes back to the end at every tick, appended or not.
        QTextCursor cursor = listBox->textCursor();
        cursor.movePosition(QTextCursor::End);
        listBox->setTextCursor(cursor);
    }
}

void CardListWindow::done(int result)
{
    // What came since the last poll, and a report still waiting for its
    // quiet gap, are judged now.
    serial::Port &port = m_terminal.port();
    for (const auto &piece : port.readArrivals(kMaxPollBytes))
        m_reports.feed(piece.bytes, piece.ms);
    show(m_reports.finish());
    pollTimer->stop();
    QDialog::done(result);
}

void CardListWindow::show(const QList<core::protocol::Report> &reports)
{
    qsizetype results = 0;
    for (const core::protocol::Report &report : reports)
        results += report.results.size();
    if (results == 0)
        return;
    // The list keeps its newest kMaxLines; when it would grow past them,
    // kTrimLines more than the excess go. Results of this tick that would go
    // at once are never formatted nor put in the box: a device reporting
    // thousands of results a tick costs no more than the lines the box keeps.
    QTextDocument *document = listBox->document();
    const bool hadNotice = m_droppedLines > 0;
    // Every line ends in a line break, so the document's last block is empty.
    const qsizetype held = document->blockCount() - 1 - (hadNotice ? 1 : 0);
    const qsizetype total = held + results;
    const qsizetype drop = total > kMaxLines ? total - kMaxLines + kTrimLines : 0;
    const qsizetype fromBox = qMin(drop, held);
    qsizetype skip = drop - fromBox;
    if (drop > 0) {
        if (fromBox > 0) {
            QTextCursor cursor(document->findBlockByNumber(hadNotice ? 1 : 0));
            cursor.setPosition(
                document->findBlockByNumber(int(fromBox) + (hadNotice ? 1 : 0)).position(),
                QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        m_droppedLines += drop;
        QTextCursor head(document->firstBlock());
        if (hadNotice)
            head.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        head.insertText(tr("(%1 older lines dropped)").arg(m_droppedLines) +
                        (hadNotice ? QString() : QStringLiteral("\n")));
    }
    QStringList lines;
    for (const core::protocol::Report &report : reports) {
        for (qsizetype i = 0; i < report.results.size(); ++i) {
            if (skip > 0) {
                --skip;
            } else if (core::protocol::carriesData(report.meanings[i])) {
                lines.append(core::formatBytes(report.results[i], true));
            } else {
                lines.append(captionOf(report.meanings[i]));
            }
        }
    }
    if (!lines.isEmpty())
        appendLines(listBox, lines);
}

void CardListWindow::clearList()
{
    listBox->clear();
    m_droppedLines = 0;
}

} // namespace rfid::windows
