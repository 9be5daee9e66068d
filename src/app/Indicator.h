#pragma once

#include <QColor>
#include <QWidget>

namespace rfid::app {

// The port indicator: a circle filled with its back colour.
class Indicator : public QWidget
{
    Q_OBJECT

public:
    explicit Indicator(QWidget *parent = nullptr);

    QColor backColor() const { return m_color; }
    void setBackColor(const QColor &color);
    QSize sizeHint() const override { return {17, 17}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};

} // namespace rfid::app
