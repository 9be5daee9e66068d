#include "Output.h"

#include "Failure.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstring>

namespace rfid::cli {
namespace {

// Writes a line and flushes it, so that a script reading a mode's results
// gets each at once. Gives errno, 0 when the whole line went out.
int put(std::FILE *file, const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    errno = 0;
    const size_t n = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    if (std::fflush(file) == 0 && n == size_t(bytes.size()))
        return 0;
    const int error = errno ? errno : EIO;
    std::clearerr(file);
    return error;
}

// A result that did not reach standard output is a failure of the command,
// not something to pass over: a script would take the missing lines for
// none.
void putResult(std::FILE *file, const QString &line)
{
    const int error = put(file, line);
    if (error == 0)
        return;
    if (error == EPIPE)
        throw OutputClosed();
    throw OutputFailed(
        QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void Output::result(const QString &text, const QJsonObject &object) const
{
    if (m_json)
        putResult(m_out, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    else
        putResult(m_out, text);
}

void Output::text(const QString &line) const
{
    if (!m_json)
        putResult(m_out, line);
}

void Output::problem(const QString &message) const
{
    put(m_err, QStringLiteral("rfidtool-cli: ") + message); // nowhere to report its failure
}

void Output::note(const QString &line) const
{
    put(m_err, line);
}

QString escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x") + core::hexByte(quint8(u));
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            out += QStringLiteral("\\u") + core::hexNumber(u, 4);
        else
            out += c;
    }
    return out;
}

} // namespace rfid::cli
