/*
 * Answers a screen reader's text queries from a ReceiveView and turns its requests into selection,
 * caret and scroll calls on that view. Offsets coming in pass through fromWindow() and those going
 * out through toWindow(), since the interface counts in int and the view in qint64. The window
 * between the two is worked out from the caret on each call and not stored, so in a text longer
 * than INT_MAX a caret move changes which character an offset means. The at, before and after
 * queries share unitAt() to find a range of view offsets and unitText() to clip and read it.
 */
#include "widgets/ReceiveViewAccessible.h"

#include "widgets/ReceiveView.h"

#include <algorithm>
#include <limits>

namespace rfid::widgets {

namespace {

// Held as qint64 so that sums and comparisons with view offsets are done in 64 bits.
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
// Word and sentence boundaries are looked for this many characters either
// side of the offset at most, paragraph ends (line breaks) sixteen times as
// far: hex text is one endless line.
constexpr qint64 kBoundaryWindow = 4096;
constexpr qint64 kParagraphWindow = 16 * kBoundaryWindow;

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

QAccessibleInterface *receiveViewAccessibleFactory(const QString &className, QObject *object)
{
    // The class name is checked before the cast, as Qt offers a factory objects of other classes
    // too; nullptr lets it go on looking. Qt owns the interface returned.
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
    // A function-local static runs its initialiser once, so repeated calls do not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&receiveViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

qint64 ReceiveViewAccessible::windowStart(const ReceiveView &view)
{
    const qint64 n = view.length();
    if (n <= kIntMax)
        return 0;
    // Centres the window on the caret, then pushes it back inside the text. With n = 3,000,000,000
    // and the caret at 2,000,000,000 the centred start would be 926,258,177, but the clamp stops
    // at n - kIntMax = 852,516,353, so the window ends exactly at the end of the text.
    return std::clamp<qint64>(view.cursorPosition() - kIntMax / 2, 0, n - kIntMax);
}

int ReceiveViewAccessible::toWindow(const ReceiveView &view, qint64 offset)
{
    // An offset outside the window lands on its nearer edge, so a selection that reaches beyond it
    // is reported cut short.
    return int(std::clamp<qint64>(offset - windowStart(view), 0, kIntMax));
}

ReceiveView *ReceiveViewAccessible::view() const
{
    return static_cast<ReceiveView *>(object());
}

void *ReceiveViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast has to come before the conversion to void *: the text interface is a second base
    // class, and its address differs from that of the object's first base.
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
    if (t != QAccessible::Value)
        return QAccessibleWidget::text(t);
    // The whole text while it is of a size that copies; then the paragraph
    // around the caret.
    if (view()->length() <= ReceiveView::kCopyLimit)
        return view()->text();
    const Unit around = paragraphAt(view()->cursorPosition());
    return view()->text(around.first, around.second);
}

void ReceiveViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // Any other index, or no selection, leaves both offsets at 0.
    if (selectionIndex == 0 && view()->hasSelection()) {
        *startOffset = toWindow(*view(), view()->selectionStart());
        *endOffset = toWindow(*view(), view()->selectionEnd());
    }
}

int ReceiveViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void ReceiveViewAccessible::addSelection(int startOffset, int endOffset)
{
    // The view holds one selection, so adding one replaces it. The end offset becomes the caret;
    // both offsets are converted before the call, while the window they refer to still stands.
    view()->setSelection(fromWindow(startOffset), fromWindow(endOffset));
}

void ReceiveViewAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto the caret, which stays where it is.
    if (selectionIndex == 0)
        view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
}

void ReceiveViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelection(fromWindow(startOffset), fromWindow(endOffset));
}

int ReceiveViewAccessible::cursorPosition() const
{
    return toWindow(*view(), view()->cursorPosition());
}

void ReceiveViewAccessible::setCursorPosition(int position)
{
    view()->setSelection(fromWindow(position), fromWindow(position));
}

QString ReceiveViewAccessible::text(int startOffset, int endOffset) const
{
    const qint64 start = fromWindow(startOffset);
    // Limits one request to kCopyLimit characters, however long the range asked for.
    return view()->text(start, std::min(fromWindow(endOffset), start + ReceiveView::kCopyLimit));
}

int ReceiveViewAccessible::characterCount() const
{
    return int(std::min(view()->length() - windowStart(*view()), kIntMax));
}

QString ReceiveViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                            int *startOffset, int *endOffset) const
{
    return unitText(unitAt(fromWindow(offset), type), startOffset, endOffset);
}

QString ReceiveViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                                int *startOffset, int *endOffset) const
{
    const Unit at = unitAt(fromWindow(offset), type);
    // The unit before is the one holding the character just ahead of the current unit. In "ab cd"
    // the word at offset 3 is [3, 5), so offset 2 is looked up and gives the space, [2, 3).
    return unitText(at.first > 0 ? unitAt(at.first - 1, type) : Unit{0, 0}, startOffset, endOffset);
}

