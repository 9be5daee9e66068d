#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace rfid::bench {

// What a whole-card read put on the line, counted from its trace: the floor
// no tool can beat on a line of a given rate to a module that takes a given
// time to answer.
struct LineCount
{
    qint64 lineBytes = 0; // every byte written and read
    int commands = 0;     // framed commands written: each waits out the module's processing
    // Milliseconds since the port opened of the first write and of the last
    // read; -1 until there is one.
    qint64 firstWriteMs = -1;
    qint64 lastReadMs = -1;

    void addWritten(qint64 ms, const QByteArray &bytes);
    void addRead(qint64 ms, qsizetype bytes);
    // Every byte at 10 bits (start, 8 data, stop) at baud, plus processingMs
    // for every command, in seconds.
    double floorSeconds(int baud, int processingMs) const;
    // From the first command written to the last reply read, in seconds; 0
    // when nothing was both written and read.
    double spanSeconds() const;
};

// One run of `rfidtool-cli --port PORT --baud BAUD --trace --json dump -o
// IMAGE`, timed from its start to its exit.
struct CliDump
{
    double seconds = 0;
    int exchanges = 0; // from the program's summary line
    LineCount line;    // from its trace (standard error)
    bool ok = false;
};
CliDump runCliDump(const QString &cli, const QString &port, const QString &image, int baud);
// The same for any command of rfidtool-cli whose last result is a JSON
// summary with "exchanges": args must hold --trace and --json. A status other
// than 0 counts as ok when it is okStatus.
CliDump runCli(const QString &cli, const QStringList &args, int okStatus = 0);

// Adds the bytes of the lines of an rfidtool-cli trace,
// "   1234 ms  ->  AB 02 01  CardTypeRequest", to count.
void countTrace(const QByteArray &trace, LineCount &count);

// "1200,9600" as numbers; empty when an item is no number >= minimum.
QList<int> numberList(const QString &text, int minimum);

} // namespace rfid::bench
