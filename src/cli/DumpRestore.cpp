// dump and restore: the whole card, sector by sector, with a list of keys.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "ProgressLine.h"
#include "card/AccessConditions.h"
#include "card/CardError.h"
#include "card/CardFile.h"
#include "card/CardImage.h"
#include "card/KeyList.h"
#include "card/WritePlan.h"
#include "core/OutputFile.h"
#include "core/TextError.h"
#include "link/CardAccess.h"
#include "link/CardWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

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
        return arguments::keyFile(arguments::option(inv, QStringLiteral("--keys")));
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

// Says on standard error that a ReadBlock reply fits none of the protocol's.
std::function<void(int, const card::SectorKey &, const link::Reply &)>
unrecognisedReporter(const Output &out)
{
    return [&out](int block, const card::SectorKey &key, const link::Reply &reply) {
        out.problem(QStringLiteral("block %1 with %2: unrecognised reply: %3")
                        .arg(block)
                        .arg(key.text(),
                             core::decoder::decode(core::decoder::Direction::FromModule,
                                                   reply.frame, core::protocol::Command::ReadBlock)
                                 .text()));
    };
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
        m_reader.unrecognised = unrecognisedReporter(out);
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
                                 : QStringLiteral("no key opened the sector (%1 tried as key "
                                                  "A and as key B)")
                                       .arg(counted(m_keyCount, u"key", u"keys")));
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

// What writeImage wrote.
enum class Written { Nothing, Whole, Marked, Partial };

