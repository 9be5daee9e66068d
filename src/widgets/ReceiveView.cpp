/*
 * Shows the received text in a scroll area that keeps only row numbers and offsets and lays out
 * rows when they are painted or hit. Appended bytes go to the text, then the wrapper, then the
 * scroll range, and the view scrolls along if it was at the end. Text, wrapping, range and top row
 * depend on each other in that order, so a change to one must be followed by the later steps.
 * Mouse and keyboard end in setSelection() or scrollToRow(), which also keep the bar, the repaint
 * and accessibility clients up to date.
 */
#include "widgets/ReceiveView.h"

#include "widgets/MessageBox.h"
#include "widgets/PagedByteStore.h"
#include "widgets/ReceiveSave.h"
#include "widgets/ReceiveViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace rfid::widgets {

namespace {

// Space between the frame and the text, in pixels, as in Qt's text edits.
constexpr int kMargin = 4;
// Word boundaries for a double click are looked for this many characters
// either side at most; hex text is one endless line.
constexpr qint64 kBoundaryWindow = 4096;
// Each tick scrolls one row, so a drag held outside the view moves about 20 rows a second.
constexpr int kAutoScrollMs = 50;
// The scroll bar's range while it moves in proportion.
// Past this many rows the bar moves in proportion: a pixel of the bar is
// thousands of rows by then, and the int range of QScrollBar stays far away.
constexpr qint64 kBarRange = qint64(1) << 24;

} // namespace

ReceiveView::ReceiveView(QWidget *parent) : ReceiveView(nullptr, ReceiveMode::Plain, parent) {}

// The order at the end matters: the font gives the metrics, the wrapper needs font and width
// before it wraps, and the scroll range needs the row count. A store that comes with bytes is
// wrapped here as well.
ReceiveView::ReceiveView(std::unique_ptr<ByteStore> store, ReceiveMode storedMode, QWidget *parent)
    : QAbstractScrollArea(parent), m_text(withFailureBox(std::move(store), this), storedMode)
{
    // Always shown, so the viewport's width, and with it the wrapping, does not change when the
    // text outgrows the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReceiveView::barMoved);
    ReceiveViewAccessible::install();
    resetMetrics();
    m_wrapper.setWidth(wrapWidth());
    m_wrapper.rewrapAll();
    updateScrollRange();
}

ReceiveView::~ReceiveView() = default;

// Runs while m_text is still being built, so it may only store the view pointer in the handlers,
// not use the view. The store ends up owned by m_text, a member of the view the handlers point to.
std::unique_ptr<ByteStore> ReceiveView::withFailureBox(std::unique_ptr<ByteStore> store,
                                                       ReceiveView *view)
{
    if (!store)
        store = std::make_unique<PagedByteStore>();
    // Other kinds of ByteStore have no such handlers and pass through unchanged.
    if (auto *paged = dynamic_cast<PagedByteStore *>(store.get())) {
        paged->setFailureHandler([view](const QString &reason) { view->showStoreFailure(reason); });
        paged->setLimitHandler([view](qint64 cap) { view->showStoreLimit(cap); });
    }
    return store;
}

// Said once, in a box that does not wait: the bytes keep coming, and are
// kept in memory from now on.
void ReceiveView::showStoreFailure(const QString &reason)
{
    if (m_storeFailureShown)
        return;
    // Set before the box opens, so a further failure finds it set. clear() leaves it alone, which
    // makes this once for the life of the view.
    m_storeFailureShown = true;
    openMessage(this, {.title = tr("Error"),
                       .text = tr("The Receive Area cannot move older bytes to a temporary file."),
                       .informative =
                           tr("%1\nEverything received is kept in memory instead; nothing is lost.")
                               .arg(reason)});
}

