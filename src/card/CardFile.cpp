#include "CardFile.h"

#include "CardError.h"
#include "FormatReaders.h"
#include "core/FileAccess.h"
#include "core/FileError.h"
#include "core/OutputFile.h"

namespace rfid::card {

QByteArray writeCard(const CardImage &image, const CardFormat &format)
{
    Q_ASSERT(image.isComplete() || format.marksUnreadBlocks);
    return format.write(image);
}

namespace {

QString sizeName(CardKind kind)
{
    return kind == CardKind::S50 ? QStringLiteral("1K (S50)") : QStringLiteral("4K (S70)");
}

// A file's unread blocks are the ones the dump that made it could not read:
// as far as the file tells, no key of its list opened them.
void markUnreadAsNoKey(CardImage &image)
{
    for (int block = 0; block < image.blockCount(); ++block) {
        if (image.unreadReason(block) == UnreadReason::NotTried)
            image.setUnread(block, UnreadReason::NoKey);
    }
}

} // namespace

CardImage readCard(const QByteArray &content, const CardFormat &format, const QString &source,
                   std::optional<CardKind> expected)
{
    CardImage image = format.read(content, source);
    markUnreadAsNoKey(image);
    if (expected && image.kind() != *expected)
        throw CardError(QStringLiteral("%1 is a %2 image, but the card is an %3")
                            .arg(source, sizeName(image.kind()), kindName(*expected)));
    return image;
}

namespace {

QByteArray fileContent(const QString &path, const CardFormat &format)
{
    // One byte more than any valid file tells one that is too big without
    // reading it whole (/dev/zero, a pipe that never ends).
    const qint64 max = format.maxFileBytes;
    QByteArray content;
    try {
        content = core::readAtMost(path, max + 1);
    } catch (const core::FileError &e) {
        throw CardError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    if (content.size() > max)
        throw CardError(QStringLiteral("%1: larger than %2 bytes, more than any %3 file of a card")
                            .arg(path)
                            .arg(max)
                            .arg(QLatin1String(format.name)));
    return content;
}

} // namespace

CardImage readCardFile(const QString &path, const CardFormat &format,
                       std::optional<CardKind> expected)
{
    return readCard(fileContent(path, format), format, path, expected);
}

CardImage openCardFile(const QString &path, const CardFormat &format)
{
    const QByteArray content = fileContent(path, format);
    if (&format == &rawFormat() && isPartialImageSize(content.size()))
        return readPartialImage(content, path);
    return readCard(content, format, path);
}

void writeCardFile(const QString &path, const CardImage &image, const CardFormat &format)
{
    try {
        core::OutputFile(QString(), path).writeAll(writeCard(image, format));
    } catch (const core::FileError &e) {
        throw CardError(e.message());
    }
}

QByteArray partialImageBytes(const CardImage &image)
{
    return image.bytes() + image.readMap();
}

bool isPartialImageSize(qsizetype size)
{
    return size == kS50Blocks * (kBlockBytes + 1) || size == kS70Blocks * (kBlockBytes + 1);
}

CardImage readPartialImage(const QByteArray &content, const QString &source)
{
    if (!isPartialImageSize(content.size()))
        throw CardError(QStringLiteral("%1: %2 bytes; a partial S50 image has 1088, a partial "
                                       "S70 image 4352")
                            .arg(source)
                            .arg(content.size()));
    const int blocks = int(content.size() / (kBlockBytes + 1));
    const QByteArray map = content.right(blocks);
    CardImage image(*kindWithBlocks(blocks));
    for (int block = 0; block < blocks; ++block) {
        if (map[block] == 1)
            image.setBlock(block, content.mid(block * kBlockBytes, kBlockBytes));
        else if (map[block] != 0)
            throw CardError(QStringLiteral("%1: the read map's byte for block %2 is %3, neither 00 "
                                           "nor 01")
                                .arg(source)
                                .arg(block)
                                .arg(quint8(map[block]), 2, 16, QLatin1Char('0')));
    }
    formats::takeKeysFromTrailers(image);
    markUnreadAsNoKey(image);
    return image;
}

} // namespace rfid::card
