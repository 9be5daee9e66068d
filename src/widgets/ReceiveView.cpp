#include "widgets/ReceiveView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rfid::widgets {

namespace {

// Space between the frame and the text, in pixels, as in Qt's text edits.
constexpr int kMargin = 4;
// A row that never reaches the width (a flood of spaces or of zero-width
// characters) is cut after this many characters, so that neither the
// wrapping of the last row nor the layout of a visible row can grow without end.
constexpr qsizetype kMaxRowLength = 4096;
// Tab stops every eight average characters, as in a Windows text box.
constexpr int kTabStopChars = 8;
// Word and sentence boundaries for screen readers are looked for this many
// characters either side of the offset at most; hex text is one endless line.
constexpr qsizetype kBoundaryWindow = 4096;
constexpr int kAutoScrollMs = 50;

qint32 toFixed(qreal pixels)
{
    return qint32(std::lround(pixels * 64));
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The layout would end the row at these; they are drawn and measured as spaces.
bool isLayoutSeparator(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

void ReceiveView::TextStore::append(QStringView text)
{
    if (!m_wide) {
        char16_t all = 0;
        for (const char16_t *c = text.utf16(), *end = c + text.size(); c != end; ++c)
            all |= *c;
        if (all < 256) {
            m_latin1.append(text.toLatin1());
            return;
        }
        m_utf16 = QString::fromLatin1(m_latin1);
        m_latin1 = QByteArray();
        m_wide = true;
    }
    m_utf16.append(text);
}

void ReceiveView::TextStore::clear()
{
    m_latin1 = QByteArray();
    m_utf16 = QString();
    m_wide = false;
}

QString ReceiveView::TextStore::mid(qsizetype position, qsizetype length) const
{
    if (m_wide)
        return m_utf16.mid(position, length);
    return QString::fromLatin1(m_latin1.constData() + position, length);
}

QString ReceiveView::TextStore::toString() const
{
    return m_wide ? m_utf16 : QString::fromLatin1(m_latin1);
}

QString ReceiveView::text(qsizetype start, qsizetype end) const
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    end = std::clamp<qsizetype>(end, start, m_text.size());
    return m_text.mid(start, end - start);
}

ReceiveView::ReceiveView(QWidget *parent) : QAbstractScrollArea(parent), m_metrics(font())
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    installAccessibility();
    resetMetrics();
    m_width = wrapWidth();
    rewrapAll();
    updateScrollRange();
}

ReceiveView::~ReceiveView() = default;

void ReceiveView::append(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype position = m_text.size();
    const int oldLastRow = m_rowCount - 1;
    m_text.append(text);
    wrapTail();
    updateScrollRange();
    if (oldLastRow <= firstVisibleRow() + visibleRows())
        viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, int(position), text.toString());
        QAccessible::updateAccessibility(&event);
    }
}

void ReceiveView::clear()
{
    setText(QString());
}

void ReceiveView::setText(const QString &text)
{
    const QString old = QAccessible::isActive() ? m_text.toString() : QString();
    const qsizetype oldStart = selectionStart();
    const qsizetype oldEnd = selectionEnd();
    m_text.clear();
    m_text.append(text);
    m_anchor = m_cursor = 0;
    m_dragging = false;
    m_autoScroll.stop();
    rewrapAll();
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, text);
        QAccessible::updateAccessibility(&event);
    }
    notifySelection(oldStart, oldEnd);
}

void ReceiveView::setSelection(qsizetype anchor, qsizetype cursor)
{
    const qsizetype oldStart = selectionStart();
    const qsizetype oldEnd = selectionEnd();
    const qsizetype oldCursor = m_cursor;
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    m_cursor = std::clamp<qsizetype>(cursor, 0, m_text.size());
    if (m_cursor != oldCursor && QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(m_cursor));
        QAccessible::updateAccessibility(&event);
    }
    notifySelection(oldStart, oldEnd);
}

qsizetype ReceiveView::selectionStart() const
{
    return std::min(m_anchor, m_cursor);
}

qsizetype ReceiveView::selectionEnd() const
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

void ReceiveView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ReceiveView::notifySelection(qsizetype oldStart, qsizetype oldEnd)
{
    if (oldStart == selectionStart() && oldEnd == selectionEnd())
        return;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
        QAccessible::updateAccessibility(&event);
    }
    emit selectionChanged();
}

