#include "ResultBox.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace rfid::windows {

void appendLine(QPlainTextEdit *box, const QString &line)
{
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line + u'\n');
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

void setBoxText(QPlainTextEdit *box, const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(shown);
}

} // namespace rfid::windows
