#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringView>
#include <optional>

namespace rfid::serial {

// Line settings in the form "9600,n,8,1": rate, parity (n, e, o, m, s), data
// bits (5 to 8), stop bits (1, 1.5, 2).
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    static std::optional<LineSettings> parse(QStringView text);
    QString toString() const;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

} // namespace rfid::serial
