/*
 * Turns finished module runs into output for people and programs: lines of text, JSON objects and
 * a JUnit XML document. Nothing is kept between calls; each function reads the run or step it is
 * given and returns a new value. The helpers at the top supply the verdict, the skipped count and
 * the number formats, so that the formats agree with each other. A module's text lines are used a
 * second time inside the XML, and the command that undoes a left change is built in one place for
 * text and JSON.
 */
#include "TestOutput.h"

#include <QJsonArray>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace rfid::station::testoutput {

using station::StepResult;
using station::Verdict;

namespace {

// A minimum, not a limit: leftJustified() keeps a longer step name whole, which moves the rest of
// that line to the right.
constexpr qsizetype kNameWidth = 28;

// One decimal place for the text tables: 12.34 becomes "12.3".
QString msText(double ms)
{
    return QString::number(ms, 'f', 1);
}

// Two decimal places for JSON, where the value stays a number: 12.3456 is scaled to 1234.56,
// rounded to 1235 and gives 12.35.
double rounded(double ms)
{
    return std::round(ms * 100) / 100;
}

QString verdictOf(const ModuleRun &run)
{
    return run.report.passed() ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

// The failure counts in junitXml() are steps minus passed minus skipped, so stepsPassed() must not
// include skipped steps, or they would be subtracted twice.
int skipped(const station::TestReport &report)
{
    return int(std::count_if(report.steps.begin(), report.steps.end(),
                             [](const StepResult &s) { return s.verdict == Verdict::Skipped; }));
}

// Seconds with three decimals, as the XML time attributes carry them: 1234 ms gives "1.234".
// QString::number() ignores the user's locale, so the separator is a point everywhere.
QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000, 'f', 3);
}

// The sum of the step times, not the time from start to end of the run; time spent between steps
// is not in it.
qint64 totalMs(const station::TestReport &report)
{
    qint64 ms = 0;
    for (const StepResult &step : report.steps)
        ms += step.ms;
    return ms;
}

} // namespace

// change.restore supplies only the end of the command line; the port and rate come from the run.
// It is filled in last, so a percent sign in it is not taken for a place marker.
QString restoreCommand(const ModuleRun &run, const station::LeftChange &change)
{
    return QStringLiteral("rfidtool-cli --port %1 --baud %2 %3")
        .arg(run.port)
        .arg(run.baud)
        .arg(change.restore);
}

// An empty module name leaves the module column out, and moduleWidth then has no effect. Otherwise
// the caller passes one width for all lines to keep them aligned. The time is right-aligned in six
// places, and the reason comes last because its length varies.
QString stepLine(const QString &module, int moduleWidth, const StepResult &step)
{
    QString line;
    if (!module.isEmpty())
        line = module.leftJustified(moduleWidth) + QLatin1String("  ");
    line += station::verdictWord(step.verdict) + QLatin1String("  ") +
            step.name.leftJustified(kNameWidth) + QLatin1String("  ") +
            QStringLiteral("%1 ms").arg(step.ms, 6);
    if (!step.reason.isEmpty())
        line += QLatin1String("  ") + step.reason;
    return line;
}

// The reason is written even when empty, so every step object has the same members.
QJsonObject stepObject(const QString &module, const StepResult &step)
{
    return {{QStringLiteral("module"), module},
            {QStringLiteral("step"), step.name},
            {QStringLiteral("verdict"), station::verdictWord(step.verdict)},
            {QStringLiteral("ms"), step.ms},
            {QStringLiteral("reason"), step.reason}};
}

// Gives an empty list when the run has neither answer times nor left changes; junitXml() relies on
// this to leave out an empty element.
QStringList moduleLines(const ModuleRun &run)
{
    QStringList lines;
    const station::AnswerTimes &times = run.report.answerTimes;
    if (!times.isEmpty()) {
        lines.append(QStringLiteral("%1: answer times in ms").arg(run.port));
        // A negative width aligns to the left, a positive one to the right. The widths must match
        // those of the rows below, or the headings no longer stand over their figures.
        lines.append(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                         .arg(QStringLiteral("command"), -16)
                         .arg(QStringLiteral("count"), 6)
                         .arg(QStringLiteral("min"), 7)
                         .arg(QStringLiteral("median"), 7)
                         .arg(QStringLiteral("p95"), 7)
                         .arg(QStringLiteral("max"), 7)
                         .arg(QStringLiteral("timeouts"), 9));
        for (const core::protocol::Command command : times.commands()) {
            const station::AnswerFigures f = times.figures(command);
            lines.append(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                             .arg(core::protocol::commandName(command), -16)
                             .arg(f.count, 6)
                             .arg(msText(f.minMs), 7)
                             .arg(msText(f.medianMs), 7)
                             .arg(msText(f.p95Ms), 7)
                             .arg(msText(f.maxMs), 7)
                             .arg(f.timeouts, 9));
        }
    }
    for (const station::LeftChange &change : run.report.leftChanged) {
        // The four texts go in through a single arg() call, which replaces all markers in one
        // pass; a "%1" inside one of the values is therefore left as it is.
        lines.append(QStringLiteral("%1: LEFT CHANGED: %2 now %3 (before: %4)")
                         .arg(run.port, change.what, change.now, change.before));
        lines.append(QStringLiteral("  to put it back: ") + restoreCommand(run, change));
    }
    return lines;
}

