#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSerialPort>

// A command and its reply over a QSerialPort, waiting on the calling thread:
// for suites that talk to the simulated module themselves, without the tool.

// Reads until count bytes have arrived or 5 s have passed.
inline QByteArray readBytes(QSerialPort &port, qsizetype count)
{
    QByteArray got = port.readAll();
    const QDeadlineTimer deadline(5000);
    while (got.size() < count && !deadline.hasExpired()) {
        if (port.waitForReadyRead(int(deadline.remainingTime())))
            got += port.readAll();
    }
    return got;
}

// Writes command and reads replySize bytes; a write that fails gives its
// reason instead, which no reply equals.
inline QByteArray exchange(QSerialPort &port, const QByteArray &command, qsizetype replySize)
{
    port.write(command);
    if (!port.waitForBytesWritten(1000))
        return "write failed: " + port.errorString().toUtf8();
    return readBytes(port, replySize);
}
