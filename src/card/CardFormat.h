#pragma once

#include "CardImage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <span>

namespace rfid::card {

// One kind of card file that other tools read and write: a row of
// cardFormats(). Everything the tool says or decides about a format comes
// from its row: the CLI's --format values and help, the card map's file
// dialogs, which files take unread blocks. A new format is its row in
// CardFormat.cpp, with its reader and writer.
//
// There is one row per format; a format is passed as a reference to its row,
// and two are the same format when they are the same row.
struct CardFormat
{
    // Throws CardError naming source and the line, block or size that is wrong.
    using Reader = CardImage (*)(const QByteArray &content, const QString &source);
    // An image with unread blocks is given only to a format that marks them.
    using Writer = QByteArray (*)(const CardImage &image);

    const char *name = ""; // as --format takes it and messages say it: "mct"
    // Lower case, without the dot, the usual one first; --format takes them
    // as names too (--format bin).
    std::initializer_list<const char *> extensions = {};
    const char *help = ""; // what the file holds, a line of --help
    // Whether the file can say that a block was not read. A format that
    // cannot gets an image with unread blocks only as a partial image
    // (partialImageBytes), never as a complete-looking file.
    bool marksUnreadBlocks = false;
    // The largest file the reader accepts; a file is read to at most one
    // byte more.
    qint64 maxFileBytes = 0;
    Reader read = nullptr;
    Writer write = nullptr;
};

// Every format, in the order help and file dialogs list them.
std::span<const CardFormat> cardFormats();

// The blocks' bytes in order, 1024 or 4096 bytes: the format of a file whose
// name says none, and the one whose files of a partial image's size are
// partial images.
const CardFormat &rawFormat();

// By its name or one of its extensions, any case; nullptr for none.
const CardFormat *formatNamed(const QString &name);
// By the file name's extension, any case; nullptr for none.
const CardFormat *formatOfPath(const QString &path);

// Every format's name, in table order: "mfd", "mct", ...
QStringList formatNames();
// The format's extensions with their dots: ".mfd", ".bin", ...
QStringList extensionsOf(const CardFormat &format);
// Every format's, in table order.
QStringList formatExtensions();

} // namespace rfid::card