// A device that never stops: said once until Clear, in a box that does not
// wait.
void ReceiveView::showStoreLimit(qint64 cap)
{
    openMessage(
        this,
        {.title = tr("Error"),
         .text =
             tr("The Receive Area is full: it holds %1 MiB, its limit.").arg(cap / (1024 * 1024)),
         .informative = tr("Bytes received from now on are not kept. Clear empties it.")});
}

QString ReceiveView::text(qint64 start, qint64 end) const
{
    start = std::clamp<qint64>(start, 0, m_text.size());
    // Clamped against the start already clamped, so an end before the start gives empty text, not
    // a negative length.
    end = std::clamp<qint64>(end, start, m_text.size());
    return m_text.mid(start, end - start);
}

// Notes the old end, last row and follow state first, as all three change once the text grows.
void ReceiveView::append(QByteArrayView bytes, ReceiveMode mode)
{
    const qint64 position = m_text.size();
    const qint64 oldLastRow = rowCount() - 1;
    const bool follow = isFollowingEnd();
    const qint64 added = m_text.append(bytes, mode);
    // Plain bytes that are all 00 show nothing, so there is nothing to wrap, scroll or announce.
    if (added == 0)
        return;
    m_wrapper.wrapTail();
    updateScrollRange();
    if (follow)
        scrollToRow(maxTopRow());
    // Repaints only if the old last row, which may have grown, or the rows below it can be in
    // view. With 20 whole rows from row 100 on, row 120 may show in part, hence <= and not <.
    if (oldLastRow <= firstVisibleRow() + visibleRows())
        viewport()->update();
    if (QAccessible::isActive()) {
        const qint64 at = position - ReceiveViewAccessible::windowStart(*this);
        // Accessibility offsets are int and count from the start of a window on the text, so an
        // insertion before the window or beyond int is not announced.
        if (at >= 0 && at <= std::numeric_limits<int>::max()) {
            QAccessibleTextInsertEvent event(this, int(at),
                                             m_text.mid(position, std::min(added, kCopyLimit)));
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Selection and drag are dropped along with the text they refer to, and the old selection is kept
// aside so that notifySelection() can tell whether it changed.
void ReceiveView::clear()
{
    const bool hadText = !m_text.isEmpty();
    const qint64 oldStart = selectionStart();
    const qint64 oldEnd = selectionEnd();
    m_text.clear();
    m_anchor = m_cursor = 0;
    m_dragging = false;
    m_autoScroll.stop();
    m_wrapper.rewrapAll();
    updateScrollRange();
    scrollToRow(0);
    viewport()->update();
    if (hadText && QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&event);
    }
    notifySelection(oldStart, oldEnd);
}

// The anchor stays where a selection began and the cursor is the moving end, so anchor may be the
// larger of the two. Both are clamped to the text.
void ReceiveView::setSelection(qint64 anchor, qint64 cursor)
{
    const qint64 oldStart = selectionStart();
    const qint64 oldEnd = selectionEnd();
    const qint64 oldCursor = m_cursor;
    m_anchor = std::clamp<qint64>(anchor, 0, m_text.size());
    m_cursor = std::clamp<qint64>(cursor, 0, m_text.size());
    // Compared apart from the selection, as the cursor can move while nothing is selected before
    // or after.
    if (m_cursor != oldCursor && QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, ReceiveViewAccessible::toWindow(*this, m_cursor));
        QAccessible::updateAccessibility(&event);
    }
    notifySelection(oldStart, oldEnd);
}

qint64 ReceiveView::selectionStart() const
{
    return std::min(m_anchor, m_cursor);
}

qint64 ReceiveView::selectionEnd() const
{
    return std::max(m_anchor, m_cursor);
}

QString ReceiveView::selectedText() const
{
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void ReceiveView::selectAll()
{
    setSelection(0, m_text.size());
}

void ReceiveView::copy()
{
    if (!hasSelection())
        return;
    const qint64 length = selectionEnd() - selectionStart();
    // Checked before selectedText() builds the string, so an oversized selection costs no memory.
    if (length > kCopyLimit) {
        refuseCopy(length);
        return;
    }
    QGuiApplication::clipboard()->setText(selectedText());
}

void ReceiveView::refuseCopy(qint64 length)
{
    const QLocale locale;
    const auto box = messageBox(
        this, {.title = tr("Tips"),
               .text = tr("The selection is too large to copy: %1 characters (%2).")
                           .arg(locale.toString(length), locale.formattedDataSize(length)),
               .informative = tr("Copy takes up to %1 characters. Save As saves everything the "
                                 "Receive Area holds to a file.")
                                  .arg(locale.toString(kCopyLimit))});
    QPushButton *save = box->addButton(tr("Save As\u2026"), QMessageBox::AcceptRole);
    box->setDefaultButton(QMessageBox::Ok);
    box->exec();
    if (box->clickedButton() == save)
        saveAs();
}

// Called after the change with the range from before it. An equal range ends here without a
// repaint or signal, so a drag within one character stays quiet.
void ReceiveView::notifySelection(qint64 oldStart, qint64 oldEnd)
{
    if (oldStart == selectionStart() && oldEnd == selectionEnd())
        return;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(
            this, ReceiveViewAccessible::toWindow(*this, selectionStart()),
            ReceiveViewAccessible::toWindow(*this, selectionEnd()));
        QAccessible::updateAccessibility(&event);
    }
    emit selectionChanged();
}

void ReceiveView::resetMetrics()
{
    m_wrapper.setFont(font());
    // At least 1, because row counts and hit tests divide by it.
    m_lineHeight = std::max(1, QFontMetrics(m_wrapper.font()).lineSpacing());
}

qint32 ReceiveView::wrapWidth() const
{
    // The margin is taken off both sides. A viewport 408 pixels wide gives 400 to the text, and a
    // very narrow one still gives 1.
    return TextWrapper::toFixed(std::max(1, viewport()->width() - 2 * kMargin));
}

int ReceiveView::visibleRows() const
{
    // Counts whole rows only: a height of 330 with 16 pixel lines gives 326 / 16 = 20, though part
    // of a 21st row shows. The minimum of 1 keeps paging moving in a tiny view.
    return std::max(1, (viewport()->height() - kMargin) / m_lineHeight);
}

// As in a terminal: while the end is in view, new text keeps it in view. A
// user who has scrolled up to read, or who holds a selection, is left where
// they are; scrolling back to the end follows again.
bool ReceiveView::isFollowingEnd() const
{
    return !hasSelection() && m_topRow >= maxTopRow();
}

qint64 ReceiveView::maxTopRow() const
{
    return std::max<qint64>(0, rowCount() - visibleRows());
}

// Takes any row and clamps it, so callers may pass m_topRow - page without checking.
void ReceiveView::scrollToRow(qint64 row)
{
    row = std::clamp<qint64>(row, 0, maxTopRow());
    QScrollBar *bar = verticalScrollBar();
    if (!m_barScaled) {
        bar->setValue(int(row)); // barMoved() follows
        return;
    }
    // In proportion, many rows share one bar value, so the exact row is set below. Without the
    // flag barMoved() would replace it with the row computed back from the rounded value.
    m_movingBar = true;
    bar->setValue(int(double(row) / double(std::max<qint64>(1, maxTopRow())) * kBarRange));
    m_movingBar = false;
    if (row != m_topRow) {
        m_topRow = row;
        viewport()->update();
    }
}

void ReceiveView::barMoved(int value)
{
    if (m_movingBar)
        return;
    // Reverses the proportion for a bar the user moved: with a last top row of 33554432, the value
    // 8388608, half of kBarRange, gives row 16777216.
    const qint64 row =
        m_barScaled ? qint64(double(value) / kBarRange * double(maxTopRow())) : value;
    if (row != m_topRow) {
        m_topRow = row;
        viewport()->update();
    }
}

// Must follow each change of the row count or the viewport's height. It sets the bar from
// m_topRow, not the other way round.
void ReceiveView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 maxTop = maxTopRow();
    m_topRow = std::min(m_topRow, maxTop);
    // setRange() and setValue() can both emit valueChanged, and barMoved() would then read a
    // half-updated bar and move the top row.
    m_movingBar = true;
    bar->setPageStep(visibleRows());
    m_barScaled = maxTop > kBarRange;
    bar->setRange(0, int(std::min(maxTop, kBarRange)));
    bar->setValue(m_barScaled ? int(double(m_topRow) / double(maxTop) * kBarRange) : int(m_topRow));
    m_movingBar = false;
}

