#pragma once

#include "core/Protocol.h"

#include <QString>
#include <functional>

class QPlainTextEdit;

namespace rfid::windows {

// The multi-line boxes of the function windows hold their line breaks as "\n";
// the product's text has CR LF there, and so do the bytes written from a box
// and the hex text of a box. These convert at the edge of the widget.

// A box turns every lone CR and every lone LF into a line break of its own,
// which gives them back as CR LF: a byte would become two. Boxes whose text
// stands for bytes hold a CR LF pair as a line break and a lone CR or LF as
// its control picture, U+240D or U+240A, so each byte stays one character
// that can be seen.
inline constexpr char16_t kCarriageReturnPicture = u'\u240D';
inline constexpr char16_t kLineFeedPicture = u'\u240A';

// Appends line and a line break at the end of the box without moving the
// user's caret or selection. A lone CR or LF in line shows as its picture, so
// a line stays one line; a CR LF pair in it is a line break.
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

// The bytes a box stands for, one character each: its line breaks as CR LF,
// the pictures of lone CR and LF as those bytes, every other character as it
// is.
QString boxBytes(const QPlainTextEdit *box);

// Replaces the box's text by bytes, one character each, so that boxBytes()
// gives them back unchanged: CR LF becomes a line break, a lone CR or LF its
// picture.
void setBoxBytes(QPlainTextEdit *box, const QString &bytes);

} // namespace rfid::windows