void ReceiveView::resetMetrics()
{
    m_font = font();
    m_font.setKerning(false);
    m_metrics = QFontMetricsF(m_font);
    m_lineHeight = std::max(1, QFontMetrics(m_font).lineSpacing());
    m_tabStop = std::max(64, toFixed(kTabStopChars * m_metrics.averageCharWidth()));
    for (int c = 0; c < 256; ++c)
        m_latin1Advance[c] = toFixed(m_metrics.horizontalAdvance(QString(QChar(c))));
    m_otherAdvance.clear();
}

// Advance of the character (or surrogate pair) at index, in pixels.
qint32 ReceiveView::advance(qsizetype index, int *length) const
{
    const QChar c = m_text.at(index);
    *length = 1;
    if (c.unicode() < 256)
        return m_latin1Advance[c.unicode()];
    if (isLayoutSeparator(c))
        return m_latin1Advance[u' '];
    if (c.isHighSurrogate() && index + 1 < m_text.size() && m_text.at(index + 1).isLowSurrogate()) {
        *length = 2;
        return toFixed(m_metrics.horizontalAdvance(m_text.mid(index, 2)));
    }
    auto it = m_otherAdvance.constFind(c.unicode());
    if (it == m_otherAdvance.cend())
        it = m_otherAdvance.insert(c.unicode(), toFixed(m_metrics.horizontalAdvance(QString(c))));
    return it.value();
}

ReceiveView::RowScan ReceiveView::startRow(qsizetype start) const
{
    RowScan scan;
    scan.start = scan.begin = scan.pos = start;
    // A CR that ended the text ended its row; the LF that follows it in a later
    // append belongs to that line break, not to a line of its own.
    if (start > 0 && start < m_text.size() && m_text.at(start) == u'\n' &&
        m_text.at(start - 1) == u'\r')
        scan.begin = scan.pos = start + 1;
    return scan;
}

// Scans on from scan.pos. True when the row is complete (result filled);
// false when the text ends first (result holds the row so far and scan can
// be resumed after more text is appended).
bool ReceiveView::scanRow(RowScan &scan, RowResult &result) const
{
    return m_text.isWide() ? scanChars(m_text.utf16(), scan, result)
                           : scanChars(m_text.latin1(), scan, result);
}

template<typename Char>
bool ReceiveView::scanChars(const Char *d, RowScan &scan, RowResult &result) const
{
    // The hot loop of every append: locals, so that the stores to x and i do
    // not make the compiler reload the members on each character.
    const qsizetype n = m_text.size();
    const qsizetype begin = scan.begin;
    const qsizetype limit = std::min(n, begin + kMaxRowLength);
    const qint64 width = m_width;
    const qint32 *latin1 = m_latin1Advance.data();
    qsizetype i = scan.pos;
    qsizetype breakAt = scan.breakAt;
    qint64 x = scan.x;
    for (; i < limit; ++i) {
        const char16_t c = d[i]; // Char is unsigned
        int length = 1;
        qint64 w = 0;
        if (c < 256) {
            w = latin1[c];
            if (c <= u' ') {
                if (c == u'\r' || c == u'\n') {
                    const qsizetype next = i + 1 + (c == u'\r' && i + 1 < n && d[i + 1] == u'\n');
                    result = {{begin, i}, next};
                    return true;
                }
                if (c == u' ' || c == u'\t') {
                    // White space may run past the width; the row can end after it.
                    x = c == u' ' ? x + w : (x / m_tabStop + 1) * m_tabStop;
                    breakAt = i + 1;
                    continue;
                }
            }
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 == n)
                break; // its low half comes with the next append
            w = advance(i, &length);
        }
        if (x + w > width && i > begin) {
            const qsizetype end = breakAt > begin ? breakAt : i;
            result = {{begin, end}, end};
            return true;
        }
        x += w;
        i += length - 1;
    }
    if (i >= limit && i < n) {
        result = {{begin, i}, i}; // the longest row allowed
        return true;
    }
    scan.pos = i;
    scan.breakAt = breakAt;
    scan.x = x;
    result = {{begin, n}, -1};
    return false;
}

