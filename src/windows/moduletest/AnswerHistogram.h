#pragma once

#include "station/AnswerTimes.h"
#include "station/ModuleTest.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace rfid::windows {

// The module's answer times of a test run as a histogram per command: one
// row each, with its bars over one time axis shared by every row (so that a
// slow command looks slow beside a fast one), its figures beside it, and
// the timeouts in red. Painted by hand; a screen reader meets it as a chart
// whose accessible description holds the same figures.
class AnswerHistogram : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBins = 40;

    explicit AnswerHistogram(QWidget *parent = nullptr);

    // The exchanges of a run (ModuleTest::exchanges()) and its figures.
    void setRun(const QList<station::Exchange> &exchanges, const station::AnswerTimes &times);
    void clear();

    // For a screen reader and a test: a line per command, "ReadBlock: 12
    // answers, median 3.1 ms, 95th percentile 4.0 ms, 0 timeouts"; a
    // sentence when nothing was timed.
    QString figuresText() const;

    // How many of msValues fall into each of bins equal bins from 0 to
    // axisMs; a value at or past axisMs counts in the last bin, a negative
    // one in the first.
    static QList<int> binCounts(const QList<double> &msValues, double axisMs, int bins);
    // The axis's end for a largest value: 1, 2, 3 or 5 times a power of ten at
    // or above it, at least 1 ms.
    static double axisEnd(double largestMs);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Row
    {
        core::protocol::Command command;
        QList<int> bins;
        station::AnswerFigures figures;
    };

    void paintRow(QPainter &painter, const Row &row, const QRect &area, int tallest) const;

    QList<Row> m_rows;
    double m_axisMs = 1;
};

} // namespace rfid::windows
