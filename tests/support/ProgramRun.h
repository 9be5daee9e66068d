#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Running one of the product's programs as a script does, and what it gave.

struct Run
{
    int status = -1; // the exit code; -1 after a crash or when it did not finish
    QByteArray out;
    QByteArray err;
};

// Whether the program has ended within ms. QProcess::waitForFinished() says
// false for a process that has already ended, which a quick one may have.
inline bool finished(QProcess &p, int ms)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(ms);
}

// Waits for the started program to end and collects its outputs; one still
// running after timeoutMs is killed and says so on err.
inline Run finish(QProcess &p, int timeoutMs = 60000)
{
    Run run;
    if (!finished(p, timeoutMs)) {
        p.kill();
        p.waitForFinished();
        run.err = "did not finish in time";
        return run;
    }
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// A command line's arguments, written as one string: "eeprom-read 0000 10".
inline QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}
