#pragma once

#include "sim/Types.h"

namespace rfid::sim {

// What a UART set to heardBaud makes of bytes sent at sentBaud, 8N1: the
// sender's bits (start bit 0, eight data bits low first, stop bit 1, the idle
// line 1) sampled as a receiver does: a falling edge starts a character, each
// bit is read in the middle of its time at the receiver's rate, a character
// whose stop bit reads 0 (a framing error) is kept as read, as a port that
// ignores framing errors gives it. At equal rates (or a rate of 0) the bytes
// come through as sent. The bytes are taken as one burst from an idle line.
Bytes heardAtRate(const Bytes &sent, int sentBaud, int heardBaud);

} // namespace rfid::sim
