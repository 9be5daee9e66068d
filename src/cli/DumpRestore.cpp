// dump and restore: the whole card, sector by sector, with a list of keys.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "OutputFile.h"
#include "ProgressLine.h"
#include "card/CardError.h"
#include "card/CardFile.h"
#include "card/CardImage.h"
#include "card/KeyList.h"
#include "core/FieldRules.h"
#include "link/CardAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace rfid::cli {

using card::kBlockBytes;
using card::kS50Blocks;
using card::kS70Blocks;
using card::Sector;
using card::sectorsOf;
using core::decoder::Frame;
using core::decoder::Meaning;

namespace {

// The key that opened or wrote a sector, in a result's JSON.
void addKey(QJsonObject &object, const card::SectorKey &key)
{
    object.insert(QStringLiteral("keyType"), card::keyTypeName(key.type));
    object.insert(QStringLiteral("key"), compactHex(key.key));
}

QList<QByteArray> keysOption(const Invocation &inv)
{
    if (inv.has(QStringLiteral("--keys")))
        return arguments::keyFile(QStringLiteral("--keys"), inv.value(QStringLiteral("--keys")));
    return card::defaultKeys();
}

// The card on the module, as a number of blocks; 0 with the exit status
// reported when there is none.
int cardBlocks(Module &module, const Output &out)
{
    const Frame f = module.cardType();
    if (const std::optional<card::CardKind> kind = link::cardKindOf(f.meaning))
        return card::blockCount(*kind);
    out.problem(f.meaning == Meaning::NoCard
                    ? QStringLiteral("no card on the module")
                    : QStringLiteral("card type: unrecognised reply: ") + f.text);
    return 0;
}

QString cardName(int blocks)
{
    return blocks == kS70Blocks ? QStringLiteral("S70") : QStringLiteral("S50");
}

// Reads the card sector by sector with the shared reader and reports each
// sector as it is read.
class Dumper
{
public:
    Dumper(Module &module, const Output &out, const QList<card::SectorKey> &keys, bool listing,
           const QList<Sector> &sectors)
        : m_out(out), m_reader(module.link().module(), keys), m_keyCount(int(keys.size() / 2)),
          m_listing(listing), m_progress(out, QStringLiteral("dump"), int(sectors.size()) - 1)
    {
        sayUnrecognisedReplies(m_reader, out);
        // A later sector takes one exchange a block when it opens with a key
        // already found.
        m_reader.progress = [this, sectors](const link::SearchProgress &p) {
            qint64 later = 0;
            for (qsizetype s = p.sector + 1; s < sectors.size(); ++s)
                later += sectors[s].blocks;
            m_progress.show(p, later);
        };
    }

    // Reads the sector into image; gives the blocks that could not be read.
    // A failed exchange throws as the module's commands do.
    QList<int> dumpSector(const Sector &sector, card::CardImage &image);

private:
    void report(const Sector &sector, const std::optional<card::SectorKey> &opener,
                const card::CardImage &image, const QHash<int, QString> &unread);

    const Output &m_out;
    link::SectorReader m_reader;
    int m_keyCount;
    bool m_listing;
    ProgressLine m_progress;
};

QList<int> Dumper::dumpSector(const Sector &sector, card::CardImage &image)
{
    const link::SectorReader::Outcome outcome = m_reader.read(image, sector);
    if (outcome.failure)
        Module::raise(*outcome.failure, core::protocol::Command::ReadBlock);
    QHash<int, QString> unread;
    for (const int block : outcome.unread) {
        unread.insert(block, outcome.opener
                                 ? QStringLiteral("Fail to read with every key")
                                 : QStringLiteral("no key opened the sector (%1 keys tried as key "
                                                  "A and as key B)")
                                       .arg(m_keyCount));
    }
    report(sector, outcome.opener, image, unread);
    return outcome.unread;
}

void Dumper::report(const Sector &sector, const std::optional<card::SectorKey> &opener,
                    const card::CardImage &image, const QHash<int, QString> &unread)
{
    QJsonObject object{{QStringLiteral("sector"), sector.number},
                       {QStringLiteral("firstBlock"), sector.firstBlock},
                       {QStringLiteral("blocks"), sector.blocks}};
    QJsonArray unreadable;
    QJsonArray data;
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        if (unread.contains(block)) {
            unreadable.append(block);
            m_out.problem(QStringLiteral("block %1 (sector %2) not read: %3")
                              .arg(block)
                              .arg(sector.number)
                              .arg(unread.value(block)));
        }
        data.append(compactHex(image.block(block)));
    }
    if (opener)
        addKey(object, *opener);
    object.insert(QStringLiteral("unreadable"), unreadable);
    if (m_listing)
        object.insert(QStringLiteral("data"), data);
    m_out.result(QStringLiteral("sector %1: %2")
                     .arg(sector.number, 2)
                     .arg(opener ? opener->text() : QStringLiteral("no key")),
                 object);
    if (!m_listing)
        return;
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        m_out.text(QStringLiteral("  block %1  %2")
                       .arg(block, 3)
                       .arg(unread.contains(block) ? QStringLiteral("(not read)")
                                                   : spacedHex(image.block(block))));
    }
}

