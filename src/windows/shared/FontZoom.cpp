#include "windows/shared/FontZoom.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

namespace rfid::windows {
namespace {

// A font given in pixels has no point size; a point is a pixel at 96 dpi
// there, near enough to count steps from.
int pointsOf(const QFont &font)
{
    return font.pointSize() > 0 ? font.pointSize() : std::max(1, font.pixelSize() * 3 / 4);
}

} // namespace

FontZoom::FontZoom(QWidget *window, const QList<QWidget *> &areas)
    : QObject(window), m_builtPoints(areas.isEmpty() ? 9 : pointsOf(areas.constFirst()->font())),
      m_points(m_builtPoints)
{
    for (QWidget *area : areas)
        m_areas.append(area);
    // Ctrl+= is Ctrl+plus without Shift on keyboards with plus above equals.
    const QList<std::pair<QKeySequence, void (FontZoom::*)()>> keys{
        {QKeySequence(QKeySequence::ZoomIn), &FontZoom::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &FontZoom::zoomIn},
        {QKeySequence(QKeySequence::ZoomOut), &FontZoom::zoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &FontZoom::resetSize},
    };
    for (const auto &[key, step] : keys) {
        auto *shortcut = new QShortcut(key, window, nullptr, nullptr, Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] {
            const int before = m_points;
            (this->*step)();
            if (m_points != before || step == &FontZoom::resetSize)
                emit pointSizeChosen(m_points, m_points == m_builtPoints);
        });
    }
}

void FontZoom::setPointSize(int points)
{
    points = std::clamp(points, kSmallest, kLargest);
    if (points == m_points)
        return;
    m_points = points;
    for (QWidget *area : std::as_const(m_areas)) {
        if (!area)
            continue;
        QFont font = area->font();
        font.setPointSize(m_points);
        area->setFont(font);
    }
    emit pointSizeChanged(m_points);
}

} // namespace rfid::windows
