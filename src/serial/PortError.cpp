/*
 * Builds the user's text for a PortError, with details() putting plainReason()'s words first where
 * the kind has them.
 */
#include "PortError.h"

namespace rfid::serial {

QString PortError::plainReason() const
{
    switch (m_kind) {
    case Kind::Busy:
        return QStringLiteral("The port is in use by another program.");
    case Kind::Lost:
        return QStringLiteral("The device was disconnected.");
    case Kind::NotFound:
    case Kind::PermissionDenied:
    case Kind::NotOpen:
    case Kind::Settings:
    case Kind::Io:
        break;
    }
    return {};
}

QString PortError::details() const
{
    const QString plain = plainReason();
    // Without plain words the system's reason stands here itself, so the Detail line below is left
    // out rather than repeating it.
    QString text =
        QStringLiteral("Device: %1\nReason: %2").arg(m_device, plain.isEmpty() ? m_reason : plain);
    if (!plain.isEmpty() && !m_reason.isEmpty())
        text += QStringLiteral("\nDetail: ") + m_reason;
    if (!m_hint.isEmpty())
        text += u'\n' + m_hint;
    return text;
}

} // namespace rfid::serial
