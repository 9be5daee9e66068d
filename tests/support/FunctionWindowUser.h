#pragma once

#include "Modal.h"
#include "core/Function.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace rfid::app {
class MainWindow;
}

namespace rfid::test {

// A user at the main window, its port open on a pty, who presses a function
// button and works in the modal window it opens. Every message box is
// answered with OK and recorded.
class FunctionWindowUser
{
public:
    explicit FunctionWindowUser(const QString &devicePath);
    ~FunctionWindowUser();

    app::MainWindow &mainWindow() { return *m_mainWindow; }
    bool portOpen() const;
    // Why the port did not open at start (see openPort()); empty when it did.
    const QString &openFailure() const { return m_openFailure; }
    ModalAnswerer &boxes() { return m_boxes; }

    // Presses the button of function and, once its modal window shows, runs
    // work from the window's own event loop (so that the boxes work opens are
    // answered), then closes the window by its close box unless work has
    // closed it. False when no window opened. Returns after the function has
    // ended.
    bool inWindow(core::Function function, const std::function<void(QDialog *)> &work);

private:
    std::unique_ptr<app::MainWindow> m_mainWindow;
    ModalAnswerer m_boxes;
    QString m_openFailure;
};

// Clicks Open on the main window with boxes answering. A port that does not
// open shows a COM ERROR box, which would otherwise wait for a click until the
// suite's time-out; its title and text come back so that the test fails at
// once saying why. Empty when the port opened.
//
//     const QString failed = openPort(window, boxes);
//     QVERIFY2(failed.isEmpty(), qPrintable(failed));
QString openPort(app::MainWindow &window, ModalAnswerer &boxes);

// Types into field as a keyboard does: one key at a time, each followed by the
// keys the field's filter injects. The caret goes to the end first. \b is a
// backspace, \n the Enter key.
void typeKeys(QWidget *field, QStringView keys);

// Backspaces until the field is empty.
void clearField(QWidget *field);

// Empties the field, then types entry into it; an entry that starts with '='
// is pasted instead (what the rest of it holds, past any key filter).
void enter(QWidget *field, QStringView entry);

QString textOf(const QWidget *field);

} // namespace rfid::test
