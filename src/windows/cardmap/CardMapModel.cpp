/*
 * Presents a card image as a tree of two levels, a row per sector with a child row per block, both
 * with the same columns. layOut() creates empty items and refreshSector() and showBlock() fill
 * them, so an image of the same kind is shown by rewriting cells in place. Differences from
 * another image and the point where a read stopped are kept beside the image and worked into the
 * texts on each refresh. Cells store a kind of shade, not a colour; data() turns it into a brush
 * for the current palette.
 */
#include "windows/cardmap/CardMapModel.h"

#include "card/AccessConditions.h"
#include "card/ManufacturerBlock.h"
#include "card/ValueBlock.h"
#include "core/HexText.h"
#include "widgets/Shades.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>

namespace rfid::windows {
namespace {

using card::BlockRole;

// The kinds' colours as they show on a white ground (a light palette's Base);
// other palettes get the same hues at their own lightness. The Contents column
// says the kind in words as well.
const QColor kManufacturerColour(0xFF, 0xE4, 0xB5);
const QColor kTrailerColour(0xD2, 0xE6, 0xFF);
const QColor kValueColour(0xD8, 0xF5, 0xD0);
const QColor kUnreadColour(0xE4, 0xE4, 0xE4);
const QColor kDifferenceColour(0xFF, 0xB4, 0xB4);
const QColor kInconsistentColour(0xFF, 0x80, 0x80);

// Printable ASCII as it is, every other byte as a dot.
QString blockText(const QByteArray &bytes)
{
    QString text;
    // The test holds whether char is signed or not: bytes from 80 up are either negative and fail
    // the first half, or too large and fail the second. The bytes 41 00 E9 give "A..".
    for (const char c : bytes)
        text += (c >= 0x20 && c < 0x7F) ? QChar(QLatin1Char(c)) : QChar(u'.');
    return text;
}

QString manufacturerText(const QByteArray &bytes, int uidBytes)
{
    // The block does not say how long its UID is, so the length has to come from the image.
    const card::ManufacturerBlock m = card::decodeManufacturerBlock(bytes, uidBytes);
    // ATQA in the card's byte order, as rfidtool-cli view and the JSON file
    // write it.
    if (!m.hasBcc())
        return CardMapModel::tr("manufacturer block: UID %1 (7 bytes, no BCC), SAK %2, ATQA %3")
            .arg(core::spacedHex(m.uid), core::hexByte(m.sak), core::spacedHex(m.atqa));
    // The BCC is the XOR of the four UID bytes: for UID 01 02 03 04 it is 04. When the stored byte
    // differs, the text gives the expected one too.
    const QString bcc =
        m.bccOk() ? CardMapModel::tr("correct")
                  : CardMapModel::tr("wrong, the UID gives %1").arg(core::hexByte(m.expectedBcc()));
    return CardMapModel::tr("manufacturer block: UID %1, BCC %2 (%3), SAK %4, ATQA %5")
        .arg(core::spacedHex(m.uid), core::hexByte(m.bcc), bcc, core::hexByte(m.sak),
             core::spacedHex(m.atqa));
}

QString trailerText(const card::CardImage &image, int block)
{
    const QByteArray bytes = image.block(block);
    const int sector = card::sectorOfBlock(block).number;
    // Key A comes from the keys kept with the image, because a card returns zeros in its place
    // when the trailer is read. The other fields are taken from the block's bytes.
    const auto keyA = image.key(sector, card::KeyType::A);
    QString text =
        CardMapModel::tr("sector trailer: key A %1, access bits %2, GPB %3, key B %4")
            .arg(keyA ? core::compactHex(*keyA) : CardMapModel::tr("not known (read as zeros)"),
                 core::spacedHex(bytes.mid(card::kAccessOffset, 3)),
                 core::spacedHex(bytes.mid(card::kGpbOffset, 1)),
                 core::compactHex(bytes.mid(card::kKeyBOffset, card::kKeyBytes)));
    // A trailer holds each access bit twice, once as it is and once inverted; the bits are
    // inconsistent when the two copies do not match.
    if (!card::decodeAccess(bytes).consistent())
        text += CardMapModel::tr("; INCONSISTENT access bits: a card locks this sector for good");
    return text;
}

// Before any read has reached it, a block is only "not read yet": saying
// that no key opened it would claim a try that never happened.
QString unreadBlockText(card::UnreadReason reason)
{
    if (reason == card::UnreadReason::NotTried)
        return CardMapModel::tr("not read yet");
    return CardMapModel::tr("not read: %1").arg(card::unreadText(reason));
}

// The shading a cell is drawn on, kept as the kind it stands for until the
// palette turns it into a colour.
enum class Shade { None, Manufacturer, Trailer, Value, Unread, Difference, Inconsistent };

// The switch has no default label, so a compiler that checks enum switches can point out a new
// role that has no shade.
Shade shadeOf(BlockRole role)
{
    switch (role) {
    case BlockRole::Manufacturer:
        return Shade::Manufacturer;
    case BlockRole::Trailer:
        return Shade::Trailer;
    case BlockRole::Value:
        return Shade::Value;
    case BlockRole::Unread:
        return Shade::Unread;
    case BlockRole::Data:
        break;
    }
    return Shade::None;
}

QColor lightColourOf(Shade shade)
{
    switch (shade) {
    case Shade::Manufacturer:
        return kManufacturerColour;
    case Shade::Trailer:
        return kTrailerColour;
    case Shade::Value:
        return kValueColour;
    case Shade::Unread:
        return kUnreadColour;
    case Shade::Difference:
        return kDifferenceColour;
    case Shade::Inconsistent:
        return kInconsistentColour;
    case Shade::None:
        break;
    }
    // An invalid colour stands for no shade. data() does not get this far for such a cell, since
    // setShade() stores no value for None.
    return {};
}

void setShade(QStandardItem *cell, Shade shade)
{
    // None is stored as an empty variant, which also wipes the shade left by an earlier image.
    cell->setData(shade == Shade::None ? QVariant() : QVariant(int(shade)),
                  CardMapModel::kShadeRole);
}

} // namespace

CardMapModel::CardMapModel(QObject *parent)
    : QStandardItemModel(parent), m_palette(QGuiApplication::palette())
{
    setHorizontalHeaderLabels(
        {tr("Block"), tr("Hex"), tr("Text"), tr("Contents"), tr("Access conditions")});
    // Lays out the default image, so the rows agree with m_image from the start.
    layOut();
}

void CardMapModel::setImage(const card::CardImage &image)
{
    // Compared before m_image is overwritten. With the same kind the rows can stay, and a view
    // keeps its selection and its expanded sectors; another kind needs a new tree.
    const bool sameLayout = image.kind() == m_image.kind();
    m_image = image;
    // The comparison and the stop point belong to the image being replaced. Callers therefore set
    // them after setImage(), not before.
    m_differences.clear();
    m_differenceOf.clear();
    m_otherName.clear();
    m_stoppedBefore = -1;
    if (!sameLayout) {
        layOut();
        return;
    }
    for (int sector = 0; sector < m_image.sectorCount(); ++sector)
        refreshSector(sector);
}

void CardMapModel::layOut()
{
    removeRows(0, rowCount());
    for (const card::Sector &sector : m_image.sectors()) {
        QList<QStandardItem *> sectorRow;
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QStandardItem;
            item->setEditable(false);
            sectorRow.append(item);
        }
        for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
            QList<QStandardItem *> blockRow;
            for (int column = 0; column < ColumnCount; ++column) {
                auto *item = new QStandardItem;
                item->setEditable(false);
                blockRow.append(item);
            }
            // Blocks hang from the item in the sector row's first column, which is why
            // sectorIndex() and blockIndex() use that column as the parent.
            sectorRow[0]->appendRow(blockRow);
        }
        appendRow(sectorRow);
    }
    // Filling waits until the rows are in the model, because refreshSector() looks its items up by
    // row.
    for (int sector = 0; sector < m_image.sectorCount(); ++sector)
        refreshSector(sector);
}

