/*
 * Drives the main window the way a user does, with QTest clicks and key presses, while a
 * ModalAnswerer deals with the modal windows that come up. The constructor shows the window and
 * opens the port through openPort(), which also starts the answerer. inWindow() then hands the
 * caller's work to that answerer and clicks a function button. Text entry goes through
 * focusAtEnd(), so keys act at the end of the field's text.
 */
#include "FunctionWindowUser.h"

#include "app/MainWindow.h"
#include "serial/Port.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace rfid::test {

FunctionWindowUser::FunctionWindowUser(const QString &devicePath)
    : m_mainWindow(std::make_unique<app::MainWindow>([devicePath](int) { return devicePath; }))
{
    m_mainWindow->show();
    m_openFailure = openPort(*m_mainWindow, m_boxes);
}

// Members are destroyed in reverse order of declaration, so the answerer stops polling before the
// main window goes.
FunctionWindowUser::~FunctionWindowUser() = default;

bool FunctionWindowUser::portOpen() const
{
    return m_mainWindow->port().isOpen();
}

bool FunctionWindowUser::inWindow(core::Function function,
                                  const std::function<void(QDialog *)> &work)
{
    bool opened = false;
    m_boxes.onNextWindow([&](QWidget *window) {
        // The answerer's own tick cannot run again until this returns, so the
        // work runs from a timer of its own and the answerer keeps answering
        // the boxes it opens.
        QTimer::singleShot(0, window, [&, window] {
            // A window that is not a QDialog gives null here: work is skipped, the window is
            // closed below and inWindow() returns false.
            auto *dialog = qobject_cast<QDialog *>(window);
            opened = dialog != nullptr;
            if (dialog) {
                dialog->activateWindow();
                (void)QTest::qWaitForWindowActive(dialog);
                work(dialog);
            }
            if (window->isVisible())
                window->close();
        });
    });
    QTest::mouseClick(m_mainWindow->functionButton(function), Qt::LeftButton);
    return opened;
}

QString openPort(app::MainWindow &window, ModalAnswerer &boxes)
{
    boxes.answerBoxes();
    // Boxes from earlier clicks stay in the list, so only those added by this click are quoted:
    // with 2 before and 3 after, the loop reads index 2 alone.
    const qsizetype before = boxes.boxes().size();
    QTest::mouseClick(window.openButton, Qt::LeftButton);
    if (window.port().isOpen())
        return {};
    QStringList said;
    for (qsizetype i = before; i < boxes.boxes().size(); ++i) {
        const BoxSeen &box = boxes.boxes().at(i);
        // The three values go in with one arg() call, so a "%2" inside a box's title is not taken
        // for a place to fill.
        said << QStringLiteral("[%1] %2 %3").arg(box.title, box.text, box.informativeText);
    }
    return QStringLiteral("the port did not open: %1")
        .arg(said.isEmpty() ? QStringLiteral("no box said why") : said.join(u"; "));
}

QString textOf(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    return {};
}

namespace {

void focusAtEnd(QWidget *field)
{
    field->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        // A selection left in place would be replaced by the first key typed.
        line->deselect();
        line->end(false);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->moveCursor(QTextCursor::End);
    }
}

} // namespace

void typeKeys(QWidget *field, QStringView keys)
{
    focusAtEnd(field);
    for (const QChar c : keys) {
        // The char form of keyClick() takes ASCII only, so a character such as U+00E9 is sent as
        // the text of an unknown key.
        if (c == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else if (c == u'\n')
            QTest::keyClick(field, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Keys that a filter has queued must reach the field before the next typed key, or the
        // order would differ from real typing.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

void clearField(QWidget *field)
{
    focusAtEnd(field);
    // The limit of 200 backspaces ends the loop even when the text never becomes empty.
    for (int guard = 0; guard < 200 && !textOf(field).isEmpty(); ++guard) {
        QTest::keyClick(field, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

void enter(QWidget *field, QStringView entry)
{
    clearField(field);
    if (!entry.startsWith(u'=')) {
        typeKeys(field, entry);
        return;
    }
    // Only the first '=' is dropped: "=12 34" pastes "12 34" and "==" pastes "=". The clipboard's
    // former content is lost.
    QApplication::clipboard()->setText(entry.sliced(1).toString());
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->paste();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->paste();
}

} // namespace rfid::test
