/*
 * Tests a card module over its link and reports each step as passed, failed or skipped. run()
 * opens the port, identifies the card, tries the report modes, does write-and-restore rounds on
 * one card block and one EEPROM range, and ends with EndFunction. Steps run through a Group, which
 * merges rounds and hands results to finish(). Commands sent by ask() and endFunction() are timed
 * from the port's chunk signals. Once a test write may have changed a block or range, the original
 * is written back even after a stop request; if that fails, leftChanged tells how to restore it.
 */
#include "ModuleTest.h"

#include "ResultName.h"
#include "card/AccessConditions.h"
#include "card/Layout.h"
#include "core/HexText.h"
#include "link/CardAccess.h"
#include "link/ReportSession.h"
#include "serial/PortError.h"

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

namespace rfid::station {

namespace protocol = core::protocol;
using protocol::Command;
using protocol::Meaning;

namespace {

// A wait for a card is cut into slices this long, so that stop() ends it.
constexpr int kCardWaitSliceMs = 100;
// The chunks of one exchange's reply kept for its timing; a device that
// floods the line fills them with what is no reply.
constexpr qsizetype kArrivalsKept = 256;
// A restore whose read-back still differs is written again, up to this
// many writes in all: a module that loses a write may keep the next.
constexpr int kRestoreTries = 3;

QString hexOf(const QByteArray &bytes)
{
    return core::spacedHex(bytes);
}

// Folds the link's failures into the coarser kinds of a report. An incomplete reply counts as
// NoReply, which also makes ask() book it as a time-out.
FailureKind kindOf(const link::Failure &failure)
{
    switch (failure.kind) {
    case link::Failure::Kind::NoReply:
    case link::Failure::Kind::Incomplete:
        return FailureKind::NoReply;
    case link::Failure::Kind::WriteRefused:
    case link::Failure::Kind::PortLost:
        return FailureKind::PortError;
    case link::Failure::Kind::Interrupted:
        return FailureKind::Interrupted;
    }
    // A new link failure kind needs its own case above: reaching this line is undefined behaviour
    // in a release build.
    Q_UNREACHABLE();
    return FailureKind::Refused;
}

// A port error's details are lines for a message box; a step's reason is one
// line.
QString oneLine(QString text)
{
    // The text is a by-value copy, so the caller's string keeps its line breaks. Two lines "port
    // lost" and "unplugged" become "port lost; unplugged".
    return text.replace(u'\n', QLatin1String("; "));
}

// The access group of a data block: its index in a sector of 4 blocks, runs
// of five in a sector of 16.
int accessGroupOf(int block)
{
    // In a sector of 16 blocks, offsets 0 to 4 give group 0, 5 to 9 group 1, 10 to 14 group 2, and
    // the trailer at offset 15 gives group 3. Block offset 7 is thus 7 / 5 = 1.
    const card::Sector sector = card::sectorOfBlock(block);
    const int offset = block - sector.firstBlock;
    return sector.blocks == 4 ? offset : offset / 5;
}

// A right that is neither KeyAOrB nor the one naming this key type ends in the comparison below
// and gives false.
bool allows(card::KeyRight right, card::KeyType type)
{
    if (right == card::KeyRight::KeyAOrB)
        return true;
    return right == (type == card::KeyType::A ? card::KeyRight::KeyA : card::KeyRight::KeyB);
}

} // namespace

// What one step came to, before a Group adds its name and time. A default Outcome is a pass with
// an empty reason, so code that starts from one must make sure something was really done, as
// putBack() does at its end.
struct ModuleTest::Outcome
{
    Verdict verdict = Verdict::Passed;
    QString reason = {};
    FailureKind failure = FailureKind::None;

    static Outcome pass(QString reason) { return {Verdict::Passed, std::move(reason)}; }
    static Outcome skip(QString reason) { return {Verdict::Skipped, std::move(reason)}; }
    static Outcome fail(FailureKind kind, QString reason)
    {
        return {Verdict::Failed, std::move(reason), kind};
    }
    static Outcome failed(const link::Failure &failure, Command command)
    {
        return fail(kindOf(failure), oneLine(failure.text(command)));
    }
    bool passed() const { return verdict == Verdict::Passed; }
};

// The steps of one kind over their rounds: each step's verdicts and times
// gathered under its name, in the order the steps first ran. With one round
// each step is told at once; with more, every step once the last round is
// over.
class ModuleTest::Group
{
public:
    Group(ModuleTest &test, int rounds) : m_test(test), m_rounds(rounds) {}

    int rounds() const { return m_rounds; }
    // Comes before the steps of each round: the number goes into their reasons and the failure
    // flag starts afresh. Groups of a single round can leave it out, since the fields already
    // start at round 1 with no failure.
    void beginRound(int round)
    {
        m_round = round;
        m_roundFailed = false;
    }
    // The round loops ask this before starting another round, so a failed round is the last one.
    bool roundFailed() const { return m_roundFailed; }

    // The caller gets this round's outcome as the step gave it, while the group keeps the merged
    // one. A round can therefore decide its next step on what just happened, not on earlier
    // rounds.
    Outcome run(const QString &name, const std::function<Outcome()> &step)
    {
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = step();
        record(name, outcome, clock.elapsed());
        return outcome;
    }

