#pragma once

#include "widgets/ReceiveSave.h"
#include "widgets/ReceiveText.h"
#include "widgets/TextWrapper.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTextLayout;

namespace rfid::widgets {

// The Receive Area: a locked, word-wrapping, multi-line view of every byte
// received, as hex text or plain text.
//
// The bytes live in a ReceiveText (once each, most of them in a temporary
// file once there are many) and are broken into rows by a TextWrapper; only
// the visible rows are made into text and laid out.
//
// The user can select (drag, shift-click, double-click a word), copy (Ctrl+C,
// context menu), save, ask for it to be cleared and scroll, but not edit.
// Appending never moves the caret or the selection; it keeps the end in view
// while the end is in view and nothing is selected, and otherwise leaves the
// view where it is. Screen readers see an accessible read-only text
// (ReceiveViewAccessible).
//
// Offsets and rows are qint64: the text may hold more than 2^31 characters.
class ReceiveView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using RowSpan = widgets::RowSpan;

    // A selection longer than this is not copied to the clipboard (it would
    // be a string of twice as many bytes); Save As offers to save instead.
    static constexpr qint64 kCopyLimit = 64 * 1024 * 1024;

    explicit ReceiveView(QWidget *parent = nullptr);
    // Over a store of the caller's (a smaller budget, a test's large one),
    // holding bytes received in storedMode already. A PagedByteStore's
    // failure to use its temporary file is shown by the view.
    ReceiveView(std::unique_ptr<ByteStore> store, ReceiveMode storedMode,
                QWidget *parent = nullptr);
    ~ReceiveView() override;

    // Adds received bytes, shown in the given mode. CR LF, a lone CR and a
    // lone LF each start a new line in plain text.
    void append(QByteArrayView bytes, ReceiveMode mode);
    void clear();
    // Copies: O(length).
    QString text() const { return m_text.mid(0, m_text.size()); }
    QString text(qint64 start, qint64 end) const;
    QChar at(qint64 offset) const { return m_text.at(offset); }
    qint64 length() const { return m_text.size(); }
    const ReceiveText &content() const { return m_text; }

    // The selection runs from the anchor (where the drag started) to the
    // cursor; either order. Offsets are clamped to the text.
    void setSelection(qint64 anchor, qint64 cursor);
    qint64 selectionStart() const;
    qint64 selectionEnd() const;
    qint64 cursorPosition() const { return m_cursor; }
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    void selectAll();
    // Copies the selection, or says why not when it is over kCopyLimit.
    void copy();

    // Wrapped rows at the current viewport width.
    qint64 rowCount() const { return m_wrapper.rowCount(); }
    RowSpan rowSpan(qint64 row) const { return m_wrapper.rowSpan(row); }
    // The row that shows the character at offset (the last row for the end).
    qint64 rowOfOffset(qint64 offset) const { return m_wrapper.rowOfOffset(offset); }
    qint64 firstVisibleRow() const { return m_topRow; }
    int visibleRows() const;
    void scrollToRow(qint64 row);
    // True while appended text scrolls into view.
    bool isFollowingEnd() const;

    // Save As writes the text as shown or the bytes as received (ReceiveSave).
    using SaveFormat = ReceiveSave::Format;
    using SaveTarget = ReceiveSave::Target;
    // Where and how to save, or nothing to cancel. By default a file dialog;
    // tests put their own answer here.
    using SaveFileChooser = std::function<std::optional<SaveTarget>(QWidget *parent)>;
    void setSaveFileChooser(SaveFileChooser chooser);
    // Asks for a file, saves to it, and says so in a box if that fails.
    void saveAs();
    // Writes everything the area holds now (ReceiveSave::write).
    bool saveTo(const SaveTarget &target, QString *reason);

    // Viewport coordinates; for hit tests and screen readers.
    qint64 offsetAt(QPointF viewportPos) const;
    QRectF characterRect(qint64 offset) const;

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
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A PagedByteStore (the default one) when none is given; its failure to
    // use the temporary file is shown in a box.
    static std::unique_ptr<ByteStore> withFailureBox(std::unique_ptr<ByteStore> store,
                                                     ReceiveView *view);
    void setUp();
    void showStoreFailure(const QString &reason);
    void showStoreLimit(qint64 cap);
    void refuseCopy(qint64 length);
    void resetMetrics();
    qint32 wrapWidth() const;
    void rewrapKeepingTop(bool fontChanged);
    qint64 maxTopRow() const;
    void updateScrollRange();
    void barMoved(int value);
    std::unique_ptr<QTextLayout> layoutRow(const RowSpan &span) const;
    // onCharacter: the character under pos rather than the nearest gap.
    qint64 hitTest(QPointF viewportPos, bool onCharacter) const;
    void setCursorFromDrag(QPointF pos, bool extend);
    void selectWordAt(qint64 offset);
    void notifySelection(qint64 oldStart, qint64 oldEnd);

    ReceiveText m_text;
    TextWrapper m_wrapper{m_text};
    int m_lineHeight = 1; // pixels

    // The first row shown. The scroll bar counts in int: past kBarRange rows
    // it moves in proportion, and this holds the exact row.
    qint64 m_topRow = 0;
    bool m_barScaled = false;
    bool m_movingBar = false;

    qint64 m_anchor = 0;
    qint64 m_cursor = 0;
    bool m_dragging = false;
    QPointF m_dragPos;
    QBasicTimer m_autoScroll;
    SaveFileChooser m_chooseSaveFile;
    bool m_storeFailureShown = false;
};

} // namespace rfid::widgets
