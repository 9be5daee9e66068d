#pragma once

#include "CardImage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What a multi-block write (restore, the card map's Write all to card) will
// do, decided before anything is sent: from the image to write, the card as
// it was read just before, and the user's options. Pure: no port, no widgets.
namespace rfid::card {

struct WriteOptions
{
    bool withTrailers = false;     // write sector trailers too
    bool lockForGood = false;      // trailer bits that can never be changed again may be written
    bool writeZeroSectors = false; // write the data blocks of a sector of zeros only
};

// Why a block is not written.
enum class SkipReason {
    ManufacturerBlock,  // block 0: the maker's, never written
    TrailerNotAsked,    // a trailer, without withTrailers
    UnreadInFile,       // the image does not hold the block
    ZeroSector,         // the image's sector is all zeros: unread when the image was made
    NotReadFromCard,    // the block could not be read from the card just before
    Identical,          // the card holds these bytes already
    UnknownKey,         // a trailer whose key A or key B the tool does not know
    InconsistentAccess, // a trailer whose access bits disagree with their copies
    LocksForGood,       // a trailer whose new bits can never be changed again, without lockForGood
};

// "block 0 (the maker's)", "identical on the card", ...: a few words, for
// lists and counts.
QString skipText(SkipReason reason);

// What a trailer write changes, by what the card showed before it.
struct TrailerChange
{
    bool keyA = false;
    bool keyB = false;
    bool accessBits = false; // bytes 6-8
    bool gpb = false;        // byte 9
    // The new access bits can never be changed again (trailer bits 000, 010,
    // 100, 110 or 111).
    bool locksForGood = false;

    // Whether the write changes any byte of the trailer.
    bool any() const { return keyA || keyB || accessBits || gpb; }
    friend bool operator==(const TrailerChange &, const TrailerChange &) = default;
};

// "key A, access bits" or "nothing"; " (locks the sector for good)" added
// where it does.
QString changeText(const TrailerChange &change);

// The trailer the one rule gives for a sector, used by every writer.
// - Key A and key B written are keys the tool knows: the image's key of that
//   type where it is not zeros, else the key the card was read with (the one
//   that opened the sector, or a key B the card lets be read). A key read back
//   as zeros because the card hides it is unknown.
// - With an unknown key the trailer is not written (UnknownKey), and why says
//   the sector, which key and what to do.
// - Access bits that disagree with their copies are never written
//   (InconsistentAccess); bits that can never be changed again are written
//   only with lockForGood, unless the card has those bits already
//   (LocksForGood otherwise).
// Access bits and GPB are the image's. The image's trailer and the card's
// must have been read (asserted).
struct TrailerToWrite
{
    std::optional<QByteArray> bytes;      // 16 bytes; none when not written
    std::optional<SkipReason> notWritten; // UnknownKey, InconsistentAccess or LocksForGood
    QString why;                          // when not written, for a person
    TrailerChange change;                 // against the card's trailer as read
};
TrailerToWrite trailerToWrite(const CardImage &image, const CardImage &card, int sector,
                              bool lockForGood);

// The key of that type the tool knows for the sector, by the rule above.
std::optional<QByteArray> knownKey(const CardImage &image, const CardImage &card, int sector,
                                   KeyType type);

// The keys that may write the card's sector, best first: the one that opened
// it, then the other key where the tool knows it and it is a key (a key B the
// access bits let be read is data).
QList<SectorKey> writeKeys(const CardImage &card, int sector);

// One block of the plan.
struct WriteStep
{
    enum class Action {
        Write,
        Skip,
        Refuse, // the plan may not be carried out as it is (see why)
    };
    int block = 0;
    int sector = 0;
    Action action = Action::Skip;
    std::optional<SkipReason> reason = {};     // Skip and Refuse
    QString why = {};                          // Skip and Refuse: for a person, with what to do
    QByteArray before = {};                    // the card's bytes as read; empty when not read
    QByteArray after = {};                     // Write: the bytes written; otherwise the image's
    std::optional<TrailerChange> trailer = {}; // a trailer that is written or refused
    QList<SectorKey> keys = {};                // Write: the keys to write with, in order

    bool isTrailer() const { return card::isTrailer(block); }
};

// The steps, one per block in block order; in each sector the trailer comes
// last, so that keys change only after the data is in.
class WritePlan
{
public:
    // Images of different kinds are refused with CardError.
    WritePlan(const CardImage &image, const CardImage &card, const WriteOptions &options);

    const QList<WriteStep> &steps() const { return m_steps; }
    QList<WriteStep> writes() const;
    QList<WriteStep> refusals() const;
    int count(WriteStep::Action action) const;
    int count(SkipReason reason) const;
    // "5 blocks to write (1 trailer); left as they are: block 0 (the
    // maker's): 1, identical on the card: 40, ..."
    QString summary() const;

private:
    WriteStep stepFor(const CardImage &image, const CardImage &card, const Sector &sector,
                      int block, bool zeroSector) const;

    WriteOptions m_options;
    QList<WriteStep> m_steps;
};

} // namespace rfid::card