void CardMapModel::refreshSector(int sector)
{
    const card::Sector s = m_image.sectors().at(sector);
    QStandardItem *parent = item(sector, BlockColumn);
    parent->setText(tr("Sector %1").arg(sector));
    item(sector, HexColumn)->setText(tr("blocks %1-%2").arg(s.firstBlock).arg(s.trailer()));
    // With m_stoppedBefore at 5, sectors 0 to 4 keep their normal text and those from 5 on say why
    // they were not read. 0 is a valid stop point, so "no stop" is -1.
    const bool stopped = m_stoppedBefore >= 0 && sector >= m_stoppedBefore;
    item(sector, ContentsColumn)->setText(stopped ? stoppedText() : sectorText(m_image, sector));
    // Without a readable trailer there are no access conditions to judge, and the sector is not
    // marked inconsistent.
    const auto access = card::accessOf(m_image, sector);
    const bool inconsistent = access && !access->consistent();
    item(sector, AccessColumn)->setText(inconsistent ? tr("INCONSISTENT access bits") : QString());
    for (int column = 0; column < ColumnCount; ++column)
        setShade(item(sector, column), inconsistent ? Shade::Inconsistent : Shade::None);
    for (int block = s.firstBlock; block <= s.trailer(); ++block)
        showBlock(block);
    // Emitted last, so a receiver finds the sector row and its blocks already up to date.
    emit sectorShown(sector);
}

