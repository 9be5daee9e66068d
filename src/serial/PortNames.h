#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

namespace rfid::serial {

// The port every front end uses until told another: COM3.
inline constexpr int kDefaultPortNumber = 3;

// The device behind port number n (COMn). On Windows COMn is the system's
// COMn. Elsewhere the environment variable RFIDTOOL_COMn names the device path
// (RFIDTOOL_COM3=/dev/ttyUSB0, or a pseudo-terminal); without it COMn is
// /dev/ttyS<n-1>, the usual name of the n-th on-board port.
QString resolvePortName(int n,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// n for "COMn" with n from 1 to 15, in any case ("com3"); otherwise 0.
int comItemNumber(QStringView name);

// What opens the device a user names: a path (anything with a slash) as it
// is; a system name such as ttyUSB0 under /dev (on Windows the name itself,
// COM17).
QString devicePathOf(const QString &name);

// The device a port name the user gives stands for, as the main window and
// rfidtool-cli resolve it: COM1 to COM15 by resolvePortName, anything else
// by devicePathOf ("COM16" is /dev/COM16, as no item stands for it).
QString deviceOfPortName(const QString &name,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// What to try when the device of port (as the user gave it) is not there:
// seePorts says where the ports are listed ("See the ports with
// `rfidtool-cli ports`"), then the two ways to name another device:
// RFIDTOOL_COMn for COMn, --port PATH.
QString notFoundAdvice(const QString &port, const QString &seePorts);

} // namespace rfid::serial