ReceiveView::RowResult ReceiveView::rowFrom(qsizetype start) const
{
    RowScan scan = startRow(start);
    RowResult result;
    scanRow(scan, result);
    return result;
}

// Wraps what was appended since the last call, resuming the last row.
void ReceiveView::wrapTail()
{
    if (m_tail.pos == m_tail.start)
        m_tail = startRow(m_tail.start);
    RowResult result;
    while (scanRow(m_tail, result)) {
        if (m_rowCount % kRowsPerCheckpoint == 0)
            m_checkpoints.push_back(result.next);
        ++m_rowCount;
        m_tail = startRow(result.next);
    }
}

void ReceiveView::rewrapAll()
{
    std::vector<qsizetype>{0}.swap(m_checkpoints);
    m_rowCount = 1;
    m_tail = startRow(0);
    wrapTail();
}

qsizetype ReceiveView::rowStart(int row) const
{
    row = std::clamp(row, 0, m_rowCount - 1);
    const int checkpoint = row / kRowsPerCheckpoint;
    qsizetype start = m_checkpoints[size_t(checkpoint)];
    for (int r = checkpoint * kRowsPerCheckpoint; r < row; ++r)
        start = rowFrom(start).next;
    return start;
}

ReceiveView::RowSpan ReceiveView::rowSpan(int row) const
{
    return rowFrom(rowStart(row)).span;
}

int ReceiveView::rowOfOffset(qsizetype offset) const
{
    const auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset);
    const auto checkpoint = std::distance(m_checkpoints.begin(), it) - 1;
    qsizetype start = m_checkpoints[size_t(std::max<qsizetype>(checkpoint, 0))];
    int row = int(std::max<qsizetype>(checkpoint, 0)) * kRowsPerCheckpoint;
    for (;;) {
        const qsizetype next = rowFrom(start).next;
        if (next < 0 || next > offset || row + 1 >= m_rowCount)
            return row;
        start = next;
        ++row;
    }
}

qint32 ReceiveView::wrapWidth() const
{
    return toFixed(std::max(1, viewport()->width() - 2 * kMargin));
}

int ReceiveView::visibleRows() const
{
    return std::max(1, (viewport()->height() - kMargin) / m_lineHeight);
}

int ReceiveView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

void ReceiveView::scrollToRow(int row)
{
    verticalScrollBar()->setValue(row);
}

void ReceiveView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(visibleRows());
    bar->setRange(0, std::max(0, m_rowCount - visibleRows()));
}

std::unique_ptr<QTextLayout> ReceiveView::layoutRow(const RowSpan &span) const
{
    QString row = m_text.mid(span.begin, span.end - span.begin);
    for (QChar &c : row) {
        if (isLayoutSeparator(c))
            c = u' ';
    }
    auto layout = std::make_unique<QTextLayout>(row, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(m_tabStop / 64.0);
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
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    QTextLayout::FormatRange selection;
    selection.format.setBackground(palette().brush(QPalette::Highlight));
    selection.format.setForeground(palette().brush(QPalette::HighlightedText));

    qsizetype start = rowStart(firstVisibleRow());
    for (int y = kMargin; y < clip.bottom() + 1 && start >= 0; y += m_lineHeight) {
        const RowResult row = rowFrom(start);
        start = row.next;
        if (y + m_lineHeight <= clip.top())
            continue;
        const auto layout = layoutRow(row.span);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selStart, row.span.begin);
        const qsizetype to = std::min(selEnd, row.span.end);
        if (from < to) {
            selection.start = int(from - row.span.begin);
            selection.length = int(to - from);
            selections.append(selection);
        }
        layout->draw(&painter, QPointF(kMargin, y), selections, clip);
    }
}

qsizetype ReceiveView::offsetAt(QPointF viewportPos) const
{
    return hitTest(viewportPos, false);
}