// Lays out one row as a single line. The wrapper has already chosen where it breaks, so wrapping
// is off here, and each character is one QChar, so columns are offsets from span.begin.
std::unique_ptr<QTextLayout> ReceiveView::layoutRow(const RowSpan &span) const
{
    auto layout = std::make_unique<QTextLayout>(m_text.mid(span.begin, span.end - span.begin),
                                                m_wrapper.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    // The wrapper measures in 64ths of a pixel: a tab stop of 2048 is 32 pixels here.
    option.setTabStopDistance(m_wrapper.tabStop() / 64.0);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

void ReceiveView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRect clip = event->rect();
    const qint64 selStart = selectionStart();
    const qint64 selEnd = selectionEnd();
    QTextLayout::FormatRange selection;
    selection.format.setBackground(palette().brush(QPalette::Highlight));
    selection.format.setForeground(palette().brush(QPalette::HighlightedText));

    // Only the first row is looked up by number; each further one starts at the next of the row
    // before, and a negative next ends the loop.
    qint64 start = m_wrapper.rowStart(firstVisibleRow());
    for (int y = kMargin; y < clip.bottom() + 1 && start >= 0; y += m_lineHeight) {
        const TextWrapper::RowResult row = m_wrapper.rowFrom(start);
        start = row.next;
        // Rows above the clip are still stepped through, since they lead to the next start, but
        // they are not laid out.
        if (y + m_lineHeight <= clip.top())
            continue;
        const auto layout = layoutRow(row.span);
        QList<QTextLayout::FormatRange> selections;
        // The part of the selection in this row, relative to the row: selection 10 to 50 in a row
        // spanning 40 to 80 gives start 0 and length 10.
        const qint64 from = std::max(selStart, row.span.begin);
        const qint64 to = std::min(selEnd, row.span.end);
        if (from < to) {
            selection.start = int(from - row.span.begin);
            selection.length = int(to - from);
            selections.append(selection);
        }
        layout->draw(&painter, QPointF(kMargin, y), selections, clip);
    }
}

qint64 ReceiveView::offsetAt(QPointF viewportPos) const
{
    return hitTest(viewportPos, false);
}

// With onCharacter it gives the character under the point, as a double click needs, otherwise the
// nearest gap between two characters, as a caret or drag needs. Points above the text give 0 and
// points below it the end.
qint64 ReceiveView::hitTest(QPointF viewportPos, bool onCharacter) const
{
    // floor, not a cast, as a cast rounds toward zero: with 16 pixel lines y = -10 is -0.875 rows,
    // which must be row -1 and not row 0.
    const qint64 rowOffset = qint64(std::floor((viewportPos.y() - kMargin) / m_lineHeight));
    const qint64 row = firstVisibleRow() + rowOffset;
    if (row < 0)
        return 0;
    if (row >= rowCount())
        return m_text.size();
    const RowSpan span = rowSpan(row);
    const auto layout = layoutRow(span);
    const int column = layout->lineAt(0).xToCursor(
        viewportPos.x() - kMargin,
        onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    return span.begin + std::clamp<qint64>(column, 0, span.end - span.begin);
}

QRectF ReceiveView::characterRect(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, m_text.size());
    const qint64 row = rowOfOffset(offset);
    const RowSpan span = rowSpan(row);
    const auto layout = layoutRow(span);
    const QTextLine line = layout->lineAt(0);
    const int column = int(std::clamp<qint64>(offset - span.begin, 0, span.end - span.begin));
    const qreal left = line.cursorToX(column);
    // The position at a row's end has no character to measure, so it gets an average width.
    const qreal right = offset < span.end ? line.cursorToX(column + 1)
                                          : left + m_wrapper.metrics().averageCharWidth();
    const qreal top = kMargin + qreal(row - firstVisibleRow()) * m_lineHeight;
    return QRectF(kMargin + left, top, std::max<qreal>(1, right - left), m_lineHeight);
}

void ReceiveView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (wrapWidth() != m_wrapper.width())
        rewrapKeepingTop(false);
    // Needed even when the width is unchanged, as a new height changes how many rows fit and so
    // the last top row.
    updateScrollRange();
}

