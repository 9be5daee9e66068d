#pragma once

#include <QSerialPort>
#include <array>

namespace rfid::serial {

// The rates the module runs at, in the order the main window lists them;
// rfidtool's --baud takes exactly these.
inline constexpr std::array kListedRates{1200, 2400, 4800, 9600, 38400, 115200};

// The rate every front end uses until told another.
inline constexpr qint32 kDefaultBaudRate = 9600;

// Rate, parity, data bits and stop bits of the line.
struct LineSettings
{
    qint32 baudRate = kDefaultBaudRate;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

} // namespace rfid::serial
