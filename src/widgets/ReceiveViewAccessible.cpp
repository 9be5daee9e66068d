#include "widgets/ReceiveViewAccessible.h"

#include "widgets/ReceiveView.h"

#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace rfid::widgets {

namespace {

// Word and sentence boundaries are looked for this many characters either
// side of the offset at most; hex text is one endless line.
constexpr qsizetype kBoundaryWindow = 4096;

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

QAccessibleInterface *receiveViewAccessibleFactory(const QString &className, QObject *object)
{
    if (object && object->isWidgetType() &&
        className == QLatin1StringView(ReceiveView::staticMetaObject.className()))
        return new ReceiveViewAccessible(static_cast<ReceiveView *>(object));
    return nullptr;
}

} // namespace

ReceiveViewAccessible::ReceiveViewAccessible(ReceiveView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

void ReceiveViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&receiveViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ReceiveView *ReceiveViewAccessible::view() const
{
    return static_cast<ReceiveView *>(object());
}

void *ReceiveViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ReceiveViewAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString ReceiveViewAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return view()->text();
    return QAccessibleWidget::text(t);
}

void ReceiveViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && view()->hasSelection()) {
        *startOffset = int(view()->selectionStart());
        *endOffset = int(view()->selectionEnd());
    }
}

int ReceiveViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void ReceiveViewAccessible::addSelection(int startOffset, int endOffset)
{
    view()->setSelection(startOffset, endOffset);
}

void ReceiveViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
}

void ReceiveViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelection(startOffset, endOffset);
}

int ReceiveViewAccessible::cursorPosition() const
{
    return int(view()->cursorPosition());
}

void ReceiveViewAccessible::setCursorPosition(int position)
{
    view()->setSelection(position, position);
}

QString ReceiveViewAccessible::text(int startOffset, int endOffset) const
{
    return view()->text(startOffset, endOffset);
}

int ReceiveViewAccessible::characterCount() const
{
    return int(std::min<qsizetype>(view()->length(), std::numeric_limits<int>::max()));
}

QString ReceiveViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                            int *startOffset, int *endOffset) const
{
    return unitText(unitAt(offset, type), startOffset, endOffset);
}

QString ReceiveViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                                int *startOffset, int *endOffset) const
{
    const Unit at = unitAt(offset, type);
    return unitText(at.first > 0 ? unitAt(at.first - 1, type) : Unit{0, 0}, startOffset, endOffset);
}

QString ReceiveViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                               int *startOffset, int *endOffset) const
{
    const Unit at = unitAt(offset, type);
    const qsizetype n = view()->length();
    return unitText(at.second < n ? unitAt(at.second, type) : Unit{n, n}, startOffset, endOffset);
}

QRect ReceiveViewAccessible::characterRect(int offset) const
{
    const QRectF r = view()->characterRect(offset);
    return QRect(view()->viewport()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
}

int ReceiveViewAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return int(view()->offsetAt(local));
}

void ReceiveViewAccessible::scrollToSubstring(int startIndex, int /*endIndex*/)
{
    const int row = view()->rowOfOffset(startIndex);
    const int first = view()->firstVisibleRow();
    if (row < first || row >= first + view()->verticalScrollBar()->pageStep())
        view()->scrollToRow(row);
}

QString ReceiveViewAccessible::attributes(int /*offset*/, int *startOffset, int *endOffset) const
{
    // One font and colour throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

QString ReceiveViewAccessible::unitText(Unit unit, int *startOffset, int *endOffset) const
{
    *startOffset = int(unit.first);
    *endOffset = int(unit.second);
    return view()->text(unit.first, unit.second);
}

ReceiveViewAccessible::Unit ReceiveViewAccessible::unitAt(qsizetype offset,
                                                          QAccessible::TextBoundaryType type) const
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
ReceiveViewAccessible::Unit ReceiveViewAccessible::lineAt(qsizetype offset) const
{
    const int row = view()->rowOfOffset(offset);
    const qsizetype begin = std::min(view()->rowSpan(row).begin, offset);
    const qsizetype end =
        row + 1 < view()->rowCount() ? view()->rowSpan(row + 1).begin : view()->length();
    return {begin, std::max(end, begin)};
}

// From one line break to the next, the second one included.
ReceiveViewAccessible::Unit ReceiveViewAccessible::paragraphAt(qsizetype offset) const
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

ReceiveViewAccessible::Unit
ReceiveViewAccessible::boundaryAt(qsizetype offset, QTextBoundaryFinder::BoundaryType type) const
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

} // namespace rfid::widgets
