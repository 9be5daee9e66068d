/*
 * Stores the answer times and time-outs of a run per command and works out their figures on
 * request. Recording only appends or counts; queries sort copies, so they can be mixed with
 * recording in any order. The median and percentile helpers need values sorted ascending and give
 * 0 for an empty list.
 */
#include "AnswerTimes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace rfid::station {

using core::protocol::Command;

void AnswerTimes::add(Command command, double ms)
{
    m_times[command].append(ms);
}

void AnswerTimes::addTimeout(Command command)
{
    ++m_timeouts[command];
}

QList<Command> AnswerTimes::commands() const
{
    QList<Command> out = m_times.keys();
    // A command that only timed out has no entry in m_times, so its key is added from here.
    for (const Command command : m_timeouts.keys()) {
        if (!out.contains(command))
            out.append(command);
    }
    std::sort(out.begin(), out.end());
    return out;
}

double AnswerTimes::median(const QList<double> &sorted)
{
    if (sorted.isEmpty())
        return 0;
    const qsizetype n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double AnswerTimes::percentile(const QList<double> &sorted, int percent)
{
    if (sorted.isEmpty())
        return 0;
    // Nearest rank: the smallest value with at least percent % of the values
    // at or below it.
    const auto rank = qsizetype(std::ceil(double(percent) / 100 * double(sorted.size())));
    // Ten values at 95 % give rank 10, so index 9; the clamp turns percent 0, index -1, into index
    // 0.
    return sorted[std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1)];
}

AnswerFigures AnswerTimes::figures(Command command) const
{
    QList<double> sorted = m_times.value(command);
    std::sort(sorted.begin(), sorted.end());
    AnswerFigures f;
    f.count = int(sorted.size());
    f.timeouts = m_timeouts.value(command);
    if (sorted.isEmpty())
        return f;
    f.minMs = sorted.front();
    f.maxMs = sorted.back();
    f.medianMs = median(sorted);
    f.p95Ms = percentile(sorted, 95);
    f.totalMs = std::accumulate(sorted.begin(), sorted.end(), 0.0);
    return f;
}

double AnswerTimes::overallMedianMs() const
{
    QList<double> all;
    for (const QList<double> &times : m_times)
        all += times;
    std::sort(all.begin(), all.end());
    return median(all);
}

} // namespace rfid::station
