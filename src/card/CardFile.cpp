#include "CardFile.h"

#include "CardError.h"
#include "FormatReaders.h"
#include "core/FileAccess.h"
#include "core/FileError.h"
#include "core/OutputFile.h"

#include <QFileInfo>

namespace rfid::card {

QString formatName(CardFormat format)
{
    switch (format) {
    case CardFormat::Raw:
        return QStringLiteral("mfd");
    case CardFormat::Mct:
        return QStringLiteral("mct");
    case CardFormat::Eml:
        return QStringLiteral("eml");
    case CardFormat::Json:
        return QStringLiteral("json");
    }
    Q_UNREACHABLE();
    return QString();
}

std::optional<CardFormat> formatNamed(const QString &name)
{
    const QString n = name.toLower();
    if (n == u"mfd" || n == u"bin" || n == u"raw" || n == u"dump")
        return CardFormat::Raw;
    for (const CardFormat f : {CardFormat::Mct, CardFormat::Eml, CardFormat::Json}) {
        if (n == formatName(f))
            return f;
    }
    return std::nullopt;
}

std::optional<CardFormat> formatOfPath(const QString &path)
{
    return formatNamed(QFileInfo(path).suffix());
}

bool marksUnreadBlocks(CardFormat format)
{
    switch (format) {
    case CardFormat::Raw:
    case CardFormat::Eml:
        return false;
    case CardFormat::Mct:
    case CardFormat::Json:
        return true;
    }
    Q_UNREACHABLE();
    return false;
}

qint64 maxFileBytes(CardFormat format)
{
    switch (format) {
    case CardFormat::Raw:
        // A partial image is the largest thing a raw reader is given; it is
        // read to be named as such.
        return kS70Blocks * (kBlockBytes + 1);
    case CardFormat::Mct:
    case CardFormat::Eml:
        // 256 blocks of 32 digits and 40 headers with CR LF line ends are
        // under 10 KiB; the rest leaves room for spaces a person added.
        return 64 * 1024;
    case CardFormat::Json:
        // Indented, with every optional field of other tools (access
        // conditions in words per block) a 4K dump stays under 100 KiB.
        return 1024 * 1024;
    }
    Q_UNREACHABLE();
    return 0;
}

QByteArray writeCard(const CardImage &image, CardFormat format)
{
    switch (format) {
    case CardFormat::Raw:
        Q_ASSERT(image.isComplete());
        return image.bytes();
    case CardFormat::Eml:
        return formats::writeEml(image);
    case CardFormat::Mct:
        return formats::writeMct(image);
    case CardFormat::Json:
        return formats::writeJson(image);
    }
    Q_UNREACHABLE();
    return {};
}

namespace {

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

CardImage parse(const QByteArray &content, CardFormat format, const QString &source)
{
    switch (format) {
    case CardFormat::Raw:
        return readRaw(content, source);
    case CardFormat::Eml:
        return formats::readEml(content, source);
    case CardFormat::Mct:
        return formats::readMct(content, source);
    case CardFormat::Json:
        return formats::readJson(content, source);
    }
    Q_UNREACHABLE();
    return CardImage();
}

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

CardImage readCard(const QByteArray &content, CardFormat format, const QString &source,
                   std::optional<CardKind> expected)
{
    CardImage image = parse(content, format, source);
    markUnreadAsNoKey(image);
    if (expected && image.kind() != *expected)
        throw CardError(QStringLiteral("%1 is a %2 image, but the card is an %3")
                            .arg(source, sizeName(image.kind()), kindName(*expected)));
    return image;
}

namespace {

QByteArray fileContent(const QString &path, CardFormat format)
{
    // One byte more than any valid file tells one that is too big without
    // reading it whole (/dev/zero, a pipe that never ends).
    const qint64 max = maxFileBytes(format);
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
                            .arg(formatName(format)));
    return content;
}

} // namespace

CardImage readCardFile(const QString &path, CardFormat format, std::optional<CardKind> expected)
{
    return readCard(fileContent(path, format), format, path, expected);
}

CardImage openCardFile(const QString &path, CardFormat format)
{
    const QByteArray content = fileContent(path, format);
    if (format == CardFormat::Raw && isPartialImageSize(content.size()))
        return readPartialImage(content, path);
    return readCard(content, format, path);
}

void writeCardFile(const QString &path, const CardImage &image, CardFormat format)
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
