/*
 * Polls for modal windows every 10 ms on the thread that opens them. A modal window runs its own
 * event loop, so the ticks keep coming while the call that opened it is blocked. poll() records a
 * message box, shows it to the observer and presses a button; any other modal window goes to the
 * action armed by onNextWindow(), which runs once.
 */
#include "Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace rfid::test {

// The context of the poll's single-shot timers: deleting it cancels them.
class ModalAnswerer::Timer : public QObject
{
};

ClosedOnFailure::ClosedOnFailure(QWidget *window) : m_window(window) {}

ClosedOnFailure::~ClosedOnFailure()
{
    // The QPointer is null once the window has been deleted, so work that destroyed it leaves
    // nothing to do here.
    if (!m_window || !m_window->isVisible() || !QTest::currentTestFailed())
        return;
    if (auto *dialog = qobject_cast<QDialog *>(m_window.data()))
        dialog->reject();
    else
        m_window->close();
}

ModalAnswerer::ModalAnswerer() : m_timer(new Timer) {}

ModalAnswerer::~ModalAnswerer()
{
    delete m_timer;
}

void ModalAnswerer::answerBoxes()
{
    // Each tick arms the next one, so a second start would add a second chain of polls beside the
    // first.
    if (m_active)
        return;
    m_active = true;
    QTimer::singleShot(10, m_timer, [this] { poll(); });
}

void ModalAnswerer::onNextWindow(std::function<void(QWidget *)> action)
{
    m_windowAction = std::move(action);
    // Forgetting the last window lets a new action run on the same one, or on a new one allocated
    // at the same address.
    m_handledWindow = nullptr;
    answerBoxes();
}

QStringList ModalAnswerer::titles() const
{
    QStringList out;
    for (const BoxSeen &b : m_boxes)
        out << b.title;
    return out;
}

QStringList ModalAnswerer::texts() const
{
    QStringList out;
    for (const BoxSeen &b : m_boxes)
        out << b.text;
    return out;
}

void ModalAnswerer::poll()
{
    // The next poll is armed first: what runs below may open a nested event
    // loop (a box's observer, a function window's action), and the boxes that
    // come up inside it must be answered too.
    QTimer::singleShot(10, m_timer, [this] { poll(); });

    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // An observer that runs an event loop lets poll() in again while its box is still up;
        // without this check the box would be recorded twice.
        if (!box->isVisible() || m_inHand.contains(box))
            return;
        m_inHand.append(box);
        BoxSeen seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.hasIcon = box->icon() != QMessageBox::NoIcon;
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        m_boxes << seen;
        // The observer may close and delete the box, so the pointer is checked again before a
        // button is looked up.
        QPointer<QMessageBox> guard(box);
        if (m_boxObserver)
            m_boxObserver(seen);
        m_inHand.removeAll(box);
        if (!guard)
            return;
        // The choice falls from the preferred button to OK, then to the first button; a box with
        // no buttons is ended with done(0).
        QAbstractButton *ok =
            m_preferred != 0 ? box->button(QMessageBox::StandardButton(m_preferred)) : nullptr;
        if (!ok)
            ok = box->button(QMessageBox::Ok);
        if (!ok && !box->buttons().isEmpty())
            ok = box->buttons().first();
        if (ok)
            ok->click();
        else
            box->done(0);
        return;
    }
    if (m_windowAction && modal != m_handledWindow && modal->isVisible()) {
        m_handledWindow = modal;
        // Moved out before the call, so that a nested poll cannot run it again and the action can
        // itself arm another one.
        auto action = std::move(m_windowAction);
        m_windowAction = nullptr;
        const ClosedOnFailure closed(modal);
        action(modal);
    }
}

} // namespace rfid::test