void CardMapModel::showBlock(int block)
{
    const card::Sector sector = card::sectorOfBlock(block);
    QStandardItem *parent = item(sector.number, BlockColumn);
    // Rows count from the sector's first block: block 7, in the sector of blocks 4 to 7, is row 3.
    const int row = block - sector.firstBlock;
    const BlockRole role = card::roleOf(m_image, block);
    const QByteArray bytes = m_image.block(block);
    // An unread block shows one pair of dashes per byte, so it takes the same room as real bytes.
    QString hex = m_image.isRead(block)
                      ? core::spacedHex(bytes)
                      : QStringLiteral("-- ").repeated(card::kBlockBytes).trimmed();
    // The split is bytes 0-5, 6-9 and 10-15. first() and sliced() do not check their ranges in a
    // release build, so the block must have its full length here.
    if (role == BlockRole::Trailer) {
        // Key A | access bits and GPB | key B
        hex = QStringLiteral("%1 | %2 | %3")
                  .arg(core::spacedHex(bytes.first(6)), core::spacedHex(bytes.sliced(6, 4)),
                       core::spacedHex(bytes.sliced(10)));
    }
    // The stop text goes only to blocks that have no data; a block in a stopped sector that was
    // read still shows its contents.
    const bool stopped = m_stoppedBefore >= 0 && sector.number >= m_stoppedBefore;
    QString contents =
        stopped && !m_image.isRead(block) ? stoppedText() : contentsText(m_image, block);
    // A block that is not in the hash is the same in both images, or no comparison is set. The
    // iterator is used further down, so the hash must not change within this method.
    const auto difference = m_differenceOf.constFind(block);
    const bool differs = difference != m_differenceOf.cend();
    if (differs) {
        QStringList offsets;
        for (int offset : difference->bytes)
            offsets.append(QString::number(offset));
        contents += difference->readInOneOnly
                        ? tr("; DIFFERS: read in one of the two only")
                        : tr("; DIFFERS at bytes %1").arg(offsets.join(u", "));
        if (!m_otherName.isEmpty())
            contents += tr(": %1 has %2").arg(m_otherName, otherBytes(block));
    }
    // The entries must stand in the order of the column enum, because the loop below uses the
    // column number as the index.
    const QString texts[ColumnCount] = {tr("Block %1").arg(block), hex,
                                        m_image.isRead(block) ? blockText(bytes) : QString(),
                                        contents, accessText(m_image, block)};
    const Shade rowShade = shadeOf(role);
    for (int column = 0; column < ColumnCount; ++column) {
        QStandardItem *cell = parent->child(row, column);
        cell->setText(texts[column]);
        // Only the differing bytes are marked (DifferingBytesDelegate); a
        // block read in one image only differs as a whole.
        setShade(cell, differs && difference->readInOneOnly && column == HexColumn
                           ? Shade::Difference
                           : rowShade);
    }
    QStandardItem *hexCell = parent->child(row, HexColumn);
    // Set to an empty variant when nothing differs; otherwise the marks of an earlier comparison
    // would stay on the cell.
    hexCell->setData(differs ? QVariant::fromValue(difference->bytes) : QVariant(),
                     kDifferingBytesRole);
    // A screen reader hears the kind with the bytes.
    hexCell->setData(contents, Qt::AccessibleDescriptionRole);
}

void CardMapModel::setPalette(const QPalette &palette)
{
    m_palette = palette;
    // The items hold no colours, so it is enough to announce that the backgrounds changed. A
    // dataChanged() range must lie under one parent, hence one signal for the sector row and
    // another for its blocks.
    for (int sector = 0; sector < rowCount(); ++sector) {
        emit dataChanged(index(sector, 0), index(sector, ColumnCount - 1), {Qt::BackgroundRole});
        const QModelIndex parent = index(sector, 0);
        const int blocks = rowCount(parent);
        if (blocks > 0)
            emit dataChanged(index(0, 0, parent), index(blocks - 1, ColumnCount - 1, parent),
                             {Qt::BackgroundRole});
    }
}