void ReceiveView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        rewrapKeepingTop(true);
        viewport()->update();
    }
}

// Wraps again at the current width (and font), keeping the character at the
// top left in view across the new wrapping.
void ReceiveView::rewrapKeepingTop(bool fontChanged)
{
    // Taken from the old wrapping, before font or width change. Row numbers mean something else
    // after the rewrap, while a character offset still names the same character.
    const qint64 topOffset = rowSpan(firstVisibleRow()).begin;
    if (fontChanged)
        resetMetrics();
    m_wrapper.setWidth(wrapWidth());
    m_wrapper.rewrapAll();
    updateScrollRange();
    scrollToRow(rowOfOffset(topOffset));
}

bool ReceiveView::event(QEvent *event)
{
    // Ctrl+C and Ctrl+A go to the view when it has the focus, not to a
    // window shortcut that happens to use the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ReceiveView::keyPressEvent(QKeyEvent *event)
{
    const qint64 page = visibleRows();
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event->key() == Qt::Key_Up) {
        scrollToRow(m_topRow - 1);
    } else if (event->key() == Qt::Key_Down) {
        scrollToRow(m_topRow + 1);
    } else if (event->key() == Qt::Key_PageUp) {
        scrollToRow(m_topRow - page);
    } else if (event->key() == Qt::Key_PageDown) {
        scrollToRow(m_topRow + page);
    } else if (event->key() == Qt::Key_Home) {
        scrollToRow(0);
    } else if (event->key() == Qt::Key_End) {
        scrollToRow(maxTopRow());
    } else {
        // Locked: typed text, Backspace, Delete, Enter and paste do nothing.
        event->ignore();
        return;
    }
    event->accept();
}

