#include "widgets/ReceiveText.h"

namespace rfid::widgets {

void ReceiveText::append(QStringView text)
{
    if (!m_wide) {
        char16_t all = 0;
        for (const char16_t *c = text.utf16(), *end = c + text.size(); c != end; ++c)
            all |= *c;
        if (all < 256) {
            m_latin1.append(text.toLatin1());
            return;
        }
        m_utf16 = QString::fromLatin1(m_latin1);
        m_latin1 = QByteArray();
        m_wide = true;
    }
    m_utf16.append(text);
}

void ReceiveText::clear()
{
    m_latin1 = QByteArray();
    m_utf16 = QString();
    m_wide = false;
}

QString ReceiveText::mid(qsizetype position, qsizetype length) const
{
    if (m_wide)
        return m_utf16.mid(position, length);
    return QString::fromLatin1(m_latin1.constData() + position, length);
}

QString ReceiveText::toString() const
{
    return m_wide ? m_utf16 : QString::fromLatin1(m_latin1);
}

} // namespace rfid::widgets
