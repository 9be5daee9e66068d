#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

namespace rfid::widgets {

// The text of the Receive Area: it only grows, or is cleared.
//
// Kept one byte a character while it is all Latin-1 (a hex dump always is)
// and as UTF-16 from the first character that is not.
class ReceiveText
{
public:
    void append(QStringView text);
    void clear();
    qsizetype size() const { return m_wide ? m_utf16.size() : m_latin1.size(); }
    bool isEmpty() const { return size() == 0; }
    QChar at(qsizetype i) const
    {
        return m_wide ? m_utf16.at(i) : QChar(QLatin1Char(m_latin1.at(i)));
    }
    // Characters [position, position + length); the range must lie in the text.
    QString mid(qsizetype position, qsizetype length) const;
    QString toString() const;

    // The characters in place, for the wrapping loop: latin1() while the text
    // is narrow, utf16() once it is wide.
    bool isWide() const { return m_wide; }
    const uchar *latin1() const { return reinterpret_cast<const uchar *>(m_latin1.data()); }
    const char16_t *utf16() const
    {
        return reinterpret_cast<const char16_t *>(m_utf16.constData());
    }

private:
    QByteArray m_latin1;
    QString m_utf16;
    bool m_wide = false;
};

} // namespace rfid::widgets