void ReceiveView::wheelEvent(QWheelEvent *event)
{
    if (!m_barScaled) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // The scroll bar would move in proportion; the wheel moves rows.
    const int notches = event->angleDelta().y() / 120;
    scrollToRow(m_topRow - qint64(notches) * QApplication::wheelScrollLines());
    event->accept();
}

void ReceiveView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Shift keeps the old anchor and extends the selection to the click; a plain click puts both
    // ends there and so clears it.
    setCursorFromDrag(event->position(), event->modifiers() & Qt::ShiftModifier);
}

void ReceiveView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Kept for the timer, which has no mouse position of its own when the pointer rests outside
    // the view.
    m_dragPos = event->position();
    const bool outside = m_dragPos.y() < 0 || m_dragPos.y() >= viewport()->height();
    // Started only if idle, since starting it again on each mouse move would put off the next
    // tick.
    if (outside && !m_autoScroll.isActive())
        m_autoScroll.start(kAutoScrollMs, this);
    else if (!outside)
        m_autoScroll.stop();
    setCursorFromDrag(m_dragPos, true);
}

void ReceiveView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    m_autoScroll.stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the platform has a primary selection, as X11 does, releasing the button fills it for a
    // middle click paste, within the same limit as copy().
    if (hasSelection() && clipboard->supportsSelection() &&
        selectionEnd() - selectionStart() <= kCopyLimit)
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ReceiveView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        selectWordAt(hitTest(event->position(), true));
}