QVariant CardMapModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::BackgroundRole)
        return QStandardItemModel::data(index, role);
    // The shade is read through the base class and coloured at the moment of drawing, which is
    // what lets one stored value serve light and dark palettes.
    const QVariant shade = QStandardItemModel::data(index, kShadeRole);
    if (!shade.isValid())
        return {};
    return QBrush(widgets::shadeFor(lightColourOf(Shade(shade.toInt())), m_palette));
}

QString CardMapModel::contentsText(const card::CardImage &image, int block)
{
    switch (card::roleOf(image, block)) {
    case BlockRole::Unread:
        // A block with no recorded reason counts as not tried yet.
        return unreadBlockText(image.unreadReason(block).value_or(card::UnreadReason::NotTried));
    case BlockRole::Manufacturer:
        return manufacturerText(image.block(block), image.uidBytes());
    case BlockRole::Trailer:
        return trailerText(image, block);
    case BlockRole::Value: {
        // The result is used without a test, so this branch depends on roleOf() reporting Value
        // only for blocks that decode as one.
        const auto value = card::decodeValueBlock(image.block(block));
        return tr("value block: value %1, address %2").arg(value->value).arg(value->address);
    }
    case BlockRole::Data:
        break;
    }
    return tr("data");
}

QString CardMapModel::accessText(const card::CardImage &image, int block)
{
    const card::Sector sector = card::sectorOfBlock(block);
    const auto access = card::accessOf(image, sector.number);
    if (!access)
        return tr("not known: the trailer was not read");
    const int group = card::accessGroupOf(block);
    const card::AccessBits bits = access->groups[size_t(group)];
    // Readability of key B is set by the trailer but limits the rights to data blocks too, so it
    // is worked out for whichever block is asked about.
    const bool keyBReadable = card::keyBReadable(access->trailer());
    QString text = QStringLiteral("C1C2C3 %1: ").arg(bits.text());
    // Block 0 is tested first because it shares the bit layout of a data block, and the general
    // branch at the end would list write rights for it.
    if (block == 0) {
        // The bits would allow a write; a card refuses it whatever they say.
        const card::DataPermissions data =
            card::effectiveDataPermissions(card::dataPermissions(bits), keyBReadable);
        text +=
            tr("read %1; never written: the manufacturer's block").arg(card::rightText(data.read));
    } else if (card::isTrailer(block))
        text += card::trailerPermissionsText(
            card::effectiveTrailerPermissions(card::trailerPermissions(bits), keyBReadable));
    else
        text += card::dataPermissionsText(
            card::effectiveDataPermissions(card::dataPermissions(bits), keyBReadable));
    // Consistency is looked up for this block's own group, so one damaged group does not put the
    // note on the blocks of the others.
    if (!access->groupConsistent[size_t(group)])
        text += tr(" (INCONSISTENT bits: the card locks the sector)");
    return text;
}

QStringList CardMapModel::blockDescription(const card::CardImage &image, int block)
{
    QStringList lines{contentsText(image, block),
                      tr("Access conditions: %1").arg(accessText(image, block))};
    const card::Sector sector = card::sectorOfBlock(block);
    // A trailer whose access conditions are known goes on to describe the whole sector; other
    // blocks get just the two lines above.
    if (!card::isTrailer(block) || !card::accessOf(image, sector.number))
        return lines;
    lines.append(tr("Sector %1, as this trailer sets it:").arg(sector.number));
    for (int group = 0; group < 3; ++group) {
        const QList<int> blocks = card::blocksOfGroup(sector, group);
        const QString which = blocks.size() == 1
                                  ? tr("block %1").arg(blocks.first())
                                  : tr("blocks %1-%2").arg(blocks.first()).arg(blocks.last());
        // The blocks of a group share one set of bits, so the first one speaks for them all.
        lines.append(QStringLiteral("%1: %2").arg(which, accessText(image, blocks.first())));
    }
    return lines;
}

