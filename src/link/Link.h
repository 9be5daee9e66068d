#pragma once

#include "WaitPolicy.h"
#include "core/FrameReader.h"
#include "core/Protocol.h"
#include "serial/Port.h"
#include "serial/PortError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QEventLoop;

namespace rfid::link {

// A reply frame to the command sent, and what it means (Unrecognised when its
// head fits a reply of the command but its bytes fit no row).
struct Reply
{
    core::protocol::Meaning meaning = core::protocol::Meaning::Unrecognised;
    QByteArray data = {};  // the bytes after AB, length and code
    QByteArray frame = {}; // the whole frame, as the trace shows it
};

// Why a request gave no reply.
struct Failure
{
    enum class Kind {
        NoReply,      // nothing that begins a reply came within the wait
        Incomplete,   // a reply began and did not complete
        WriteRefused, // the port refused the command (portError says why)
        PortLost,     // the device went away (portError says why)
        Interrupted,  // interrupt() cut the wait short
    };
    Kind kind = Kind::NoReply;
    // Incomplete: the begun reply; NoReply: the first bytes that came and were
    // no reply (at most kShownBytes).
    QByteArray seen = {};
    int waitedMs = 0; // from the write to the failure
    int budgetMs = 0; // the wait the rule gave the reply
    std::optional<serial::PortError> portError = {};

    // For a person: "no reply to ReadEeprom within 2484 ms" (the budget).
    QString text(core::protocol::Command command) const;
};

struct Answer
{
    std::optional<Reply> reply = {};
    std::optional<Failure> failure = {};

    bool replied() const { return reply.has_value(); }
    core::protocol::Meaning meaning() const
    {
        return reply ? reply->meaning : core::protocol::Meaning::Unrecognised;
    }
    bool portLost() const { return failure && failure->kind == Failure::Kind::PortLost; }
};

// How EndFunction went.
struct EndResult
{
    enum class Outcome {
        Ended,   // AB 02 10 came back, or nothing at all (some modules answer nothing)
        Refused, // something else came back
        NotSent, // the port refused it or was gone
    };
    Outcome outcome = Outcome::Ended;
    QString problem = {};                // for a person; empty when ended
    std::optional<Failure> failure = {}; // NotSent: why
};

// The one way the tool talks to the module: it builds a command's frame from
// the protocol's table, writes it straight to the port, waits for the reply
// by WaitPolicy and hands back the decoded reply or a typed failure. Every
// front end asks through it: the function windows, the card map and
// rfidtool-cli. The caller judges failures.
//
// A wait runs a local event loop that ends on arriving bytes, the deadline,
// the device's loss or interrupt(). It needs nothing but the thread's event
// dispatcher, so a link and its port may live in a worker thread of their
// own; two links on one thread cannot wait at the same time.
//
// Before each command, what is waiting on the port belongs to no command (a
// late reply, a report, noise): at most kMaxStrayBytes of it are read and
// dropped (the port's discarded() signal tells the trace).
class Link : public QObject
{
    Q_OBJECT

public:
    // Whether the user may click and type while a reply is awaited. The
    // function windows keep clicks and keys out until the exchange is over;
    // the card map stays usable (and disables what must not start).
    enum class UserInput { Allowed, HeldBack };

    static constexpr qint64 kMaxStrayBytes = 64 * 1024;
    // Bytes of a stray or incomplete reply kept for a message.
    static constexpr qsizetype kShownBytes = 64;
    // The most read from the port in one go, and the most left waiting
    // between reads: a device that sends faster than it is read loses its
    // oldest bytes (counted by discardedBytes()) instead of growing the
    // process.
    static constexpr qint64 kMaxChunkBytes = 64 * 1024;
    static constexpr qint64 kMaxHeldBytes = 1024 * 1024;

    Link(serial::Port &port, WaitPolicy policy, UserInput input = UserInput::Allowed,
         QObject *parent = nullptr);

    serial::Port &port() { return m_port; }
    // The rule of its waits, and the rate its line times are counted at.
    const WaitPolicy &policy() const { return m_policy; }

    // Writes the command's frame and waits for its reply.
    Answer request(core::protocol::Command command, const core::protocol::Parameters &p = {});
    // The same for a frame the caller composed, whose longest reply is
    // largestReply bytes (the EEPROM window takes its length byte from its
    // count field, not from the data).
    Answer requestFrame(core::protocol::Command command, const QByteArray &frame, int largestReply);
    // Writes a mode command (one byte; no reply is awaited): nothing, or why
    // it was not sent (WriteRefused, PortLost, Interrupted).
    std::optional<Failure> sendMode(core::protocol::Command mode);
    // Ends the function the module is in. The bytes already written leave the
    // line first; EndFunction's own wait is its budget alone, whatever the
    // policy's override says, and an interrupt does not cut it short.
    EndResult endFunction();

    // Cuts the wait in progress short (a signal, a Cancel button); every
    // later request fails with Interrupted before it writes anything.
    void interrupt();
    bool interrupted() const { return m_interrupted; }
    // Asked before each write as well: a stop that came while no wait ran (a
    // signal the event loop has not delivered yet) keeps the command back.
    void setInterruptedBy(std::function<bool()> stopped) { m_stopped = std::move(stopped); }

    // Commands written so far.
    int exchanges() const { return m_exchanges; }
    // Bytes dropped unread because more than kMaxHeldBytes waited.
    qint64 discardedBytes() const { return m_discardedBytes; }
    bool portOpen() const;
    // The device's loss as the port reported it: its device and the system's
    // reason.
    serial::PortError lossError() const;

    // Waits until bytes are waiting, ms have passed (< 0: no limit), the
    // device is lost or (when interruptible) interrupt() is called. False
    // when the port is no longer open. Bytes waiting already end it at once.
    bool waitForInput(int ms, bool interruptible = true);
    // What is waiting, in arrivals with their times, within the bounds above.
    QList<serial::Port::Arrival> takeInput();

private:
    Answer exchange(core::protocol::Command command, const QByteArray &frame, int largestReply,
                    int budgetMs, bool interruptible);
    // stoppable: an interrupt keeps the frame back (not so for EndFunction).
    std::optional<Failure> write(const QByteArray &frame, bool stoppable);
    // Feeds what is waiting to reader; true when anything came.
    bool feed(core::protocol::FrameReader &reader, QByteArray &other);
    void waitForLineToClear();

    serial::Port &m_port;
    WaitPolicy m_policy;
    UserInput m_input;
    QEventLoop *m_loop = nullptr;
    bool m_interrupted = false;
    std::function<bool()> m_stopped;
    QString m_lossReason;
    int m_exchanges = 0;
    qint64 m_discardedBytes = 0;
    qsizetype m_lastWriteBytes = 0;
    qint64 m_lastWriteMs = -1;
};

} // namespace rfid::link