    // Must be called after the last round of a group that may have several, or its steps never
    // reach the report. With one round there is nothing to do, because record() has already told
    // each step.
    void close()
    {
        if (m_rounds > 1) {
            for (const StepResult &step : m_steps)
                m_test.finish(step);
        }
    }

private:
    // Merges an outcome into the step of the same name, creating it on first sight. The name is
    // the only key, so two different steps in one group must not share one.
    void record(const QString &name, const Outcome &outcome, qint64 ms)
    {
        if (outcome.verdict == Verdict::Failed)
            m_roundFailed = true;
        StepResult *step = nullptr;
        for (StepResult &s : m_steps) {
            if (s.name == name)
                step = &s;
        }
        if (!step) {
            // Starting as a skip without a reason lets the first outcome, whatever it is, fill in
            // the entry by the rules below.
            m_steps.append({.name = name, .verdict = Verdict::Skipped, .reason = {}, .ms = 0});
            step = &m_steps.back();
        }
        // Times add up over the rounds: three rounds of 40 ms are told as 120 ms.
        step->ms += ms;
        // A failure stays; a pass outweighs a skip.
        if (step->verdict != Verdict::Failed && outcome.verdict != Verdict::Skipped) {
            step->verdict = outcome.verdict;
            step->failure = outcome.failure;
            step->reason = outcome.reason;
            // A pass in round 3 reads "... (3 rounds)" and a failure in round 2 of 5 starts with
            // "round 2 of 5: ". A single round keeps the bare reason.
            if (m_rounds > 1)
                step->reason =
                    outcome.verdict == Verdict::Failed
                        ? QStringLiteral("round %1 of %2: %3")
                              .arg(m_round)
                              .arg(m_rounds)
                              .arg(outcome.reason)
                        : QStringLiteral("%1 (%2 rounds)").arg(outcome.reason).arg(m_round);
        } else if (step->verdict == Verdict::Skipped && step->reason.isEmpty()) {
            // The first skip's reason stays through later skips; a later pass or failure replaces
            // it in the branch above.
            step->reason = outcome.reason;
        }
        if (m_rounds == 1)
            m_test.finish(*step);
    }

