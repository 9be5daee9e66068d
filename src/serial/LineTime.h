#pragma once

#include "LineSettings.h"

namespace rfid::serial {

// The bits one byte takes on the line: a start bit, the data bits, a parity
// bit if any and the stop bits (1.5 counts as 1.5).
double bitsPerByte(const LineSettings &settings);

// How long bytes take on the line at settings' rate, in milliseconds.
double lineMilliseconds(const LineSettings &settings, qint64 bytes);

// The most bytes the line carries in milliseconds at settings' rate.
qint64 bytesCarriedIn(const LineSettings &settings, qint64 milliseconds);

} // namespace rfid::serial
