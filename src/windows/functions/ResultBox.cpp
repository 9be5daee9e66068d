/*
 * Moves text between a QPlainTextEdit and the bytes or result lines it stands for. Writing into a
 * box goes through withPictures() or resultDataLine(), which swap control characters for visible
 * pictures; reading goes through boxText(), which brings line breaks back as CR LF, and boxBytes()
 * or resultLineBytes() then undo the pictures. A change on one side needs its counterpart on the
 * other, or bytes are lost on the way back.
 */
#include "windows/functions/ResultBox.h"

#include "core/CodePage.h"
#include "core/HexText.h"
#include "core/TextError.h"
#include "windows/functions/ReplyCaption.h"

#include <QCoreApplication>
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
        // The pair is tested before the lone characters, and ++i skips its LF, which would
        // otherwise show as a picture too. So CR LF CR gives a line break and then one CR picture.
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
    appendLines(box, {line});
}

void appendLines(QPlainTextEdit *box, const QStringList &lines)
{
    // The text is gathered first so that the box is edited once, however many lines there are.
    QString text;
    for (const QString &line : lines)
        text += withPictures(line) + u'\n';
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

void appendOutcome(QPlainTextEdit *box, core::protocol::Meaning reply,
                   const std::function<QString()> &data)
{
    // Only a data reply calls data(). The default is an empty function, which throws when called,
    // so a caller that can get a data reply must pass one.
    if (core::protocol::carriesData(reply)) {
        appendLine(box, data());
        return;
    }
    const QString caption = captionOf(reply);
    if (!caption.isEmpty())
        appendLine(box, caption);
}

QString resultDataLine(QByteArrayView bytes, bool hex)
{
    if (hex) {
        // formatBytes takes at most 32,767 bytes a call.
        QString text;
        // 40,000 bytes take two calls: one of 32,767 and one of the 7,233 left. Empty input makes
        // no call and gives an empty text.
        for (qsizetype at = 0; at < bytes.size(); at += core::kMaxCount)
            text += core::formatBytes(
                bytes.sliced(at, qMin<qsizetype>(core::kMaxCount, bytes.size() - at)), true);
        return text;
    }
    QString line;
    line.reserve(bytes.size());
    // Unlike withPictures(), a CR LF pair becomes two pictures here, so the data stays on one line
    // of the box. The quint8 cast keeps bytes from 80 up from turning negative where char is
    // signed.
    for (const char byte : bytes) {
        switch (byte) {
        case '\0':
            line += kNullPicture;
            break;
        case '\r':
            line += kCarriageReturnPicture;
            break;
        case '\n':
            line += kLineFeedPicture;
            break;
        default:
            line += core::CodePage::toChar(quint8(byte));
        }
    }
    return line;
}

QByteArray resultLineBytes(QStringView line)
{
    QString text = line.toString();
    // The pictures go back to control characters before encode(), which knows only characters with
    // a single-byte code.
    text.replace(kNullPicture, QChar(u'\0'));
    text.replace(kCarriageReturnPicture, u'\r');
    text.replace(kLineFeedPicture, u'\n');
    return core::CodePage::encode(text);
}

QStringList convertResultLines(const QStringList &lines, bool toHex)
{
    QStringList converted;
    converted.reserve(lines.size());
    for (const QString &line : lines) {
        // Outcome words are caught before the conversion: "Failed" is no hex text, and as plain
        // text it would be turned into hex.
        if (isReplyCaption(line) || line.isEmpty())
            converted.append(line);
        else if (toHex)
            converted.append(resultDataLine(resultLineBytes(line), true));
        else
            converted.append(resultDataLine(core::parseHexBytes(line), false));
    }
    return converted;
}

QStringList resultLines(const QPlainTextEdit *box)
{
    // An empty box gives one empty line, and a box ending in a line break gives an empty last
    // line; setResultLines() joins either back to the same text.
    return boxText(box).split(QStringLiteral("\r\n"));
}

void setResultLines(QPlainTextEdit *box, const QStringList &lines)
{
    box->setPlainText(lines.join(u'\n'));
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
