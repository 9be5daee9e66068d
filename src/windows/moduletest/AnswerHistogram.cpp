/*
 * Draws a test run's answer times as one row of bars per command and offers the same figures as
 * text to a screen reader. setRun() turns the exchanges into counts per bin over an axis picked by
 * axisEnd(), stores them as rows and asks for a repaint; paintEvent() and figuresText() then work
 * from those stored rows alone. The first histogram built also installs the factory that gives the
 * widget its chart role.
 */
#include "windows/moduletest/AnswerHistogram.h"

#include "widgets/Shades.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace rfid::windows {
namespace {

constexpr int kRowHeight = 46;
constexpr int kLabelWidth = 180;
constexpr int kAxisHeight = 22;
constexpr int kMargin = 6;
// The module test's red for a failure, made as light as a dark palette needs.
const QColor kTimeoutColour(0xB0, 0x00, 0x20);

// One decimal below 10 and none from there on: 3.14 gives "3.1" and 12.6 gives "13".
QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 1 : 0);
}

// A screen reader meets the histogram as a chart, named and described by
// its figures; a plain widget would be announced as a filler.
class AnswerHistogramAccessible : public QAccessibleWidget
{
public:
    explicit AnswerHistogramAccessible(AnswerHistogram *histogram)
        : QAccessibleWidget(histogram, QAccessible::Chart)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // The description is asked of the widget at each call, so it follows the rows without a
        // copy kept here.
        if (t == QAccessible::Description)
            return static_cast<const AnswerHistogram *>(widget())->figuresText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *answerHistogramAccessibleFactory(const QString &className, QObject *object)
{
    // The class name is compared before the static_cast, which checks nothing itself. Returning
    // nullptr leaves the object to Qt's other factories.
    if (object && object->isWidgetType() &&
        className == QLatin1StringView(AnswerHistogram::staticMetaObject.className()))
        return new AnswerHistogramAccessible(static_cast<AnswerHistogram *>(object));
    return nullptr;
}

} // namespace

