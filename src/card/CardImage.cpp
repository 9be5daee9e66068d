#include "CardImage.h"

#include "CardError.h"
#include "ManufacturerBlock.h"
#include "ValueBlock.h"

namespace rfid::card {

QString keyTypeName(KeyType type)
{
    return type == KeyType::A ? QStringLiteral("A") : QStringLiteral("B");
}

QString SectorKey::text() const
{
    return QStringLiteral("key %1 %2")
        .arg(keyTypeName(type), QString::fromLatin1(key.toHex().toUpper()));
}

QString unreadText(UnreadReason reason)
{
    switch (reason) {
    case UnreadReason::NotTried:
        return QStringLiteral("no read reached this sector");
    case UnreadReason::NoKey:
        return QStringLiteral("no key in the list opened this sector");
    case UnreadReason::AccessDenied:
        return QStringLiteral("the access bits deny reading");
    }
    Q_UNREACHABLE();
    return QString();
}

CardImage::CardImage(CardKind kind)
    : m_kind(kind), m_data(card::blockCount(kind) * kBlockBytes, '\0'),
      m_read(card::blockCount(kind), false),
      m_reason(card::blockCount(kind), UnreadReason::NotTried), m_sectors(card::sectorCount(kind))
{
}

QByteArray CardImage::block(int block) const
{
    Q_ASSERT(block >= 0 && block < blockCount());
    return m_data.mid(block * kBlockBytes, kBlockBytes);
}

std::optional<UnreadReason> CardImage::unreadReason(int block) const
{
    if (m_read.at(block))
        return std::nullopt;
    return m_reason.at(block);
}

void CardImage::setBlock(int block, const QByteArray &data)
{
    Q_ASSERT(block >= 0 && block < blockCount() && data.size() == kBlockBytes);
    m_data.replace(block * kBlockBytes, kBlockBytes, data);
    m_read[block] = true;
}

void CardImage::setUnread(int block, UnreadReason reason)
{
    Q_ASSERT(block >= 0 && block < blockCount());
    m_data.replace(block * kBlockBytes, kBlockBytes, QByteArray(kBlockBytes, '\0'));
    m_read[block] = false;
    m_reason[block] = reason;
}

bool CardImage::isComplete() const
{
    return !m_read.contains(false);
}

int CardImage::readCount() const
{
    return int(m_read.count(true));
}

void CardImage::setOpener(int sector, const std::optional<SectorKey> &key)
{
    m_sectors[sector].opener = key;
    if (key)
        setKey(sector, key->type, key->key);
}

std::optional<QByteArray> CardImage::key(int sector, KeyType type) const
{
    const SectorState &state = m_sectors.at(sector);
    return type == KeyType::A ? state.keyA : state.keyB;
}

void CardImage::setKey(int sector, KeyType type, const std::optional<QByteArray> &key)
{
    Q_ASSERT(!key || key->size() == kKeyBytes);
    (type == KeyType::A ? m_sectors[sector].keyA : m_sectors[sector].keyB) = key;
}

void CardImage::setUidBytes(int bytes)
{
    Q_ASSERT(bytes == 4 || bytes == 7);
    m_uidBytes = bytes;
}

QByteArray CardImage::bytes() const
{
    return m_data;
}

QByteArray CardImage::readMap() const
{
    QByteArray map(blockCount(), '\0');
    for (int block = 0; block < blockCount(); ++block)
        map[block] = m_read[block] ? 1 : 0;
    return map;
}

CardImage CardImage::fromBytes(const QByteArray &raw)
{
    const std::optional<CardKind> kind = kindWithBlocks(int(raw.size() / kBlockBytes));
    Q_ASSERT(kind && raw.size() % kBlockBytes == 0);
    CardImage image(*kind);
    for (int block = 0; block < image.blockCount(); ++block)
        image.setBlock(block, raw.mid(block * kBlockBytes, kBlockBytes));
    for (const Sector &sector : image.sectors()) {
        const QByteArray trailer = image.block(sector.trailer());
        image.setKey(sector.number, KeyType::A, trailer.mid(kKeyAOffset, kKeyBytes));
        image.setKey(sector.number, KeyType::B, trailer.mid(kKeyBOffset, kKeyBytes));
    }
    return image;
}

QByteArray trailerForImage(QByteArray read, const QByteArray *keyA, const QByteArray *keyB)
{
    if (keyA)
        read.replace(kKeyAOffset, kKeyBytes, *keyA);
    if (keyB && read.sliced(kKeyBOffset, kKeyBytes) == QByteArray(kKeyBytes, '\0'))
        read.replace(kKeyBOffset, kKeyBytes, *keyB);
    return read;
}

bool isZeroSector(const CardImage &image, const Sector &sector)
{
    const QByteArray zeros(kBlockBytes, '\0');
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        if (!image.isRead(block) || image.block(block) != zeros)
            return false;
    }
    return true;
}

