#pragma once

#include "link/WaitPolicy.h"

namespace rfid::windows {

// Blocks the user interface thread: no events are handled meanwhile. Every
// exchange with the module waits like this for the reply.
void uiSleep(int milliseconds);

// The windows' own pause before they read a reply (the terminal's Send too).
inline constexpr int kReplyWaitMs = link::WaitPolicy::kFunctionWindowPauseMs;

} // namespace rfid::windows