AnswerHistogram::AnswerHistogram(QWidget *parent) : QWidget(parent)
{
    // The static's initialiser runs once, with the first histogram; the factory then serves later
    // ones as well.
    static const bool installed = [] {
        QAccessible::installFactory(&answerHistogramAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("answerHistogram"));
    setAccessibleName(tr("Answer times"));
    setAccessibleDescription(figuresText());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QList<int> AnswerHistogram::binCounts(const QList<double> &msValues, double axisMs, int bins)
{
    // At least one bin, so that the clamp below has a valid range and the index always exists.
    QList<int> counts(qMax(1, bins), 0);
    for (const double value : msValues) {
        // With an axis of 5 ms and 40 bins, 3.1 ms falls at 24.8 and counts in bin 24; 5 ms falls
        // at 40 and is clamped to bin 39. An axis of 0 or less puts every value in bin 0 instead
        // of dividing by it.
        const double at = axisMs > 0 ? value / axisMs * counts.size() : 0;
        counts[qBound(0, int(std::floor(at)), int(counts.size()) - 1)] += 1;
    }
    return counts;
}

double AnswerHistogram::axisEnd(double largestMs)
{
    // Tries 1, 2, 3 and 5 times each power of ten in turn. For 37 ms, 2, 3 and 5 are too small,
    // end becomes 10, 20 and 30 are too small, and 50 is returned. For 7 ms the loop ends at 10;
    // for 0 it never starts and the end is 1.
    double end = 1;
    while (end < largestMs) {
        if (end * 2 >= largestMs)
            return end * 2;
        if (end * 3 >= largestMs)
            return end * 3;
        if (end * 5 >= largestMs)
            return end * 5;
        end *= 10;
    }
    return end;
}

void AnswerHistogram::setRun(const QList<station::Exchange> &exchanges,
                             const station::AnswerTimes &times)
{
    QMap<core::protocol::Command, QList<double>> values;
    double largest = 0;
    for (const station::Exchange &exchange : exchanges) {
        // An exchange without an answer time adds nothing to the bars; timeouts reach the row
        // through its figures.
        if (!exchange.answerMs)
            continue;
        values[exchange.command].append(*exchange.answerMs);
        largest = qMax(largest, *exchange.answerMs);
    }
    m_axisMs = axisEnd(largest);
    m_rows.clear();
    // The rows follow the commands in times, not those in exchanges. A command that has figures
    // but no answer still gets a row, with every bin at 0.
    for (const core::protocol::Command command : times.commands())
        m_rows.append(
            {command, binCounts(values.value(command), m_axisMs, kBins), times.figures(command)});
    // Also tells a screen reader that the figures changed.
    setAccessibleDescription(figuresText());
    // sizeHint() grows with the number of rows, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void AnswerHistogram::clear()
{
    setRun({}, {});
}

QString AnswerHistogram::figuresText() const
{
    if (m_rows.isEmpty())
        return tr("No answer timed yet.");
    QStringList lines;
    for (const Row &row : m_rows) {
        const station::AnswerFigures &f = row.figures;
        lines.append(tr("%1: %2 answers, median %3 ms, 95th percentile %4 ms, "
                        "%5 timeouts")
                         .arg(core::protocol::commandName(row.command))
                         .arg(f.count)
                         .arg(ms(f.medianMs), ms(f.p95Ms))
                         .arg(f.timeouts));
    }
    return lines.join(u'\n');
}

QSize AnswerHistogram::sizeHint() const
{
    // Room for at least six rows, so the widget does not start out tiny: 22 + 12 + 6 × 46 = 310
    // pixels high.
    return {420, kAxisHeight + 2 * kMargin + int(qMax<qsizetype>(6, m_rows.size())) * kRowHeight};
}

QSize AnswerHistogram::minimumSizeHint() const
{
    return {kLabelWidth + 120, kAxisHeight + 2 * kMargin + kRowHeight};
}

void AnswerHistogram::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    if (m_rows.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter, figuresText());
        return;
    }
    // One maximum for all rows, so that bar heights compare between commands. Starting at 1 keeps
    // paintRow() from dividing by zero when every bin is empty.
    int tallest = 1;
    for (const Row &row : m_rows)
        for (const int count : row.bins)
            tallest = qMax(tallest, count);
    const int bottom = height() - kMargin - kAxisHeight;
    // Rows shrink when they do not fit: at 310 pixels high, bottom is 282, and ten rows get 276 /
    // 10 = 27 pixels each. The early return above keeps the divisor from being 0.
    const int rowHeight = qMin(kRowHeight, (bottom - kMargin) / int(m_rows.size()));
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        paintRow(painter, m_rows[i],
                 QRect(kMargin, kMargin + int(i) * rowHeight, width() - 2 * kMargin, rowHeight),
                 tallest);
    // The shared axis: 0 on the left, its end on the right, in ms.
    const QRect bars(kMargin + kLabelWidth, bottom, width() - 2 * kMargin - kLabelWidth,
                     kAxisHeight);
    // paintRow() leaves the pen in the timeout colour when its row had timeouts, so it is set
    // again for the axis.
    painter.setPen(palette().text().color());
    painter.drawLine(bars.topLeft(), bars.topRight());
    painter.drawText(bars, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
    painter.drawText(bars, Qt::AlignHCenter | Qt::AlignVCenter, ms(m_axisMs / 2));
    painter.drawText(bars, Qt::AlignRight | Qt::AlignVCenter, tr("%1 ms").arg(ms(m_axisMs)));
}

void AnswerHistogram::paintRow(QPainter &painter, const Row &row, const QRect &area,
                               int tallest) const
{
    const station::AnswerFigures &f = row.figures;
    const QRect label(area.left(), area.top(), kLabelWidth - kMargin, area.height());
    painter.setPen(palette().text().color());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignTop, core::protocol::commandName(row.command));
    painter.setFont(font());
    const QString figures =
        tr("%1× median %2 p95 %3 ms").arg(f.count).arg(ms(f.medianMs), ms(f.p95Ms));
    painter.drawText(label.adjusted(0, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom, figures);

    // Two pixels above and four below stay free, which keeps the bars of neighbouring rows apart.
    const QRect bars(area.left() + kLabelWidth, area.top() + 2, area.width() - kLabelWidth,
                     area.height() - 6);
    painter.fillRect(bars, palette().alternateBase());
    const int bins = int(row.bins.size());
    for (int b = 0; b < bins; ++b) {
        if (row.bins[b] == 0)
            continue;
        // Multiplying before dividing spreads the spare pixels: 205 pixels over 40 bins give bars
        // of 5 or 6 pixels, bin 7 running from 35 to 41. Each bin ends where the next begins, so
        // the last ends at the edge.
        const int left = bars.left() + b * bars.width() / bins;
        const int right = bars.left() + (b + 1) * bars.width() / bins;
        // At least 2 pixels, so that a single answer still shows: 1 beside a tallest bin of 100
        // would round to 0 in a row 40 pixels high.
        const int h = qMax(2, row.bins[b] * bars.height() / tallest);
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1 to make
        // the bar stand on it.
        painter.fillRect(QRect(left + 1, bars.bottom() - h + 1, qMax(1, right - left - 2), h),
                         palette().highlight());
    }
    if (f.timeouts > 0) {
        painter.setPen(
            widgets::readableOn(kTimeoutColour, palette().color(QPalette::AlternateBase)));
        painter.drawText(bars.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignTop,
                         tr("%1 timeouts").arg(f.timeouts));
    }
}

} // namespace rfid::windows
