/*
 * Works out block by block what writing an image to a card would do, without sending anything. The
 * WritePlan constructor runs stepFor on each block; stepFor stops at the first rule against
 * writing, leaves a trailer's keys and access bits to trailerToWrite, and asks writeKeys for keys
 * once a block is to be written. trailerToWrite in turn gets each key from knownKey. The steps are
 * fixed after construction, and the remaining methods select, count or describe them.
 */
#include "WritePlan.h"

#include "CardError.h"

#include <algorithm>

namespace rfid::card {

namespace {

const QByteArray kNoKey(kKeyBytes, '\0');

// key must be kKeyBytes long: another length would change the trailer's size and shift the bytes
// behind it.
void putKey(QByteArray &trailer, KeyType type, const QByteArray &key)
{
    trailer.replace(type == KeyType::A ? kKeyAOffset : kKeyBOffset, kKeyBytes, key);
}

// On a MIFARE Classic card a key B that can be read back serves as data and cannot open the
// sector. Access bits that disagree with their copies give false, so key B then still counts as a
// key.
bool keyBIsData(const QByteArray &trailer)
{
    const SectorAccess access = decodeAccess(trailer);
    return access.consistent() && keyBReadable(access.trailer());
}

QString sectorKeyUnknown(int sector, KeyType type)
{
    return QStringLiteral("sector %1's trailer not written: its key %2 is not known (a card reads "
                          "it back as zeros and no key that opened the sector gave it); give the "
                          "key with --keys or in the key list")
        .arg(sector)
        .arg(keyTypeName(type));
}

} // namespace

QString skipText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::ManufacturerBlock:
        return QStringLiteral("block 0 (the maker's)");
    case SkipReason::TrailerNotAsked:
        return QStringLiteral("trailers not asked for");
    case SkipReason::UnreadInFile:
        return QStringLiteral("not in the file");
    case SkipReason::ZeroSector:
        return QStringLiteral("sectors of zeros only (unread when the file was made)");
    case SkipReason::NotReadFromCard:
        return QStringLiteral("not read from the card");
    case SkipReason::Identical:
        return QStringLiteral("identical on the card");
    case SkipReason::UnknownKey:
        return QStringLiteral("trailers with a key not known");
    case SkipReason::InconsistentAccess:
        return QStringLiteral("trailers with inconsistent access bits");
    case SkipReason::LocksForGood:
        return QStringLiteral("trailers that lock their sector for good");
    }
    // Q_UNREACHABLE makes getting here undefined behaviour in a release build, so a new SkipReason
    // needs its case above, and a place in the list in summary too.
    Q_UNREACHABLE();
    return QString();
}

QString changeText(const TrailerChange &change)
{
    // The parts come in the order of their bytes in the trailer, not in the order of the fields.
    QStringList parts;
    if (change.keyA)
        parts.append(QStringLiteral("key A"));
    if (change.accessBits)
        parts.append(QStringLiteral("access bits"));
    if (change.gpb)
        parts.append(QStringLiteral("GPB"));
    if (change.keyB)
        parts.append(QStringLiteral("key B"));
    QString text = parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
    if (change.locksForGood)
        text += QStringLiteral(" (locks the sector for good)");
    return text;
}

std::optional<QByteArray> knownKey(const CardImage &image, const CardImage &card, int sector,
                                   KeyType type)
{
    // A file's zeros are what a card shows of a key it hides, never a key
    // the file knows; a key the card was read with is known, zeros or not.
    if (const std::optional<QByteArray> key = image.key(sector, type); key && *key != kNoKey)
        return key;
    // May be none as well, which trailerToWrite turns into UnknownKey.
    return card.key(sector, type);
}

QList<SectorKey> writeKeys(const CardImage &card, int sector)
{
    QList<SectorKey> keys;
    const std::optional<SectorKey> opener = card.opener(sector);
    // Goes first because it has already opened this sector, and goes in without the key B test
    // below.
    if (opener)
        keys.append(*opener);
    const int trailer = card.sectors().at(sector).trailer();
    for (const KeyType type : {KeyType::A, KeyType::B}) {
        // The opener's type is in the list already, so the result holds at most one key of each
        // type.
        if (opener && opener->type == type)
            continue;
        // Only a trailer that was read can show that key B is data; with an unread one, key B
        // stays a candidate.
        if (type == KeyType::B && card.isRead(trailer) && keyBIsData(card.block(trailer)))
            continue;
        if (const std::optional<QByteArray> key = card.key(sector, type))
            keys.append({type, *key});
    }
    return keys;
}