void checkWritable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw UsageError(
            QStringLiteral("-o %1: the folder %2 does not exist").arg(path, info.absolutePath()));
}

QString partialPath(const QString &path)
{
    return path + QStringLiteral(".partial");
}

// --format, else the extension of path, else the raw image dump has always
// written.
card::CardFormat formatOption(const Invocation &inv, const QString &path)
{
    if (!inv.has(QStringLiteral("--format")))
        return card::formatOfPath(path).value_or(card::CardFormat::Raw);
    const QString name = inv.value(QStringLiteral("--format"));
    const std::optional<card::CardFormat> format = card::formatNamed(name);
    if (!format)
        throw UsageError(
            QStringLiteral("--format: \"%1\" is not one of mfd, mct, eml and json").arg(name));
    return *format;
}

// What writeImage wrote.
enum class Written { Nothing, Whole, Marked, Partial };

// Writes the image where it belongs. A whole card goes to -o FILE in its
// format; so does one with unread blocks in a format that marks them (.mct,
// JSON). In the others (raw, .eml) a card with unread blocks never makes a
// file that looks like a whole card: its image goes to FILE.partial,
// followed by a map of one byte per block (01 read, 00 not read), a size that
// restore knows and refuses; FILE stays as it was. A device or pipe given to
// -o gets no partial image at all.
Written writeImage(const std::shared_ptr<OutputFile> &file,
                   const std::shared_ptr<OutputFile> &partialFile, const card::CardImage &image,
                   card::CardFormat format, const Output &out)
{
    if (!file)
        return Written::Nothing;
    if (image.isComplete() || card::marksUnreadBlocks(format)) {
        if (partialFile)
            partialFile->discard();
        file->writeAll(card::writeCard(image, format));
        return image.isComplete() ? Written::Whole : Written::Marked;
    }
    file->discard();
    if (!partialFile) {
        out.problem(QStringLiteral("-o %1: no image written, since blocks could not be read")
                        .arg(file->path()));
        return Written::Nothing;
    }
    partialFile->writeAll(card::partialImageBytes(image));
    out.problem(QStringLiteral("-o %1: left as it was, since blocks could not be read; the "
                               "blocks read are in %2 (restore refuses it)")
                    .arg(file->path(), partialFile->path()));
    return Written::Partial;
}

// The end of dump's summary line, and the file for JSON.
std::pair<QString, QString> writtenText(Written written, const QString &path)
{
    switch (written) {
    case Written::Nothing:
        return {};
    case Written::Whole:
        return {QStringLiteral("; image written to ") + path, path};
    case Written::Marked:
        return {QStringLiteral("; image written to %1, unread blocks marked as such").arg(path),
                path};
    case Written::Partial:
        return {QStringLiteral("; partial image written to ") + partialPath(path),
                partialPath(path)};
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

Runner prepareDump(const Invocation &inv, const Output &out)
{
    const QList<card::SectorKey> credentials = link::keysToTry(keysOption(inv));
    const QString path = inv.value(QStringLiteral("-o"));
    if (inv.has(QStringLiteral("--format")) && !inv.has(QStringLiteral("-o")))
        throw UsageError(QStringLiteral("--format needs -o FILE: the listing on standard output "
                                        "has one form"));
    const card::CardFormat format = formatOption(inv, path);
    std::shared_ptr<OutputFile> file;
    std::shared_ptr<OutputFile> partialFile;
    if (inv.has(QStringLiteral("-o"))) {
        checkWritable(path);
        file = std::make_shared<OutputFile>(QStringLiteral("-o"), path);
        // A dump with unread blocks goes beside it, never into it.
        if (file->replacedWhole() && !card::marksUnreadBlocks(format))
            partialFile = std::make_shared<OutputFile>(QStringLiteral("-o"), partialPath(path));
    }
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const int blocks = cardBlocks(module, out);
            if (blocks == 0)
                return int(kRefused);
            card::CardImage image(*card::kindWithBlocks(blocks));
            const QList<Sector> sectors = sectorsOf(blocks);
            Dumper dumper(module, out, credentials, path.isEmpty(), sectors);
            QJsonArray unreadable;
            for (const Sector &sector : sectors) {
                for (int block : dumper.dumpSector(sector, image))
                    unreadable.append(block);
            }
            const auto [writtenTo, writtenFile] =
                writtenText(writeImage(file, partialFile, image, format, out), path);
            const int exchanges = module.link().exchanges() + 1; // and the EndFunction to come
            out.result(QStringLiteral("%1: %2 blocks, %3 read, %4 not read; %5 exchanges%6")
                           .arg(cardName(blocks))
                           .arg(blocks)
                           .arg(blocks - unreadable.size())
                           .arg(unreadable.size())
                           .arg(exchanges)
                           .arg(writtenTo),
                       {{QStringLiteral("card"), cardName(blocks)},
                        {QStringLiteral("blocks"), blocks},
                        {QStringLiteral("unreadable"), unreadable},
                        {QStringLiteral("exchanges"), exchanges},
                        {QStringLiteral("file"), writtenFile}});
            return unreadable.isEmpty() ? int(kDone) : int(kRefused);
        });
    };
}

