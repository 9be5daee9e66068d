#pragma once

#include <QString>
#include <exception>

namespace rfid::core {

// A file that could not be read or written. The message is the system's
// reason, or ours ("a named pipe that no program reads from"), led by the
// file's name where the thrower knows how the user named it.
class FileError : public std::exception
{
public:
    explicit FileError(QString message) : m_message(std::move(message)) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "rfid::core::FileError"; }

private:
    QString m_message;
};

} // namespace rfid::core
