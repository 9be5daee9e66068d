#include "Output.h"

#include "Failure.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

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

// The width of the terminal on fd, in columns; 80 when it does not say.
int terminalColumns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

Output::Output(bool json, std::FILE *out, std::FILE *err)
    : m_json(json), m_out(out), m_err(err), m_errIsTerminal(::isatty(::fileno(err)) == 1)
{
}

void Output::progress(const QString &line) const
{
    if (!m_errIsTerminal)
        return;
    // One column short of the width: a line that fills it wraps on some
    // terminals, and the carriage return would then go back to the wrong row.
    const QString shown = line.left(terminalColumns(::fileno(m_err)) - 1);
    const QByteArray bytes = '\r' + shown.toLocal8Bit() +
                             QByteArray(qMax<qsizetype>(0, m_progressWidth - shown.size()), ' ');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
    std::clearerr(m_err); // nowhere to report its failure
    m_progressWidth = shown.size();
}

void Output::clearProgress() const
{
    if (m_progressWidth == 0)
        return;
    const QByteArray bytes = '\r' + QByteArray(m_progressWidth, ' ') + '\r';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
    std::clearerr(m_err);
    m_progressWidth = 0;
}

void Output::result(const QString &text, const QJsonObject &object) const
{
    clearProgress();
    if (m_json)
        putResult(m_out, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    else
        putResult(m_out, text);
}

void Output::text(const QString &line) const
{
    clearProgress();
    if (!m_json)
        putResult(m_out, line);
}

void Output::problem(const QString &message) const
{
    clearProgress();
    put(m_err, QStringLiteral("rfidtool-cli: ") + message); // nowhere to report its failure
}

void Output::note(const QString &line) const
{
    clearProgress();
    put(m_err, line);
}

QString counted(qint64 n, QStringView one, QStringView many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many).toString();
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