qsizetype ReceiveView::hitTest(QPointF viewportPos, bool onCharacter) const
{
    const qreal rowOffset = std::floor((viewportPos.y() - kMargin) / m_lineHeight);
    const qreal row = firstVisibleRow() + rowOffset;
    if (row < 0)
        return 0;
    if (row >= m_rowCount)
        return m_text.size();
    const RowSpan span = rowSpan(int(row));
    const auto layout = layoutRow(span);
    const int column = layout->lineAt(0).xToCursor(
        viewportPos.x() - kMargin,
        onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    return span.begin + std::clamp<qsizetype>(column, 0, span.end - span.begin);
}

QRectF ReceiveView::characterRect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    const int row = rowOfOffset(offset);
    const RowSpan span = rowSpan(row);
    const auto layout = layoutRow(span);
    const QTextLine line = layout->lineAt(0);
    const int column = int(std::clamp<qsizetype>(offset - span.begin, 0, span.end - span.begin));
    const qreal left = line.cursorToX(column);
    const qreal right =
        offset < span.end ? line.cursorToX(column + 1) : left + m_metrics.averageCharWidth();
    const qreal top = kMargin + qreal(row - firstVisibleRow()) * m_lineHeight;
    return QRectF(kMargin + left, top, std::max<qreal>(1, right - left), m_lineHeight);
}

void ReceiveView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const qint32 width = wrapWidth();
    if (width != m_width) {
        // Keep the character at the top left in view across the new wrapping.
        const qsizetype topOffset = rowSpan(firstVisibleRow()).begin;
        m_width = width;
        rewrapAll();
        updateScrollRange();
        scrollToRow(rowOfOffset(topOffset));
    }
    updateScrollRange();
}

void ReceiveView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        const qsizetype topOffset = rowSpan(firstVisibleRow()).begin;
        resetMetrics();
        rewrapAll();
        updateScrollRange();
        scrollToRow(rowOfOffset(topOffset));
        viewport()->update();
    }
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
    QScrollBar *bar = verticalScrollBar();
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event->key() == Qt::Key_Home) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->key() == Qt::Key_End) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        // Locked: typed text, Backspace, Delete, Enter and paste do nothing.
        event->ignore();
        return;
    }
    event->accept();
}

void ReceiveView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    setCursorFromDrag(event->position(), event->modifiers() & Qt::ShiftModifier);
}

void ReceiveView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPos = event->position();
    const bool outside = m_dragPos.y() < 0 || m_dragPos.y() >= viewport()->height();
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
    if (hasSelection() && clipboard->supportsSelection())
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
    QScrollBar *bar = verticalScrollBar();
    bar->triggerAction(m_dragPos.y() < 0 ? QAbstractSlider::SliderSingleStepSub
                                         : QAbstractSlider::SliderSingleStepAdd);
    setCursorFromDrag(m_dragPos, true);
}

void ReceiveView::setCursorFromDrag(QPointF pos, bool extend)
{
    const qsizetype offset = offsetAt(pos);
    setSelection(extend ? m_anchor : offset, offset);
}

// Selects the run of letters and digits at offset ("FC" in hex text), or the
// single other character there.
void ReceiveView::selectWordAt(qsizetype offset)
{
    auto isWord = [this](qsizetype i) {
        const QChar c = m_text.at(i);
        return c.isLetterOrNumber() || c == u'_';
    };
    if (offset >= m_text.size()) {
        setSelection(m_text.size(), m_text.size());
        return;
    }
    qsizetype begin = offset;
    qsizetype end = offset + 1;
    if (isWord(offset)) {
        while (begin > 0 && offset - begin < kBoundaryWindow && isWord(begin - 1))
            --begin;
        while (end < m_text.size() && end - offset < kBoundaryWindow && isWord(end))
            ++end;
    }
    setSelection(begin, end);
}

void ReceiveView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"));
    connect(copyAction, &QAction::triggered, this, &ReceiveView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    menu.addSeparator();
    QAction *selectAllAction = menu.addAction(tr("Select &All"));
    connect(selectAllAction, &QAction::triggered, this, &ReceiveView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!m_text.isEmpty());
    // What the owner added with addAction() (the protocol trace) follows.
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
    menu.exec(event->globalPos());
}

