// .eml and .mct: blocks as lines of hex.
#include "CardError.h"
#include "FormatReaders.h"
#include "ShownText.h"

namespace rfid::card::formats {
namespace {

// Compares plain ASCII ranges, so neither the locale nor a byte above 127 can make something else
// pass as a digit.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Lines split at LF (a CR before it goes with the spaces each reader trims);
// a final line end gives no empty last line.
QList<QByteArray> linesOf(const QByteArray &content)
{
    QList<QByteArray> lines = content.split('\n');
    // Splitting an empty array gives one empty entry, so empty content ends up as no lines at all.
    // "a\nb\n" splits into "a", "b" and "", and only that last entry goes: a second line end at
    // the end of the file still counts as a line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Checks length and digits itself because QByteArray::fromHex skips characters that are not hex
// instead of failing. A result is therefore exactly kBlockBytes long; spaces and line ends must be
// trimmed by the caller.
std::optional<QByteArray> blockFromHex(QByteArrayView digits)
{
    if (digits.size() != 2 * kBlockBytes)
        return std::nullopt;
    for (const char c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    return QByteArray::fromHex(digits.toByteArray());
}

// Takes the key bytes as the trailers hold them, without judging them; knownKey is where a key
// equal to kNoKey is passed over. A sector whose trailer is unread keeps the keys it has.
void takeKeysFromTrailers(CardImage &image)
{
    for (const Sector &sector : image.sectors()) {
        if (!image.isRead(sector.trailer()))
            continue;
        const QByteArray trailer = image.block(sector.trailer());
        image.setKey(sector.number, KeyType::A, trailer.mid(kKeyAOffset, kKeyBytes));
        image.setKey(sector.number, KeyType::B, trailer.mid(kKeyBOffset, kKeyBytes));
    }
}

QByteArray writeEml(const CardImage &image)
{
    // The format has no mark for an unread block, so a complete image is the caller's duty; the
    // assertion tests it only in builds that have assertions on.
    Q_ASSERT(image.isComplete());
    QByteArray out;
    // Line order is the only thing that tells the block number: readEml takes line i, counted from
    // 0, as block i.
    for (int block = 0; block < image.blockCount(); ++block)
        out += image.block(block).toHex().toUpper() + '\n';
    return out;
}

CardImage readEml(const QByteArray &content, const QString &source)
{
    const QList<QByteArray> lines = linesOf(content);
    // The number of lines alone picks the card kind, so a blank line counts too: 64 block lines
    // and one blank line more make 65 and are refused.
    const std::optional<CardKind> kind = kindWithBlocks(int(lines.size()));
    if (!kind)
        throw CardError(QStringLiteral("%1: %2 lines; an .eml file has one line per block, 64 for "
                                       "an S50 and 256 for an S70")
                            .arg(source)
                            .arg(lines.size()));
    CardImage image(*kind);
    for (int block = 0; block < image.blockCount(); ++block) {
        // Trimming also takes off the CR of a CRLF file. The trimmed temporary lives until the end
        // of this statement, long enough for the view blockFromHex gets.
        const std::optional<QByteArray> data = blockFromHex(lines[block].trimmed());
        if (!data)
            throw CardError(QStringLiteral("%1, line %2: \"%3\" is not a block of 32 hex digits")
                                .arg(source)
                                .arg(block + 1)
                                .arg(shownBytes(lines[block])));
        image.setBlock(block, *data);
    }
    // Has to follow the loop, since the keys are copied out of the trailer blocks set there.
    takeKeysFromTrailers(image);
    return image;
}

namespace {

constexpr char kUnreadByte[] = "--";
// What MIFARE Classic Tool writes after the header of a sector it could not
// read, in place of its block lines; it reads any line starting with '*' so.
constexpr char kUnreadSector[] = "*No keys found or dead sector";

// A trailer's line with key A or key B unknown: those bytes as "--".
QByteArray trailerLine(const CardImage &image, const Sector &sector)
{
    QByteArray line = image.block(sector.trailer()).toHex().toUpper();
    // Takes an offset in bytes; byte n starts at character 2n, so byte 10 is dashed from character
    // 20 on. Two dashes replace two digits, which keeps the line's length and with it the place of
    // the other key.
    const auto dash = [&](int offset) {
        for (int i = 0; i < kKeyBytes; ++i)
            line.replace(2 * (offset + i), 2, kUnreadByte);
    };
    if (!image.key(sector.number, KeyType::A))
        dash(kKeyAOffset);
    if (!image.key(sector.number, KeyType::B))
        dash(kKeyBOffset);
    return line;
}

// True only if the trailer is unread as well: a single block that was read is enough to have
// writeMct write the sector line by line.
bool noBlockRead(const CardImage &image, const Sector &sector)
{
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        if (image.isRead(block))
            return false;
    }
    return true;
}

} // namespace

QByteArray writeMct(const CardImage &image)
{
    // Every sector is written, in order, so that the file says which kind of
    // card it came from: a sector not read at all as MIFARE Classic Tool
    // writes one, an unread block of a sector read as dashes.
    QByteArray out;
    for (const Sector &sector : image.sectors()) {
        out += "+Sector: " + QByteArray::number(sector.number) + '\n';
        if (noBlockRead(image, sector)) {
            out += QByteArray(kUnreadSector) + '\n';
            continue;
        }
        for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
            // Tested before the trailer case, so trailerLine only gets trailers that were read.
            // The 32 dashes are the form putMctBlock takes back as an unread block.
            if (!image.isRead(block))
                out += QByteArray(2 * kBlockBytes, '-');
            else if (block == sector.trailer())
                out += trailerLine(image, sector);
            else
                out += image.block(block).toHex().toUpper();
            out += '\n';
        }
    }
    return out;
}

namespace {

// One sector of an .mct file as found: its number and block lines.
struct MctSector
{
    int number = 0;
    int headerLine = 0; // counted from 1
    // Trimmed lines in file order, their hex not yet checked. mctSectors keeps this empty when
    // unread is set.
    QList<QByteArray> blocks;
    bool unread = false; // a line starting with '*' in place of the blocks
};

int sectorNumber(const QByteArray &line, int lineNumber, const QString &source)
{
    bool ok = false;
    // sizeof counts the closing zero, hence the - 1: eight characters are cut, and "+Sector: 7"
    // leaves " 7", which gives 7. The caller has checked the prefix, so the line is long enough
    // for sliced.
    const int number = line.sliced(qsizetype(sizeof("+Sector:") - 1)).trimmed().toInt(&ok, 10);
    // The card kind is not known yet, so the larger card sets the limit.
    if (!ok || number < 0 || number >= sectorCount(CardKind::S70))
        throw CardError(QStringLiteral("%1, line %2: \"%3\" is not a sector header; sectors are "
                                       "numbered 0 to 39")
                            .arg(source)
                            .arg(lineNumber)
                            .arg(shownBytes(line)));
    return number;
}

// Sorts lines under their headers in one pass and checks only that order. Repeated sectors and the
// number of blocks are left to readMct, the hex digits to putMctBlock.
QList<MctSector> mctSectors(const QByteArray &content, const QString &source)
{
    QList<MctSector> sectors;
    const QList<QByteArray> lines = linesOf(content);
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // Blank lines may stand anywhere here, unlike in an .eml file. They still count in i, so
        // the line numbers in messages match the file.
        if (line.isEmpty())
            continue;
        if (line.startsWith("+Sector:")) {
            sectors.append({sectorNumber(line, i + 1, source), i + 1, {}});
            continue;
        }
        if (sectors.isEmpty())
            throw CardError(QStringLiteral("%1, line %2: \"%3\" comes before the first "
                                           "\"+Sector: N\" header")
                                .arg(source)
                                .arg(i + 1)
                                .arg(shownBytes(line)));
        // Refers into the list and could dangle after the next append, so it is fetched anew for
        // each line.
        MctSector &sector = sectors.back();
        // Covers whatever follows a '*' line, a second '*' line included, and a '*' line that
        // comes after block lines.
        if (sector.unread || (line.startsWith('*') && !sector.blocks.isEmpty()))
            throw CardError(QStringLiteral("%1, line %2: \"%3\" in sector %4, whose lines are "
                                           "either one starting with * (not read) or its "
                                           "blocks")
                                .arg(source)
                                .arg(i + 1)
                                .arg(shownBytes(line))
                                .arg(sector.number));
        if (line.startsWith('*'))
            sector.unread = true;
        else
            sector.blocks.append(line);
    }
    // Reached without a sector only by content that is empty or all blank lines; other text before
    // a header has thrown above.
    if (sectors.isEmpty())
        throw CardError(
            QStringLiteral("%1: no \"+Sector: N\" header; not an .mct file").arg(source));
    return sectors;
}

// Puts one block line of an .mct file into image: hex, all dashes (unread),
// or a trailer with key A or key B dashed (read, that key unknown).
void putMctBlock(CardImage &image, int block, const QByteArray &line, const QString &where)
{
    const QByteArray dashes(2 * kBlockBytes, '-');
    // Has to come before the trailer handling: there the two keys of an all-dash trailer would
    // become zeros while its middle bytes stayed dashes, and the line would be refused as bad hex.
    if (line == dashes) {
        image.setUnread(block, UnreadReason::NoKey);
        return;
    }
    QByteArray digits = line;
    bool keyA = true;
    bool keyB = true;
    if (isTrailer(block)) {
        // Puts zeros where a key is wholly dashed, so that the line can pass as hex, and records
        // in known that they are no key. A key dashed only in part does not match and fails in
        // blockFromHex. part views the bytes of digits, so it must not be used after the replace.
        const auto undash = [&](int offset, bool &known) {
            const QByteArrayView part = QByteArrayView(digits).sliced(2 * offset, 2 * kKeyBytes);
            if (part == QByteArrayView(dashes).first(2 * kKeyBytes)) {
                known = false;
                digits.replace(2 * offset, 2 * kKeyBytes, QByteArray(2 * kKeyBytes, '0'));
            }
        };
        // sliced needs the full line; one of another length is left as it is for blockFromHex to
        // turn down.
        if (digits.size() == 2 * kBlockBytes) {
            undash(kKeyAOffset, keyA);
            undash(kKeyBOffset, keyB);
        }
    }
    const std::optional<QByteArray> data = blockFromHex(digits);
    if (!data)
        throw CardError(QStringLiteral("%1: \"%2\" is not block %3: 32 hex digits, \"--\" for each "
                                       "byte of an unread block or of a trailer's unknown key")
                            .arg(where, shownBytes(line))
                            .arg(block));
    image.setBlock(block, *data);
    const int sector = sectorOfBlock(block).number;
    if (isTrailer(block)) {
        // An unknown key is set to none explicitly, so the filler zeros in the block are not taken
        // for it.
        image.setKey(sector, KeyType::A,
                     keyA ? std::optional(data->mid(kKeyAOffset, kKeyBytes)) : std::nullopt);
        image.setKey(sector, KeyType::B,
                     keyB ? std::optional(data->mid(kKeyBOffset, kKeyBytes)) : std::nullopt);
    }
}

} // namespace

CardImage readMct(const QByteArray &content, const QString &source)
{
    const QList<MctSector> found = mctSectors(content, source);
    // Sectors may come in any order, so all of them are looked at for the highest number before
    // the image is made.
    int last = 0;
    for (const MctSector &s : found)
        last = qMax(last, s.number);
    // Sectors left out were not read; a sector past 15 makes it an S70.
    CardImage image(last < sectorCount(CardKind::S50) ? CardKind::S50 : CardKind::S70);
    QList<bool> seen(image.sectorCount(), false);
    for (const MctSector &s : found) {
        // s.number is at most last, and the card kind was chosen to hold last, so this index and
        // the one into seen are in range.
        const Sector sector = image.sectors().at(s.number);
        const QString where =
            QStringLiteral("%1, sector %2 (line %3)").arg(source).arg(s.number).arg(s.headerLine);
        if (seen[s.number])
            throw CardError(QStringLiteral("%1: the sector appears twice").arg(where));
        seen[s.number] = true;
        if (s.unread) {
            // The file does not say why a sector is unread, so its blocks get the same reason as
            // dashed ones.
            for (int block = sector.firstBlock; block <= sector.trailer(); ++block)
                image.setUnread(block, UnreadReason::NoKey);
            continue;
        }
        // Checked before the loop below, which indexes s.blocks by the sector's own count.
        if (s.blocks.size() != sector.blocks)
            throw CardError(QStringLiteral("%1: %2 block lines; the sector has %3 blocks")
                                .arg(where)
                                .arg(s.blocks.size())
                                .arg(sector.blocks));
        for (int i = 0; i < sector.blocks; ++i)
            putMctBlock(image, sector.firstBlock + i, s.blocks[i], where);
    }
    return image;
}

} // namespace rfid::card::formats
