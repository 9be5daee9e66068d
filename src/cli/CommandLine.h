#pragma once

#include "serial/LineSettings.h"
#include "serial/PortNames.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace rfid::cli {

// What the user asked for, split into the options every command takes, the
// command, its positional arguments and its own options. Values are still
// text: each command checks its own (Arguments.h) before anything is sent.
struct Invocation
{
    QString port = QStringLiteral("COM%1").arg(serial::kDefaultPortNumber);
    // Every --port and --ports in order (test takes several); empty: port.
    QStringList ports;
    QString baud = QString::number(serial::kDefaultBaudRate);
    QString timeout;    // empty: derived for each command
    QString answerTime; // empty: the default
    bool trace = false;
    bool json = false;
    bool help = false;
    bool version = false;

    QString command;
    QStringList arguments;
    QHash<QString, QString> options; // "--count" -> "5"; flags -> ""

    bool has(const QString &option) const { return options.contains(option); }
    QString value(const QString &option) const { return options.value(option); }
};

// Throws UsageError naming the unknown command or option, the missing value,
// or the wrong number of arguments, or several ports for a command other
// than test. Global options may come anywhere.
Invocation parseCommandLine(const QStringList &arguments);

// The --help text: every command and option, the exit statuses.
QString helpText();

} // namespace rfid::cli