// Writes the image where it belongs. A whole card goes to -o FILE in its
// format; so does one with unread blocks in a format that marks them (.mct,
// JSON). In the others (raw, .eml) a card with unread blocks never makes a
// file that looks like a whole card: its image goes to FILE.partial,
// followed by a map of one byte per block (01 read, 00 not read), a size that
// restore knows and refuses; FILE stays as it was. A device or pipe given to
// -o gets no partial image at all.
Written writeImage(const std::shared_ptr<core::OutputFile> &file,
                   const std::shared_ptr<core::OutputFile> &partialFile,
                   const card::CardImage &image, const card::CardFormat &format, const Output &out)
{
    if (!file)
        return Written::Nothing;
    if (image.isComplete() || format.marksUnreadBlocks) {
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

const card::CardFormat &formatOption(const Invocation &inv, const QString &path)
{
    if (!inv.has(QStringLiteral("--format"))) {
        const card::CardFormat *format = card::formatOfPath(path);
        return format ? *format : card::rawFormat();
    }
    const QString name = inv.value(QStringLiteral("--format"));
    if (const card::CardFormat *format = card::formatNamed(name))
        return *format;
    QStringList names = card::formatNames();
    const QString last = names.takeLast();
    throw UsageError(QStringLiteral("--format: \"%1\" is not one of %2 and %3")
                         .arg(name, names.join(QStringLiteral(", ")), last));
}

Runner prepareDump(const Invocation &inv, const Output &out)
{
    const QList<card::SectorKey> credentials = link::keysToTry(keysOption(inv));
    const QString path = inv.value(QStringLiteral("-o"));
    if (inv.has(QStringLiteral("--format")) && !inv.has(QStringLiteral("-o")))
        throw UsageError(QStringLiteral("--format needs -o FILE: the listing on standard output "
                                        "has one form"));
    const card::CardFormat &format = formatOption(inv, path);
    std::shared_ptr<core::OutputFile> file;
    std::shared_ptr<core::OutputFile> partialFile;
    if (inv.has(QStringLiteral("-o"))) {
        checkWritable(path);
        file = std::make_shared<core::OutputFile>(QStringLiteral("-o"), path);
        // A dump with unread blocks goes beside it, never into it.
        if (file->replacedWhole() && !format.marksUnreadBlocks)
            partialFile =
                std::make_shared<core::OutputFile>(QStringLiteral("-o"), partialPath(path));
    }
    // The row itself, not a copy: the table outlives every runner.
    return [=, &out, &format](Module &module) {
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
    reader.unrecognised = unrecognisedReporter(out);
}

namespace {

// The image in FILE as restore takes it, with what makes it look like no
// card's; UsageError naming FILE.
card::CardImage restoreImage(const Invocation &inv, const QString &path, QStringList &problems)
{
    const card::CardFormat &format = formatOption(inv, path);
    if (&format != &card::rawFormat()) {
        try {
            const card::CardImage image = card::readCardFile(path, format);
            problems = card::imageProblems(image);
            return image;
        } catch (const card::CardError &e) {
            throw UsageError(QStringLiteral("FILE ") + e.message());
        }
    }
    const QByteArray raw = arguments::fileContent({.name = QStringLiteral("FILE"), .text = path},
                                                  kS70Blocks * kBlockBytes + kS70Blocks);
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
// sector for good. A sector of zeros only is unread, not checked.
void checkTrailers(const card::CardImage &image, const QString &path)
{
    for (const Sector &sector : image.sectors()) {
        if (!image.isRead(sector.trailer()) || card::isZeroSector(image, sector))
            continue;
        try {
            card::checkTrailerWrite(quint8(sector.trailer()), image.block(sector.trailer()));
        } catch (const core::TextError &e) {
            throw UsageError(
                QStringLiteral("FILE %1: %2 Nothing was written.").arg(path, e.message()));
        }
    }
}

QString actionName(card::WriteStep::Action action)
{
    switch (action) {
    case card::WriteStep::Action::Write:
        return QStringLiteral("write");
    case card::WriteStep::Action::Skip:
        return QStringLiteral("skip");
    case card::WriteStep::Action::Refuse:
        return QStringLiteral("refuse");
    }
    Q_UNREACHABLE();
    return {};
}

// A skip reason's name in JSON.
QString reasonName(card::SkipReason reason)
{
    using card::SkipReason;
    switch (reason) {
    case SkipReason::ManufacturerBlock:
        return QStringLiteral("manufacturerBlock");
    case SkipReason::TrailerNotAsked:
        return QStringLiteral("trailerNotAsked");
    case SkipReason::UnreadInFile:
        return QStringLiteral("unreadInFile");
    case SkipReason::ZeroSector:
        return QStringLiteral("zeroSector");
    case SkipReason::NotReadFromCard:
        return QStringLiteral("notReadFromCard");
    case SkipReason::Identical:
        return QStringLiteral("identical");
    case SkipReason::UnknownKey:
        return QStringLiteral("unknownKey");
    case SkipReason::InconsistentAccess:
        return QStringLiteral("inconsistentAccess");
    case SkipReason::LocksForGood:
        return QStringLiteral("locksForGood");
    }
    Q_UNREACHABLE();
    return {};
}

QJsonArray changeNames(const card::TrailerChange &change)
{
    QJsonArray names;
    if (change.keyA)
        names.append(QStringLiteral("keyA"));
    if (change.accessBits)
        names.append(QStringLiteral("accessBits"));
    if (change.gpb)
        names.append(QStringLiteral("gpb"));
    if (change.keyB)
        names.append(QStringLiteral("keyB"));
    return names;
}

// The blocks the plan leaves alone although the file holds them: they make
// restore's status 1.
bool notWritable(const card::WriteStep &step)
{
    return step.reason == card::SkipReason::NotReadFromCard ||
           step.reason == card::SkipReason::UnknownKey;
}

// Blocks the file leaves alone on purpose: unread when it was made.
bool notInFile(const card::WriteStep &step)
{
    return step.reason == card::SkipReason::UnreadInFile ||
           step.reason == card::SkipReason::ZeroSector;
}

// One step of the plan: in text only what will change and what is left
// alone for a reason the user may act on; in JSON every step.
void showStep(const Output &out, const card::WriteStep &step)
{
    using card::SkipReason;
    const bool routine = step.reason == SkipReason::Identical ||
                         step.reason == SkipReason::TrailerNotAsked ||
                         step.reason == SkipReason::ManufacturerBlock;
    if (routine && !out.json())
        return;
    QJsonObject object{{QStringLiteral("plan"), actionName(step.action)},
                       {QStringLiteral("block"), step.block},
                       {QStringLiteral("sector"), step.sector}};
    if (!step.before.isEmpty())
        object.insert(QStringLiteral("before"), compactHex(step.before));
    object.insert(QStringLiteral("after"), compactHex(step.after));
    if (step.trailer) {
        object.insert(QStringLiteral("changes"), changeNames(*step.trailer));
        object.insert(QStringLiteral("locksForGood"), step.trailer->locksForGood);
    }
    if (step.reason) {
        object.insert(QStringLiteral("reason"), reasonName(*step.reason));
        object.insert(QStringLiteral("why"), step.why);
    }
    QString text;
    if (step.action == card::WriteStep::Action::Write) {
        text = QStringLiteral("plan: block %1 (sector %2): %3 -> %4")
                   .arg(step.block, 3)
                   .arg(step.sector)
                   .arg(spacedHex(step.before), spacedHex(step.after));
        if (step.trailer)
            text += QStringLiteral("; changes ") + card::changeText(*step.trailer);
    } else {
        text = QStringLiteral("plan: block %1 (sector %2) left as it is: %3")
                   .arg(step.block, 3)
                   .arg(step.sector)
                   .arg(step.why);
    }
    out.result(text, object);
}

QJsonObject planObject(const card::WritePlan &plan)
{
    QJsonObject skipped;
    for (const card::WriteStep &step : plan.steps()) {
        if (step.reason) {
            const QString name = reasonName(*step.reason);
            skipped.insert(name, skipped.value(name).toInt() + 1);
        }
    }
    return {{QStringLiteral("planned"), plan.count(card::WriteStep::Action::Write)},
            {QStringLiteral("refused"), plan.count(card::WriteStep::Action::Refuse)},
            {QStringLiteral("skipped"), skipped}};
}

// The reasons worth a line on standard error, once per sector: a trailer
// with an unknown key, a sector of zeros only, a sector not read.
void sayWhyNotWritten(const Output &out, const card::WritePlan &plan)
{
    QSet<QString> said; // "sector:reason"
    for (const card::WriteStep &step : plan.steps()) {
        if (!step.reason || !(notWritable(step) || step.reason == card::SkipReason::ZeroSector))
            continue;
        const QString key = QStringLiteral("%1:%2").arg(step.sector).arg(int(*step.reason));
        if (said.contains(key))
            continue;
        said.insert(key);
        out.problem(step.reason == card::SkipReason::NotReadFromCard
                        ? QStringLiteral("sector %1 %2").arg(step.sector).arg(step.why)
                        : step.why);
    }
}

// What restore did in a sector, for its result line.
struct SectorOutcome
{
    std::optional<card::SectorKey> opener;
    int written = 0;
    QJsonArray failed;
    QJsonArray notInFile; // unread when the file was made
};

// restore's run: the card read, the plan shown, then written and read back
// by link::CardWriter, each sector's line printed once its steps are done.
class Restorer
{
public:
    Restorer(Module &module, const Output &out, const card::CardImage &image,
             QList<card::SectorKey> credentials, card::WriteOptions options)
        : m_module(module), m_out(out), m_image(image),
          m_writer(module.link().module(), std::move(credentials)), m_options(options),
          m_sectors(image.sectorCount())
    {
        m_writer.unrecognised = unrecognisedReporter(out);
        m_writer.stepDone = [this](const card::WriteStep &step, const link::StepOutcome &outcome) {
            done(step, outcome);
        };
    }

    // The exit status. Failed exchanges throw as the module's commands do.
    int run(bool dryRun);

private:
    void done(const card::WriteStep &step, const link::StepOutcome &outcome);
    void showSectorsBefore(int sector);
    void summarise(int notInFileCount);

    Module &m_module;
    const Output &m_out;
    const card::CardImage &m_image;
    link::CardWriter m_writer;
    card::WriteOptions m_options;
    std::optional<card::WritePlan> m_plan;
    QList<SectorOutcome> m_sectors;
    int m_shownSectors = 0;
    int m_written = 0;
    QJsonArray m_failed;
    int m_differs = 0;
};

void Restorer::done(const card::WriteStep &step, const link::StepOutcome &outcome)
{
    showSectorsBefore(step.sector);
    SectorOutcome &sector = m_sectors[step.sector];
    if (!sector.opener)
        sector.opener = outcome.with;
    switch (outcome.kind) {
    case link::StepOutcome::Kind::Written:
        ++sector.written;
        ++m_written;
        return;
    case link::StepOutcome::Kind::Refused:
        sector.failed.append(step.block);
        m_failed.append(step.block);
        m_out.problem(QStringLiteral("block %1 (sector %2) not written: Failed with every key")
                          .arg(step.block)
                          .arg(step.sector));
        return;
    case link::StepOutcome::Kind::Differs:
        break;
    }
    ++sector.written;
    ++m_written;
    ++m_differs;
    const link::WrittenDiffers &d = *outcome.differs;
    m_out.problem(
        QStringLiteral("block %1 (sector %2) written, but the card reads back otherwise "
                       "(%3): written %4, read back %5")
            .arg(d.block)
            .arg(step.sector)
            .arg(d.why, compactHex(d.written),
                 d.readBack.isEmpty() ? QStringLiteral("nothing") : compactHex(d.readBack)));
}

// The result lines of the sectors before sector, which are done.
void Restorer::showSectorsBefore(int sector)
{
    for (; m_shownSectors < sector; ++m_shownSectors) {
        const SectorOutcome &outcome = m_sectors.at(m_shownSectors);
        QJsonObject object{{QStringLiteral("sector"), m_shownSectors},
                           {QStringLiteral("written"), outcome.written},
                           {QStringLiteral("failed"), outcome.failed}};
        if (!outcome.notInFile.isEmpty())
            object.insert(QStringLiteral("notInFile"), outcome.notInFile);
        if (outcome.opener)
            addKey(object, *outcome.opener);
        m_out.result(QStringLiteral("sector %1: %2 written%3")
                         .arg(m_shownSectors, 2)
                         .arg(counted(outcome.written, u"block", u"blocks"))
                         .arg(outcome.opener ? QStringLiteral(" with ") + outcome.opener->text()
                                             : QString()),
                     object);
    }
}

int Restorer::run(bool dryRun)
{
    const link::CardWriter::Reading reading = m_writer.readCard(m_image, m_options);
    if (reading.failure)
        Module::raise(*reading.failure, core::protocol::Command::ReadBlock);
    m_plan.emplace(m_image, reading.card, m_options);
    int notInFileCount = 0;
    for (const card::WriteStep &step : m_plan->steps()) {
        if (dryRun)
            showStep(m_out, step);
        if (notWritable(step))
            m_failed.append(step.block);
        if (notInFile(step)) {
            m_sectors[step.sector].notInFile.append(step.block);
            ++notInFileCount;
        }
    }
    QJsonObject plan = planObject(*m_plan);
    plan.insert(QStringLiteral("dryRun"), dryRun);
    m_out.result(QStringLiteral("plan: ") + m_plan->summary(), plan);
    sayWhyNotWritten(m_out, *m_plan);
    const QList<card::WriteStep> refusals = m_plan->refusals();
    for (const card::WriteStep &step : refusals)
        m_out.problem(step.why + QStringLiteral(". Nothing was written."));
    if (!refusals.isEmpty())
        return kRefused;
    if (dryRun)
        return m_failed.isEmpty() ? int(kDone) : int(kRefused);

    const link::CardWriter::Result result = m_writer.write(*m_plan);
    if (result.failure)
        Module::raise(*result.failure, result.command);
    showSectorsBefore(m_image.sectorCount());
    summarise(notInFileCount);
    if (m_differs > 0)
        return kWrittenDiffers;
    return m_failed.isEmpty() ? int(kDone) : int(kRefused);
}

void Restorer::summarise(int notInFileCount)
{
    const QString cardName = card::kindName(m_image.kind());
    m_out.result(QStringLiteral("%1: %2 written, %3 not written; %4%5")
                     .arg(cardName)
                     .arg(counted(m_written, u"block", u"blocks"))
                     .arg(m_failed.size())
                     .arg(counted(m_module.link().exchanges() + 1, u"exchange", u"exchanges"))
                     .arg(notInFileCount == 0
                              ? QString()
                              : QStringLiteral("; %1 left as they are, not read "
                                               "when the file was made")
                                    .arg(counted(notInFileCount, u"block", u"blocks"))),
                 {{QStringLiteral("card"), cardName},
                  {QStringLiteral("written"), m_written},
                  {QStringLiteral("failed"), m_failed},
                  {QStringLiteral("differs"), m_differs},
                  {QStringLiteral("notInFile"), notInFileCount}});
}

} // namespace

Runner prepareRestore(const Invocation &inv, const Output &out)
{
    const QString path = inv.arguments.at(0);
    QStringList problems;
    const card::CardImage image = restoreImage(inv, path, problems);
    const card::WriteOptions options{.withTrailers = inv.has(QStringLiteral("--with-trailers")),
                                     .lockForGood = inv.has(QStringLiteral("--lock-for-good")),
                                     .writeZeroSectors =
                                         inv.has(QStringLiteral("--write-zero-sectors"))};
    if (options.lockForGood && !options.withTrailers)
        throw UsageError(QStringLiteral("--lock-for-good needs --with-trailers: only trailers "
                                        "hold access bits"));
    if (options.withTrailers)
        checkTrailers(image, path);
    if (!inv.has(QStringLiteral("--force")) && !problems.isEmpty())
        throw UsageError(QStringLiteral("FILE %1 does not look like a card image: %2. Nothing "
                                        "was written; give --force to write it all the same.")
                             .arg(path, problems.join(QStringLiteral("; "))));
    const QList<card::SectorKey> credentials = link::keysToTry(keysOption(inv));
    const bool dryRun = inv.has(QStringLiteral("--dry-run"));
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const int onCard = cardBlocks(module, out);
            if (onCard == 0)
                return int(kRefused);
            if (onCard != image.blockCount()) {
                out.problem(QStringLiteral("%1 is an %2 image, but an %3 card is on the module")
                                .arg(path, cardName(image.blockCount()), cardName(onCard)));
                return int(kRefused);
            }
            Restorer restorer(module, out, image, credentials, options);
            return restorer.run(dryRun);
        });
    };
}

} // namespace rfid::cli