QString ReceiveViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                               int *startOffset, int *endOffset) const
{
    const Unit at = unitAt(fromWindow(offset), type);
    const qint64 n = view()->length();
    // A unit's end is exclusive, so it is already the first character of the next one.
    return unitText(at.second < n ? unitAt(at.second, type) : Unit{n, n}, startOffset, endOffset);
}

QRect ReceiveViewAccessible::characterRect(int offset) const
{
    const QRectF r = view()->characterRect(fromWindow(offset));
    return QRect(view()->viewport()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
}

int ReceiveViewAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return toWindow(*view(), view()->offsetAt(local));
}

void ReceiveViewAccessible::scrollToSubstring(int startIndex, int /*endIndex*/)
{
    const qint64 row = view()->rowOfOffset(fromWindow(startIndex));
    const qint64 first = view()->firstVisibleRow();
    // Scrolls only when the row is out of view, so reading along visible text does not move it.
    if (row < first || row >= first + view()->visibleRows())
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
    *startOffset = toWindow(*view(), unit.first);
    *endOffset = toWindow(*view(), unit.second);
    // Reads back through the clipped offsets, so that the text returned matches the range
    // reported.
    return view()->text(fromWindow(*startOffset), fromWindow(*endOffset));
}

ReceiveViewAccessible::Unit ReceiveViewAccessible::unitAt(qint64 offset,
                                                          QAccessible::TextBoundaryType type) const
{
    const qint64 n = view()->length();
    offset = std::clamp<qint64>(offset, 0, n);
    if (type == QAccessible::NoBoundary) {
        const qint64 start = windowStart(*view());
        return {start, std::min(n, start + ReceiveView::kCopyLimit)};
    }
    // Comes before the end-of-text case, because a caret at the very end still sits on the last
    // row. The cases below need a character at offset.
    if (type == QAccessible::LineBoundary)
        return lineAt(offset);
    if (offset == n)
        return {n, n};
    switch (type) {
    case QAccessible::CharBoundary:
        return {offset, offset + 1}; // every character is one UTF-16 unit
    case QAccessible::ParagraphBoundary:
        return paragraphAt(offset);
    case QAccessible::SentenceBoundary:
        return boundaryAt(offset, QTextBoundaryFinder::Sentence);
    default:
        return boundaryAt(offset, QTextBoundaryFinder::Word);
    }
}

// A wrapped row with its line break.
ReceiveViewAccessible::Unit ReceiveViewAccessible::lineAt(qint64 offset) const
{
    const qint64 row = view()->rowOfOffset(offset);
    // A row's span can begin past offset, where it skips the LF of a CR LF that arrived in two
    // appends; the unit must still contain offset.
    const qint64 begin = std::min(view()->rowSpan(row).begin, offset);
    const qint64 end =
        row + 1 < view()->rowCount() ? view()->rowSpan(row + 1).begin : view()->length();
    return {begin, std::max(end, begin)};
}

// From one line break to the next, the second one included; at most
// kParagraphWindow characters either side.
ReceiveViewAccessible::Unit ReceiveViewAccessible::paragraphAt(qint64 offset) const
{
    const qint64 n = view()->length();
    const qint64 from = std::max<qint64>(0, offset - kParagraphWindow);
    // The two extra characters leave room for a CR LF right at the window's limit.
    const QString around = view()->text(from, offset + kParagraphWindow + 2);
    const qint64 to = from + around.size();
    auto at = [&](qint64 i) { return around.at(i - from); };
    qint64 begin = offset;
    while (begin > from && !isLineBreak(at(begin - 1)))
        --begin;
    qint64 end = offset;
    while (end < to && end - offset < kParagraphWindow && !isLineBreak(at(end)))
        ++end;
    if (end < to && isLineBreak(at(end)))
        end += (at(end) == u'\r' && end + 1 < to && at(end + 1) == u'\n') ? 2 : 1;
    return {begin, std::min(end, n)};
}

ReceiveViewAccessible::Unit
ReceiveViewAccessible::boundaryAt(qint64 offset, QTextBoundaryFinder::BoundaryType type) const
{
    const qint64 from = std::max<qint64>(0, offset - kBoundaryWindow);
    const qint64 to = std::min(view()->length(), offset + kBoundaryWindow);
    QTextBoundaryFinder finder(type, view()->text(from, to));
    finder.setPosition(offset - from);
    qint64 begin = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
    // toPreviousBoundary() moves the finder, so it is put back before looking forward.
    finder.setPosition(offset - from);
    qint64 end = finder.toNextBoundary();
    // The finder gives -1 when it finds no boundary; the window's edge then stands in.
    begin = begin < 0 ? 0 : begin;
    end = end < 0 ? to - from : end;
    return {from + begin, from + end};
}

} // namespace rfid::widgets
