#include "Cli.h"

#include "Arguments.h"
#include "CommandTable.h"
#include "Failure.h"
#include "Link.h"
#include "SignalWatch.h"
#include "core/FileError.h"
#include "serial/PortError.h"
#include "serial/PortNames.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace rfid::cli {
namespace {

// The port error as the main window's COM ERROR box words it (device,
// reason, hint), after a line that names the port as the user gave it.
QString portProblem(const QString &port, const QString &what, const serial::PortError &e)
{
    return QStringLiteral("%1 %2\n%3").arg(what, port, e.details());
}

// What to try when the port cannot be opened: the list of ports, and the two
// ways to name another device.
QString openAdvice(const QString &port)
{
    return serial::notFoundAdvice(port, QStringLiteral("See the ports with `rfidtool-cli ports`"));
}

int runWithPort(const CommandRow &command, const Invocation &inv, const Output &out)
{
    Link::Settings settings;
    settings.device = serial::deviceOfPortName(inv.port);
    settings.baud = arguments::count({.name = QStringLiteral("--baud"), .text = inv.baud},
                                     {.min = 50, .max = 4000000});
    if (!inv.timeout.isEmpty())
        settings.timeoutMs = arguments::milliseconds(
            {.name = QStringLiteral("--timeout"), .text = inv.timeout}, {.min = 1, .max = 3600000});
    if (!inv.answerTime.isEmpty())
        settings.answerTimeMs = arguments::milliseconds(
            {.name = QStringLiteral("--answer-time"), .text = inv.answerTime},
            {.min = 0, .max = 60000});
    const Runner runner = command.prepare(inv, out);

    SignalWatch signalWatch;
    Link::TraceSink trace;
    if (inv.trace)
        trace = [&out](const QString &line) { out.note(line); };
    Link link(settings, &signalWatch, trace);
    Module module(link);
    try {
        link.open();
    } catch (const serial::PortError &e) {
        QString problem = portProblem(inv.port, QStringLiteral("cannot open"), e);
        if (e.kind() == serial::PortError::Kind::NotFound)
            problem += u'\n' + openAdvice(inv.port);
        out.problem(problem);
        return kPortError;
    }
    // The trace's last lines (stray bytes after the last command) come out
    // whatever way the command ends.
    struct TraceEnd
    {
        Link &link;
        ~TraceEnd()
        {
            try {
                link.finishTrace();
            } catch (...) { // standard error failed: nothing is left to tell it on
            }
        }
    } traceEnd{link};
    try {
        return runner(module);
    } catch (const NoReply &e) {
        out.problem(e.message());
        return kNoReply;
    } catch (const Interrupted &) {
        out.problem(QStringLiteral("interrupted"));
        return kInterrupted;
    } catch (const OutputClosed &) {
        out.problem(QStringLiteral("standard output was closed"));
        return kInterrupted;
    } catch (const OutputFailed &e) {
        out.problem(e.message());
        return kOutputError;
    } catch (const core::FileError &e) { // -o FILE; files read turn theirs into UsageError
        out.problem(e.message());
        return kOutputError;
    } catch (const serial::PortError &e) {
        out.problem(portProblem(inv.port, QStringLiteral("lost"), e));
        return kPortError;
    }
}

} // namespace

int run(const QStringList &arguments)
{
    // A closed pipe is an error of the write (EPIPE) that ends the command
    // as Ctrl+C does, with EndFunction; never a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    Output out(false);
    try {
        const Invocation inv = parseCommandLine(arguments);
        if (inv.help) {
            std::fputs(helpText().toLocal8Bit().constData(), stdout);
            return std::fflush(stdout) == 0 ? int(kDone) : int(kOutputError);
        }
        if (inv.version) {
            std::printf("rfidtool-cli %s\n", qPrintable(QCoreApplication::applicationVersion()));
            return std::fflush(stdout) == 0 ? int(kDone) : int(kOutputError);
        }
        out = Output(inv.json);
        // parseCommandLine() has refused a command without a row.
        const CommandRow &command = *findCommand(inv.command);
        if (command.runWithoutPort)
            return command.runWithoutPort(inv, out);
        return runWithPort(command, inv, out);
    } catch (const UsageError &e) {
        out.problem(e.message());
        return kBadUsage;
    } catch (const OutputClosed &) {
        return kInterrupted;
    } catch (const OutputFailed &e) {
        out.problem(e.message());
        return kOutputError;
    } catch (const core::FileError &e) { // -o FILE, opened before anything is sent
        out.problem(e.message());
        return kOutputError;
    }
}

} // namespace rfid::cli
