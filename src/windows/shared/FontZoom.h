#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace rfid::windows {

// Ctrl+plus, Ctrl+minus and Ctrl+0 anywhere in a window make the font of its
// text areas larger, smaller, or as it was built, one point a step within
// kSmallest to kLargest points. Each area keeps its own face; all of them
// take the same size.
class FontZoom : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSmallest = 6;
    static constexpr int kLargest = 48;

    // The areas' sizes as built are the size Ctrl+0 brings back; the first
    // area's is the one counted from.
    FontZoom(QWidget *window, const QList<QWidget *> &areas);

    // The areas' size in points now.
    int pointSize() const { return m_points; }
    int builtPointSize() const { return m_builtPoints; }
    // Sets the areas' size, within the bounds.
    void setPointSize(int points);

    void zoomIn() { setPointSize(m_points + 1); }
    void zoomOut() { setPointSize(m_points - 1); }
    void resetSize() { setPointSize(m_builtPoints); }

signals:
    // The size changed by a key; isBuilt when it is the size as built again.
    void pointSizeChosen(int points, bool isBuilt);
    // The areas' size changed, by a key or by setPointSize().
    void pointSizeChanged(int points);

private:
    QList<QPointer<QWidget>> m_areas;
    int m_builtPoints;
    int m_points;
};

} // namespace rfid::windows