QStringList summaryTable(const QList<ModuleRun> &runs)
{
    // Starting from the heading's width keeps the column at least six wide: ports COM3 and COM12
    // give 6, and one of twelve characters gives 12.
    qsizetype width = QStringLiteral("module").size();
    for (const ModuleRun &run : runs)
        width = qMax(width, run.port.size());
    QStringList lines;
    lines.append(QStringLiteral("%1  %2  %3  %4")
                     .arg(QStringLiteral("module"), -int(width))
                     .arg(QStringLiteral("verdict"), -7)
                     .arg(QStringLiteral("steps passed"), -20)
                     .arg(QStringLiteral("median answer")));
    for (const ModuleRun &run : runs) {
        const station::TestReport &r = run.report;
        // With 12 steps, 9 passed and 2 skipped this reads "9 of 12 (2 skipped)"; the one step not
        // accounted for failed. Without skipped steps the bracket is left out.
        QString passed = QStringLiteral("%1 of %2").arg(r.stepsPassed()).arg(r.steps.size());
        if (const int s = skipped(r))
            passed += QStringLiteral(" (%1 skipped)").arg(s);
        // A dash stands for a run without answer times, so that no median is asked of an empty
        // set.
        const QString median = r.answerTimes.isEmpty() ? QStringLiteral("-")
                                                       : msText(r.answerTimes.overallMedianMs()) +
                                                             QStringLiteral(" ms");
        lines.append(QStringLiteral("%1  %2  %3  %4")
                         .arg(run.port, -int(width))
                         .arg(verdictOf(run), -7)
                         .arg(passed, -20)
                         .arg(median));
    }
    return lines;
}

QJsonObject moduleObject(const ModuleRun &run)
{
    const station::TestReport &r = run.report;
    QJsonObject times;
    for (const core::protocol::Command command : r.answerTimes.commands()) {
        const station::AnswerFigures f = r.answerTimes.figures(command);
        // The command name is the key, so two commands with the same name would leave only the
        // later one's figures.
        times.insert(core::protocol::commandName(command),
                     QJsonObject{{QStringLiteral("count"), f.count},
                                 {QStringLiteral("minMs"), rounded(f.minMs)},
                                 {QStringLiteral("medianMs"), rounded(f.medianMs)},
                                 {QStringLiteral("p95Ms"), rounded(f.p95Ms)},
                                 {QStringLiteral("maxMs"), rounded(f.maxMs)},
                                 {QStringLiteral("totalMs"), rounded(f.totalMs)},
                                 {QStringLiteral("timeouts"), f.timeouts}});
    }
    // Stays in the object as an empty array when nothing was left changed, so readers need not
    // test for the member.
    QJsonArray left;
    for (const station::LeftChange &change : r.leftChanged)
        left.append(QJsonObject{{QStringLiteral("what"), change.what},
                                {QStringLiteral("now"), change.now},
                                {QStringLiteral("before"), change.before},
                                {QStringLiteral("restore"), restoreCommand(run, change)}});
    return {{QStringLiteral("module"), run.port},
            {QStringLiteral("verdict"), verdictOf(run)},
            {QStringLiteral("steps"), int(r.steps.size())},
            {QStringLiteral("stepsPassed"), r.stepsPassed()},
            {QStringLiteral("stepsSkipped"), skipped(r)},
            {QStringLiteral("medianAnswerMs"), rounded(r.answerTimes.overallMedianMs())},
            {QStringLiteral("answerTimes"), times},
            {QStringLiteral("leftChanged"), left},
            {QStringLiteral("stopped"), r.stopped}};
}

