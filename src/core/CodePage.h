#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace rfid::core {

// The one single-byte code page of the product: Windows-1252. Every conversion
// between characters and bytes goes through here. The five bytes that
// Windows-1252 leaves unassigned (81, 8D, 8F, 90, 9D) stand for the C1 control
// characters of the same number, so every byte has exactly one character and
// comes back unchanged.
namespace CodePage {

QChar toChar(quint8 byte);
std::optional<quint8> toByte(QChar ch);

// Bytes to text; never fails.
QString decode(QByteArrayView bytes);

// Text to bytes; throws TextError (Overflow) naming the first character that
// has no single-byte code.
QByteArray encode(QStringView text);

// Index of the first character without a single-byte code, or -1.
qsizetype firstUnencodable(QStringView text);

// "'中' (U+4E2D)": how error messages name a character. Takes the text and an
// index so that a character outside the BMP is named whole.
QString describeCharacter(QStringView text, qsizetype index);

} // namespace CodePage
} // namespace rfid::core
