#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <termios.h>
#include <thread>

namespace rfid::test {

// A raw pseudo-terminal pair: the tool opens slavePath(), the test holds the
// master side. A new pty echoes and translates line ends, so both sides are
// made raw.
class Pty
{
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool open(QString *error);
    // Closing the master makes the device vanish for whoever holds the slave.
    void closeMaster();
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// The output speed (a termios B constant) set on the line whose slave is at
// slavePath, by whoever holds it: a pty's line settings are shared by both
// sides, so the tool's choice is read here. B0 when the slave cannot be read.
speed_t lineSpeed(const QString &slavePath);

// The other end of the line for byte-exact tests: a thread that records every
// byte the tool writes and answers scripted requests. The user interface thread
// of the tool sleeps between a command and its reply, so the peer must run on
// its own thread.
class ScriptedPeer
{
public:
    ScriptedPeer() = default;
    ~ScriptedPeer();

    // Opens a pty and starts reading; the tool opens slavePath().
    bool start(QString *error);
    void stop();
    QString slavePath() const { return m_pty.slavePath(); }

    // One write of a reply, afterMs after the request was received.
    struct TimedWrite
    {
        int afterMs;
        QByteArray bytes;
    };

    // When the bytes received since the last answered request end with
    // request, the peer writes reply (after delayMs). Rules are used in order,
    // each once.
    void expect(const QByteArray &request, const QByteArray &reply, int delayMs = 0);
    // The same with a reply in several writes at given times, or in none (an
    // empty list: the request is taken and left unanswered). The peer reads
    // nothing more until the last write is out.
    void expect(const QByteArray &request, const QList<TimedWrite> &writes);
    // Writes bytes unasked.
    void send(const QByteArray &bytes);

    QByteArray received() const;
    void clearReceived();
    // Waits until at least n bytes have been received in all. It wakes once
    // the answer they asked for is out: to act before a late answer, poll
    // received() instead.
    bool waitForReceived(qsizetype n, int timeoutMs = 3000) const;

    void closeMaster();

private:
    struct Rule
    {
        QByteArray request;
        QList<TimedWrite> writes;
    };
    void run();

    Pty m_pty;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QByteArray m_received;
    qsizetype m_matchFrom = 0;
    std::deque<Rule> m_rules;
    bool m_stop = false;
    int m_wakePipe[2] = {-1, -1};
};

} // namespace rfid::test
