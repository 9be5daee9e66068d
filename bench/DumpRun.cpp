/*
 * Runs rfidtool-cli as a child process, times it and works out from its trace how long the line
 * alone must have taken. runCli() takes the exchange count from the last line of standard output
 * and passes standard error to countTrace(), which feeds a LineCount. A LineCount can also be fed
 * straight from a port's chunks, so that a window and the command line are measured by the same
 * rule.
 */
#include "DumpRun.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace rfid::bench {

// The first byte decides whether a chunk is a command, so a frame has to arrive with its start in
// front. Other chunks add line time but no processing time.
void LineCount::addWritten(qint64 ms, const QByteArray &bytes)
{
    lineBytes += bytes.size();
    if (!bytes.isEmpty() && quint8(bytes.front()) == 0xAB)
        ++commands;
    if (firstWriteMs < 0)
        firstWriteMs = ms;
}

void LineCount::addRead(qint64 ms, qsizetype bytes)
{
    lineBytes += bytes;
    lastReadMs = ms;
}

// For example, 960 bytes at 9600 baud take 1 s, and 66 commands at 10 ms add 0.66 s: 1.66 s. baud
// must be above zero.
double LineCount::floorSeconds(int baud, int processingMs) const
{
    return double(lineBytes) * 10 / baud + commands * processingMs / 1000.0;
}

double LineCount::spanSeconds() const
{
    // The second test also covers a missing read, since -1 lies below any time of a write.
    if (firstWriteMs < 0 || lastReadMs < firstWriteMs)
        return 0;
    return double(lastReadMs - firstWriteMs) / 1000.0;
}

void countTrace(const QByteArray &trace, LineCount &count)
{
    for (const QByteArray &line : trace.split('\n')) {
        // Split at single spaces: the two spaces between the bytes and the
        // reading give an empty field, which ends the bytes (a reading may
        // hold hex of its own, such as a key).
        const QList<QByteArray> fields = line.trimmed().split(' ');
        const qsizetype to = fields.indexOf(QByteArray("->"));
        const qsizetype arrow = to >= 0 ? to : fields.indexOf(QByteArray("<-"));
        // An arrow at index 1 or later also proves that fields[1] exists. Other text on standard
        // error is skipped here.
        if (arrow < 1 || fields[1] != "ms")
            continue;
        qsizetype at = arrow + 1;
        while (at < fields.size() && fields[at].isEmpty())
            ++at;
        QByteArray bytes;
        for (; at < fields.size() && fields[at].size() == 2; ++at) {
            const QByteArray byte = QByteArray::fromHex(fields[at]);
            // fromHex() skips characters that aren't hex digits, so the byte is turned back into
            // text and compared: "A-" would give 0A, which differs, and ends the bytes.
            if (byte.size() != 1 || byte.toHex().toUpper() != fields[at])
                break;
            bytes += byte;
        }
        const qint64 ms = fields[0].toLongLong();
        if (to >= 0)
            count.addWritten(ms, bytes);
        else
            count.addRead(ms, bytes.size());
    }
}

CliDump runCliDump(const QString &cli, const QString &port, const QString &image, int baud)
{
    return runCli(cli, {QStringLiteral("--port"), port, QStringLiteral("--baud"),
                        QString::number(baud), QStringLiteral("--trace"), QStringLiteral("--json"),
                        QStringLiteral("dump"), QStringLiteral("-o"), image});
}

CliDump runCli(const QString &cli, const QStringList &args, int okStatus)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(cli, args);
    CliDump run;
    // After ten minutes, or when the program can't be started, the result keeps ok false and its
    // zeros; destroying the QProcess kills a child still running.
    if (!p.waitForFinished(600000))
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    // split() gives at least one item, so last() is valid even without output; that parses to an
    // empty object, zero exchanges and a failed run.
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
    run.exchanges = summary.value(QStringLiteral("exchanges")).toInt();
    countTrace(p.readAllStandardError(), run.line);
    run.ok = p.exitStatus() == QProcess::NormalExit &&
             (p.exitCode() == 0 || p.exitCode() == okStatus) && run.exchanges > 0;
    return run;
}

// One bad item rejects the whole list: "10,x" gives an empty one, as does empty text. Empty items
// are passed over, so "10,,190" gives two numbers.
QList<int> numberList(const QString &text, int minimum)
{
    QList<int> numbers;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        if (!ok || n < minimum)
            return {};
        numbers.append(n);
    }
    return numbers;
}

} // namespace rfid::bench
