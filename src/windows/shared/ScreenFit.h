#pragma once

class QWidget;

namespace rfid::windows {

// A window of a fixed size that is taller or wider than the screen's
// available area (a 1366x768 laptop under a 503x836 window) would leave
// controls such as Exit out of reach, as it cannot be resized. There, its
// content moves into a scroll area as large as the screen allows; where the
// window's size fits, the window stays exactly as built.
// keepInSight (Exit), a control at the bottom of the window, stays out of
// the scroll area, below it at its own size, so that it is reachable without
// scrolling.
// Call once the window's controls are built; gives whether it scrolls.
bool fitToScreen(QWidget *window, QWidget *keepInSight = nullptr);

} // namespace rfid::windows