// Starts from the image's trailer, puts in the keys to write and notes in change what differs from
// the card. An early return leaves bytes empty, and after UnknownKey change may be filled only in
// part, because the loop stops at the missing key.
TrailerToWrite trailerToWrite(const CardImage &image, const CardImage &card, int sector,
                              bool lockForGood)
{
    const int block = image.sectors().at(sector).trailer();
    Q_ASSERT(image.isRead(block) && card.isRead(block));
    TrailerToWrite out;
    QByteArray trailer = image.block(block);
    const SectorAccess access = decodeAccess(trailer);
    // Comes first because access.trailer(), used further down, is only looked at when the bits
    // agree with their copies.
    if (!access.consistent()) {
        out.notWritten = SkipReason::InconsistentAccess;
        out.why = QStringLiteral("sector %1's trailer not written: its access bits (bytes 6 to 8: "
                                 "%2) disagree with their inverted copies, and writing them would "
                                 "lock the sector for good")
                      .arg(sector)
                      .arg(QString::fromLatin1(trailer.mid(kAccessOffset, 3).toHex(' ').toUpper()));
        return out;
    }
    QByteArray before = card.block(block);
    for (const KeyType type : {KeyType::A, KeyType::B}) {
        const std::optional<QByteArray> key = knownKey(image, card, sector, type);
        if (!key) {
            out.notWritten = SkipReason::UnknownKey;
            out.why = sectorKeyUnknown(sector, type);
            return out;
        }
        putKey(trailer, type, *key);
        const std::optional<QByteArray> onCard = card.key(sector, type);
        if (onCard)
            putKey(before, type, *onCard);
        // If the card's key is not known, the key counts as changed, since nothing shows it to be
        // the same. Such a trailer is therefore written and not taken as identical.
        if (type == KeyType::A)
            out.change.keyA = !onCard || *onCard != *key;
        else
            out.change.keyB = !onCard || *onCard != *key;
    }
    // Three bytes only, 6 to 8; the GPB in byte 9 is compared separately so that the two are
    // reported apart.
    out.change.accessBits = trailer.mid(kAccessOffset, 3) != before.mid(kAccessOffset, 3);
    out.change.gpb = trailer.at(kGpbOffset) != before.at(kGpbOffset);
    out.change.locksForGood = accessBitsLockedForGood(access.trailer());
    // Needs accessBits from above: where the card has the same three bytes already, the trailer
    // goes through without lockForGood, and change still says that it is locked.
    if (out.change.locksForGood && out.change.accessBits && !lockForGood) {
        out.notWritten = SkipReason::LocksForGood;
        out.why = QStringLiteral("sector %1's trailer has access bits %2 (trailer %3): once "
                                 "written they can never be changed again; give --lock-for-good "
                                 "to write them")
                      .arg(sector)
                      .arg(QString::fromLatin1(trailer.mid(kAccessOffset, 3).toHex(' ').toUpper()),
                           access.trailer().text());
        return out;
    }
    // Set only here, so bytes is filled exactly when notWritten is empty.
    out.bytes = trailer;
    return out;
}

WritePlan::WritePlan(const CardImage &image, const CardImage &card, const WriteOptions &options)
    : m_options(options)
{
    // Comes before the loop because the image's sector and block numbers are used to look things
    // up in the card.
    if (image.kind() != card.kind())
        throw CardError(QStringLiteral("an %1 image cannot be written to an %2 card")
                            .arg(kindName(image.kind()), kindName(card.kind())));
    for (const Sector &sector : image.sectors()) {
        // A property of the whole sector, found once and passed to each of its blocks.
        const bool zeros = isZeroSector(image, sector);
        for (int block = sector.firstBlock; block <= sector.trailer(); ++block)
            m_steps.append(stepFor(image, card, sector, block, zeros));
    }
}

