#pragma once

#include <QTimer>
#include <QTreeView>

namespace rfid::windows {

// The card map's tree of sectors and blocks. Its columns are as wide as their
// widest cell once the cells have changed (a read, a file, a comparison) and
// stayed put for a moment, the view scrolling sideways where they are wider
// than the window; a cell that
// is cut all the same (a column narrowed by hand, a cell half scrolled out of
// sight) shows its whole text as a tooltip. A CardMapModel shown in it takes
// the view's palette for its shadings, also when the palette changes.
class CardMapView : public QTreeView
{
    Q_OBJECT

public:
    explicit CardMapView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    // Whether index's text needs more room than the part of its cell that
    // shows now.
    bool isCut(const QModelIndex &index) const;
    // Every column as wide as its widest cell or its header, whichever is
    // wider.
    void fitColumns();

protected:
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followPalette();

    // Coalesces the model's many changes of one read or file into one fit.
    QTimer m_fitSoon;
};

} // namespace rfid::windows
