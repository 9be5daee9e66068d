#pragma once

#include <QByteArray>
#include <QString>

namespace rfid::windows {

class Host;

// One exchange with the module: send the command text, wait 200 ms on the user
// interface thread, then read the reply either once or by draining. The
// dispatcher is busy meanwhile, so the terminal leaves the reply bytes alone.
class Exchange
{
public:
    explicit Exchange(Host &host) : m_host(host) {}

    // sendHex, then the 200 ms wait. A command that sendHex refuses still
    // waits and reads, as every exchange does.
    void send(const QString &commandText);

    // One read of everything waiting at this moment, or nothing.
    QByteArray readOnce();
    // Reads while bytes are waiting; stops at the first empty buffer.
    QByteArray drain();

    // The device went away during the exchange (already reported to the
    // user by the main window): the function ends without another word.
    bool portLost() const;

    // Reply text of any length, the hex text of every byte.
    static QString replyText(const QByteArray &bytes);
    // Plain text (00 skipped) or hex text of any number of bytes.
    static QString formatAll(QByteArrayView bytes, bool hex);

private:
    Host &m_host;
};

} // namespace rfid::windows