QString CardMapModel::sectorText(const card::CardImage &image, int sector)
{
    // What is known best comes first: the key that opened the sector, then the reason it is
    // unread, then the keys stored with the image.
    if (const auto opener = image.opener(sector))
        return tr("opened with %1").arg(opener->text());
    const card::Sector s = image.sectors().at(sector);
    // The sector counts as unread when both its trailer and its first block are; the blocks
    // between them are not looked at.
    if (!image.isRead(s.trailer()) && !image.isRead(s.firstBlock))
        return unreadBlockText(
            image.unreadReason(s.trailer()).value_or(card::UnreadReason::NotTried));
    QStringList keys;
    for (const card::KeyType type : {card::KeyType::A, card::KeyType::B}) {
        if (const auto key = image.key(sector, type))
            keys.append(tr("key %1 %2").arg(card::keyTypeName(type), core::compactHex(*key)));
    }
    // Reached when there is data but no record of an opening key, as with an image loaded from a
    // file.
    return keys.isEmpty() ? tr("keys not known")
                          : tr("keys from the file: %1").arg(keys.join(u", "));
}

QString CardMapModel::otherBytes(int block) const
{
    // A block number means the same place only in two cards of the same kind, so the kinds are
    // compared before the other image is asked about the block.
    if (m_other.kind() != m_image.kind() || !m_other.isRead(block))
        return tr("it unread");
    return core::spacedHex(m_other.block(block));
}

QStringList CardMapModel::comparisonLines(int block) const
{
    const auto difference = m_differenceOf.constFind(block);
    // An empty list means there is nothing to compare: the block does not differ, or no comparison
    // is set.
    if (difference == m_differenceOf.cend() || m_otherName.isEmpty())
        return {};
    QStringList offsets;
    for (int offset : difference->bytes)
        offsets.append(QString::number(offset));
    return {difference->readInOneOnly ? tr("Differs: read in one of the two only")
                                      : tr("Differs at bytes %1:").arg(offsets.join(u", ")),
            QStringLiteral("%1: %2").arg(m_shownName, m_image.isRead(block)
                                                          ? core::spacedHex(m_image.block(block))
                                                          : tr("not read")),
            QStringLiteral("%1: %2").arg(m_otherName, m_other.isRead(block)
                                                          ? core::spacedHex(m_other.block(block))
                                                          : tr("not read"))};
}

void CardMapModel::setDifferences(const QList<card::BlockDifference> &differences,
                                  const card::CardImage &other, const QString &shownName,
                                  const QString &otherName)
{
    m_other = other;
    m_shownName = shownName;
    // An empty name marks "no comparison", so passing an empty list of differences ends the one
    // that was shown.
    m_otherName = differences.isEmpty() ? QString() : otherName;
    m_differences = differences;
    // Keyed by block for the lookup in showBlock(). Clearing first drops blocks that differed last
    // time, and the refresh of all sectors then removes their marks.
    m_differenceOf.clear();
    for (const card::BlockDifference &d : differences)
        m_differenceOf.insert(d.block, d);
    for (int sector = 0; sector < m_image.sectorCount(); ++sector)
        refreshSector(sector);
}

void CardMapModel::setStoppedBefore(int sector, const QString &why)
{
    // A negative sector takes the stop text away again. setImage() resets this value, so it has to
    // be set after the image.
    m_stoppedBefore = sector;
    m_stoppedWhy = why;
    for (int s = 0; s < m_image.sectorCount(); ++s)
        refreshSector(s);
}

QString CardMapModel::stoppedText() const
{
    // With no reason given, the text falls back to a general one, so the cell is not left with an
    // unfinished sentence.
    return m_stoppedWhy.isEmpty() ? tr("not read: the read stopped before this sector")
                                  : tr("not read: %1").arg(m_stoppedWhy);
}

QModelIndex CardMapModel::sectorIndex(int sector) const
{
    return index(sector, BlockColumn);
}

QModelIndex CardMapModel::blockIndex(int block, int column) const
{
    const card::Sector sector = card::sectorOfBlock(block);
    // Block 6, in the sector of blocks 4 to 7, is row 2 under the row of sector 1.
    return index(block - sector.firstBlock, column, sectorIndex(sector.number));
}

int CardMapModel::blockOf(const QModelIndex &index) const
{
    // The reverse of blockIndex(). A sector row has no parent, so it gives -1 like an invalid
    // index; for a block, the parent's row is the sector number.
    if (!index.isValid() || !index.parent().isValid())
        return -1;
    return m_image.sectors().at(index.parent().row()).firstBlock + index.row();
}

} // namespace rfid::windows
