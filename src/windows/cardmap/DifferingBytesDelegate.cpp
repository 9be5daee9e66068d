#include "windows/cardmap/DifferingBytesDelegate.h"

#include "widgets/Shades.h"
#include "windows/cardmap/CardMapModel.h"

#include <QApplication>
#include <QPainter>

namespace rfid::windows {
namespace {

// On a white ground; other palettes get the same red at their own lightness.
const QColor kDifferingByteColour(0xFF, 0x80, 0x80);

bool isHexDigit(QChar c)
{
    return c.isDigit() || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

int DifferingBytesDelegate::byteColumn(const QString &hex, int offset)
{
    int seen = 0;
    for (qsizetype i = 0; i + 1 < hex.size(); ++i) {
        if (!isHexDigit(hex[i]) || !isHexDigit(hex[i + 1]))
            continue;
        if (seen == offset)
            return int(i);
        ++seen;
        ++i;
    }
    return -1;
}

void DifferingBytesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QList<int> differing = index.data(CardMapModel::kDifferingBytesRole).value<QList<int>>();
    if (differing.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString text = item.text;
    item.text.clear();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);

    // The text where the style puts it: its rectangle less the focus margin.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view)
                           .adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics(item.font);
    const QColor differingGround = widgets::shadeFor(kDifferingByteColour, item.palette);
    painter->save();
    for (const int offset : differing) {
        const int column = byteColumn(text, offset);
        if (column < 0)
            continue;
        const int x = area.left() + metrics.horizontalAdvance(text.left(column));
        const int width = metrics.horizontalAdvance(text.mid(column, 2));
        painter->fillRect(QRect(x, area.top() + 1, width, area.height() - 2), differingGround);
    }
    const bool selected = item.state & QStyle::State_Selected;
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(item.font);
    painter->drawText(area, int(item.displayAlignment | Qt::TextSingleLine), text);
    painter->restore();
}

} // namespace rfid::windows
