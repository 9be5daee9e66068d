#include "widgets/ReceiveView.h"

#include "core/CodePage.h"
#include "core/TextError.h"
#include "widgets/ReceiveViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace rfid::widgets {

namespace {

// Space between the frame and the text, in pixels, as in Qt's text edits.
constexpr int kMargin = 4;
// Word boundaries for a double click are looked for this many characters
// either side at most; hex text is one endless line.
constexpr qsizetype kBoundaryWindow = 4096;
constexpr int kAutoScrollMs = 50;

} // namespace

QString ReceiveView::text(qsizetype start, qsizetype end) const
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    end = std::clamp<qsizetype>(end, start, m_text.size());
    return m_text.mid(start, end - start);
}

ReceiveView::ReceiveView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    ReceiveViewAccessible::install();
    resetMetrics();
    m_wrapper.setWidth(wrapWidth());
    m_wrapper.rewrapAll();
    updateScrollRange();
}

ReceiveView::~ReceiveView() = default;

void ReceiveView::append(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype position = m_text.size();
    const int oldLastRow = rowCount() - 1;
    const bool follow = isFollowingEnd();
    m_text.append(text);
    m_wrapper.wrapTail();
    updateScrollRange();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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
    m_wrapper.rewrapAll();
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
    m_wrapper.setFont(font());
    m_lineHeight = std::max(1, QFontMetrics(m_wrapper.font()).lineSpacing());
}

qint32 ReceiveView::wrapWidth() const
{
    return TextWrapper::toFixed(std::max(1, viewport()->width() - 2 * kMargin));
}

int ReceiveView::visibleRows() const
{
    return std::max(1, (viewport()->height() - kMargin) / m_lineHeight);
}

// As in a terminal: while the end is in view, new text keeps it in view. A
// user who has scrolled up to read, or who holds a selection, is left where
// they are; scrolling back to the end follows again.
bool ReceiveView::isFollowingEnd() const
{
    return !hasSelection() && verticalScrollBar()->value() == verticalScrollBar()->maximum();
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
    bar->setRange(0, std::max(0, rowCount() - visibleRows()));
}

std::unique_ptr<QTextLayout> ReceiveView::layoutRow(const RowSpan &span) const
{
    QString row = m_text.mid(span.begin, span.end - span.begin);
    for (QChar &c : row) {
        if (TextWrapper::isLayoutSeparator(c))
            c = u' ';
    }
    auto layout = std::make_unique<QTextLayout>(row, m_wrapper.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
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
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    QTextLayout::FormatRange selection;
    selection.format.setBackground(palette().brush(QPalette::Highlight));
    selection.format.setForeground(palette().brush(QPalette::HighlightedText));

    qsizetype start = m_wrapper.rowStart(firstVisibleRow());
    for (int y = kMargin; y < clip.bottom() + 1 && start >= 0; y += m_lineHeight) {
        const TextWrapper::RowResult row = m_wrapper.rowFrom(start);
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
    if (row >= rowCount())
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
    const qsizetype topOffset = rowSpan(firstVisibleRow()).begin;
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
    menu.setObjectName(QStringLiteral("ReceiveAreaMenu"));
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &ReceiveView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *selectAllAction = menu.addAction(tr("Select &All"), this, &ReceiveView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!m_text.isEmpty());
    menu.addSeparator();
    QAction *saveAction = menu.addAction(tr("&Save As\u2026"), this, &ReceiveView::saveAs);
    saveAction->setEnabled(!m_text.isEmpty());
    menu.addSeparator();
    QAction *clearAction = menu.addAction(tr("C&lear"), this, &ReceiveView::clearRequested);
    clearAction->setEnabled(!m_text.isEmpty());
    // What the owner added with addAction() (the protocol trace) follows.
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
    // The menu key opens the menu at the caret when it is in view.
    QPoint at = event->globalPos();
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

QString ReceiveView::askSaveFile(QWidget *parent)
{
    return QFileDialog::getSaveFileName(parent, tr("Save Receive Area"), QString(),
                                        tr("Text files (*.txt);;All files (*)"));
}

void ReceiveView::saveAs()
{
    const QString path = m_chooseSaveFile ? m_chooseSaveFile(this) : askSaveFile(this);
    if (path.isEmpty())
        return;
    QString reason;
    if (saveTo(path, &reason))
        return;
    QMessageBox box(QMessageBox::NoIcon, tr("Error"),
                    tr("The Receive Area was not saved to %1.").arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setInformativeText(tr("%1\nThe Receive Area keeps everything it shows.").arg(reason));
    box.setAccessibleName(box.windowTitle());
    box.exec();
}

bool ReceiveView::saveTo(const QString &path, QString *reason) const
{
    QByteArray bytes;
    try {
        // Hex text is ASCII; plain text goes back to the bytes it was made of.
        bytes = core::CodePage::encode(m_text.toString());
    } catch (const core::TextError &e) {
        *reason = e.message();
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *reason = file.errorString();
    return false;
}

} // namespace rfid::widgets
