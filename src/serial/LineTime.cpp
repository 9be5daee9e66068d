/*
 * Converts between byte counts and time on the serial line, both ways through bitsPerByte().
 */
#include "LineTime.h"

#include <QtGlobal>
#include <cmath>

namespace rfid::serial {

double bitsPerByte(const LineSettings &settings)
{
    const double parity = settings.parity == QSerialPort::NoParity ? 0 : 1;
    double stop = 1;
    if (settings.stopBits == QSerialPort::OneAndHalfStop)
        stop = 1.5;
    else if (settings.stopBits == QSerialPort::TwoStop)
        stop = 2;
    return 1 + int(settings.dataBits) + parity + stop;
}

double lineMilliseconds(const LineSettings &settings, qint64 bytes)
{
    // A rate of 0 or less counts as 1, which keeps the division defined.
    return double(bytes) * bitsPerByte(settings) * 1000.0 / qMax(1, settings.baudRate);
}

qint64 bytesCarriedIn(const LineSettings &settings, qint64 milliseconds)
{
    // Rounded down to whole bytes: 9600 baud at 10 bits a byte gives 9.6 in 10 ms, so 9.
    return qint64(std::floor(double(milliseconds) * qMax(1, settings.baudRate) /
                             (bitsPerByte(settings) * 1000.0)));
}

} // namespace rfid::serial
