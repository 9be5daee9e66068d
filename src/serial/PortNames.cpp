#include "PortNames.h"

namespace rfid::serial {

QString resolvePortName(int n, const QProcessEnvironment &env)
{
#ifdef Q_OS_WIN
    Q_UNUSED(env);
    return QStringLiteral("COM%1").arg(n);
#else
    const QString mapped = env.value(QStringLiteral("RFIDTOOL_COM%1").arg(n));
    if (!mapped.isEmpty())
        return mapped;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

} // namespace rfid::serial
