#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace rfid::test {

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