void sayUnrecognisedReplies(link::SectorReader &reader, const Output &out)
{
    reader.unrecognised = [&out](int block, const card::SectorKey &key, const link::Reply &reply) {
        out.problem(QStringLiteral("block %1 with %2: unrecognised reply: %3")
                        .arg(block)
                        .arg(key.text(),
                             core::decoder::decode(core::decoder::Direction::FromModule,
                                                   reply.frame, core::protocol::Command::ReadBlock)
                                 .text()));
    };
}

namespace {

// The image in FILE as restore takes it, with what makes it look like no
// card's; UsageError naming FILE.
card::CardImage restoreImage(const Invocation &inv, const QString &path, QStringList &problems)
{
    const card::CardFormat format = formatOption(inv, path);
    if (format != card::CardFormat::Raw) {
        try {
            const card::CardImage image = card::readCardFile(path, format);
            problems = card::imageProblems(image);
            return image;
        } catch (const card::CardError &e) {
            throw UsageError(QStringLiteral("FILE ") + e.message());
        }
    }
    const QByteArray raw =
        arguments::fileContent(QStringLiteral("FILE"), path, kS70Blocks * kBlockBytes + kS70Blocks);
    for (const int cardBlocks : {kS50Blocks, kS70Blocks}) {
        if (raw.size() == cardBlocks * (kBlockBytes + 1))
            throw UsageError(QStringLiteral("FILE %1 is the partial image of a dump that could not "
                                            "read %2 of %3 blocks; its unread blocks hold no "
                                            "card data. Nothing was written.")
                                 .arg(path)
                                 .arg(raw.right(cardBlocks).count('\0'))
                                 .arg(cardBlocks));
    }
    if (raw.size() != kS50Blocks * kBlockBytes && raw.size() != kS70Blocks * kBlockBytes)
        throw UsageError(QStringLiteral("FILE %1: %2 bytes; an S50 image has 1024, an S70 "
                                        "image 4096")
                             .arg(path)
                             .arg(raw.size()));
    // A raw sector of zeros only is one dump could not read: not checked.
    problems = card::imageProblems(raw);
    return card::CardImage::fromBytes(raw);
}

// The card block window's check, for every trailer of the file before
// anything is written: access bits that disagree with their copies lock the
// sector for good.
void checkTrailers(const card::CardImage &image, const QString &path)
{
    for (const Sector &sector : image.sectors()) {
        if (!image.isRead(sector.trailer()))
            continue;
        try {
            core::checkTrailerWrite(quint8(sector.trailer()), image.block(sector.trailer()));
        } catch (const core::TextError &e) {
            throw UsageError(
                QStringLiteral("FILE %1: %2 Nothing was written.").arg(path, e.message()));
        }
    }
}

struct SectorOutcome
{
    std::optional<card::SectorKey> opener;
    int written = 0;
    QJsonArray failed;
    QJsonArray notInFile; // unread when the file was made
};

class Restorer
{
public:
    Restorer(Module &module, const Output &out, const card::CardImage &image,
             QList<card::SectorKey> credentials, bool withTrailers)
        : m_module(module), m_out(out), m_image(image), m_credentials(std::move(credentials)),
          m_withTrailers(withTrailers)
    {
    }

    SectorOutcome restoreSector(const Sector &sector);

private:
    bool writeBlock(const Sector &sector, int block, std::optional<card::SectorKey> &opener);

