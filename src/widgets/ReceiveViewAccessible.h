#pragma once

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <utility>

namespace rfid::widgets {

class ReceiveView;

// What a screen reader sees of a ReceiveView: a read-only, multi-line,
// selectable text with the view's wrapped rows as its lines.
class ReceiveViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReceiveViewAccessible(ReceiveView *view);

    // Registers the factory that gives every ReceiveView this interface;
    // once per process, on the first call.
    static void install();

    // The interface counts characters in int. A text longer than that is
    // seen through a window of INT_MAX characters around the caret: offset 0
    // of the interface is character windowStart() of the view.
    static qint64 windowStart(const ReceiveView &view);
    static int toWindow(const ReceiveView &view, qint64 offset);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override;

    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    using Unit = std::pair<qint64, qint64>; // [first, second), view offsets

    ReceiveView *view() const;
    qint64 fromWindow(int offset) const { return windowStart(*view()) + offset; }
    QString unitText(Unit unit, int *startOffset, int *endOffset) const;
    Unit unitAt(qint64 offset, QAccessible::TextBoundaryType type) const;
    Unit lineAt(qint64 offset) const;
    Unit paragraphAt(qint64 offset) const;
    Unit boundaryAt(qint64 offset, QTextBoundaryFinder::BoundaryType type) const;
};

} // namespace rfid::widgets
