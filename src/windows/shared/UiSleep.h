#pragma once

namespace rfid::windows {

// Blocks the user interface thread: no events are handled meanwhile. Every
// exchange with the module waits like this for the reply.
void uiSleep(int milliseconds);

} // namespace rfid::windows
