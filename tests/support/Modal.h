#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace rfid::test {

// Closes a modal window, if it is still open, when the test has failed by the
// time the guard goes out of scope. A check that fails returns from the
// function it is in, before the line that would have closed the window: the
// call that opened the window would then wait for it until the suite's time
// limit, and the test slots after it would never run. A dialog is rejected,
// any other window closed.
//
//     const ClosedOnFailure closed(editor);
//     QVERIFY(editor->isVisible()); // on failure, the editor is rejected
class ClosedOnFailure
{
public:
    explicit ClosedOnFailure(QWidget *window);
    ~ClosedOnFailure();
    ClosedOnFailure(const ClosedOnFailure &) = delete;
    ClosedOnFailure &operator=(const ClosedOnFailure &) = delete;

private:
    QPointer<QWidget> m_window;
};

// What a modal message box showed.
struct BoxSeen
{
    QString title;
    QString text;
    QString informativeText;
    bool hasIcon = false;
    QStringList buttons;
};

// Answers the modal boxes that the code under test opens, from the event loop
// that the box itself runs. Arm it before the call that blocks on the box.
class ModalAnswerer
{
public:
    ModalAnswerer();
    ~ModalAnswerer();

    // Presses OK (or the default button) on every message box, recording it.
    void answerBoxes();
    // Runs action on the next modal widget that is not a message box (a
    // function window), e.g. to drive and close it; boxes keep being answered.
    // A check in action that fails closes the window (ClosedOnFailure).
    void onNextWindow(std::function<void(QWidget *)> action);

    // Runs observer on every box just before it is answered, from the box's
    // own event loop.
    void onBox(std::function<void(const BoxSeen &)> observer)
    {
        m_boxObserver = std::move(observer);
    }

    // A box that has this standard button (QMessageBox::StandardButton,
    // such as No) gets it pressed instead of OK or the first button; 0 goes
    // back to OK.
    void preferButton(int standardButton) { m_preferred = standardButton; }

    const QList<BoxSeen> &boxes() const { return m_boxes; }
    QStringList texts() const;
    QStringList titles() const;
    void clear() { m_boxes.clear(); }

private:
    void poll();

    QList<BoxSeen> m_boxes;
    std::function<void(QWidget *)> m_windowAction;
    std::function<void(const BoxSeen &)> m_boxObserver;
    QWidget *m_handledWindow = nullptr;
    int m_preferred = 0;
    bool m_active = false;
    QList<QWidget *> m_inHand; // boxes whose observer is running
    class Timer;
    Timer *m_timer = nullptr;
};

} // namespace rfid::test
