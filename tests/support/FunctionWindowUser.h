#pragma once

#include "Bytes.h"
#include "Modal.h"
#include "app/MainWindow.h"
#include "core/Function.h"
#include "windows/functions/FunctionDispatcher.h"

#include <QString>
#include <QStringView>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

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

// The fixture of a suite that drives the function windows against a peer on
// a pty: the scripted peer or the simulated module (sim::PtySimulator). Call
// init() and cleanup() from the suite's own; init() fails the test when the
// pty or the port cannot be opened.
template<typename Peer> class FunctionWindowFixture
{
public:
    void init()
    {
        m_peer = std::make_unique<Peer>();
        QString error;
        QVERIFY2(startPeer(error), qPrintable(error));
        m_user = std::make_unique<FunctionWindowUser>(peerPath());
        QVERIFY2(m_user->portOpen(), qPrintable(m_user->openFailure()));
    }

    // The main window goes first, so the port closes before the pty does.
    void cleanup()
    {
        m_user.reset();
        m_peer.reset();
    }

    Peer &peer() { return *m_peer; }
    FunctionWindowUser &user() { return *m_user; }

    // Opens the window of function, runs work in it and closes it by its
    // close box. The function must be busy while the window shows, and over
    // after it, with EndFunction (AB 02 10) the last bytes the peer received.
    template<typename Form>
    void inWindow(core::Function function, const std::function<void(Form *)> &work)
    {
        bool busyInside = false;
        const windows::FunctionDispatcher &dispatcher = m_user->mainWindow().dispatcher();
        const bool opened = m_user->inWindow(function, [&](QDialog *window) {
            busyInside = dispatcher.isBusy();
            auto *form = qobject_cast<Form *>(window);
            QVERIFY(form);
            work(form);
        });
        QVERIFY(opened);
        QVERIFY(busyInside);
        QVERIFY(!dispatcher.isBusy());
        QCOMPARE(dispatcher.lastFunction(), function);
        QVERIFY(received(*m_peer).endsWith(hex("AB0210")));
    }

private:
    bool startPeer(QString &error)
    {
        if constexpr (std::is_invocable_v<decltype(&Peer::start), Peer &, std::string *>) {
            std::string why;
            const bool started = m_peer->start(&why);
            error = QString::fromStdString(why);
            return started;
        } else {
            return m_peer->start(&error);
        }
    }

    QString peerPath() const
    {
        if constexpr (std::is_same_v<decltype(m_peer->slavePath()), QString>)
            return m_peer->slavePath();
        else
            return QString::fromStdString(m_peer->slavePath());
    }

    std::unique_ptr<Peer> m_peer;
    std::unique_ptr<FunctionWindowUser> m_user;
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
