#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <vector>

class QTextLayout;

namespace rfid::widgets {

// A locked, word-wrapping, multi-line text box for a log that only grows.
//
// The text lives in one QString and the rows are not stored: only the start of
// every kRowsPerCheckpoint-th row is, and the rows between two checkpoints are
// wrapped again when they are needed (painting, hit tests, screen readers).
// Appending wraps the new characters only, resuming where the last row
// stopped, so an append costs time in proportion to what it adds however much
// the view holds, and a hex dump that is one unbroken line of "AB 02 FC "
// stays as cheap as a text of short lines. Only the visible rows are laid out.
//
// The user can select (drag, shift-click, double-click a word), copy (Ctrl+C,
// context menu) and scroll, but not edit. Appending never moves the view or
// the selection. Screen readers see an accessible read-only text.
class ReceiveView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Content of one row: [begin, end) excludes the line break or the wrap.
    struct RowSpan
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    explicit ReceiveView(QWidget *parent = nullptr);
    ~ReceiveView() override;

    // Adds text at the end. CR LF, a lone CR and a lone LF each start a new line.
    void append(QStringView text);
    void clear();
    // Replaces the text and scrolls to the top.
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }

    // The selection runs from the anchor (where the drag started) to the
    // cursor; either order. Offsets are clamped to the text.
    void setSelection(qsizetype anchor, qsizetype cursor);
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;
    qsizetype cursorPosition() const { return m_cursor; }
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // Wrapped rows at the current viewport width.
    int rowCount() const { return m_rowCount; }
    RowSpan rowSpan(int row) const;
    // The row that shows the character at offset (the last row for the end).
    int rowOfOffset(qsizetype offset) const;
    int firstVisibleRow() const;
    void scrollToRow(int row);

    // Viewport coordinates; for hit tests and screen readers.
    qsizetype offsetAt(QPointF viewportPos) const;
    QRectF characterRect(qsizetype offset) const;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Where the wrapping of one row stands. A row ends at a line break, or at
    // the last space before the character that would overflow the width, or
    // at that character when the row has no space. Spaces may overflow
    // (they hang at the right like in a text box).
    struct RowScan
    {
        qsizetype start = 0; // where the row starts: its first character, or the LF
                             // of a CR LF that two appends split
        qsizetype begin = 0; // first character shown
        qsizetype pos = 0;   // next character to look at
        qsizetype breakAt = -1;
        qreal x = 0;
    };
    struct RowResult
    {
        RowSpan span;
        qsizetype next = -1; // start of the following row; -1 if the text ends first
    };

    static void installAccessibility();
    RowScan startRow(qsizetype start) const;
    bool scanRow(RowScan &scan, RowResult &result) const;
    RowResult rowFrom(qsizetype start) const;
    qsizetype rowStart(int row) const;
    void wrapTail();
    void rewrapAll();
    void resetMetrics();
    qreal advance(qsizetype index, int *length) const;
    qreal wrapWidth() const;
    int visibleRows() const;
    void updateScrollRange();
    std::unique_ptr<QTextLayout> layoutRow(const RowSpan &span) const;
    // onCharacter: the character under pos rather than the nearest gap.
    qsizetype hitTest(QPointF viewportPos, bool onCharacter) const;
    void setCursorFromDrag(QPointF pos, bool extend);
    void selectWordAt(qsizetype offset);
    void notifySelection(qsizetype oldStart, qsizetype oldEnd);

    static constexpr int kRowsPerCheckpoint = 16;

    QString m_text;
    std::vector<qsizetype> m_checkpoints{0}; // start of rows 0, 16, 32, ...
    int m_rowCount = 1;
    RowScan m_tail; // the last row, wrapped as far as the text goes

    // The widget's font without kerning, so that a row is as wide as the sum
    // of its characters' advances, which is what the wrapping adds up.
    QFont m_font;
    QFontMetricsF m_metrics;
    int m_lineHeight = 1; // pixels
    qreal m_width = 1;    // wrap width in pixels the rows were computed for
    qreal m_tabStop = 80; // pixels
    std::array<qreal, 256> m_latin1Advance{};
    mutable QHash<char16_t, qreal> m_otherAdvance;

    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_dragging = false;
    QPointF m_dragPos;
    QBasicTimer m_autoScroll;
};

} // namespace rfid::widgets
