#pragma once

#include "core/TraceFile.h"

#include <QString>
#include <memory>

namespace rfid::app {

class MainWindow;

// --trace FILE: writes the protocol trace of the main window's port to FILE
// from start-up, the same lines the trace window shows.
class TraceOption
{
public:
    TraceOption();
    ~TraceOption();

    // Starts the trace into path; an empty path (no --trace) does nothing.
    // False, after saying why on standard error, if the file cannot be
    // written.
    bool start(const QString &path, MainWindow &mainWindow);

private:
    std::unique_ptr<core::TraceFile> m_file;
};

} // namespace rfid::app
