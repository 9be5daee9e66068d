#pragma once

#include "core/Protocol.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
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
// The same for many lines, in one edit of the box.
void appendLines(QPlainTextEdit *box, const QStringList &lines);

// The box's text with CR LF line breaks, every character as typed (a no-break
// space stays one).
QString boxText(const QPlainTextEdit *box);

// The Result line of an exchange: a read's data (data() is asked only for a
// data reply), or the reply's caption ("Fail to read", "Success", "Failed").
// A reply with neither adds nothing.
void appendOutcome(QPlainTextEdit *box, core::protocol::Meaning reply,
                   const std::function<QString()> &data = {});

// The EEPROM window's Result box holds one line per outcome: a read's data
// or an outcome word. A data line shows every byte as one character: hex
// text, or plain text in which 00, a lone CR and a lone LF show as their
// control pictures (U+2400, U+240D, U+240A), so that no byte is lost and each
// line converts back to exactly its bytes.
inline constexpr char16_t kNullPicture = u'\u2400';
QString resultDataLine(QByteArrayView bytes, bool hex);
// The bytes of a plain data line; throws core::TextError naming a character
// without a single-byte code.
QByteArray resultLineBytes(QStringView line);
// Every data line in the other form (plain to hex when toHex, else hex to
// plain); outcome words and empty lines stay as they are. Throws
// core::TextError when a line cannot be converted; nothing is changed then.
QStringList convertResultLines(const QStringList &lines, bool toHex);
// The box's lines, and the box set from lines.
QStringList resultLines(const QPlainTextEdit *box);
void setResultLines(QPlainTextEdit *box, const QStringList &lines);

// The bytes a box stands for, one character each: its line breaks as CR LF,
// the pictures of lone CR and LF as those bytes, every other character as it
// is.
QString boxBytes(const QPlainTextEdit *box);

// Replaces the box's text by bytes, one character each, so that boxBytes()
// gives them back unchanged: CR LF becomes a line break, a lone CR or LF its
// picture.
void setBoxBytes(QPlainTextEdit *box, const QString &bytes);

} // namespace rfid::windows
