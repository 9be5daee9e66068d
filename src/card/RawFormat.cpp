// Raw images: the blocks' bytes in order, as the module's card holds them.
#include "CardError.h"
#include "CardFile.h"
#include "FormatReaders.h"
#include "Layout.h"

namespace rfid::card::formats {

QByteArray writeRaw(const CardImage &image)
{
    Q_ASSERT(image.isComplete());
    return image.bytes();
}

CardImage readRaw(const QByteArray &content, const QString &source)
{
    if (isPartialImageSize(content.size())) {
        const CardImage partial = readPartialImage(content, source);
        throw CardError(QStringLiteral("%1 is the partial image of a dump that could not read %2 "
                                       "of %3 blocks; its unread blocks hold no card data.")
                            .arg(source)
                            .arg(partial.blockCount() - partial.readCount())
                            .arg(partial.blockCount()));
    }
    if (!kindWithBlocks(int(content.size() / kBlockBytes)) || content.size() % kBlockBytes)
        throw CardError(QStringLiteral("%1: %2 bytes; an S50 image has 1024, an S70 image 4096")
                            .arg(source)
                            .arg(content.size()));
    return CardImage::fromBytes(content);
}

} // namespace rfid::card::formats