void ReceiveView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_autoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    scrollToRow(m_topRow + (m_dragPos.y() < 0 ? -1 : 1));
    // After the scroll the same point lies over another row, so the selection grows with each
    // tick.
    setCursorFromDrag(m_dragPos, true);
}

void ReceiveView::setCursorFromDrag(QPointF pos, bool extend)
{
    const qint64 offset = offsetAt(pos);
    setSelection(extend ? m_anchor : offset, offset);
}

// Selects the run of letters and digits at offset ("FC" in hex text), or the
// single other character there.
void ReceiveView::selectWordAt(qint64 offset)
{
    if (offset >= m_text.size()) {
        setSelection(m_text.size(), m_text.size());
        return;
    }
    // Fetches only the surroundings, so a double click in a text without breaks stays cheap.
    // Offsets stay absolute and isWord() subtracts from.
    const qint64 from = std::max<qint64>(0, offset - kBoundaryWindow);
    const QString around = text(from, offset + kBoundaryWindow + 1);
    auto isWord = [&](qint64 i) {
        const QChar c = around.at(i - from);
        return c.isLetterOrNumber() || c == u'_';
    };
    const qint64 end0 = from + around.size();
    qint64 begin = offset;
    qint64 end = offset + 1;
    // In "AB 02 FC " a click at offset 7 grows to 6 and 8, selecting "FC"; on the space at offset
    // 5 only that space is selected.
    if (isWord(offset)) {
        while (begin > from && isWord(begin - 1))
            --begin;
        while (end < end0 && end - offset < kBoundaryWindow && isWord(end))
            ++end;
    }
    setSelection(begin, end);
}

void ReceiveView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ReceiveAreaMenu"));
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &ReceiveView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *selectAllAction = menu.addAction(tr("Select &All"), this, &ReceiveView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!m_text.isEmpty());
    menu.addSeparator();
    QAction *saveAction = menu.addAction(tr("&Save As…"), this, &ReceiveView::saveAs);
    saveAction->setEnabled(!m_text.isEmpty());
    menu.addSeparator();
    // Only asks for clearing: the entry emits clearRequested and leaves it to the receiver to act
    // on it.
    QAction *clearAction = menu.addAction(tr("C&lear"), this, &ReceiveView::clearRequested);
    clearAction->setEnabled(!m_text.isEmpty());
    // What the owner added with addAction() (the protocol trace) follows.
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
    // The menu key opens the menu at the caret when it is in view.
    QPoint at = event->globalPos();
    // The caret may have been scrolled away, and then the menu opens at the position Qt gave the
    // event.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRectF caret = characterRect(m_cursor);
        if (viewport()->rect().contains(caret.center().toPoint()))
            at = viewport()->mapToGlobal(caret.bottomLeft().toPoint());
    }
    menu.exec(at);
}

void ReceiveView::setSaveFileChooser(SaveFileChooser chooser)
{
    m_chooseSaveFile = std::move(chooser);
}

void ReceiveView::saveAs()
{
    // A chooser that was set takes the place of the built-in dialog. No target, or one with an
    // empty path, ends the save quietly.
    const std::optional<SaveTarget> target =
        m_chooseSaveFile ? m_chooseSaveFile(this) : ReceiveSave::ask(this);
    if (!target || target->path.isEmpty())
        return;
    QString reason;
    // A failure without a reason shows no message; one with a reason is reported together with the
    // path.
    if (!saveTo(*target, &reason) && !reason.isEmpty())
        ReceiveSave::reportFailure(this, target->path, reason);
}

bool ReceiveView::saveTo(const SaveTarget &target, QString *reason)
{
    return ReceiveSave::write(this, m_text, target, reason);
}

} // namespace rfid::widgets