// The order of the tests decides which reason is reported when several apply. Both checks for
// unread blocks must stay ahead of trailerToWrite, which asserts that the two trailers were read.
WriteStep WritePlan::stepFor(const CardImage &image, const CardImage &card, const Sector &sector,
                             int block, bool zeroSector) const
{
    WriteStep step{.block = block, .sector = sector.number, .after = image.block(block)};
    if (card.isRead(block))
        step.before = card.block(block);
    // Changes step itself and returns a copy, so it can also be called just for its effect, as in
    // the refusal below. An empty why falls back on the short text for the reason.
    const auto skip = [&](SkipReason reason, const QString &why = {}) {
        step.action = WriteStep::Action::Skip;
        step.reason = reason;
        step.why = why.isEmpty() ? skipText(reason) : why;
        return step;
    };
    const bool trailer = block == sector.trailer();
    // Stands before anything that looks at the options, so no option can get block 0 written.
    if (block == 0)
        return skip(SkipReason::ManufacturerBlock);
    if (trailer && !m_options.withTrailers)
        return skip(SkipReason::TrailerNotAsked, QStringLiteral("not asked for"));
    if (!image.isRead(block))
        return skip(SkipReason::UnreadInFile);
    // A trailer read from a card is never zeros only (its access bits would
    // disagree with their copies): such a sector is one the file's maker
    // could not read. Its trailer is never written, whatever the option.
    if (zeroSector && (trailer || !m_options.writeZeroSectors))
        return skip(
            SkipReason::ZeroSector,
            QStringLiteral("sector %1 is zeros only in the file: unread when the file was "
                           "made%2")
                .arg(sector.number)
                .arg(trailer ? QString() : QStringLiteral(" (--write-zero-sectors writes it)")));
    if (!card.isRead(block))
        return skip(SkipReason::NotReadFromCard,
                    QStringLiteral("not read from the card: %1")
                        .arg(unreadText(card.unreadReason(block).value_or(UnreadReason::NoKey))));
    if (trailer) {
        TrailerToWrite chosen = trailerToWrite(image, card, sector.number, m_options.lockForGood);
        step.trailer = chosen.change;
        // These two make the step a refusal, and step.trailer stays set to show what the write
        // would have changed. An unknown key only skips the trailer.
        if (chosen.notWritten == SkipReason::LocksForGood ||
            chosen.notWritten == SkipReason::InconsistentAccess) {
            skip(*chosen.notWritten, chosen.why);
            step.action = WriteStep::Action::Refuse;
            return step;
        }
        if (chosen.notWritten) {
            // The change may be half filled when a key was missing, so it is dropped.
            step.trailer.reset();
            return skip(*chosen.notWritten, chosen.why);
        }
        step.after = *chosen.bytes;
        // Goes by the change flags and not by comparing after with before: a card does not show
        // key A when its trailer is read, so the bytes can differ though both keys are the same.
        if (!step.trailer->any()) {
            step.trailer.reset();
            return skip(SkipReason::Identical);
        }
    } else if (step.after == step.before) {
        return skip(SkipReason::Identical);
    }
    step.action = WriteStep::Action::Write;
    // The keys come from the card and not from the image, since the card keeps its old keys until
    // the sector's trailer, its last block, is written.
    step.keys = writeKeys(card, sector.number);
    return step;
}

// Keeps block order, so a sector's trailer still follows its data blocks.
QList<WriteStep> WritePlan::writes() const
{
    QList<WriteStep> out;
    for (const WriteStep &step : m_steps) {
        if (step.action == WriteStep::Action::Write)
            out.append(step);
    }
    return out;
}

QList<WriteStep> WritePlan::refusals() const
{
    QList<WriteStep> out;
    for (const WriteStep &step : m_steps) {
        if (step.action == WriteStep::Action::Refuse)
            out.append(step);
    }
    return out;
}

int WritePlan::count(WriteStep::Action action) const
{
    return int(std::count_if(m_steps.begin(), m_steps.end(),
                             [action](const WriteStep &s) { return s.action == action; }));
}

// Counts skipped and refused steps alike. A step to write has no reason set, and an empty optional
// equals no reason.
int WritePlan::count(SkipReason reason) const
{
    return int(std::count_if(m_steps.begin(), m_steps.end(),
                             [reason](const WriteStep &s) { return s.reason == reason; }));
}

QString WritePlan::summary() const
{
    const QList<WriteStep> toWrite = writes();
    const auto trailers = std::count_if(toWrite.begin(), toWrite.end(),
                                        [](const WriteStep &s) { return s.isTrailer(); });
    QString text = toWrite.size() == 1 ? QStringLiteral("1 block to write")
                                       : QStringLiteral("%1 blocks to write").arg(toWrite.size());
    if (trailers > 0)
        text += trailers == 1 ? QStringLiteral(" (1 trailer)")
                              : QStringLiteral(" (%1 trailers)").arg(trailers);
    QStringList left;
    // Sets the order in the text; a reason missing from this list would not be reported at all.
    // Refused trailers are counted here too.
    for (const SkipReason reason :
         {SkipReason::ManufacturerBlock, SkipReason::Identical, SkipReason::TrailerNotAsked,
          SkipReason::UnreadInFile, SkipReason::ZeroSector, SkipReason::NotReadFromCard,
          SkipReason::UnknownKey, SkipReason::InconsistentAccess, SkipReason::LocksForGood}) {
        if (const int n = count(reason))
            left.append(QStringLiteral("%1: %2").arg(skipText(reason)).arg(n));
    }
    if (!left.isEmpty())
        text += QStringLiteral("; left as they are: ") + left.join(QStringLiteral(", "));
    return text;
}

} // namespace rfid::card
