#pragma once

#include "core/Protocol.h"

#include <QList>
#include <QMap>

namespace rfid::station {

// The figures of one command's answer times, in milliseconds. An answer
// time is the module's own: from the command's last byte on the line to the
// reply's first byte, the line time of both taken out.
struct AnswerFigures
{
    int count = 0; // answers timed
    double minMs = 0;
    double medianMs = 0;
    double p95Ms = 0; // the 95th percentile, nearest rank
    double maxMs = 0;
    double totalMs = 0; // the sum of the answers timed
    int timeouts = 0;   // no reply, or an incomplete one, within the wait
};

// Every answer time of a run, per command.
class AnswerTimes
{
public:
    void add(core::protocol::Command command, double ms);
    void addTimeout(core::protocol::Command command);

    // The commands that have any answer or time-out, in the protocol's order.
    QList<core::protocol::Command> commands() const;
    AnswerFigures figures(core::protocol::Command command) const;
    // The median over every answer of every command; 0 when there is none.
    double overallMedianMs() const;
    bool isEmpty() const { return m_times.isEmpty() && m_timeouts.isEmpty(); }

    // The median and the nearest-rank percentile of sorted values.
    static double median(const QList<double> &sorted);
    static double percentile(const QList<double> &sorted, int percent);

private:
    QMap<core::protocol::Command, QList<double>> m_times;
    QMap<core::protocol::Command, int> m_timeouts;
};

} // namespace rfid::station