    Module &m_module;
    const Output &m_out;
    const card::CardImage &m_image;
    QList<card::SectorKey> m_credentials;
    bool m_withTrailers;
};

bool Restorer::writeBlock(const Sector &sector, int block, std::optional<card::SectorKey> &opener)
{
    for (const card::SectorKey &c : link::preferring(m_credentials, opener)) {
        const std::optional<QByteArray> data =
            block == sector.trailer() ? card::trailerForWriting(m_image, sector.number, c)
                                      : std::optional(m_image.block(block));
        if (!data)
            continue;
        const Frame f = m_module.writeBlock(block, c, *data);
        if (f.meaning == Meaning::WriteBlockSuccess) {
            opener = c;
            return true;
        }
    }
    return false;
}

SectorOutcome Restorer::restoreSector(const Sector &sector)
{
    SectorOutcome outcome;
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        // Never block 0 (the maker's); the trailer last, so the keys change
        // only after the data is in.
        if (block == 0 || (block == sector.trailer() && !m_withTrailers))
            continue;
        if (!m_image.isRead(block)) {
            outcome.notInFile.append(block);
            continue;
        }
        if (writeBlock(sector, block, outcome.opener)) {
            ++outcome.written;
            continue;
        }
        outcome.failed.append(block);
        const bool keyAUnknown =
            block == sector.trailer() &&
            m_image.key(sector.number, card::KeyType::A).value_or(QByteArray(6, '\0')) ==
                QByteArray(card::kKeyBytes, '\0');
        m_out.problem(QStringLiteral("block %1 (sector %2) not written: %3")
                          .arg(block)
                          .arg(sector.number)
                          .arg(keyAUnknown ? QStringLiteral("the file does not hold its key A "
                                                            "(a card reads it back as zeros), "
                                                            "and no key A of the list opened "
                                                            "the sector to take its place")
                                           : QStringLiteral("Failed with every key")));
    }
    return outcome;
}

} // namespace

Runner prepareRestore(const Invocation &inv, const Output &out)
{
    const QString path = inv.arguments.at(0);
    QStringList problems;
    const card::CardImage image = restoreImage(inv, path, problems);
    const int blocks = image.blockCount();
    const bool withTrailers = inv.has(QStringLiteral("--with-trailers"));
    if (withTrailers)
        checkTrailers(image, path);
    if (!inv.has(QStringLiteral("--force")) && !problems.isEmpty())
        throw UsageError(QStringLiteral("FILE %1 does not look like a card image: %2. Nothing "
                                        "was written; give --force to write it all the same.")
                             .arg(path, problems.join(QStringLiteral("; "))));
    const QList<card::SectorKey> credentials = link::keysToTry(keysOption(inv));
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const int onCard = cardBlocks(module, out);
            if (onCard == 0)
                return int(kRefused);
            if (onCard != blocks) {
                out.problem(QStringLiteral("%1 is an %2 image, but an %3 card is on the module")
                                .arg(path, cardName(blocks), cardName(onCard)));
                return int(kRefused);
            }
            Restorer restorer(module, out, image, credentials, withTrailers);
            int written = 0;
            QJsonArray failed;
            int notInFile = 0;
            for (const Sector &sector : sectorsOf(blocks)) {
                const SectorOutcome outcome = restorer.restoreSector(sector);
                written += outcome.written;
                notInFile += int(outcome.notInFile.size());
                for (const auto &b : outcome.failed)
                    failed.append(b);
                QJsonObject object{{QStringLiteral("sector"), sector.number},
                                   {QStringLiteral("written"), outcome.written},
                                   {QStringLiteral("failed"), outcome.failed}};
                if (!outcome.notInFile.isEmpty())
                    object.insert(QStringLiteral("notInFile"), outcome.notInFile);
                if (outcome.opener)
                    addKey(object, *outcome.opener);
                out.result(QStringLiteral("sector %1: %2 blocks written%3")
                               .arg(sector.number, 2)
                               .arg(outcome.written)
                               .arg(outcome.opener
                                        ? QStringLiteral(" with ") + outcome.opener->text()
                                        : QString()),
                           object);
            }
            out.result(QStringLiteral("%1: %2 blocks written, %3 not written; %4 exchanges%5")
                           .arg(cardName(blocks))
                           .arg(written)
                           .arg(failed.size())
                           .arg(module.link().exchanges() + 1)
                           .arg(notInFile == 0
                                    ? QString()
                                    : QStringLiteral("; %1 blocks left as they are, not read "
                                                     "when the file was made")
                                          .arg(notInFile)),
                       {{QStringLiteral("card"), cardName(blocks)},
                        {QStringLiteral("written"), written},
                        {QStringLiteral("failed"), failed},
                        {QStringLiteral("notInFile"), notInFile}});
            return failed.isEmpty() ? int(kDone) : int(kRefused);
        });
    };
}

} // namespace rfid::cli
