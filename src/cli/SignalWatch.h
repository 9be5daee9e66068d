#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace rfid::cli {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE as an event: the handler only writes a byte to a pipe
// (the one thing a handler may safely do), and a notifier on the pipe's read
// end raises raised() in the event loop that an exchange waits in. A second
// signal ends the process at once with status 130, for a user whose module
// does not answer the EndFunction sent after the first.
class SignalWatch : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatch(QObject *parent = nullptr);
    ~SignalWatch() override;

    // A signal has arrived (since construction).
    bool caught() const;

signals:
    void raised();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    bool m_caught = false;
};

} // namespace rfid::cli
