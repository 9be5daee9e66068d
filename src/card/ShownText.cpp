#include "ShownText.h"

namespace rfid::card {
namespace {

QString escape(char16_t c)
{
    const bool byte = c < 0x100;
    return (byte ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
           QString::number(c, 16).rightJustified(byte ? 2 : 4, u'0').toUpper();
}

} // namespace

QString shownBytes(QByteArrayView bytes)
{
    QString out;
    for (const char c : bytes.first(qMin<qsizetype>(bytes.size(), kShownChars))) {
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c >= 0x20 && c < 0x7F)
            out += QLatin1Char(c);
        else
            out += escape(quint8(c));
    }
    return bytes.size() > kShownChars ? out + QStringLiteral("...") : out;
}

QString shownText(const QString &text)
{
    qsizetype shown = qMin<qsizetype>(text.size(), kShownChars);
    if (shown < text.size() && text.at(shown - 1).isHighSurrogate())
        --shown; // never half a character
    QString out;
    for (const QChar c : QStringView(text).first(shown)) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u == 0x7F || c.category() == QChar::Other_Control ||
                 c.category() == QChar::Other_Format)
            out += escape(u);
        else
            out += c;
    }
    return shown < text.size() ? out + QStringLiteral("...") : out;
}

} // namespace rfid::card
