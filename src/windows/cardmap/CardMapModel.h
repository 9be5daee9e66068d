#pragma once

#include "card/CardImage.h"

#include <QHash>
#include <QPalette>
#include <QStandardItemModel>

namespace rfid::windows {

// The card map's rows: one row per sector, with one child row per block. A
// block's columns are its number, its 16 bytes in hex and as text, what it
// holds decoded (manufacturer block, trailer parts, value block, why it was
// not read) and its access conditions in words. Every cell is plain text, so
// an item view hands it to screen readers; the colour of a kind is repeated in
// words in the Contents column.
class CardMapModel : public QStandardItemModel
{
    Q_OBJECT

public:
    enum Column { BlockColumn, HexColumn, TextColumn, ContentsColumn, AccessColumn, ColumnCount };
    // On a block's Hex cell: the offsets (0-15) of the bytes that differ in
    // the last comparison, as a QList<int>.
    static constexpr int kDifferingBytesRole = Qt::UserRole + 1;
    // The kind of shading a cell is drawn on; Qt::BackgroundRole gives it as a
    // colour of the palette.
    static constexpr int kShadeRole = Qt::UserRole + 2;

    // The shadings follow the application's palette until setPalette().
    explicit CardMapModel(QObject *parent = nullptr);

    // The palette of the view that shows the model: the shadings take their
    // lightness from its Base and leave its Text readable.
    void setPalette(const QPalette &palette);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const card::CardImage &image() const { return m_image; }
    // Shows image; the rows are laid out anew when the card's kind changes.
    void setImage(const card::CardImage &image);
    // The image changed in sector (read or written): its rows are shown anew.
    card::CardImage &editImage() { return m_image; }
    void refreshSector(int sector);

    // A read that stopped (cancelled, failed, the device gone) before sector:
    // that sector and the ones after it say "not read: " and why, a phrase
    // such as "the read was cancelled before this sector". -1 clears.
    void setStoppedBefore(int sector, const QString &why = {});

    // Marks the bytes that differ from other, named otherName ("the card on
    // the module", a file's path), the image shown being shownName; an empty
    // list clears.
    void setDifferences(const QList<card::BlockDifference> &differences,
                        const card::CardImage &other = card::CardImage(),
                        const QString &shownName = {}, const QString &otherName = {});
    // Both sides of a differing block, for the Block panel: which bytes, and
    // each side's bytes; empty for a block that does not differ.
    QStringList comparisonLines(int block) const;
    const QList<card::BlockDifference> &differences() const { return m_differences; }

    QModelIndex sectorIndex(int sector) const;
    QModelIndex blockIndex(int block, int column = BlockColumn) const;
    // The block of a block row's cell; -1 for a sector row or no index.
    int blockOf(const QModelIndex &index) const;

    // What the Contents and Access columns say of a block. A block no read
    // has reached is "not read yet".
    static QString contentsText(const card::CardImage &image, int block);
    static QString accessText(const card::CardImage &image, int block);
    // What the Block panel says of a block, one line each: what it holds, its
    // access conditions and, for a trailer, those of every block of its
    // sector.
    static QStringList blockDescription(const card::CardImage &image, int block);
    // What a sector's row says: the key that opened it, flags.
    static QString sectorText(const card::CardImage &image, int sector);

signals:
    // The rows of sector show the image anew (a read, a write, a file, a
    // comparison).
    void sectorShown(int sector);

private:
    void layOut();
    void showBlock(int block);
    QString stoppedText() const;
    QString otherBytes(int block) const;

    QPalette m_palette;
    card::CardImage m_image;
    QList<card::BlockDifference> m_differences;
    QHash<int, card::BlockDifference> m_differenceOf;
    card::CardImage m_other;
    QString m_shownName;
    QString m_otherName;
    int m_stoppedBefore = -1;
    QString m_stoppedWhy;
};

} // namespace rfid::windows
