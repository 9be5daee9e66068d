#pragma once

#include "CardAccess.h"
#include "Link.h"
#include "card/CardImage.h"
#include "card/WritePlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace rfid::link {

// A written block that the card shows otherwise when it is read back.
struct WrittenDiffers
{
    int block = 0;
    // What the card should show: for a data block the bytes written; for a
    // trailer the bytes written with key A as zeros, and key B as zeros where
    // the new access bits hide it (a card never shows a hidden key).
    QByteArray written;
    QByteArray readBack; // what it showed; empty when it could not be read back
    QString why;         // for a person: what was compared, or which key failed
};

// How one step of the plan went.
struct StepOutcome
{
    enum class Kind {
        Written, // written and read back as written
        Refused, // the card refused the write with every key the step has
        Differs, // written, and read back differently (differs says how)
    };
    Kind kind = Kind::Written;
    std::optional<card::SectorKey> with = {}; // the key the card took the write with
    std::optional<WrittenDiffers> differs = {};
};

// A multi-block write over the link, for rfidtool-cli's restore and the card
// map's Write all to card: read the card, plan (card::WritePlan), write only
// the blocks that change, read back what was written.
//
// The card is read sector by sector with link::SectorReader. For a sector
// whose keys the image knows (not as zeros), those keys are tried first, then
// the key that opened the previous sector and the key list: a rerun of a
// restore that was cut short after a trailer changed the keys still opens the
// sector. Where trailers are to be written and the key that opened a sector
// leaves its other key unknown (a card reads a hidden key B back as zeros),
// the image's key of that type is tried, which tells whether the trailer is
// on the card already; where the image has none, the list's keys of that
// type, without which the trailer could not be written.
//
// write() writes each sector's changed data blocks and then its trailer,
// each with the first of the step's keys the card takes (a data block the
// card refuses them for is then tried with the list's keys of the type the
// step has none of: a key B that alone may write, which the read did not
// need); every written data
// block is read back with that key and compared. A written trailer is read
// with its new key A and compared by what a card shows of it (access bits,
// GPB, a readable key B); where the new bits make key B a key, the trailer is
// read with the new key B too, which proves it.
//
// Every step and every sector read is reported through the callbacks as it
// happens; stop is asked before each exchange. A failed exchange (no reply,
// lost port) ends the run with its failure.
class CardWriter
{
public:
    // keys: the candidates in the order SectorReader takes them (keysToTry).
    CardWriter(Link &link, QList<card::SectorKey> keys);

    // Asked before each exchange; true stops the run.
    std::function<bool()> stop;
    // Told of every ReadBlock reply that fits none of the protocol's.
    std::function<void(int block, const card::SectorKey &key, const Reply &reply)> unrecognised;
    // Told of each sector once the card's blocks of it are read.
    std::function<void(const card::Sector &sector, const SectorReader::Outcome &outcome)>
        sectorRead;
    // Told of each step of write() once it is done.
    std::function<void(const card::WriteStep &step, const StepOutcome &outcome)> stepDone;

    struct Reading
    {
        card::CardImage card;
        bool stopped = false; // stop() said so, or an exchange failed
        std::optional<Failure> failure = {};
    };
    // The card as it is now, with its openers and the keys learnt, read for
    // writing image (of the card's kind) with options.
    Reading readCard(const card::CardImage &image, const card::WriteOptions &options);

    struct Result
    {
        int written = 0;    // blocks written and read back as written
        QList<int> refused; // blocks the card took with no key
        QList<WrittenDiffers> differs;
        bool stopped = false; // stop() said so, or an exchange failed
        std::optional<Failure> failure;
        // The command whose exchange failed (for Failure::text()).
        core::protocol::Command command = core::protocol::Command::WriteBlock;
        bool planRefused = false; // the plan has refusals: nothing was sent
    };
    // Carries out the plan's writes. A plan with refusals is not carried out.
    Result write(const card::WritePlan &plan);

private:
    enum class Sent { Done, Refused, Stopped };
    // Asks stop first when mayStop.
    Sent send(core::protocol::Command command, const core::protocol::Parameters &p, Answer &answer,
              Result &result, bool mayStop = true);
    StepOutcome writeStep(const card::WriteStep &step, Result &result);
    // Reads block with key for the read-back: its bytes, or none when the
    // card refuses (result says when it stopped).
    std::optional<QByteArray> readBack(int block, const card::SectorKey &key, Result &result);
    std::optional<WrittenDiffers> checkTrailer(const card::WriteStep &step, Result &result);
    void learnKeys(card::CardImage &card, const card::CardImage &image, const card::Sector &sector,
                   Reading &reading);
    QList<card::SectorKey> candidatesFor(const card::CardImage &image,
                                         const card::Sector &sector) const;

    Link &m_link;
    QList<card::SectorKey> m_keys;
    std::optional<card::SectorKey> m_lastOpener;
};

} // namespace rfid::link
