#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace rfid::core {

// Hex text: each byte as two upper-case hex digits followed by one space, the
// last byte included ("AB 02 FC "). The functions below keep no state; all of
// them throw TextError on failure and give no partial result.

// One call handles at most this many bytes, characters or tokens (the
// product's counts are 16-bit signed integers).
inline constexpr int kMaxCount = 32767;

// Bytes as hex text (hex) or as plain text that skips 00 bytes (!hex).
QString formatBytes(QByteArrayView bytes, bool hex);

// The forms in which the trace, the decoder's readings, refusals and the CLI
// show bytes and numbers; none of them has a length limit.

// Bytes as spaced hex without the trailing space ("4A 6B 2C 91"): a reading
// or a line of text output, where the next word follows.
QString spacedHex(QByteArrayView bytes);
// Bytes as compact hex ("4A6B2C91"), the form of JSON values.
QString compactHex(QByteArrayView bytes);
// Spaced hex of at most maxBytes bytes, then " … N more bytes" for the
// rest: a device that never stops cannot make one line of any length.
// notKept counts bytes that followed these but were not kept; they are among
// the rest.
QString cappedHex(QByteArrayView bytes, qsizetype maxBytes, qint64 notKept = 0);
// A number in upper-case hex, padded with leading zeros to at least digits
// digits (a wider value keeps all its digits: 100 with 2 digits is "100").
QString hexNumber(uint value, int digits);
// One byte as two digits ("0F").
QString hexByte(quint8 byte);
// An EEPROM address as four digits ("01F0").
QString hexAddress(quint16 address);

// The hex text of exactly count bytes: the single-byte codes of the first
// count characters of text, padded with 00.
QString textToHex(QStringView text, int count);

// One character per token, 00 included. Runs of spaces are not collapsed: two
// spaces in a row enclose an empty token (00). A line break or tab separates
// tokens, together with the spaces around it, so a hex text laid out over
// several lines reads as the bytes it shows.
QString hexToText(QStringView hexText);

// How many bytes an entry field's text stands for: tokens in hex mode,
// characters in plain mode.
int countBytes(QStringView text, bool hex);

// The value of a hex digit in either case, or -1.
int hexDigitValue(QChar c);

// A token's value by its leading run of hex digits (either case); a token that
// does not begin with a hex digit is 0. Above FF is an overflow.
quint8 readHexToken(QStringView token);

// The bytes of a hex text as the hex sender reads it: spaces trimmed at both
// ends, runs of spaces (and line breaks or tabs) collapsed to one separator,
// every token one byte. No token is an out-of-range error.
QByteArray parseHexBytes(QStringView hexText);

// The tokens of a hex text, split as parseHexBytes and countBytes split them.
QList<QStringView> splitHexTokens(QStringView hexText);

// Exactly bytes bytes as 2 * bytes hex digits, spaces anywhere (a key, a
// block as a window's field holds it); none for anything else.
std::optional<QByteArray> hexDigitsOf(QStringView text, int bytes);

} // namespace rfid::core
