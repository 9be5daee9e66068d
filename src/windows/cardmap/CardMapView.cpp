#include "windows/cardmap/CardMapView.h"

#include "windows/cardmap/CardMapModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

namespace rfid::windows {
namespace {

// How long the cells must stay as they are before the columns are fitted
// again: a read at a fast rate changes a sector every few milliseconds, and
// fitting measures every cell, so it waits for a pause or the read's end.
constexpr int kFitAfterMs = 250;

} // namespace

CardMapView::CardMapView(QWidget *parent) : QTreeView(parent)
{
    m_fitSoon.setSingleShot(true);
    m_fitSoon.setInterval(kFitAfterMs);
    connect(&m_fitSoon, &QTimer::timeout, this, &CardMapView::fitColumns);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void CardMapView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, &m_fitSoon, nullptr);
    QTreeView::setModel(model);
    if (!model)
        return;
    const auto fitSoon = [this] { m_fitSoon.start(); };
    connect(model, &QAbstractItemModel::dataChanged, &m_fitSoon, fitSoon);
    connect(model, &QAbstractItemModel::modelReset, &m_fitSoon, fitSoon);
    connect(model, &QAbstractItemModel::rowsInserted, &m_fitSoon, fitSoon);
    connect(model, &QAbstractItemModel::layoutChanged, &m_fitSoon, fitSoon);
    followPalette();
    fitSoon();
}

bool CardMapView::isCut(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    return needed > visualRect(index).intersected(viewport()->rect()).width();
}

void CardMapView::fitColumns()
{
    if (!model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column)
        header()->resizeSection(column,
                                qMax(sizeHintForColumn(column), header()->sectionSizeHint(column)));
}

bool CardMapView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    if (isCut(index)) {
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(),
                           visualRect(index));
        return true;
    }
    // A whole cell needs no tooltip repeating it.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void CardMapView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void CardMapView::followPalette()
{
    if (auto *cardMap = qobject_cast<CardMapModel *>(model()))
        cardMap->setPalette(palette());
}

} // namespace rfid::windows
