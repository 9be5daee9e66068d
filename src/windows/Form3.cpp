/*
 * Lists what the module reports while one of its reporting functions runs. A timer started in the
 * constructor calls poll, which reads the port once, has core::protocol::modeReport class the
 * reply for the shared CurrentFunction, and appends at most one line to Text1. Function 1 lists
 * the reply text itself; the other functions list a fixed word chosen by wordFor.
 */
#include "Form3.h"

#include "Exchange.h"
#include "Host.h"
#include "ResultBox.h"
#include "core/Protocol.h"
#include "core/SharedState.h"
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

// An empty result means "list nothing" to poll. Reports without a case here, SerialNumber among
// them, end that way, so a new ModeReport value stays silent until it gets a word.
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

Form3::Form3(Host &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Form3"));
    resize(313, 506); // 4695 x 7590 twips

    Label1 = new QLabel(QStringLiteral("Please put the card on the module"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(8, 12, 297, 24);

    Frame1 = new QGroupBox(QStringLiteral("Serial Number"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAccessibleName(QStringLiteral("Serial Number"));
    Frame1->setGeometry(12, 44, 289, 390);

    Text1 = new QPlainTextEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Serial Number"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setGeometry(10, 24, 269, 312);

    Command2 = new QPushButton(QStringLiteral("Clear"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAccessibleName(QStringLiteral("Clear"));
    Command2->setGeometry(94, 344, 100, 34);
    connect(Command2, &QPushButton::clicked, Text1, &QPlainTextEdit::clear);

    Command1 = new QPushButton(QStringLiteral("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("Exit"));
    Command1->setGeometry(96, 448, 120, 40);
    // Rejecting the dialog does not stop Timer1 by itself. The timer is a child of the dialog and
    // goes away when the dialog is destroyed.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);

    // Load: an empty list, and the poll runs from now on.
    Text1->clear();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kPollMs);
    connect(Timer1, &QTimer::timeout, this, &Form3::poll);
    Timer1->start();
}

void Form3::poll()
{
    // Setting the interval of a running QTimer restarts its countdown, so the next tick is counted
    // from here.
    Timer1->setInterval(kPollMs);
    const QString reply = Exchange::replyText(m_host.port().input());
    // Copied once, so that the classing of the reply and the branch below use the same function
    // number.
    const int function = CurrentFunction;
    const auto report = core::protocol::modeReport(function, reply);
    if (function == 1) {
        if (report == core::protocol::ModeReport::SerialNumber)
            appendLine(Text1, reply);
        // The caret goes back to the end at every tick, appended or not.
        QTextCursor cursor = Text1->textCursor();
        // Moving without KeepAnchor also drops a selection, so text selected in the list during
        // function 1 stays selected only until the next tick.
        cursor.movePosition(QTextCursor::End);
        Text1->setTextCursor(cursor);
        return;
    }
    // Reached by functions other than 1. A tick that yields no word changes neither the text nor
    // the caret.
    const QString word = wordFor(report);
    if (!word.isEmpty())
        appendLine(Text1, word);
}

} // namespace rfid::windows
