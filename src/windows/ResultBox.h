#pragma once

#include "core/Protocol.h"

#include <QString>
#include <functional>

class QPlainTextEdit;

namespace rfid::windows {

// The multi-line boxes of the function windows hold their line breaks as "\n";
// the product's text has CR LF there, and so do the bytes written from a box
// and the hex text of a box. These convert at the edge of the widget.

// Appends line and a line break at the end of the box without moving the
// user's caret or selection.
void appendLine(QPlainTextEdit *box, const QString &line);

// The box's text with CR LF line breaks, every character as typed (a no-break
// space stays one).
QString boxText(const QPlainTextEdit *box);

// The Result line of an exchange: a read's data (data() is asked only for a
// data reply), "Fail to read", "Success" or "Failed". A reply that is none of
// these adds nothing.
void appendOutcome(QPlainTextEdit *box, core::protocol::ReadReply reply,
                   const std::function<QString()> &data);
void appendOutcome(QPlainTextEdit *box, core::protocol::WriteReply reply);

// Replaces the box's text; CR LF and lone CR or LF become the box's line
// breaks.
void setBoxText(QPlainTextEdit *box, const QString &text);

} // namespace rfid::windows
