#pragma once

#include <QtGlobal>

// The product's process-wide flags. Everything runs on the user interface
// thread, so none of them needs a lock.
namespace rfid {

// True while the function buttons' handler runs; the terminal's receive
// handler then leaves arriving bytes in the port's input buffer.
inline bool FunctionBusy = false;

// Index (0 to 6) of the function button pressed last; never reset.
inline qint16 CurrentFunction = 0;

// Owned by the hex entry filter: the next backspace is one it injected itself.
inline bool SkipNextBackspace = false;

} // namespace rfid