    ModuleTest &m_test;
    int m_rounds;
    int m_round = 1;
    bool m_roundFailed = false;
    QList<StepResult> m_steps;
};

ModuleTest::ModuleTest(link::Link &link, TestOptions options, QObject *parent)
    : QObject(parent), m_link(link), m_options(std::move(options))
{
    // Lets a StepResult travel through a queued signal, which Qt needs when the receiver lives in
    // another thread.
    qRegisterMetaType<StepResult>();
    // With a repeat of 0 or less the round loops would run no step at all.
    m_options.repeat = qMax(1, m_options.repeat);
    serial::Port &port = m_link.port();
    // Each written chunk restarts the timing, so m_arrivals holds only what came after it. If one
    // request writes more than once, the time is measured from the last write.
    connect(&port, &serial::Port::chunkWritten, this, [this](qint64 ms, const QByteArray &b) {
        m_wroteMs = ms;
        m_wroteBytes = b.size();
        m_arrivals.clear();
    });
    // When the list is full the earliest chunks stay and later ones are dropped; a reply found
    // only in dropped chunks gets no answer time.
    connect(&port, &serial::Port::chunkRead, this, [this](qint64 ms, const QByteArray &b) {
        if (m_arrivals.size() < kArrivalsKept)
            m_arrivals.append({b, ms});
    });
}

// Inverts every bit, so each byte differs from the original: 00 becomes FF and 3C becomes C3. A
// write that was not kept therefore shows in the read-back whatever the block or range held
// before.
QByteArray ModuleTest::patternFor(const QByteArray &original)
{
    QByteArray pattern = original;
    for (char &byte : pattern)
        byte = char(~quint8(byte));
    return pattern;
}

// Clears the results of an earlier run, then goes through the stages in order. Without an open
// port nothing else is tried. Each later stage first asks going(), so a stop or a lost port ends
// the run between stages and the report holds the steps done so far.
TestReport ModuleTest::run()
{
    m_report = {};
    m_exchanges.clear();
    m_cardPresent = false;
    m_kind.reset();
    m_uid.clear();
    if (runPort()) {
        m_cardPresent = runCardType();
        if (going() && m_cardPresent && !m_options.skipModes)
            runModes();
        if (going() && m_cardPresent)
            runRounds(&ModuleTest::blockRound);
        // The EEPROM is the module's own, so these rounds run without a card too.
        if (going())
            runRounds(&ModuleTest::eepromRound);
        if (going())
            runEndFunction();
    }
    m_report.stopped = m_stopRequested;
    return m_report;
}

// The only way into m_report.steps, so the report and the stepFinished signals carry the same
// steps in the same order.
void ModuleTest::finish(const StepResult &step)
{
    m_report.steps.append(step);
    emit stepFinished(step);
}

// Asked between stages and rounds and while waiting for a card. putBack() looks at the port alone,
// so that a stop does not keep the original bytes from being written back.
bool ModuleTest::going() const
{
    return !m_stopRequested && m_link.portOpen();
}

double ModuleTest::lineTimeMs(qsizetype bytes) const
{
    // 10 bits a byte: start, 8 data bits, stop.
    const int baud = m_link.policy().baudRate;
    // At 9600 baud 12 bytes take 12 * 10 * 1000 / 9600 = 12.5 ms. A baud rate of 0 gives 0 and so
    // leaves the stamps uncorrected.
    return baud > 0 ? double(bytes) * 10 * 1000 / baud : 0;
}

// Finds when the reply's first byte began on the line, on the clock of the port's stamps. The
// chunks are joined before the search, so a reply split over several is still found; none is
// returned when it is not among them.
std::optional<double> ModuleTest::replyStartMs(const QByteArray &reply) const
{
    QByteArray came;
    for (const serial::Port::Arrival &arrival : m_arrivals)
        came += arrival.bytes;
    // Bytes before the reply (noise, a late report) are no answer.
    const qsizetype at = came.indexOf(reply);
    if (at < 0)
        return std::nullopt;
    // The offset just past the current chunk in the joined bytes. With a 5-byte chunk stamped 40
    // ms and the reply at offset 2, end - at is 3; at 9600 baud that is 3.125 ms, so the reply
    // began at 36.875 ms.
    qsizetype end = 0;
    for (const serial::Port::Arrival &arrival : m_arrivals) {
        end += arrival.bytes.size();
        // A chunk's stamp is when its last byte came: the reply's first byte
        // began the line time of the bytes from it to the chunk's end before.
        if (at < end)
            return double(arrival.ms) - lineTimeMs(end - at);
    }
    return std::nullopt;
}

// Logs the exchange in any case, but adds to the figures only a time or a time-out. A reply that
// is not found among the kept chunks, and is no time-out, counts as neither.
void ModuleTest::timeExchange(Command command, const QByteArray &reply, bool timedOut)
{
    Exchange exchange{.command = command, .commandBytes = m_wroteBytes, .replyBytes = reply.size()};
    // An empty reply must not reach replyStartMs(): indexOf() finds an empty array at offset 0,
    // and stray bytes would then pass for an answer.
    const std::optional<double> start = reply.isEmpty() ? std::nullopt : replyStartMs(reply);
    // At 9600 baud a 12-byte command written at 0 ms has left at 12.5 ms; a reply that began at
    // 36.875 ms gives an answer time of 24.375 ms. Stamps are whole milliseconds, so a very quick
    // answer can come out slightly negative, and qMax makes that 0.
    if (start) {
        // The command's last byte left the line time of the command after
        // the write.
        exchange.answerMs = qMax(0.0, *start - (double(m_wroteMs) + lineTimeMs(m_wroteBytes)));
        m_report.answerTimes.add(command, *exchange.answerMs);
    } else if (timedOut) {
        m_report.answerTimes.addTimeout(command);
    }
    m_exchanges.append(exchange);
}

link::Answer ModuleTest::ask(Command command, const protocol::Parameters &p)
{
    // Marks that nothing has been written yet. The chunkWritten slot overwrites it during the
    // request, so the slots have to run before request() returns.
    m_wroteMs = -1;
    link::Answer answer = m_link.request(command, p);
    const bool timedOut = answer.failure && kindOf(*answer.failure) == FailureKind::NoReply;
    // Without a write there is nothing to time, and m_wroteBytes and m_arrivals would still be
    // those of an earlier exchange.
    if (m_wroteMs >= 0)
        timeExchange(command, answer.replied() ? answer.reply->frame : QByteArray(), timedOut);
    return answer;
}

// Timed like ask(), except that silence is a valid end here: timedOut is false, so a module that
// ends without replying adds no time-out. The expected reply is passed in and gets a time only if
// its bytes are among the chunks.
link::EndResult ModuleTest::endFunction()
{
    m_wroteMs = -1;
    const link::EndResult end = m_link.endFunction();
    // Ended: AB 02 10 came back, or nothing at all.
    if (m_wroteMs >= 0)
        timeExchange(Command::EndFunction,
                     end.outcome == link::EndResult::Outcome::Ended ? protocol::endFunction()
                                                                    : QByteArray(),
                     false);
    return end;
}

// A port that is already open is used as it is, its line settings untouched. Otherwise it is
// opened at the policy's baud rate, and a PortError becomes a failed step, which is then the only
// step in the report.
bool ModuleTest::runPort()
{
    Group group(*this, 1);
    const int baud = m_link.policy().baudRate;
    const Outcome outcome = group.run(QStringLiteral("port opens"), [&] {
        if (m_link.portOpen())
            return Outcome::pass(QStringLiteral("open at %1 baud").arg(baud));
        serial::LineSettings line;
        line.baudRate = baud;
        try {
            m_link.port().setLineSettings(line);
            m_link.port().open();
        } catch (const serial::PortError &e) {
            return Outcome::fail(FailureKind::PortError, oneLine(e.details()));
        }
        return Outcome::pass(QStringLiteral("opened at %1 baud").arg(baud));
    });
    return outcome.passed();
}

// Asks for the card type once per round and returns true once a round has found a card that may be
// tested. The block rounds and modes depend on that answer.
bool ModuleTest::runCardType()
{
    Group group(*this, m_options.repeat);
    bool present = false;
    for (int round = 1; round <= group.rounds() && going() && !group.roundFailed(); ++round) {
        group.beginRound(round);
        group.run(QStringLiteral("card type"), [&] {
            const link::CardTypeReading reading =
                link::cardTypeOf(ask(Command::CardTypeRequest, {}));
            if (reading.answer.failure)
                return Outcome::failed(*reading.answer.failure, Command::CardTypeRequest);
            if (reading.noCard())
                return Outcome::fail(FailureKind::Refused,
                                     QStringLiteral("no card on the module: put a card on it"));
            if (!reading.kind)
                return Outcome::fail(FailureKind::Refused, reading.why());
            // Stored before the comparison with the wanted card, so m_kind tells what was found
            // even when the step fails for being another kind.
            m_kind = reading.kind;
            const QString name = card::kindName(*reading.kind);
            // Not the card the user named: nothing is written to it.
            if (m_options.card && *m_options.card != *reading.kind)
                return Outcome::fail(FailureKind::Refused,
                                     QStringLiteral("the card is an %1, not an %2")
                                         .arg(name, card::kindName(*m_options.card)));
            present = true;
            return Outcome::pass(name);
        });
    }
    group.close();
    return present;
}

// Ends the mode whatever the step came to, so that the module does not stay in it for the next
// command. A problem in ending fails a step that had passed, but does not replace the reason of
// one that had already failed.
ModuleTest::Outcome ModuleTest::endMode(Outcome outcome)
{
    const link::EndResult end = endFunction();
    if (end.outcome == link::EndResult::Outcome::Ended || !outcome.passed())
        return outcome;
    return Outcome::fail(end.outcome == link::EndResult::Outcome::NotSent ? FailureKind::PortError
                                                                          : FailureKind::Refused,
                         oneLine(end.problem));
}

namespace {

// The first report with results that comes within waitMs, or none; prompt
// is called once when promptAfterMs pass without one. The reports refused
// meanwhile are counted in refused.
std::optional<protocol::Report> awaitReport(link::ReportSession &session, int waitMs,
                                            int promptAfterMs, const std::function<bool()> &going,
                                            const std::function<void()> &prompt, QString &refused)
{
    QElapsedTimer clock;
    clock.start();
    bool prompted = false;
    while (clock.elapsed() < waitMs && going()) {
        // Happens at most once per wait, and not at all if a report comes earlier or promptAfterMs
        // is not below waitMs.
        if (!prompted && clock.elapsed() >= promptAfterMs) {
            prompted = true;
            prompt();
        }
        // The last slice is cut to what is left: with a wait of 5000 ms and 4960 ms gone it is 40
        // ms. The clock may pass waitMs between the loop's test and this line, hence the minimum
        // of 1 ms below.
        const int slice = int(qMin<qint64>(kCardWaitSliceMs, waitMs - clock.elapsed()));
        for (const protocol::Report &report : session.next(qMax(1, slice))) {
            if (!report.results.isEmpty())
                return report;
            // Only the first refused report is kept, with its bytes and the reason; the caller
            // adds it to its failure if no good one follows.
            if (refused.isEmpty())
                refused = QStringLiteral("%1 (%2)").arg(hexOf(report.bytes), report.why);
        }
    }
    return std::nullopt;
}

} // namespace

// Starts the mode, waits for a report and ends the mode on every path after a successful start. If
// the mode could not be sent, it returns without ending it.
ModuleTest::Outcome ModuleTest::serialNumber()
{
    const Command mode = Command::SerialNumberMode;
    if (const auto failure = m_link.sendMode(mode))
        return Outcome::failed(*failure, mode);
    link::ReportSession session(m_link, mode);
    QString refused;
    const auto report = awaitReport(
        session, m_options.cardWaitMs, m_options.promptAfterMs, [this] { return going(); },
        [this] {
            emit prompt(QStringLiteral("tap or present the card: the serial-number mode has "
                                       "reported none"));
        },
        refused);
    // No usable report came. A port that has closed meanwhile makes this a port error; otherwise
    // it counts as no reply, and the reason tells a silent wait from one that brought only an
    // unrecognised report.
    if (!report)
        return endMode(Outcome::fail(
            m_link.portOpen() ? FailureKind::NoReply : FailureKind::PortError,
            refused.isEmpty()
                ? QStringLiteral("no serial number within %1 ms: tap or present the card")
                      .arg(m_options.cardWaitMs)
                : QStringLiteral("no serial number, only an unrecognised report: ") + refused));
    if (report->meanings.front() != Meaning::SerialNumber)
        return endMode(Outcome::fail(FailureKind::Refused,
                                     QStringLiteral("the mode reported %1, not a serial number")
                                         .arg(resultName(report->meanings.front()))));
    // Kept beyond this step: listSteps() names the card by it if the list is left changed.
    m_uid = report->results.front();
    return endMode(Outcome::pass(QStringLiteral("card %1").arg(hexOf(m_uid))));
}

// Runs one list mode until the card is reported and passes if the report means what was wanted.
// got carries the meaning itself and stays Unrecognised when no usable report came.
ModuleTest::Outcome ModuleTest::listStep(Command mode, Meaning wanted, Meaning &got)
{
    got = Meaning::Unrecognised;
    if (const auto failure = m_link.sendMode(mode))
        return Outcome::failed(*failure, mode);
    link::ReportSession session(m_link, mode);
    QString refused;
    const QString modeName = protocol::commandName(mode);
    const auto report = awaitReport(
        session, m_options.cardWaitMs, m_options.promptAfterMs, [this] { return going(); },
        [this, &modeName] {
            emit prompt(QStringLiteral("tap or present the card: %1 waits for it").arg(modeName));
        },
        refused);
    if (!report)
        return endMode(Outcome::fail(
            m_link.portOpen() ? FailureKind::NoReply : FailureKind::PortError,
            refused.isEmpty() ? QStringLiteral("%1 reported no card within %2 ms: tap or present "
                                               "the card")
                                    .arg(modeName)
                                    .arg(m_options.cardWaitMs)
                              : QStringLiteral("%1 gave only an unrecognised report: %2")
                                    .arg(modeName, refused)));
    // Set before the comparison and before the mode is ended, so the caller learns what the module
    // reported even if the step then fails.
    got = report->meanings.front();
    if (got != wanted)
        return endMode(Outcome::fail(FailureKind::Refused,
                                     QStringLiteral("%1 reported %2, not %3")
                                         .arg(modeName, resultName(got), resultName(wanted))));
    return endMode(Outcome::pass(resultName(got)));
}

// The serial number comes first so that the list steps can name the card. If it fails they still
// run, and the messages say "the card" instead.
void ModuleTest::runModes()
{
    Group group(*this, 1);
    group.run(QStringLiteral("serial number"), [this] { return serialNumber(); });
    if (going())
        listSteps();
}

// Finds out whether the card is on the module's list, then adds and removes it, checking after
// each change. The order depends on the first check, and listed follows what the module reports,
// to be compared with the start at the end.
void ModuleTest::listSteps()
{
    Group group(*this, 1);
    Meaning first = Meaning::Unrecognised;
    group.run(QStringLiteral("list check first"), [&] {
        Meaning got = Meaning::Unrecognised;
        Outcome o = listStep(Command::CheckListMode, Meaning::NotInList, got);
        first = got;
        // Listed or not, the list is as it is: both pass.
        if (got == Meaning::InList)
            o = Outcome::pass(resultName(got));
        return o;
    });
    // Without a known starting state there is no telling what to put back, so the list is not
    // touched.
    if (first != Meaning::InList && first != Meaning::NotInList)
        return;
    const bool listedAtFirst = first == Meaning::InList;
    bool listed = listedAtFirst;
    struct ListStep
    {
        const char *name;
        Command mode;
        Meaning wanted;
    };
    const ListStep add{"list add", Command::AddToListMode, Meaning::AddSuccess};
    const ListStep remove{"list remove", Command::RemoveFromListMode, Meaning::RemoveSuccess};
    const ListStep checkAdded{"list check added", Command::CheckListMode, Meaning::InList};
    const ListStep checkRemoved{"list check removed", Command::CheckListMode, Meaning::NotInList};
    // A card listed at first is removed first, so that the list ends as it
    // was.
    const QList<ListStep> order = listedAtFirst
                                      ? QList<ListStep>{remove, checkRemoved, add, checkAdded}
                                      : QList<ListStep>{add, checkAdded, remove, checkRemoved};
    for (const ListStep &step : order) {
        if (!m_link.portOpen())
            break;
        group.run(QLatin1String(step.name), [&] {
            Meaning got = Meaning::Unrecognised;
            const Outcome o = listStep(step.mode, step.wanted, got);
            // Follows the module's report and not the verdict: an add that succeeded in a mode
            // that did not end properly is a failed step, yet the card is on the list.
            if (got == Meaning::AddSuccess)
                listed = true;
            if (got == Meaning::RemoveSuccess)
                listed = false;
            return o;
        });
    }
    // For a card not listed at first, add makes listed true and remove makes it false again, so
    // nothing is noted. If the remove brings no success, listed stays true and the entry says the
    // list holds the card and how to take it off.
    if (listed != listedAtFirst) {
        const QString card =
            m_uid.isEmpty() ? QStringLiteral("the card") : QStringLiteral("card ") + hexOf(m_uid);
        m_report.leftChanged.append(
            {.what = QStringLiteral("the module's list"),
             .now = (listed ? QStringLiteral("holds %1") : QStringLiteral("lacks %1")).arg(card),
             .before = (listedAtFirst ? QStringLiteral("held %1") : QStringLiteral("lacked %1"))
                           .arg(card),
             .restore = listed ? QStringLiteral("list remove --count 1 (and present the card)")
                               : QStringLiteral("list add --count 1 (and present the card)")});
    }
}

QString ModuleTest::blockName() const
{
    return QStringLiteral("block %1").arg(m_options.block);
}

// The key as the write-block command line in a leftChanged entry takes it; --key-b is added only
// for key B.
QString ModuleTest::keyArguments() const
{
    QString args = QStringLiteral("--key ") + core::compactHex(m_options.key.key);
    if (m_options.key.type == card::KeyType::B)
        args += QStringLiteral(" --key-b");
    return args;
}

// Runs blockRound or eepromRound up to repeat times in one group, so that equal steps merge. A
// failed round must end the loop: after a failed restore the next round would read the test
// pattern and take it for the original.
void ModuleTest::runRounds(void (ModuleTest::*round)(Group &))
{
    Group group(*this, m_options.repeat);
    for (int n = 1; n <= group.rounds() && going() && !group.roundFailed(); ++n) {
        group.beginRound(n);
        (this->*round)(group);
    }
    group.close();
}

// Sets data only on a pass; after a failure it is as the caller left it. An answer other than
// BlockData is a refusal by the card and is kept apart from a link failure, which lets keyBStep()
// treat the two differently.
ModuleTest::Outcome ModuleTest::readBlock(const card::SectorKey &key, int block, QByteArray &data)
{
    const link::Answer a = ask(Command::ReadBlock, link::blockParameters(block, key));
    if (a.failure)
        return Outcome::failed(*a.failure, Command::ReadBlock);
    if (a.meaning() != Meaning::BlockData)
        return Outcome::fail(FailureKind::Refused,
                             QStringLiteral("the card refused to read block %1 with key %2 (%3): "
                                            "wrong key, or the access bits deny it")
                                 .arg(block)
                                 .arg(card::keyTypeName(key.type), hexOf(a.reply->frame)));
    data = a.reply->data.first(card::kBlockBytes);
    return Outcome::pass(hexOf(data));
}

// written says whether the block may have changed, which is more than whether this write passed:
// an unanswered command counts too. It is only ever raised here, so a later failed write cannot
// cancel the need to restore.
ModuleTest::Outcome ModuleTest::writeBlock(const card::SectorKey &key, const QByteArray &data,
                                           bool &written)
{
    const int block = m_options.block;
    const link::Answer a = ask(Command::WriteBlock, link::blockParameters(block, key, data));
    if (a.failure) {
        // Unless the port refused it, the command may have arrived.
        written = written || a.failure->kind != link::Failure::Kind::WriteRefused;
        return Outcome::failed(*a.failure, Command::WriteBlock);
    }
    if (a.meaning() != Meaning::WriteBlockSuccess)
        return Outcome::fail(FailureKind::Refused,
                             QStringLiteral("the card refused to write block %1 with key %2 (%3)")
                                 .arg(block)
                                 .arg(card::keyTypeName(key.type), hexOf(a.reply->frame)));
    written = true;
    return Outcome::pass(QStringLiteral("wrote ") + hexOf(data));
}

// Reads the block, writes the inverted bytes, reads them back, tries key B and restores the
// original. A failed first read ends the round before anything is written, since there would be
// nothing to restore from.
void ModuleTest::blockRound(Group &group)
{
    const int block = m_options.block;
    const card::SectorKey key = m_options.key;
    const QString name = blockName();
    QByteArray original;
    if (!group.run(name + QStringLiteral(" read"), [&] { return readBlock(key, block, original); })
             .passed())
        return;
    const QByteArray pattern = patternFor(original);
    bool written = false;
    // Text and not bytes, because after an unanswered write the content can only be described. It
    // ends up as the "now" of a leftChanged entry if the restore fails.
    QString lastRead = hexOf(original);
    const Outcome wrote = group.run(name + QStringLiteral(" write"),
                                    [&] { return writeBlock(key, pattern, written); });
    if (wrote.passed())
        lastRead = hexOf(pattern);
    else if (written)
        lastRead = QStringLiteral("not known: %1 if the unanswered write took").arg(hexOf(pattern));
    if (wrote.passed()) {
        group.run(name + QStringLiteral(" read back"), [&] {
            QByteArray back;
            const Outcome o = readBlock(key, block, back);
            if (!o.passed())
                return o;
            lastRead = hexOf(back);
            if (back != pattern)
                return Outcome::fail(
                    FailureKind::Refused,
                    QStringLiteral("read back %1 after writing %2 with key %3 %4: the write was "
                                   "acknowledged but not kept")
                        .arg(hexOf(back), hexOf(pattern), card::keyTypeName(key.type),
                             core::compactHex(key.key)));
            return Outcome::pass(hexOf(back));
        });
    }
    // Needs only the acknowledged write; a read-back that failed or differed does not keep this
    // step from running.
    if (wrote.passed() && going())
        group.run(name + QStringLiteral(" key B"),
                  [&] { return keyBStep(original, pattern, written, lastRead); });
    // Not tied to going() or to the steps before: once the block may have changed, the original
    // has to go back even if a stop was requested or a step failed.
    if (written)
        restoreBlock(group, original, lastRead);
}

// Checks that key B works for writing and reading. The card's own settings decide whether that can
// be tested, so the trailer is read first, and whatever rules the test out is a skip and not a
// failure of the module.
ModuleTest::Outcome ModuleTest::keyBStep(const QByteArray &original, const QByteArray &pattern,
                                         bool &written, QString &lastRead)
{
    const int block = m_options.block;
    const card::SectorKey &key = m_options.key;
    if (key.type == card::KeyType::B)
        return Outcome::skip(QStringLiteral("the steps before used key B"));
    // Key A may always read the access bits.
    const int trailer = card::sectorOfBlock(block).trailer();
    QByteArray trailerBytes;
    const Outcome t = readBlock(key, trailer, trailerBytes);
    // A refusal only shows that the trailer is out of reach, hence the skip. Other failures, such
    // as no reply, are returned as they are.
    if (!t.passed())
        return t.failure == FailureKind::Refused
                   ? Outcome::skip(
                         QStringLiteral("the trailer (block %1) cannot be read with key A")
                             .arg(trailer))
                   : t;
    const card::SectorAccess access = card::decodeAccess(trailerBytes);
    // The three access bytes follow the six bytes of key A in the trailer; they are quoted in the
    // reasons for a skip.
    const QString bits = hexOf(trailerBytes.mid(6, 3));
    if (!access.consistent())
        return Outcome::skip(QStringLiteral("the access bits (%1) are not consistent").arg(bits));
    if (card::keyBReadable(access.trailer()))
        return Outcome::skip(
            QStringLiteral("the trailer's access bits (%1) let key B be read: it is no key")
                .arg(bits));
    // Both rights are needed, because this step writes with key B and reads back with it as well.
    const card::DataPermissions rights = card::dataPermissions(access.groups[accessGroupOf(block)]);
    if (!allows(rights.write, card::KeyType::B) || !allows(rights.read, card::KeyType::B))
        return Outcome::skip(
            QStringLiteral("the access bits (%1) do not let key B read and write block %2")
                .arg(bits)
                .arg(block));
    // The options hold one key, so key B is tried with the same bytes as key A.
    const card::SectorKey keyB{card::KeyType::B, key.key};
    // Bytes unlike both the original and the first pattern.
    QByteArray second = pattern;
    std::reverse(second.begin(), second.end());
    // An original of all zero bytes has a pattern of all FF, which reversed is the same again;
    // then 5A bytes are written instead.
    if (second == pattern || second == original)
        second = QByteArray(card::kBlockBytes, char(0x5A));
    // The key A write has already set written, so blockRound() restores the block whatever happens
    // from here on.
    const Outcome w = writeBlock(keyB, second, written);
    // The card does not say why it refuses: most likely key B is another
    // key than the one given, which tells nothing of the module.
    if (w.failure == FailureKind::Refused)
        return Outcome::skip(QStringLiteral("the card refused key B %1: key B is another key")
                                 .arg(core::compactHex(key.key)));
    // After an unanswered write the block may hold the bytes from before or the new ones, so
    // lastRead names both.
    if (!w.passed()) {
        lastRead = QStringLiteral("not known: %1 or %2").arg(lastRead, hexOf(second));
        return w;
    }
    lastRead = hexOf(second);
    QByteArray back;
    const Outcome r = readBlock(keyB, block, back);
    if (!r.passed())
        return r;
    // Taken before the comparison, so that a differing read-back is what a failed restore reports
    // as the present content.
    lastRead = hexOf(back);
    if (back != second)
        return Outcome::fail(FailureKind::Refused,
                             QStringLiteral("read back %1 after writing %2 with key B: the write "
                                            "was acknowledged but not kept")
                                 .arg(hexOf(back), hexOf(second)));
    return Outcome::pass(QStringLiteral("wrote and read back %1 with key B").arg(hexOf(second)));
}

// Writes the original bytes back and reads them again, up to kRestoreTries
// times for a module that loses a write; now is what was last read.
struct ModuleTest::PutBack
{
    // The commands, parameters and expected meanings are all that differ between a card block and
    // an EEPROM range, so putBack() serves both.
    Command write;
    core::protocol::Parameters writeParameters;
    // The meaning of a successful write, to be compared with the reply; unlike the written of the
    // round methods it is no flag.
    Meaning written;
    QString refusedWrite; // "the card refused the original bytes (%1)"
    Command read;
    core::protocol::Parameters readParameters;
    Meaning readBack;
    QString refusedRead;
    qsizetype bytes; // of the reply's data that hold the original
};

// Only a read-back equal to the original passes; an acknowledged write alone does not. now is
// updated at each successful read, so after a failure the caller can tell what is really there.
ModuleTest::Outcome ModuleTest::putBack(const PutBack &p, const QByteArray &original, QString &now)
{
    Outcome last;
    // Each miss starts over with the write, even if only the read failed. The loop asks for an
    // open port and not for going(), so a stop request does not cut the restore short.
    for (int attempt = 1; attempt <= kRestoreTries && m_link.portOpen(); ++attempt) {
        const link::Answer w = ask(p.write, p.writeParameters);
        if (w.failure) {
            last = Outcome::failed(*w.failure, p.write);
            continue;
        }
        if (w.meaning() != p.written) {
            last = Outcome::fail(FailureKind::Refused, p.refusedWrite.arg(hexOf(w.reply->frame)));
            continue;
        }
        const link::Answer r = ask(p.read, p.readParameters);
        if (r.failure) {
            last = Outcome::failed(*r.failure, p.read);
            continue;
        }
        if (r.meaning() != p.readBack) {
            last = Outcome::fail(FailureKind::Refused, p.refusedRead.arg(hexOf(r.reply->frame)));
            continue;
        }
        // first() must not be asked for more bytes than there are; a short reply is taken whole
        // and then fails the comparison.
        const QByteArray back = r.reply->data.first(qMin(p.bytes, r.reply->data.size()));
        now = hexOf(back);
        if (back == original)
            return Outcome::pass(attempt == 1
                                     ? QStringLiteral("original bytes back: ") + hexOf(original)
                                     : QStringLiteral("original bytes back after %1 writes: %2")
                                           .arg(attempt)
                                           .arg(hexOf(original)));
        last = Outcome::fail(
            FailureKind::Refused,
            QStringLiteral("read back %1 after writing the original %2").arg(now, hexOf(original)));
    }
    // last is still its default pass only if the port was closed before the first attempt. Nothing
    // was written then, so it must become a failure.
    if (last.verdict != Verdict::Failed)
        last = Outcome::fail(FailureKind::PortError, m_link.lossError().reason());
    return last;
}

// Uses the key from the options for both write and read-back, also after the key B step. Returns
// whether the original is back; if not, the report gets an entry with the last known content.
bool ModuleTest::restoreBlock(Group &group, const QByteArray &original, const QString &lastRead)
{
    const int block = m_options.block;
    // A copy, because putBack() replaces it with what it reads; if no read succeeds, the caller's
    // text stands.
    QString now = lastRead;
    const PutBack p{.write = Command::WriteBlock,
                    .writeParameters = link::blockParameters(block, m_options.key, original),
                    .written = Meaning::WriteBlockSuccess,
                    .refusedWrite = QStringLiteral("the card refused the original bytes (%1)"),
                    .read = Command::ReadBlock,
                    .readParameters = link::blockParameters(block, m_options.key),
                    .readBack = Meaning::BlockData,
                    .refusedRead = QStringLiteral("the card refused to read the block back (%1)"),
                    .bytes = card::kBlockBytes};
    const Outcome o = group.run(blockName() + QStringLiteral(" restore"),
                                [&] { return putBack(p, original, now); });
    if (o.passed())
        return true;
    // restore is a command line with the original bytes and the key, so the user can put the block
    // back by hand.
    m_report.leftChanged.append({.what = blockName(),
                                 .now = now,
                                 .before = hexOf(original),
                                 .restore = QStringLiteral("write-block %1 %2 %3")
                                                .arg(block)
                                                .arg(core::compactHex(original), keyArguments())});
    return false;
}

// The range is named with its last address included: address 16 and length 8 cover 16 to 23, hence
// the - 1.
QString ModuleTest::eepromName() const
{
    return QStringLiteral("EEPROM %1-%2")
        .arg(core::hexAddress(m_options.eepromAddress),
             core::hexAddress(m_options.eepromAddress + m_options.eepromLength - 1));
}

// The block round's counterpart for the module's EEPROM, without a key step. The address is sent
// as a quint16 and the length as a quint8, so the options must stay within 65535 and 255 or the
// casts would cut them.
void ModuleTest::eepromRound(Group &group)
{
    const int address = m_options.eepromAddress;
    const int length = m_options.eepromLength;
    const QString name = eepromName();
    // Used for the first read and for the read-back, so both apply the same checks. data is set
    // only on a pass.
    const auto read = [&](QByteArray &data) {
        const link::Answer a =
            ask(Command::ReadEeprom, {.address = quint16(address), .count = quint8(length)});
        if (a.failure)
            return Outcome::failed(*a.failure, Command::ReadEeprom);
        // The size must match exactly: the pattern is as long as the original, so a short first
        // read would test and restore only part of the range.
        if (a.meaning() != Meaning::EepromData || a.reply->data.size() != length)
            return Outcome::fail(FailureKind::Refused,
                                 QStringLiteral("the module refused to read %1 bytes at %2 (%3)")
                                     .arg(length)
                                     .arg(core::hexAddress(address), hexOf(a.reply->frame)));
        data = a.reply->data;
        return Outcome::pass(hexOf(data));
    };
    QByteArray original;
    if (!group.run(name + QStringLiteral(" read"), [&] { return read(original); }).passed())
        return;
    const QByteArray pattern = patternFor(original);
    bool written = false;
    QString lastRead = hexOf(original);
    const Outcome wrote = group.run(name + QStringLiteral(" write"), [&] {
        const link::Answer a = ask(Command::WriteEeprom,
                                   {.data = pattern, .address = quint16(address), .cover = true});
        if (a.failure) {
            // A plain assignment is enough, as this is the round's only test write. Apart from a
            // write the port refused, the command may have reached the module, so the range is
            // restored.
            written = a.failure->kind != link::Failure::Kind::WriteRefused;
            return Outcome::failed(*a.failure, Command::WriteEeprom);
        }
        if (a.meaning() != Meaning::WriteEepromSuccess)
            return Outcome::fail(FailureKind::Refused,
                                 QStringLiteral("the module refused the write with cover 01 (%1)")
                                     .arg(hexOf(a.reply->frame)));
        written = true;
        return Outcome::pass(QStringLiteral("wrote ") + hexOf(pattern));
    });
    if (wrote.passed())
        lastRead = hexOf(pattern);
    else if (written)
        lastRead = QStringLiteral("not known: %1 if the unanswered write took").arg(hexOf(pattern));
    if (wrote.passed()) {
        group.run(name + QStringLiteral(" read back"), [&] {
            QByteArray back;
            const Outcome o = read(back);
            if (!o.passed())
                return o;
            lastRead = hexOf(back);
            if (back != pattern)
                return Outcome::fail(FailureKind::Refused,
                                     QStringLiteral("read back %1 after writing %2: the write was "
                                                    "acknowledged but not kept")
                                         .arg(hexOf(back), hexOf(pattern)));
            return Outcome::pass(hexOf(back));
        });
    }
    // As with the block, neither a stop request nor a failed step holds the restore back.
    if (written)
        restoreEeprom(group, original, lastRead);
}

// Writes the original with cover set, as the test write did, and reads back as many bytes as the
// original has. Returns whether they match; otherwise the range goes into leftChanged with a
// command line that restores it.
bool ModuleTest::restoreEeprom(Group &group, const QByteArray &original, const QString &lastRead)
{
    const int address = m_options.eepromAddress;
    QString now = lastRead;
    const PutBack p{
        .write = Command::WriteEeprom,
        .writeParameters = {.data = original, .address = quint16(address), .cover = true},
        .written = Meaning::WriteEepromSuccess,
        .refusedWrite = QStringLiteral("the module refused the original bytes (%1)"),
        .read = Command::ReadEeprom,
        .readParameters = {.address = quint16(address), .count = quint8(original.size())},
        .readBack = Meaning::EepromData,
        .refusedRead = QStringLiteral("the module refused to read the range back (%1)"),
        .bytes = original.size()};
    const Outcome o = group.run(eepromName() + QStringLiteral(" restore"),
                                [&] { return putBack(p, original, now); });
    if (o.passed())
        return true;
    m_report.leftChanged.append(
        {.what = eepromName(),
         .now = now,
         .before = hexOf(original),
         .restore = QStringLiteral("eeprom-write %1 %2 --cover")
                        .arg(core::hexAddress(address), core::compactHex(original))});
    return false;
}

// The last step of a run that still has its port. A module that answers nothing passes as well,
// since the link counts silence as ended.
void ModuleTest::runEndFunction()
{
    Group group(*this, 1);
    group.run(QStringLiteral("EndFunction"), [this] {
        const link::EndResult end = endFunction();
        switch (end.outcome) {
        case link::EndResult::Outcome::Ended:
            return Outcome::pass(QStringLiteral("no mode left"));
        case link::EndResult::Outcome::Refused:
            return Outcome::fail(FailureKind::Refused, oneLine(end.problem));
        // Leaves the switch for the failure below, which takes its kind from the link's failure if
        // there is one and is otherwise a port error.
        case link::EndResult::Outcome::NotSent:
            break;
        }
        return Outcome::fail(end.failure ? kindOf(*end.failure) : FailureKind::PortError,
                             oneLine(end.problem));
    });
}

} // namespace rfid::station
