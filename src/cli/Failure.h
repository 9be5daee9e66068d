#pragma once

#include <QString>
#include <exception>

namespace rfid::cli {

// Exit statuses of rfidtool-cli.
enum ExitStatus {
    kDone = 0,
    kRefused = 1,       // the module or the card refused, or answered outside the protocol
    kBadUsage = 2,      // bad arguments; nothing was sent
    kPortError = 3,     // the port could not be opened or went away
    kNoReply = 4,       // the module did not answer in time
    kOutputError = 5,   // a result could not be written (standard output or -o FILE)
    kWrittenDiffers = 6, // written, but the card or EEPROM read back differently
    kInterrupted = 130, // SIGINT, SIGTERM, SIGHUP or SIGPIPE outside a reporting mode
                        // (128 + SIGINT), also when the reader of standard output left
};

// A bad argument, found before anything is sent. The message names it.
class UsageError : public std::exception
{
public:
    explicit UsageError(QString message) : m_message(std::move(message)) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "rfid::cli::UsageError"; }

private:
    QString m_message;
};

// The module did not complete its reply within the time-out.
class NoReply : public std::exception
{
public:
    explicit NoReply(QString message) : m_message(std::move(message)) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "rfid::cli::NoReply"; }

private:
    QString m_message;
};

// SIGINT or SIGTERM arrived while an exchange was waiting.
class Interrupted : public std::exception
{
public:
    const char *what() const noexcept override { return "rfid::cli::Interrupted"; }
};

// A result could not be written: standard output or an output file failed.
// The message names the file and the system's reason.
class OutputFailed : public std::exception
{
public:
    explicit OutputFailed(QString message) : m_message(std::move(message)) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "rfid::cli::OutputFailed"; }

private:
    QString m_message;
};

// The reader of standard output closed the pipe (EPIPE): the command ends
// as it does on Ctrl+C.
class OutputClosed : public std::exception
{
public:
    const char *what() const noexcept override { return "rfid::cli::OutputClosed"; }
};

} // namespace rfid::cli
