#pragma once

#include "widgets/ReceiveText.h"
#include "widgets/TextWrapper.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

class QTextLayout;

namespace rfid::widgets {

// A locked, word-wrapping, multi-line text box for a log that only grows.
//
// The text lives in a ReceiveText and is broken into rows by a TextWrapper;
// only the visible rows are laid out.
//
// The user can select (drag, shift-click, double-click a word), copy (Ctrl+C,
// context menu), save, ask for it to be cleared and scroll, but not edit. Appending never moves the
// caret or the selection; it keeps the end in view while the end is in view and nothing is
// selected, and otherwise leaves the view where it is. Screen readers see an accessible read-only
// text (ReceiveViewAccessible).
class ReceiveView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using RowSpan = widgets::RowSpan;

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
    int rowCount() const { return m_wrapper.rowCount(); }
    RowSpan rowSpan(int row) const { return m_wrapper.rowSpan(row); }
    // The row that shows the character at offset (the last row for the end).
    int rowOfOffset(qsizetype offset) const { return m_wrapper.rowOfOffset(offset); }
    int firstVisibleRow() const;
    void scrollToRow(int row);
    // True while appended text scrolls into view.
    bool isFollowingEnd() const;

    // Save As: where to save, or an empty path to cancel. By default a file
    // dialog; tests put their own answer here.
    using SaveFileChooser = std::function<QString(QWidget *parent)>;
    void setSaveFileChooser(SaveFileChooser chooser);
    // Asks for a file, saves the text to it, and says so in a box if that fails.
    void saveAs();
    // Writes the text as it stands, one byte a character (Windows-1252, so
    // hex text stays hex text and plain text gives back the bytes received),
    // in one go: the file is replaced only once all of it is written. False,
    // with the system's reason, if that fails.
    bool saveTo(const QString &path, QString *reason) const;

    // Viewport coordinates; for hit tests and screen readers.
    qsizetype offsetAt(QPointF viewportPos) const;
    QRectF characterRect(qsizetype offset) const;

signals:
    void selectionChanged();
    // Clear in the context menu: the owner decides what clearing means (the
    // main window's Clear button does the same).
    void clearRequested();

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
    static QString askSaveFile(QWidget *parent);
    void resetMetrics();
    qint32 wrapWidth() const;
    void rewrapKeepingTop(bool fontChanged);
    int visibleRows() const;
    void updateScrollRange();
    std::unique_ptr<QTextLayout> layoutRow(const RowSpan &span) const;
    // onCharacter: the character under pos rather than the nearest gap.
    qsizetype hitTest(QPointF viewportPos, bool onCharacter) const;
    void setCursorFromDrag(QPointF pos, bool extend);
    void selectWordAt(qsizetype offset);
    void notifySelection(qsizetype oldStart, qsizetype oldEnd);

    ReceiveText m_text;
    TextWrapper m_wrapper{m_text};
    int m_lineHeight = 1; // pixels

    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_dragging = false;
    QPointF m_dragPos;
    QBasicTimer m_autoScroll;
    SaveFileChooser m_chooseSaveFile;
};

} // namespace rfid::widgets
