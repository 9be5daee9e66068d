#include "ResultBox.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace rfid::windows {
namespace {

// bytes as the document holds them: "\n" (a line break) for each CR LF pair,
// the pictures for lone CR and LF.
QString withPictures(QStringView bytes)
{
    QString shown;
    shown.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const QChar c = bytes[i];
        if (c == u'\r' && i + 1 < bytes.size() && bytes[i + 1] == u'\n') {
            shown += u'\n';
            ++i;
        } else if (c == u'\r') {
            shown += kCarriageReturnPicture;
        } else if (c == u'\n') {
            shown += kLineFeedPicture;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

void appendLine(QPlainTextEdit *box, const QString &line)
{
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(withPictures(line) + u'\n');
}

void appendOutcome(QPlainTextEdit *box, core::protocol::ReadReply reply,
                   const std::function<QString()> &data)
{
    using core::protocol::ReadReply;
    if (reply != ReadReply::None)
        appendLine(box, reply == ReadReply::Data ? data() : QStringLiteral("Fail to read"));
}

void appendOutcome(QPlainTextEdit *box, core::protocol::WriteReply reply)
{
    using core::protocol::WriteReply;
    if (reply != WriteReply::None)
        appendLine(box, reply == WriteReply::Success ? QStringLiteral("Success")
                                                     : QStringLiteral("Failed"));
}

QString boxText(const QPlainTextEdit *box)
{
    // toPlainText() would turn no-break spaces (byte A0) into spaces; the raw
    // text keeps them and marks line breaks as paragraph separators.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n")); // Shift+Enter
    return text;
}

QString boxBytes(const QPlainTextEdit *box)
{
    QString bytes = boxText(box);
    bytes.replace(kCarriageReturnPicture, u'\r');
    bytes.replace(kLineFeedPicture, u'\n');
    return bytes;
}

void setBoxBytes(QPlainTextEdit *box, const QString &bytes)
{
    box->setPlainText(withPictures(bytes));
}

} // namespace rfid::windows
