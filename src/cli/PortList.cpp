// ports: COM1 to COM15 as rfidtool maps them, and the serial ports the
// system knows.
#include "Commands.h"
#include "Failure.h"
#include "serial/PortNames.h"
#include "serial/SystemPorts.h"

#include <QFileInfo>
#include <QJsonObject>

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
    // The same list as the main window's after its COM items: a device that
    // is one of COM1 to COM15 already is not listed twice.
    const QList<serial::SystemPort> ports = serial::portsBeyondCom(
        serial::systemPorts(), [](int n) { return serial::resolvePortName(n); });
    for (const serial::SystemPort &port : ports) {
        QString detail = port.description;
        if (!port.manufacturer.isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral(", ")) + port.manufacturer;
        QJsonObject json{{QStringLiteral("port"), port.name},
                         {QStringLiteral("device"), port.path},
                         {QStringLiteral("present"), true},
                         {QStringLiteral("description"), detail}};
        if (!port.byIdPath.isEmpty())
            json.insert(QStringLiteral("by_id"), port.byIdPath);
        out.result(
            QStringLiteral("%1  %2%3%4")
                .arg(port.name, port.path,
                     detail.isEmpty() ? QString() : QStringLiteral("  ") + detail,
                     port.byIdPath.isEmpty() ? QString() : QStringLiteral("  ") + port.byIdPath),
            json);
    }
    return kDone;
}

} // namespace rfid::cli
