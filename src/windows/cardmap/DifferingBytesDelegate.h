#pragma once

#include <QStyledItemDelegate>

namespace rfid::windows {

// Paints the card map's Hex cells with only the bytes that differ in the last
// comparison (CardMapModel::kDifferingBytesRole) on a red ground; the other
// cells as usual.
class DifferingBytesDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where byte offset (0-15) is in a Hex cell's text: the index of its two
    // hex digits, counting only pairs of hex digits ("AA BB | CC" has CC at
    // 8); -1 when the text has no such byte.
    static int byteColumn(const QString &hex, int offset);
};

} // namespace rfid::windows
