#pragma once

#include <QString>
#include <exception>

namespace rfid::serial {

// A port operation that failed, with the operating system's reason.
class PortError : public std::exception
{
public:
    enum class Kind {
        NotFound,         // no such device
        PermissionDenied, // the user may not open it
        Busy,             // another program (or another rfidtool) holds it
        NotOpen,          // an operation that needs an open port
        Lost,             // the device went away while open
        Settings,         // line settings the device refuses
        Io,               // any other read or write failure
    };

    PortError(Kind kind, QString device, QString reason, QString hint = {})
        : m_kind(kind), m_device(std::move(device)), m_reason(std::move(reason)),
          m_hint(std::move(hint))
    {
    }

    Kind kind() const noexcept { return m_kind; }
    const QString &device() const noexcept { return m_device; }
    const QString &reason() const noexcept { return m_reason; }
    // Advice for the user where there is some, e.g. the group to join.
    const QString &hint() const noexcept { return m_hint; }
    const char *what() const noexcept override { return "rfid::serial::PortError"; }

    // "Device: /dev/ttyUSB0\nReason: ...\n<hint>", for a message box's details
    // and rfidtool-cli's message. Where the system's text misleads (a port
    // held by another program is a "Permission error while locking the
    // device"; a vanished device "Resource temporarily unavailable"), the
    // reason is said in plain words and the system's text follows as
    // "Detail: ...".
    QString details() const;
    // The plain words for the kind, or empty where the system's text says it.
    QString plainReason() const;

private:
    Kind m_kind;
    QString m_device;
    QString m_reason;
    QString m_hint;
};

} // namespace rfid::serial