namespace {

QString hexByte(quint8 byte)
{
    return QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

QString blockList(const QList<int> &blocks)
{
    constexpr int kShown = 6;
    QStringList shown;
    for (qsizetype i = 0; i < qMin<qsizetype>(blocks.size(), kShown); ++i)
        shown.append(QString::number(blocks[i]));
    if (blocks.size() > kShown)
        shown.append(QStringLiteral("..."));
    return shown.join(QStringLiteral(", "));
}

QStringList problemsOf(const CardImage &image, const QList<bool> &checked)
{
    QStringList problems;
    if (checked.at(0)) {
        const ManufacturerBlock maker = decodeManufacturerBlock(image.block(0), image.uidBytes());
        if (!maker.bccOk()) {
            problems.append(QStringLiteral("block 0's check byte (BCC, byte 4) is %1, but its UID "
                                           "%2 gives %3")
                                .arg(hexByte(maker.bcc),
                                     QString::fromLatin1(maker.uid.toHex(' ').toUpper()),
                                     hexByte(maker.expectedBcc())));
        }
    }
    QList<int> badTrailers;
    for (const Sector &sector : image.sectors()) {
        if (checked.at(sector.trailer()) &&
            !decodeAccess(image.block(sector.trailer())).consistent())
            badTrailers.append(sector.trailer());
    }
    if (!badTrailers.isEmpty()) {
        problems.append(QStringLiteral("the access bits of %1 disagree with their inverted copies "
                                       "(block %2)")
                            .arg(badTrailers.size() == 1
                                     ? QStringLiteral("1 trailer")
                                     : QStringLiteral("%1 trailers").arg(badTrailers.size()),
                                 blockList(badTrailers)));
    }
    return problems;
}

} // namespace

QStringList imageProblems(const QByteArray &raw)
{
    return imageProblems(CardImage::fromBytes(raw));
}

QStringList imageProblems(const CardImage &image)
{
    QList<bool> checked(image.blockCount());
    for (int block = 0; block < image.blockCount(); ++block)
        checked[block] = image.isRead(block);
    for (const Sector &sector : image.sectors()) {
        if (isZeroSector(image, sector)) {
            for (int block = sector.firstBlock; block <= sector.trailer(); ++block)
                checked[block] = false;
        }
    }
    return problemsOf(image, checked);
}

std::optional<SectorAccess> accessOf(const CardImage &image, int sector)
{
    const int trailer = image.sectors().at(sector).trailer();
    if (!image.isRead(trailer))
        return std::nullopt;
    return decodeAccess(image.block(trailer));
}

BlockRole roleOf(const CardImage &image, int block)
{
    if (!image.isRead(block))
        return BlockRole::Unread;
    if (block == 0)
        return BlockRole::Manufacturer;
    if (isTrailer(block))
        return BlockRole::Trailer;
    return decodeValueBlock(image.block(block)) ? BlockRole::Value : BlockRole::Data;
}

QList<BlockDifference> compareImages(const CardImage &a, const CardImage &b)
{
    if (a.kind() != b.kind())
        throw CardError(QStringLiteral("an %1 image cannot be compared with an %2 image")
                            .arg(kindName(a.kind()), kindName(b.kind())));
    QList<BlockDifference> out;
    for (int block = 0; block < a.blockCount(); ++block) {
        if (a.isRead(block) != b.isRead(block)) {
            out.append({block, {}, true});
            continue;
        }
        if (!a.isRead(block))
            continue;
        const QByteArray x = a.block(block);
        const QByteArray y = b.block(block);
        BlockDifference diff{block, {}, false};
        for (int i = 0; i < kBlockBytes; ++i) {
            if (x[i] != y[i])
                diff.bytes.append(i);
        }
        if (!diff.bytes.isEmpty())
            out.append(diff);
    }
    return out;
}

} // namespace rfid::card