// Goes over the runs twice, because the root element's totals are attributes and must be written
// before its first child.
QByteArray junitXml(const QList<ModuleRun> &runs)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("testsuites"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("rfidtool-cli test"));
    // A run that was stopped is an error of its own, a testcase "stopped":
    // its missing steps must not read as a pass.
    int tests = 0, failures = 0, skips = 0, errors = 0;
    qint64 ms = 0;
    // A stopped run with 10 steps, 7 passed and 1 skipped adds 11 tests, 1 error, 2 failures and 1
    // skip.
    for (const ModuleRun &run : runs) {
        const int stopped = run.report.stopped ? 1 : 0;
        tests += int(run.report.steps.size()) + stopped;
        errors += stopped;
        failures += int(run.report.steps.size()) - run.report.stepsPassed() - skipped(run.report);
        skips += skipped(run.report);
        ms += totalMs(run.report);
    }
    w.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    w.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    w.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    w.writeAttribute(QStringLiteral("skipped"), QString::number(skips));
    w.writeAttribute(QStringLiteral("time"), seconds(ms));
    for (const ModuleRun &run : runs) {
        const station::TestReport &r = run.report;
        w.writeStartElement(QStringLiteral("testsuite"));
        w.writeAttribute(QStringLiteral("name"), run.port);
        // The same sums as in the totals above; change both together, or the suites no longer add
        // up to the root's figures.
        w.writeAttribute(QStringLiteral("tests"),
                         QString::number(r.steps.size() + (r.stopped ? 1 : 0)));
        w.writeAttribute(QStringLiteral("failures"),
                         QString::number(r.steps.size() - r.stepsPassed() - skipped(r)));
        w.writeAttribute(QStringLiteral("errors"), QString::number(r.stopped ? 1 : 0));
        w.writeAttribute(QStringLiteral("skipped"), QString::number(skipped(r)));
        w.writeAttribute(QStringLiteral("time"), seconds(totalMs(r)));
        w.writeStartElement(QStringLiteral("properties"));
        // Both pairs must have the same type to form one list, hence the rate as a string.
        for (const auto &[name, value] :
             {std::pair{QStringLiteral("device"), run.device},
              std::pair{QStringLiteral("baud"), QString::number(run.baud)}}) {
            // An empty element closes itself after its attributes. A writeEndElement() for it
            // would close the enclosing properties element instead.
            w.writeEmptyElement(QStringLiteral("property"));
            w.writeAttribute(QStringLiteral("name"), name);
            w.writeAttribute(QStringLiteral("value"), value);
        }
        w.writeEndElement();
        for (const StepResult &step : r.steps) {
            w.writeStartElement(QStringLiteral("testcase"));
            w.writeAttribute(QStringLiteral("classname"), run.port);
            w.writeAttribute(QStringLiteral("name"), step.name);
            w.writeAttribute(QStringLiteral("time"), seconds(step.ms));
            // A step gets at most one child element. The writer escapes the reason, so it may hold
            // characters such as < and &.
            if (step.verdict == Verdict::Failed) {
                w.writeStartElement(QStringLiteral("failure"));
                w.writeAttribute(QStringLiteral("message"), step.reason);
                w.writeCharacters(step.reason);
                w.writeEndElement();
            } else if (step.verdict == Verdict::Skipped) {
                w.writeEmptyElement(QStringLiteral("skipped"));
                w.writeAttribute(QStringLiteral("message"), step.reason);
            } else if (!step.reason.isEmpty()) {
                // A step that neither failed nor was skipped can still carry a reason, which is
                // kept here as plain output.
                w.writeTextElement(QStringLiteral("system-out"), step.reason);
            }
            w.writeEndElement();
        }
        // This extra testcase is the one added to the tests and errors counts above, so it must be
        // written under the same condition.
        if (r.stopped) {
            w.writeStartElement(QStringLiteral("testcase"));
            w.writeAttribute(QStringLiteral("classname"), run.port);
            w.writeAttribute(QStringLiteral("name"), QStringLiteral("stopped"));
            w.writeEmptyElement(QStringLiteral("error"));
            w.writeAttribute(QStringLiteral("message"),
                             QStringLiteral("the test was stopped before every step had run"));
            w.writeEndElement();
        }
        // Placed in the suite, not in a testcase, since answer times and left changes concern the
        // whole run.
        const QStringList lines = moduleLines(run);
        if (!lines.isEmpty())
            w.writeTextElement(QStringLiteral("system-out"), lines.join(u'\n'));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

} // namespace rfid::station::testoutput
