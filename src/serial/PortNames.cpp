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

} // namespace rfid::serial
