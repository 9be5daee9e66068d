/*
 * Turns port names as a user gives them into device paths, and words the advice for a missing
 * device. deviceOfPortName() asks comItemNumber() first; its 0 means "no COM item" and sends the
 * name to devicePathOf().
 */
#include "PortNames.h"

namespace rfid::serial {

QString resolvePortName(int n, const QProcessEnvironment &env)
{
#ifdef Q_OS_WIN
    Q_UNUSED(env);
    return QStringLiteral("COM%1").arg(n);
#else
    // Unset and set to empty text both fall through to the ttyS path, so COM3 becomes /dev/ttyS2.
    const QString mapped = env.value(QStringLiteral("RFIDTOOL_COM%1").arg(n));
    if (!mapped.isEmpty())
        return mapped;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

int comItemNumber(QStringView name)
{
    if (!name.startsWith(u"COM", Qt::CaseInsensitive))
        return 0;
    const QStringView digits = name.mid(3);
    // "COM03" and "COM+3" are no item's name.
    if (digits.isEmpty() || digits.front() == u'0' || !digits.front().isDigit())
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // toInt() clears ok on trailing text or overflow, so "COM3x" gives 0; "COM16" parses but fails
    // the range.
    return ok && n >= 1 && n <= 15 ? n : 0;
}

QString devicePathOf(const QString &name)
{
#ifdef Q_OS_WIN
    return name;
#else
    if (name.contains(u'/'))
        return name;
    return QStringLiteral("/dev/") + name;
#endif
}

QString deviceOfPortName(const QString &name, const QProcessEnvironment &env)
{
    const int n = comItemNumber(name);
    return n != 0 ? resolvePortName(n, env) : devicePathOf(name);
}

QString notFoundAdvice(const QString &port, const QString &seePorts)
{
    const int n = comItemNumber(port);
    if (n != 0)
        return QStringLiteral("%1; map COM%2 to a device with RFIDTOOL_COM%2=PATH, or name the "
                              "device with --port PATH.")
            .arg(seePorts)
            .arg(n);
    return QStringLiteral("%1, or name the device with --port PATH.").arg(seePorts);
}

} // namespace rfid::serial
