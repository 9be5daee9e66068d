#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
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
// The text is kept one byte a character while it is all Latin-1 (a hex dump
// always is) and as UTF-16 from the first character that is not. Rows are not
// stored: only the start of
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
    // A copy: O(length) while the text is kept as Latin-1.
    QString text() const { return m_text.toString(); }
    QString text(qsizetype start, qsizetype end) const;
    QChar at(qsizetype offset) const { return m_text.at(offset); }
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
    class TextStore
    {
    public:
        void append(QStringView text);
        void clear();
        qsizetype size() const { return m_wide ? m_utf16.size() : m_latin1.size(); }
        bool isEmpty() const { return size() == 0; }
        QChar at(qsizetype i) const
        {
            return m_wide ? m_utf16.at(i) : QChar(QLatin1Char(m_latin1.at(i)));
        }
        QString mid(qsizetype position, qsizetype length) const;
        QString toString() const;
        bool isWide() const { return m_wide; }
        const uchar *latin1() const { return reinterpret_cast<const uchar *>(m_latin1.data()); }
        const char16_t *utf16() const
        {
            return reinterpret_cast<const char16_t *>(m_utf16.constData());
        }

    private:
        QByteArray m_latin1;
        QString m_utf16;
        bool m_wide = false;
    };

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
        qint64 x = 0; // 1/64 pixel
    };
    struct RowResult
    {
        RowSpan span;
        qsizetype next = -1; // start of the following row; -1 if the text ends first
    };

    static void installAccessibility();
    RowScan startRow(qsizetype start) const;
    bool scanRow(RowScan &scan, RowResult &result) const;
    template<typename Char> bool scanChars(const Char *d, RowScan &scan, RowResult &result) const;
    RowResult rowFrom(qsizetype start) const;
    qsizetype rowStart(int row) const;
    void wrapTail();
    void rewrapAll();
    void resetMetrics();
    qint32 advance(qsizetype index, int *length) const;
    qint32 wrapWidth() const;
    int visibleRows() const;
    void updateScrollRange();
    std::unique_ptr<QTextLayout> layoutRow(const RowSpan &span) const;
    // onCharacter: the character under pos rather than the nearest gap.
    qsizetype hitTest(QPointF viewportPos, bool onCharacter) const;
    void setCursorFromDrag(QPointF pos, bool extend);
    void selectWordAt(qsizetype offset);
    void notifySelection(qsizetype oldStart, qsizetype oldEnd);

    static constexpr int kRowsPerCheckpoint = 16;

    TextStore m_text;
    std::vector<qsizetype> m_checkpoints{0}; // start of rows 0, 16, 32, ...
    int m_rowCount = 1;
    RowScan m_tail; // the last row, wrapped as far as the text goes

    // The widget's font without kerning, so that a row is as wide as the sum
    // of its characters' advances, which is what the wrapping adds up.
    QFont m_font;
    QFontMetricsF m_metrics;
    int m_lineHeight = 1; // pixels
    // Widths in 1/64 pixel, the unit of Qt's text layout: integer sums are
    // exact and quicker than floating point in the wrapping loop.
    qint32 m_width = 64; // wrap width the rows were computed for
    qint32 m_tabStop = 5120;
    std::array<qint32, 256> m_latin1Advance{};
    mutable QHash<char16_t, qint32> m_otherAdvance;

    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_dragging = false;
    QPointF m_dragPos;
    QBasicTimer m_autoScroll;
};

} // namespace rfid::widgets
