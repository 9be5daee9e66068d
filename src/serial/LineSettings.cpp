#include "LineSettings.h"

#include <QList>

namespace rfid::serial {

std::optional<LineSettings> LineSettings::parse(QStringView text)
{
    const QList<QStringView> parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baudRate <= 0)
        return std::nullopt;

    const QString parity = parts[1].trimmed().toString().toLower();
    if (parity == u"n")
        s.parity = QSerialPort::NoParity;
    else if (parity == u"e")
        s.parity = QSerialPort::EvenParity;
    else if (parity == u"o")
        s.parity = QSerialPort::OddParity;
    else if (parity == u"m")
        s.parity = QSerialPort::MarkParity;
    else if (parity == u"s")
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    s.dataBits = QSerialPort::DataBits(bits);

    const QStringView stop = parts[3].trimmed();
    if (stop == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

QString LineSettings::toString() const
{
    QString parityText;
    switch (parity) {
    case QSerialPort::EvenParity:
        parityText = QStringLiteral("e");
        break;
    case QSerialPort::OddParity:
        parityText = QStringLiteral("o");
        break;
    case QSerialPort::MarkParity:
        parityText = QStringLiteral("m");
        break;
    case QSerialPort::SpaceParity:
        parityText = QStringLiteral("s");
        break;
    default:
        parityText = QStringLiteral("n");
        break;
    }
    const QString stopText = stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                             : stopBits == QSerialPort::TwoStop      ? QStringLiteral("2")
                                                                     : QStringLiteral("1");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudRate)
        .arg(parityText)
        .arg(int(dataBits))
        .arg(stopText);
}

} // namespace rfid::serial
