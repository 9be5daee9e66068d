#pragma once

#include <QByteArrayView>
#include <QString>

// A file's text as a message quotes it. The message goes to a terminal or a
// message box, and the file may be anyone's: what it quotes is cut to
// kShownChars characters (then "...") and every byte or character a
// terminal would obey (C0 and C1 controls, DEL) shows as an escape, \xNN,
// with the backslash as \\, so a crafted file can neither retitle the
// terminal nor fill the screen.
namespace rfid::card {

inline constexpr int kShownChars = 40;

// Bytes: printable ASCII as it is, every other byte as \xNN.
QString shownBytes(QByteArrayView bytes);
// Text already decoded (a JSON string): printable characters as they are,
// controls as \xNN or \uNNNN.
QString shownText(const QString &text);

} // namespace rfid::card
