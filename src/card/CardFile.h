#pragma once

#include "CardFormat.h"
#include "CardImage.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Card images in the files other tools read and write. Every reader refuses
// a bad file with CardError: a message that names the file (the `source`
// given) and the line, block or size that is wrong.
namespace rfid::card {

// The bytes of image in format. A format that does not mark unread blocks
// needs a complete image (asserted: check isComplete() or
// format.marksUnreadBlocks first).
QByteArray writeCard(const CardImage &image, const CardFormat &format);

// The image in content, a file of format; source names it in errors.
// With expected, an image of another kind is refused ("a 4K (S70) image,
// but the card is an S50").
CardImage readCard(const QByteArray &content, const CardFormat &format, const QString &source,
                   std::optional<CardKind> expected = std::nullopt);

// Reads the file at path (at most format.maxFileBytes + 1 bytes) and parses
// it; CardError for a file that cannot be read, is too big or is bad. A
// named pipe that no program writes to is refused, not waited for.
CardImage readCardFile(const QString &path, const CardFormat &format,
                       std::optional<CardKind> expected = std::nullopt);
// The same for a file to look at: a raw file of a partial image's size is
// read as the partial image it is (readCardFile refuses it).
CardImage openCardFile(const QString &path, const CardFormat &format);

// Writes writeCard(image, format) to path through core::OutputFile: whole
// or not at all, its owner's alone (0600); a device or a pipe is written as
// it is. CardError names the file and the reason.
void writeCardFile(const QString &path, const CardImage &image, const CardFormat &format);

// The partial image that `rfidtool-cli dump` writes to FILE.partial for a
// card with unread blocks: the raw bytes (zeros for unread blocks), then one
// byte per block (01 read, 00 not read). Its size (1088 or 4352 bytes) is no
// card's, so nothing takes it for a whole card.
QByteArray partialImageBytes(const CardImage &image);
// Whether content has a partial image's size; readPartialImage reads it back
// with its unread blocks (reason NoKey: the file does not keep the reason).
bool isPartialImageSize(qsizetype size);
CardImage readPartialImage(const QByteArray &content, const QString &source);

} // namespace rfid::card
