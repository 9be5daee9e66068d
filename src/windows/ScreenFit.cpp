/*
 * Makes a window with hand-placed controls usable on a screen smaller than its design, by moving
 * its direct children into a fixed-size widget inside a scroll area and shrinking the window. It
 * returns true only when it has done so; a window that fits, or has no screen, stays as it was.
 * Call it once the controls exist and the window has its designed size, because that size is read
 * from the window itself.
 */
#include "ScreenFit.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace rfid::windows {

bool fitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return false;
    const QSize designed = window->size();
    // The window manager's title bar comes on top of the designed height.
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize room = screen->availableSize() - QSize(0, titleBar);
    if (designed.width() <= room.width() && designed.height() <= room.height())
        return false;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrolledContent"));
    content->setFixedSize(designed);
    // The list is taken before the scroll area becomes a child of the window; otherwise the area
    // would be moved into its own content.
    const QList<QWidget *> controls = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (!control->isWindow())
            control->setParent(content); // keeps its designed geometry
    }
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("ScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // One scroll bar's extent is added so that a bar needed in one direction does not cover
    // controls in the other. With a 400 x 300 design, a bar of 16 and room for 1000 x 250, the
    // window becomes 416 x 250.
    const QSize fitted(qMin(designed.width() + bar, room.width()),
                       qMin(designed.height() + bar, room.height()));
    // The old limits go first: a window fixed at its designed size would refuse the resize below.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(designed + QSize(bar, bar));
    window->resize(fitted);
    return true;
}

} // namespace rfid::windows
