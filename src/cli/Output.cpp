#include "Output.h"

#include <QJsonDocument>

namespace rfid::cli {
namespace {

void put(std::FILE *file, const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
}

} // namespace

void Output::result(const QString &text, const QJsonObject &object) const
{
    if (m_json)
        put(m_out, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    else
        put(m_out, text);
}

void Output::text(const QString &line) const
{
    if (!m_json)
        put(m_out, line);
}

void Output::problem(const QString &message) const
{
    put(m_err, QStringLiteral("rfidtool-cli: ") + message);
}

void Output::note(const QString &line) const
{
    put(m_err, line);
}

QString compactHex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

QString spacedHex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

} // namespace rfid::cli
