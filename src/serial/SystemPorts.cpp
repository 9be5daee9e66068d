/*
 * Lists the system's serial ports and matches them against the numbered COM items. Paths are
 * compared in canonical form, so a link and the node it leads to count as one device.
 * systemPorts() gathers the entries and looks up each one's link in the map from linksByDevice();
 * portsBeyondCom() then keeps those that no COM item resolves to. The caller supplies the mapping
 * from number to device as comDevice.
 */
#include "SystemPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace rfid::serial {
namespace {

// Must agree with the upper bound in comItemNumber(), or a port could be matched to an item whose
// name does not resolve as one.
constexpr int kComItems = 15;

// ttyUSB2 before ttyUSB10: the name's text, then its trailing number.
bool nameLess(const QString &a, const QString &b)
{
    const auto split = [](const QString &name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        // Without trailing digits the number text is empty and toLongLong() gives 0, so "ttyS"
        // sorts before "ttyS1".
        return std::pair{name.left(digits), name.mid(digits).toLongLong()};
    };
    const auto ka = split(a);
    const auto kb = split(b);
    if (ka != kb)
        return ka < kb;
    // "ttyS1" and "ttyS01" split alike; the full text then decides, so different names never
    // compare as equal.
    return a < b;
}

QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

} // namespace

QString canonicalDevice(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty when nothing exists at the path; the cleaned path still lets an
    // absent device be compared by its text.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QMap<QString, QString> linksByDevice(const QString &dir)
{
    QMap<QString, QString> links;
    // QDir::System lets in links to device nodes, which are not regular files.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink())
            continue;
        const QString device = entry.canonicalFilePath();
        // A broken link has no canonical path and is skipped. Of several links to one device, the
        // first by name wins.
        if (!device.isEmpty() && !links.contains(device))
            links.insert(device, entry.absoluteFilePath());
    }
    return links;
}

QList<SystemPort> systemPorts(const QString &byIdDir)
{
    const QMap<QString, QString> byId = linksByDevice(byIdDir);
    QList<SystemPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SystemPort port;
        port.name = info.portName();
        port.path = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        port.byIdPath = byId.value(canonicalDevice(port.path));
        ports.append(port);
    }
    std::sort(ports.begin(), ports.end(),
              [](const SystemPort &a, const SystemPort &b) { return nameLess(a.name, b.name); });
    return ports;
}

int comNumberOfDevice(const QString &path, const std::function<QString(int)> &comDevice)
{
    const QString device = canonicalDevice(path);
    for (int n = 1; n <= kComItems; ++n) {
        // Counting upwards makes the lowest number win when two items lead to the same device.
        if (canonicalDevice(comDevice(n)) == device)
            return n;
    }
    return 0;
}

QList<SystemPort> portsBeyondCom(const QList<SystemPort> &ports,
                                 const std::function<QString(int)> &comDevice)
{
    QStringList comDevices;
    for (int n = 1; n <= kComItems; ++n)
        comDevices.append(canonicalDevice(comDevice(n)));
    QList<SystemPort> beyond;
    for (const SystemPort &port : ports) {
        if (!comDevices.contains(canonicalDevice(port.path)))
            beyond.append(port);
    }
    return beyond;
}

QString describePort(const SystemPort &port)
{
    QStringList lines{port.path};
    if (!port.description.isEmpty())
        lines.append(port.description);
    if (!port.manufacturer.isEmpty())
        lines.append(QStringLiteral("Manufacturer: %1").arg(port.manufacturer));
    if (port.vendorId || port.productId) {
        lines.append(QStringLiteral("USB %1:%2")
                         .arg(port.vendorId ? hex4(*port.vendorId) : u"????"_qs,
                              port.productId ? hex4(*port.productId) : u"????"_qs));
    }
    if (!port.serialNumber.isEmpty())
        lines.append(QStringLiteral("Serial number: %1").arg(port.serialNumber));
    if (!port.byIdPath.isEmpty())
        lines.append(port.byIdPath);
    return lines.join(u'\n');
}

} // namespace rfid::serial
