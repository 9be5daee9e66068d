#pragma once

#include "TestReport.h"
#include "serial/LineSettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What `test` prints and saves: a line per step, the answer times and the
// summary table, as text and as JSON objects, and the JUnit file.
namespace rfid::station::testoutput {

// One module's run: the port as the user named it, the device opened, the
// rate, and the engine's report.
struct ModuleRun
{
    QString port;
    QString device;
    qint32 baud = serial::kDefaultBaudRate;
    station::TestReport report;
};

// "PASS  card type            12 ms  S50", led by the module when there
// are several (module padded to moduleWidth).
QString stepLine(const QString &module, int moduleWidth, const station::StepResult &step);
QJsonObject stepObject(const QString &module, const station::StepResult &step);

// The command line that puts a change back: rfidtool-cli with the module's
// port and rate.
QString restoreCommand(const ModuleRun &run, const station::LeftChange &change);

// The answer times of a module, a line per command, and what it left
// changed with the command lines that put it back.
QStringList moduleLines(const ModuleRun &run);
// The summary: a row per module (module, verdict, steps passed, median
// answer time).
QStringList summaryTable(const QList<ModuleRun> &runs);
QJsonObject moduleObject(const ModuleRun &run);

// A JUnit XML file: one testsuite per module, one testcase per step, with
// failure and skipped elements; the answer times as the suite's
// system-out.
QByteArray junitXml(const QList<ModuleRun> &runs);

} // namespace rfid::station::testoutput
