#include "TraceOption.h"

#include "MainWindow.h"
#include "windows/PortTrace.h"

#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

namespace rfid::app {
namespace {

void complain(const QString &path, const QString &reason)
{
    std::fprintf(stderr, "rfidtool: cannot write the trace to %s: %s\n",
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(reason));
}

} // namespace

TraceOption::TraceOption(QCommandLineParser &parser)
    : m_option(QStringLiteral("trace"),
               QStringLiteral("Write every chunk written to or read from the port to <file>, one "
                              "line each with its reading, as the Protocol trace window shows "
                              "them."),
               QStringLiteral("file"))
{
    parser.addOption(m_option);
}

TraceOption::~TraceOption() = default;

bool TraceOption::start(const QCommandLineParser &parser, MainWindow &mainWindow)
{
    if (!parser.isSet(m_option))
        return true;
    const QString path = parser.value(m_option);
    m_file = std::make_unique<core::TraceFile>();
    QString reason;
    if (!m_file->open(path, &reason)) {
        complain(path, reason);
        return false;
    }
    QObject::connect(m_file.get(), &core::TraceFile::failed, m_file.get(),
                     [path](const QString &why) { complain(path, why); });
    windows::tracePort(mainWindow.port(), m_file.get());
    return true;
}

} // namespace rfid::app
