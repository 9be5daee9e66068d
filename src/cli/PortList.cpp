// ports: COM1 to COM15 as rfidtool maps them, and the serial ports the
// system knows.
#include "Commands.h"
#include "Failure.h"
#include "serial/PortNames.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QSerialPortInfo>

namespace rfid::cli {

int listPorts(const Output &out)
{
    for (int n = 1; n <= 15; ++n) {
        const QString device = serial::resolvePortName(n);
        const bool present = QFileInfo::exists(device);
        out.result(QStringLiteral("COM%1  %2%3")
                       .arg(n, -2)
                       .arg(device, present ? QString() : QStringLiteral("  (no such device)")),
                   {{QStringLiteral("port"), QStringLiteral("COM%1").arg(n)},
                    {QStringLiteral("device"), device},
                    {QStringLiteral("present"), present}});
    }
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QString detail = info.description();
        if (!info.manufacturer().isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral(", ")) + info.manufacturer();
        out.result(QStringLiteral("%1  %2%3")
                       .arg(info.portName(), info.systemLocation(),
                            detail.isEmpty() ? QString() : QStringLiteral("  ") + detail),
                   {{QStringLiteral("port"), info.portName()},
                    {QStringLiteral("device"), info.systemLocation()},
                    {QStringLiteral("present"), true},
                    {QStringLiteral("description"), detail}});
    }
    return kDone;
}

} // namespace rfid::cli
