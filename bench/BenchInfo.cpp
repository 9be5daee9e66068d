/*
 * Prepares the environment a benchmark runs in and collects the facts that give its figures
 * meaning. prepareOffscreen() comes first, because it changes environment variables that Qt reads
 * as the application object is made. Machine and memory facts are parsed from text files under
 * /proc, with "unknown" or -1 standing in for what can't be read, and CPU times come from
 * getrusage(). runSelf() starts the program afresh, so that a measurement can have a process of
 * its own.
 */
#include "BenchInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <sys/resource.h>

namespace rfid::bench {
namespace {

// For example, 1 s 500000 us of user time and 250000 us of system time give 1.75.
double seconds(const rusage &usage)
{
    const auto tv = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return tv(usage.ru_utime) + tv(usage.ru_stime);
}

// The file repeats its block for each logical CPU; the first "model name" stands for the machine.
// Some architectures have no such line and end at "unknown".
QString cpuModel()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("model name")) {
            const qsizetype colon = line.indexOf(':');
            return QString::fromLatin1(line.mid(colon + 1).trimmed());
        }
    }
    return QStringLiteral("unknown");
}

QtMessageHandler g_previousHandler = nullptr;

// Other messages go on to the handler that was installed before. prepareOffscreen() must therefore
// run once: a second call would store this function as its own predecessor, and it would call
// itself without end.
void dropPlatformWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(u"This plugin does not support"))
        return;
    g_previousHandler(type, context, text);
}

} // namespace

void prepareOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/rfidtool-bench-runtime");
        QDir().mkpath(dir);
        // Qt expects a runtime directory that its owner alone can enter, mode 0700, and warns
        // about other modes.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    // The windows remember what they are given (the Send history among it):
    // a bench starts from no settings and leaves the user's alone. Removed
    // when the program ends.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    g_previousHandler = qInstallMessageHandler(dropPlatformWarnings);
}

QString machineLines()
{
#ifdef __OPTIMIZE__
    const QString optimised = QStringLiteral("optimised");
#else
    const QString optimised = QStringLiteral("NOT optimised: figures are meaningless");
#endif
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    // The line reads like "0.52 0.58 0.59 1/467 12345"; the first three fields are the averages.
    const QString load =
        loadFile.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(loadFile.readAll().split(' ').mid(0, 3).join(' '))
            : QStringLiteral("unknown");
    // An arg() call fills the lowest-numbered places still open: %1 to %3, then %4, then %5 to %8.
    // Reordering the calls would shift the values.
    return QStringLiteral("build:   %1 (%2), Qt %3\nmachine: nproc %4, %5, %6; load average at "
                          "start %7; %8\n")
        .arg(QStringLiteral(RFID_BENCH_BUILD_TYPE), optimised, QString::fromLatin1(qVersion()))
        .arg(QThread::idealThreadCount())
        .arg(cpuModel(), QSysInfo::prettyProductName(), load,
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
}

long statusKb(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a longer field name with the same beginning from matching. "VmRSS:   5120
    // kB" leaves "5120 kB" after trimming, hence 5120.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QByteArray value = line.mid(key.size()).trimmed();
            return value.left(value.indexOf(' ')).toLong();
        }
    }
    return -1;
}

// Covers all threads of this process but not its children, so work moved to a child process stays
// out of the figure.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

// Both readings of a difference must be taken on the same thread.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage);
}

QStringList runSelf(const QStringList &extraArgs, bool *ok)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), extraArgs);
    // Waits without a time limit and needs no event loop. QProcess takes in the output meanwhile,
    // so a full pipe doesn't hold the child up.
    child.waitForFinished(-1);
    *ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    return out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace rfid::bench
