#include "CardListWindow.h"

#include "Controls.h"
#include "Exchange.h"
#include "Host.h"
#include "ResultBox.h"
#include "core/Protocol.h"
#include "serial/SerialComponent.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace rfid::windows {
namespace {

constexpr int kPollMs = 50;

QString wordFor(core::protocol::ModeReport report)
{
    using core::protocol::ModeReport;
    switch (report) {
    case ModeReport::AddSuccess:
        return QStringLiteral("Add Success");
    case ModeReport::UnableToAdd:
        return QStringLiteral("Unable to add");
    case ModeReport::DeleteSuccess:
        return QStringLiteral("Delect Success");
    case ModeReport::UnableToDelete:
        return QStringLiteral("Unable to Delect");
    case ModeReport::Yes:
        return QStringLiteral("Yes");
    case ModeReport::No:
        return QStringLiteral("No");
    default:
        return {};
    }
}

} // namespace

CardListWindow::CardListWindow(Host &host, core::Function function, QWidget *parent)
    : QDialog(parent), m_host(host), m_function(function)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Form3"));
    resize(313, 506); // 4695 x 7590 twips

    promptLabel = makeLabel(this, QStringLiteral("Please put the card on the module"),
                            QStringLiteral("Label1"), {8, 12, 297, 24}, Qt::AlignHCenter);

    serialNumberFrame = makeFrame(this, QStringLiteral("Serial Number"), QStringLiteral("Frame1"),
                                  {12, 44, 289, 390});
    listBox = makeBox(serialNumberFrame, QStringLiteral("Text1"), QStringLiteral("Serial Number"),
                      {10, 24, 269, 312});

    clearButton = makeButton(serialNumberFrame, QStringLiteral("Clear"), QStringLiteral("Command2"),
                             {94, 344, 100, 34}, EnterKey::PressesFocused);
    connect(clearButton, &QPushButton::clicked, listBox, &QPlainTextEdit::clear);

    exitButton = makeButton(this, QStringLiteral("Exit"), QStringLiteral("Command1"),
                            {96, 448, 120, 40}, EnterKey::PressesFocused);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    // Load: an empty list, and the poll runs from now on.
    listBox->clear();
    pollTimer = new QTimer(this);
    pollTimer->setObjectName(QStringLiteral("Timer1"));
    pollTimer->setInterval(kPollMs);
    connect(pollTimer, &QTimer::timeout, this, &CardListWindow::poll);
    pollTimer->start();
}

void CardListWindow::poll()
{
    pollTimer->setInterval(kPollMs);
    const QString reply = Exchange::replyText(m_host.port().input());
    const auto report = core::protocol::modeReport(m_function, reply);
    if (m_function == core::Function::CardSerialNumbers) {
        if (report == core::protocol::ModeReport::SerialNumber)
            appendLine(listBox, reply);
        // The caret goes back to the end at every tick, appended or not.
        QTextCursor cursor = listBox->textCursor();
        cursor.movePosition(QTextCursor::End);
        listBox->setTextCursor(cursor);
        return;
    }
    const QString word = wordFor(report);
    if (!word.isEmpty())
        appendLine(listBox, word);
}

} // namespace rfid::windows
