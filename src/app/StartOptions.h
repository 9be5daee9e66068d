#pragma once

#include <QString>
#include <QStringList>

namespace rfid::app {

// How rfidtool starts. The defaults are the start without options: the
// default port (serial::kDefaultPortNumber) preselected, the default rate
// shown with no rate picked, the port closed.
struct StartOptions
{
    QString port;            // --port: COMn, a system name (ttyUSB0) or a device path
    int baudRate = 0;        // --baud: one of serial::kListedRates; 0 for none
    bool open = false;       // --open
    QString traceFile;       // --trace: the protocol trace goes to this file
    bool cardMap = false;    // --card-map: the card map window opens at start
    bool moduleTest = false; // --module-test: the module test window opens at start
    QString language{};      // --lang: the windows' language (de, en); empty for the system's
    // --reset-settings: what was remembered from earlier runs is forgotten
    bool resetSettings = false;
};

// What the command line asks for: start the window, or print a text and end.
struct CommandLine
{
    bool start = true;
    StartOptions options;
    // When not starting: 0 after --help or --version (text for standard
    // output), 2 for a command line that cannot be used (text for standard
    // error).
    int exitStatus = 0;
    QString text;
    // Options this program does not know; they may be Qt's own (-platform,
    // -style), which only QApplication takes out of the arguments.
    QStringList unknownOptions;
};

// Reads the arguments (the program's name first, as QCoreApplication gives
// them). Needs a QCoreApplication for the name in the usage line; touches no
// widgets and prints nothing.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace rfid::app
