#include "windows/shared/WindowPlaces.h"

#include "windows/shared/Settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace rfid::windows {
namespace {

// Set once a window's remembered place was looked at, so that a window shown
// again after being hidden stays where the user left it.
constexpr char kRestoredProperty[] = "rfidtoolPlaceRestored";

// The screen whose free area holds the top left corner of geometry.
const QScreen *screenHolding(const QRect &geometry)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(geometry.topLeft()))
            return screen;
    }
    return nullptr;
}

} // namespace

WindowPlaces::WindowPlaces(Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

bool WindowPlaces::isRemembered(const QWidget *window)
{
    if (!window->isWindow() || window->objectName().isEmpty())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !qobject_cast<const QMessageBox *>(window) &&
           !qobject_cast<const QFileDialog *>(window) &&
           !qobject_cast<const QInputDialog *>(window) &&
           !qobject_cast<const QProgressDialog *>(window);
}

bool WindowPlaces::eventFilter(QObject *watched, QEvent *event)
{
    // Spontaneous shows and hides are the window system's (minimizing):
    // the window keeps its place there.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
        !event->spontaneous()) {
        auto *window = static_cast<QWidget *>(watched);
        if (isRemembered(window)) {
            if (type == QEvent::Show)
                restore(window);
            else
                save(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlaces::restore(QWidget *window)
{
    if (window->property(kRestoredProperty).toBool())
        return;
    window->setProperty(kRestoredProperty, true);
    const std::optional<QRect> remembered = m_settings.windowGeometry(window->objectName());
    if (!remembered)
        return;
    const QScreen *screen = screenHolding(*remembered);
    if (!screen) {
        qWarning().noquote() << tr("%1: the place remembered for the window \"%2\" is on no "
                                   "screen now; it opens where it would by default.")
                                    .arg(QCoreApplication::applicationName(),
                                         window->windowTitle());
        return;
    }
    const QRect room = screen->availableGeometry();
    QRect place = *remembered;
    if (window->minimumSize() != window->maximumSize())
        window->resize(place.size().boundedTo(room.size()));
    // Wholly on that screen, frame included, as far as it fits.
    const QSize frame = window->frameGeometry().size();
    place.setSize(frame);
    if (place.right() > room.right())
        place.moveRight(room.right());
    if (place.bottom() > room.bottom())
        place.moveBottom(room.bottom());
    place.moveTopLeft(
        QPoint(std::max(place.left(), room.left()), std::max(place.top(), room.top())));
    window->move(place.topLeft());
}

void WindowPlaces::save(const QWidget *window)
{
    // A maximized or full-screen window keeps the place it had before.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    m_settings.setWindowGeometry(window->objectName(), QRect(window->pos(), window->size()));
}

} // namespace rfid::windows
