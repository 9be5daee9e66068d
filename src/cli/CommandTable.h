#pragma once

#include "Commands.h"

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <span>

namespace rfid::cli {

// One option of a command.
struct OptionSyntax
{
    const char *name = "";
    const char *valueName = nullptr; // "N", "FILE"...; nullptr: a flag that takes no value
    bool listed = true; // false: the argument names already show it (eeprom-write's -i)
    int values = 1;     // how many arguments the value takes ("ADDR LEN": 2), joined by a space
};

// One command of rfidtool-cli: how it is parsed, what --help says of it, what
// runs it. Adding a command is adding its row to kCommands (CommandTable.cpp).
struct CommandRow
{
    using Prepare = Runner (*)(const Invocation &, const Output &);
    using RunWithoutPort = int (*)(const Invocation &, const Output &);

    const char *name = "";
    int minArguments = 0;
    int maxArguments = 0;
    const char *argumentNames = ""; // in the help and the usage message
    std::initializer_list<OptionSyntax> options = {};
    const char *help = ""; // its lines in --help, '\n' between them
    // Exactly one of the two: prepare checks the arguments before the port is
    // opened, its runner then talks to the module; runWithoutPort needs no port.
    Prepare prepare = nullptr;
    RunWithoutPort runWithoutPort = nullptr;
    // Takes --port more than once, or --ports (test: one worker thread each).
    bool severalPorts = false;
};

// The commands in the order of --help.
std::span<const CommandRow> commandRows();

// The row of the command called name; nullptr if there is none.
const CommandRow *findCommand(QStringView name);

// The "Commands:" part of --help: each command's syntax and help lines.
QString commandsHelp();

} // namespace rfid::cli
