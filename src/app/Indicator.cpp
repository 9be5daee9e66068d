/*
 * Paints a filled circle and schedules a repaint whenever its colour is set.
 */
#include "Indicator.h"

#include <QPainter>

namespace rfid::app {

Indicator::Indicator(QWidget *parent) : QWidget(parent) {}

void Indicator::setBackColor(const QColor &color)
{
    m_color = color;
    update();
}

void Indicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_color);
    // Leaves room for the outline: 17 by 17 gives side 16, offset 0.5.
    const int side = qMin(width(), height()) - 1;
    painter.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

} // namespace rfid::app
