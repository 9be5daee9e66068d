#pragma once

#include "TestReport.h"
#include "card/CardImage.h"
#include "link/Link.h"
#include "serial/Port.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <optional>

namespace rfid::station {

// What the test does, as rfidtool-cli's options and the window set it.
struct TestOptions
{
    // The card the module must report; none: S50 or S70.
    std::optional<card::CardKind> card = {};
    // Leaves the serial-number and list steps out (they need a card
    // presented), for unattended runs.
    bool skipModes = false;
    // A data block (not block 0, not a trailer) that may be written and put
    // back, and the key that reads and writes it.
    int block = 4;
    card::SectorKey key = {card::KeyType::A, QByteArray(6, char(0xFF))};
    // An EEPROM range that may be written and put back: 1 to 250 bytes
    // within one 512-byte sector.
    int eepromAddress = 0x01F0;
    int eepromLength = 16;
    // How often the card type, block and EEPROM steps run (1 or more).
    int repeat = 1;
    // How long a mode waits for the card to be reported, in ms; after
    // promptAfterMs without a report, prompt() asks for the card.
    int cardWaitMs = 10000;
    int promptAfterMs = 1000;
};

// One exchange of the run: the command, the bytes both ways and the
// module's answer time (none without a reply). The floor of a run is the
// sum of the line time of both and the answer time.
struct Exchange
{
    core::protocol::Command command = core::protocol::Command::None;
    qsizetype commandBytes = 0;
    qsizetype replyBytes = 0;
    std::optional<double> answerMs = {};
};

// The acceptance test of one module over one link: named steps, each
// reported through stepFinished() as it finishes, with its verdict, the
// reason and its time:
//
//   port opens        the port is opened at the link's rate (when it is not
//                     open already)
//   card type         S50 or S70 (as options.card asks); no card fails, with
//                     the hint to put one on
//   serial number     the serial-number mode reports the card
//   list check first, list add, list check added, list remove,
//   list check removed
//                     the module's list; a card listed at first is removed
//                     first and added back, so the list ends as it was
//   block N read, block N write, block N read back, block N key B,
//   block N restore   a pattern written with the key and read back; with
//                     key B as well where the trailer makes key B a key
//                     (key B's bytes are taken to be the key's; a card
//                     that refuses them skips the step); the
//                     original bytes written back and checked
//   EEPROM A-E read, EEPROM A-E write, EEPROM A-E read back,
//   EEPROM A-E restore
//                     the same for the EEPROM range, written with cover 01
//   EndFunction       the module answers AB 02 10 and is left in no mode
//
// Every mode step ends its mode with EndFunction. A card type that finds no
// card skips the steps that need one. With repeat > 1 the card type, the
// block steps and the EEPROM steps run that many rounds each (a round that
// fails ends the repetition); such a step is reported once, after its last
// round, with the time of all rounds.
//
// Nothing is left changed: a step that wrote puts the original back and
// reads it again, also after a failure and after stop(). What it cannot put
// back (the card went away, the port was lost) is in the report's
// leftChanged, with the bytes and the command that restores them.
//
// Answer times are the module's own: from the command's last byte on the
// line to the reply's first byte, the line time of both taken out (10 bits a
// byte at the link's rate), taken from the port's arrival stamps.
//
// Lives and runs on the link's thread. run() waits in the link's local event
// loops, so a window on that thread keeps painting and takes a Cancel click
// (which calls stop()) meanwhile; stop() may also come from another thread.
// The port must not be used by anything else while it runs.
class ModuleTest : public QObject
{
    Q_OBJECT

public:
    ModuleTest(link::Link &link, TestOptions options, QObject *parent = nullptr);

    // Runs every step and gives the whole report.
    TestReport run();
    // Ends the test after the step in progress (a wait for a card ends at
    // once); what was written is still put back.
    void stop() { m_stopRequested = true; }

    // The exchanges of the last run, in order.
    const QList<Exchange> &exchanges() const { return m_exchanges; }

    // The pattern the write steps write: original with every byte
    // complemented, so that it differs from the original in every byte.
    static QByteArray patternFor(const QByteArray &original);

signals:
    void stepFinished(const rfid::station::StepResult &step);
    // The module reported no card lying still: the user is asked to tap or
    // present it.
    void prompt(const QString &text);

private:
    struct Outcome;
    struct PutBack;
    class Group;

    bool runPort();
    bool runCardType();
    void runModes();
    // The block or EEPROM steps, round after round, as many as asked for,
    // until one fails or the test stops.
    void runRounds(void (ModuleTest::*round)(Group &));
    void runEndFunction();

    Outcome serialNumber();
    Outcome listStep(core::protocol::Command mode, core::protocol::Meaning wanted,
                     core::protocol::Meaning &got);
    void listSteps();
    Outcome endMode(Outcome outcome);

    void blockRound(Group &group);
    Outcome readBlock(const card::SectorKey &key, int block, QByteArray &data);
    // written: whether the card may now hold data (also after no reply).
    Outcome writeBlock(const card::SectorKey &key, const QByteArray &data, bool &written);
    Outcome keyBStep(const QByteArray &original, const QByteArray &pattern, bool &written,
                     QString &lastRead);
    void eepromRound(Group &group);
    bool restoreBlock(Group &group, const QByteArray &original, const QString &lastRead);
    bool restoreEeprom(Group &group, const QByteArray &original, const QString &lastRead);
    Outcome putBack(const PutBack &p, const QByteArray &original, QString &now);

    void finish(const StepResult &step);
    bool going() const;
    link::Answer ask(core::protocol::Command command, const core::protocol::Parameters &p);
    link::EndResult endFunction();
    // reply: the reply frame; empty for none.
    void timeExchange(core::protocol::Command command, const QByteArray &reply, bool timedOut);
    // When the reply's first byte began on the line (ms since the port
    // opened); none when the chunks read do not hold it.
    std::optional<double> replyStartMs(const QByteArray &reply) const;
    double lineTimeMs(qsizetype bytes) const;

    QString blockName() const;
    QString eepromName() const;
    QString keyArguments() const;

    link::Link &m_link;
    TestOptions m_options;
    std::atomic<bool> m_stopRequested = false;
    TestReport m_report;
    QList<Exchange> m_exchanges;
    bool m_cardPresent = false;
    std::optional<card::CardKind> m_kind;
    QByteArray m_uid;

    // What the port wrote and read during the exchange in progress.
    qint64 m_wroteMs = -1;
    qsizetype m_wroteBytes = 0;
    QList<serial::Port::Arrival> m_arrivals;
};

} // namespace rfid::station
