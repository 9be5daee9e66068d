#include "Cli.h"

#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "Link.h"
#include "SignalWatch.h"
#include "serial/PortError.h"
#include "serial/PortNames.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <cstdio>

namespace rfid::cli {
namespace {

// COMn as rfidtool maps it, a system name such as ttyUSB0, or a path.
QString deviceOf(const QString &port)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(port);
    if (m.hasMatch())
        return serial::resolvePortName(m.captured(1).toInt());
    if (port.contains(u'/'))
        return port;
    return QSerialPortInfo(port).systemLocation();
}

Runner prepare(const Invocation &inv, const Output &out)
{
    using Prepare = Runner (*)(const Invocation &, const Output &);
    static const std::pair<const char *, Prepare> table[] = {
        {"card-type", prepareCardType},
        {"serial-numbers", prepareSerialNumbers},
        {"list", prepareList},
        {"read-block", prepareReadBlock},
        {"write-block", prepareWriteBlock},
        {"send", prepareSend},
        {"dump", prepareDump},
        {"restore", prepareRestore},
        {"eeprom-read", prepareEepromRead},
        {"eeprom-write", prepareEepromWrite},
    };
    for (const auto &[name, make] : table) {
        if (inv.command == QLatin1String(name))
            return make(inv, out);
    }
    return {};
}

int runWithPort(const Invocation &inv, const Output &out)
{
    Link::Settings settings;
    settings.device = deviceOf(inv.port);
    settings.baud = arguments::count(QStringLiteral("--baud"), inv.baud, 50, 4000000);
    if (!inv.timeout.isEmpty())
        settings.timeoutMs =
            arguments::milliseconds(QStringLiteral("--timeout"), inv.timeout, 1, 3600000);
    const Runner runner = prepare(inv, out);

    SignalWatch signalWatch;
    Link::TraceSink trace;
    if (inv.trace)
        trace = [&out](const QString &line) { out.note(line); };
    Link link(settings, &signalWatch, trace);
    Module module(link);
    try {
        link.open();
    } catch (const serial::PortError &e) {
        out.problem(QStringLiteral("cannot open %1 (%2): %3%4")
                        .arg(inv.port, e.device(), e.reason(),
                             e.hint().isEmpty() ? QString() : QStringLiteral("\n") + e.hint()));
        return kPortError;
    }
    try {
        return runner(module);
    } catch (const NoReply &e) {
        out.problem(e.message());
        return kNoReply;
    } catch (const Interrupted &) {
        out.problem(QStringLiteral("interrupted"));
        return kInterrupted;
    } catch (const serial::PortError &e) {
        out.problem(QStringLiteral("%1 (%2): %3").arg(inv.port, e.device(), e.reason()));
        return kPortError;
    }
}

} // namespace

int run(const QStringList &arguments)
{
    Output out(false);
    try {
        const Invocation inv = parseCommandLine(arguments);
        if (inv.help) {
            std::fputs(helpText().toLocal8Bit().constData(), stdout);
            return kDone;
        }
        if (inv.version) {
            std::printf("rfidtool-cli %s\n", qPrintable(QCoreApplication::applicationVersion()));
            return kDone;
        }
        out = Output(inv.json);
        if (inv.command == u"ports")
            return listPorts(out);
        return runWithPort(inv, out);
    } catch (const UsageError &e) {
        out.problem(e.message());
        return kBadUsage;
    }
}

} // namespace rfid::cli
