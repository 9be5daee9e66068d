#include "Exchange.h"

#include "Host.h"
#include "UiSleep.h"
#include "core/HexText.h"
#include "serial/SerialComponent.h"

namespace rfid::windows {

void Exchange::send(const QString &commandText)
{
    m_host.sendHex(commandText);
    uiSleep(kReplyWaitMs);
}

QByteArray Exchange::readOnce()
{
    return m_host.port().input();
}

QByteArray Exchange::drain()
{
    QByteArray collected;
    while (m_host.port().inBufferCount() != 0)
        collected += m_host.port().input();
    return collected;
}

bool Exchange::portLost() const
{
    return !m_host.port().portOpen();
}

QString Exchange::replyText(const QByteArray &bytes)
{
    return formatAll(bytes, true);
}

QString Exchange::formatAll(QByteArrayView bytes, bool hex)
{
    // formatBytes takes at most 32,767 bytes a call; a flood can bring more.
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += core::kMaxCount)
        text += core::formatBytes(
            bytes.sliced(at, qMin<qsizetype>(core::kMaxCount, bytes.size() - at)), hex);
    return text;
}

} // namespace rfid::windows