namespace {

// What a screen reader sees: a read-only, multi-line, selectable text with
// the view's wrapped rows as its lines.
class ReceiveViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReceiveViewAccessible(ReceiveView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->text();
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && view()->hasSelection()) {
            *startOffset = int(view()->selectionStart());
            *endOffset = int(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        view()->setSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            view()->setSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return int(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->setSelection(position, position); }

    QString text(int startOffset, int endOffset) const override
    {
        return view()->text(startOffset, endOffset);
    }
    int characterCount() const override
    {
        return int(std::min<qsizetype>(view()->length(), std::numeric_limits<int>::max()));
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        return unitText(unitAt(offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        const Unit at = unitAt(offset, type);
        return unitText(at.first > 0 ? unitAt(at.first - 1, type) : Unit{0, 0}, startOffset,
                        endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        const Unit at = unitAt(offset, type);
        const qsizetype n = view()->length();
        return unitText(at.second < n ? unitAt(at.second, type) : Unit{n, n}, startOffset,
                        endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const QRectF r = view()->characterRect(offset);
        return QRect(view()->viewport()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return int(view()->offsetAt(local));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override
    {
        const int row = view()->rowOfOffset(startIndex);
        const int first = view()->firstVisibleRow();
        if (row < first || row >= first + view()->verticalScrollBar()->pageStep())
            view()->scrollToRow(row);
    }
    QString attributes(int /*offset*/, int *startOffset, int *endOffset) const override
    {
        // One font and colour throughout.
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    using Unit = std::pair<qsizetype, qsizetype>; // [first, second)

    ReceiveView *view() const { return static_cast<ReceiveView *>(object()); }

    QString unitText(Unit unit, int *startOffset, int *endOffset) const
    {
        *startOffset = int(unit.first);
        *endOffset = int(unit.second);
        return view()->text(unit.first, unit.second);
    }

    Unit unitAt(qsizetype offset, QAccessible::TextBoundaryType type) const
    {
        const ReceiveView *v = view();
        const qsizetype n = v->length();
        offset = std::clamp<qsizetype>(offset, 0, n);
        if (type == QAccessible::NoBoundary)
            return {0, n};
        if (type == QAccessible::LineBoundary)
            return lineAt(offset);
        if (offset == n)
            return {n, n};
        switch (type) {
        case QAccessible::CharBoundary:
            return {offset, offset + 1 +
                                (v->at(offset).isHighSurrogate() && offset + 1 < n &&
                                 v->at(offset + 1).isLowSurrogate())};
        case QAccessible::ParagraphBoundary:
            return paragraphAt(offset);
        case QAccessible::SentenceBoundary:
            return boundaryAt(offset, QTextBoundaryFinder::Sentence);
        default:
            return boundaryAt(offset, QTextBoundaryFinder::Word);
        }
    }

    // A wrapped row with its line break.
    Unit lineAt(qsizetype offset) const
    {
        const int row = view()->rowOfOffset(offset);
        const qsizetype begin = std::min(view()->rowSpan(row).begin, offset);
        const qsizetype end =
            row + 1 < view()->rowCount() ? view()->rowSpan(row + 1).begin : view()->length();
        return {begin, std::max(end, begin)};
    }

    // From one line break to the next, the second one included.
    Unit paragraphAt(qsizetype offset) const
    {
        const ReceiveView *v = view();
        const qsizetype n = v->length();
        qsizetype begin = offset;
        while (begin > 0 && !isLineBreak(v->at(begin - 1)))
            --begin;
        qsizetype end = offset;
        while (end < n && !isLineBreak(v->at(end)))
            ++end;
        if (end < n)
            end += (v->at(end) == u'\r' && end + 1 < n && v->at(end + 1) == u'\n') ? 2 : 1;
        return {begin, end};
    }

    Unit boundaryAt(qsizetype offset, QTextBoundaryFinder::BoundaryType type) const
    {
        const qsizetype from = std::max<qsizetype>(0, offset - kBoundaryWindow);
        const qsizetype to = std::min(view()->length(), offset + kBoundaryWindow);
        QTextBoundaryFinder finder(type, view()->text(from, to));
        finder.setPosition(offset - from);
        qsizetype begin = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        finder.setPosition(offset - from);
        qsizetype end = finder.toNextBoundary();
        begin = begin < 0 ? 0 : begin;
        end = end < 0 ? to - from : end;
        return {from + begin, from + end};
    }
};

QAccessibleInterface *receiveViewAccessibleFactory(const QString &className, QObject *object)
{
    if (object && object->isWidgetType() &&
        className == QLatin1StringView(ReceiveView::staticMetaObject.className()))
        return new ReceiveViewAccessible(static_cast<ReceiveView *>(object));
    return nullptr;
}

} // namespace

void ReceiveView::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&receiveViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace rfid::widgets
