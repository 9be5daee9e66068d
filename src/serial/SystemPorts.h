#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace rfid::serial {

// A serial device the operating system reports (a USB adapter, a CDC device,
// an on-board UART), as the port list and a command-line listing show it.
struct SystemPort
{
    QString name;                     // the system's own name: ttyUSB0, ttyACM0, COM17
    QString path;                     // what opens it: /dev/ttyUSB0 (on Windows \\.\COM17)
    QString description;              // the driver's or USB product string, may be empty
    QString manufacturer;             // may be empty
    QString serialNumber;             // the USB iSerialNumber, may be empty
    std::optional<quint16> vendorId;  // USB idVendor
    std::optional<quint16> productId; // USB idProduct
    QString byIdPath;                 // the stable /dev/serial/by-id/... link to it, if any

    bool operator==(const SystemPort &) const = default;
};

// Lists the serial devices present now. Called again whenever a fresh list is
// wanted (hot-plug), so it must not cache.
using PortEnumerator = std::function<QList<SystemPort>()>;

// Where udev keeps the links that name a USB serial device by its maker,
// product and serial number; they survive replugging, unlike ttyUSB<n>.
inline constexpr char16_t kSerialByIdDir[] = u"/dev/serial/by-id";

// The devices QSerialPortInfo reports, sorted by name (ttyUSB2 before
// ttyUSB10), each with its by-id link from byIdDir. Knows no widgets: usable
// from a QCoreApplication program.
QList<SystemPort> systemPorts(const QString &byIdDir = QString::fromUtf16(kSerialByIdDir));

// The links in dir, keyed by the canonical path of the device each points at.
// Where two links point at one device, the first by name wins.
QMap<QString, QString> linksByDevice(const QString &dir);

// The file a path finally names (symlinks resolved); a path that does not
// exist is only cleaned, so that two spellings of a missing device still
// compare equal.
QString canonicalDevice(const QString &path);

// Whether path is the device of one of COM1 to COM15 as comDevice maps them;
// that port's number, or 0.
int comNumberOfDevice(const QString &path, const std::function<QString(int)> &comDevice);

// The ports that belong in a list after COM1 to COM15: those that are not the
// device of a COM item already.
QList<SystemPort> portsBeyondCom(const QList<SystemPort> &ports,
                                 const std::function<QString(int)> &comDevice);

// A tooltip's text: one line each for the path, description, manufacturer,
// USB vendor:product (hex), serial number and by-id link, where known.
QString describePort(const SystemPort &port);

} // namespace rfid::serial
