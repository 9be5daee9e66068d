/*
 * Suspends the calling thread for the given milliseconds through Qt's own sleep.
 */
#include "windows/shared/UiSleep.h"

#include <QThread>

namespace rfid::windows {

void uiSleep(int milliseconds)
{
    QThread::msleep(unsigned(milliseconds));
}

} // namespace rfid::windows
