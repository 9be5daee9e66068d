#include "Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace rfid::test {

class ModalAnswerer::Timer : public QTimer
{
};

ModalAnswerer::ModalAnswerer() : m_timer(new Timer)
{
    m_timer->setInterval(10);
    QObject::connect(m_timer, &QTimer::timeout, [this] { poll(); });
}

ModalAnswerer::~ModalAnswerer()
{
    delete m_timer;
}

void ModalAnswerer::answerBoxes()
{
    m_active = true;
    m_timer->start();
}

void ModalAnswerer::onNextWindow(std::function<void(QWidget *)> action)
{
    m_windowAction = std::move(action);
    m_handledWindow = nullptr;
    answerBoxes();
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
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (!box->isVisible())
            return;
        BoxSeen seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.hasIcon = box->icon() != QMessageBox::NoIcon;
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        m_boxes << seen;
        QAbstractButton *ok = box->button(QMessageBox::Ok);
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
        auto action = std::move(m_windowAction);
        m_windowAction = nullptr;
        // Run it from a timer of its own: while this poll runs, the boxes
        // that the action brings up could not be answered.
        QTimer::singleShot(0, modal, [action = std::move(action), modal] { action(modal); });
    }
}

} // namespace rfid::test
