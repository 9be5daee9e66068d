#include "windows/shared/ScreenFit.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace rfid::windows {

namespace {

// The window manager's title bar and borders come on top of the window's
// height. The style's title bar height is Qt's own guess, smaller than most
// window managers' (openbox, xfwm4: 25 to 30 pixels with borders).
constexpr int kLeastWindowFrame = 40;

} // namespace

bool fitToScreen(QWidget *window, QWidget *keepInSight)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return false;
    const QSize built = window->size();
    const int frame =
        qMax(kLeastWindowFrame, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize room = screen->availableSize() - QSize(0, frame);
    if (built.width() <= room.width() && built.height() <= room.height())
        return false;

    const QRect kept = keepInSight ? keepInSight->geometry() : QRect();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrolledContent"));
    // What lies above the control kept in sight scrolls; it and what is
    // below it (a margin) do not.
    content->setFixedSize(built.width(), keepInSight ? kept.top() : built.height());
    const QList<QWidget *> controls = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (!control->isWindow() && control != keepInSight)
            control->setParent(content); // keeps the geometry it was built with
    }
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("ScrollArea"));
    scroll->setAccessibleName(window->accessibleName());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int below = 0;
    if (keepInSight) {
        keepInSight->setFixedSize(kept.size());
        auto *row = new QHBoxLayout;
        row->setContentsMargins(kept.left(), 0, 0, built.height() - kept.bottom() - 1);
        row->addWidget(keepInSight);
        row->addStretch(1);
        layout->addLayout(row);
        below = built.height() - kept.top();
    }

    const QSize whole(built.width() + bar, content->height() + below + bar);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(whole);
    window->resize(qMin(whole.width(), room.width()), qMin(whole.height(), room.height()));
    return true;
}

} // namespace rfid::windows
