#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace rfid::serial {

// The device behind port number n (COMn). On Windows COMn is the system's
// COMn. Elsewhere the environment variable RFIDTOOL_COMn names the device path
// (RFIDTOOL_COM3=/dev/ttyUSB0, or a pseudo-terminal); without it COMn is
// /dev/ttyS<n-1>, the usual name of the n-th on-board port.
QString resolvePortName(int n,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

} // namespace rfid::serial
