/*
 * Opens the trace file first and attaches it to the main window's port only then, so a failed open
 * leaves the port untouched. Open errors and failures the file signals later both reach standard
 * error through complain, but only the former make start return false.
 */
#include "TraceOption.h"

#include "MainWindow.h"
#include "windows/shared/PortTrace.h"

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

TraceOption::TraceOption() = default;

TraceOption::~TraceOption() = default;

bool TraceOption::start(const QString &path, MainWindow &mainWindow)
{
    if (path.isEmpty())
        return true;
    m_file = std::make_unique<core::TraceFile>();
    QString reason;
    if (!m_file->open(path, &reason)) {
        complain(path, reason);
        return false;
    }
    // path is captured by value because the lambda outlives this call.
    QObject::connect(m_file.get(), &core::TraceFile::failed, m_file.get(),
                     [path](const QString &why) { complain(path, why); });
    windows::tracePort(mainWindow.port(), m_file.get());
    return true;
}

} // namespace rfid::app
