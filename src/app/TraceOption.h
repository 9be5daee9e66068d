#pragma once

#include "core/TraceFile.h"

#include <QCommandLineOption>
#include <memory>

class QCommandLineParser;

namespace rfid::app {

class MainWindow;

// --trace FILE: writes the protocol trace of the main window's port to FILE
// from start-up, the same lines the trace window shows.
class TraceOption
{
public:
    // Adds the option to parser.
    explicit TraceOption(QCommandLineParser &parser);
    ~TraceOption();

    // After parsing: starts the trace if the option was given. False, after
    // saying why on standard error, if the file cannot be written.
    bool start(const QCommandLineParser &parser, MainWindow &mainWindow);

private:
    QCommandLineOption m_option;
    std::unique_ptr<core::TraceFile> m_file;
};

} // namespace rfid::app
