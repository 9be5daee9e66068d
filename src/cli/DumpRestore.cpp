// dump and restore: the whole card, sector by sector, with a list of keys.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "OutputFile.h"
#include "card/CardImage.h"
#include "card/KeyList.h"
#include "core/FieldRules.h"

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

// A key and the key type it is tried as.
struct Credential
{
    QByteArray key;
    bool keyB = false;

    QString text() const
    {
        return QStringLiteral("key %1 %2").arg(QChar(keyB ? u'B' : u'A'), compactHex(key));
    }
    void addTo(QJsonObject &object) const
    {
        object.insert(QStringLiteral("keyType"), keyB ? QStringLiteral("B") : QStringLiteral("A"));
        object.insert(QStringLiteral("key"), compactHex(key));
    }
    friend bool operator==(const Credential &, const Credential &) = default;
};

// Each key as key A, then as key B.
QList<Credential> credentialsOf(const QList<QByteArray> &keys)
{
    QList<Credential> out;
    for (const QByteArray &key : keys) {
        out.append({key, false});
        out.append({key, true});
    }
    return out;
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
    if (f.meaning == Meaning::CardS50)
        return kS50Blocks;
    if (f.meaning == Meaning::CardS70)
        return kS70Blocks;
    out.problem(f.meaning == Meaning::NoCard
                    ? QStringLiteral("no card on the module")
                    : QStringLiteral("card type: unrecognised reply: ") + f.text);
    return 0;
}

QString cardName(int blocks)
{
    return blocks == kS70Blocks ? QStringLiteral("S70") : QStringLiteral("S50");
}

// `order` with `first` moved to the front.
QList<Credential> preferring(const QList<Credential> &order, const std::optional<Credential> &first)
{
    QList<Credential> out;
    if (first)
        out.append(*first);
    for (const Credential &c : order) {
        if (!first || !(c == *first))
            out.append(c);
    }
    return out;
}

class Dumper
{
public:
    Dumper(Module &module, const Output &out, QList<Credential> credentials, bool listing)
        : m_module(module), m_out(out), m_credentials(std::move(credentials)), m_listing(listing)
    {
    }

    // Reads the sector into image; gives the blocks that could not be read.
    QList<int> dumpSector(const Sector &sector, QByteArray &image);

private:
    std::optional<QByteArray> tryRead(int block, const Credential &c);
    std::optional<Credential> findOpener(const Sector &sector, QHash<int, QByteArray> &read);
    void report(const Sector &sector, const std::optional<Credential> &opener,
                const QByteArray &image, const QHash<int, QString> &unread);

    Module &m_module;
    const Output &m_out;
    QList<Credential> m_credentials;
    bool m_listing;
};

std::optional<QByteArray> Dumper::tryRead(int block, const Credential &c)
{
    const Frame f = m_module.readBlock(quint8(block), c.keyB, c.key);
    if (f.meaning == Meaning::BlockData)
        return f.data;
    if (!f.recognised())
        m_out.problem(QStringLiteral("block %1 with %2: unrecognised reply: %3")
                          .arg(block)
                          .arg(c.text(), f.text));
    return std::nullopt;
}

std::optional<Credential> Dumper::findOpener(const Sector &sector, QHash<int, QByteArray> &read)
{
    // The trailer first: the right key A may always read its access bits, so
    // one read per key finds key A whatever the data blocks allow. Then the
    // first data block, for a sector that only key B opens.
    for (const int block : {sector.trailer(), sector.firstBlock}) {
        for (const Credential &c : m_credentials) {
            if (const auto data = tryRead(block, c)) {
                read.insert(block, *data);
                return c;
            }
        }
    }
    return std::nullopt;
}

QList<int> Dumper::dumpSector(const Sector &sector, QByteArray &image)
{
    QHash<int, QByteArray> read;
    QHash<int, QString> unread;
    const std::optional<Credential> opener = findOpener(sector, read);
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
        if (!opener) {
            unread.insert(block, QStringLiteral("no key opened the sector (%1 keys tried as key A "
                                                "and as key B)")
                                     .arg(m_credentials.size() / 2));
            continue;
        }
        if (read.contains(block))
            continue;
        for (const Credential &c : preferring(m_credentials, opener)) {
            if (const auto data = tryRead(block, c)) {
                read.insert(block, *data);
                break;
            }
        }
        if (!read.contains(block))
            unread.insert(block, QStringLiteral("Fail to read with every key"));
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        QByteArray data = it.value();
        if (it.key() == sector.trailer())
            data = card::trailerForImage(data, opener && !opener->keyB ? &opener->key : nullptr,
                                         opener && opener->keyB ? &opener->key : nullptr);
        image.replace(it.key() * kBlockBytes, kBlockBytes, data);
    }
    report(sector, opener, image, unread);
    QList<int> blocks = unread.keys();
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

void Dumper::report(const Sector &sector, const std::optional<Credential> &opener,
                    const QByteArray &image, const QHash<int, QString> &unread)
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
        data.append(compactHex(image.mid(block * kBlockBytes, kBlockBytes)));
    }
    if (opener)
        opener->addTo(object);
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
                       .arg(unread.contains(block)
                                ? QStringLiteral("(not read)")
                                : spacedHex(image.mid(block * kBlockBytes, kBlockBytes))));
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

// Writes the image where it belongs and gives the path written, empty for
// none. A whole card goes to -o FILE. A card with unread blocks never makes
// a file that looks like a whole card: its image goes to FILE.partial,
// followed by a map of one byte per block (01 read, 00 not read), a size that
// restore knows and refuses; FILE stays as it was. A device or pipe given to
// -o gets no partial image at all.
QString writeImage(const std::shared_ptr<OutputFile> &file,
                   const std::shared_ptr<OutputFile> &partialFile, const QByteArray &image,
                   const QByteArray &readMap, const Output &out)
{
    if (!file)
        return {};
    const bool whole = !readMap.contains('\0');
    if (whole) {
        if (partialFile)
            partialFile->discard();
        file->writeAll(image);
        return file->path();
    }
    file->discard();
    if (!partialFile) {
        out.problem(QStringLiteral("-o %1: no image written, since blocks could not be read")
                        .arg(file->path()));
        return {};
    }
    partialFile->writeAll(image + readMap);
    out.problem(QStringLiteral("-o %1: left as it was, since blocks could not be read; the "
                               "blocks read are in %2 (restore refuses it)")
                    .arg(file->path(), partialFile->path()));
    return partialFile->path();
}

} // namespace

Runner prepareDump(const Invocation &inv, const Output &out)
{
    const QList<Credential> credentials = credentialsOf(keysOption(inv));
    const QString path = inv.value(QStringLiteral("-o"));
    std::shared_ptr<OutputFile> file;
    std::shared_ptr<OutputFile> partialFile;
    if (inv.has(QStringLiteral("-o"))) {
        checkWritable(path);
        file = std::make_shared<OutputFile>(QStringLiteral("-o"), path);
        // A dump with unread blocks goes beside it, never into it.
        if (file->replacedWhole())
            partialFile = std::make_shared<OutputFile>(QStringLiteral("-o"), partialPath(path));
    }
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const int blocks = cardBlocks(module, out);
            if (blocks == 0)
                return int(kRefused);
            QByteArray image(blocks * kBlockBytes, '\0');
            Dumper dumper(module, out, credentials, path.isEmpty());
            QJsonArray unreadable;
            QByteArray readMap(blocks, char(1));
            for (const Sector &sector : sectorsOf(blocks)) {
                for (int block : dumper.dumpSector(sector, image)) {
                    unreadable.append(block);
                    readMap[block] = 0;
                }
            }
            const QString written = writeImage(file, partialFile, image, readMap, out);
            const int exchanges = module.link().exchanges() + 1; // and the EndFunction to come
            out.result(QStringLiteral("%1: %2 blocks, %3 read, %4 not read; %5 exchanges%6")
                           .arg(cardName(blocks))
                           .arg(blocks)
                           .arg(blocks - unreadable.size())
                           .arg(unreadable.size())
                           .arg(exchanges)
                           .arg(written.isEmpty()
                                    ? QString()
                                    : (unreadable.isEmpty() ? QStringLiteral("; image written to ")
                                                            : QStringLiteral("; partial image "
                                                                             "written to ")) +
                                          written),
                       {{QStringLiteral("card"), cardName(blocks)},
                        {QStringLiteral("blocks"), blocks},
                        {QStringLiteral("unreadable"), unreadable},
                        {QStringLiteral("exchanges"), exchanges},
                        {QStringLiteral("file"), written}});
            return unreadable.isEmpty() ? int(kDone) : int(kRefused);
        });
    };
}

Runner prepareRestore(const Invocation &inv, const Output &out)
{
    const QString path = inv.arguments.at(0);
    const QByteArray image =
        arguments::fileContent(QStringLiteral("FILE"), path, kS70Blocks * kBlockBytes + kS70Blocks);
    for (const int cardBlocks : {kS50Blocks, kS70Blocks}) {
        if (image.size() == cardBlocks * (kBlockBytes + 1))
            throw UsageError(QStringLiteral("FILE %1 is the partial image of a dump that could not "
                                            "read %2 of %3 blocks; its unread blocks hold no "
                                            "card data. Nothing was written.")
                                 .arg(path)
                                 .arg(image.right(cardBlocks).count('\0'))
                                 .arg(cardBlocks));
    }
    if (image.size() != kS50Blocks * kBlockBytes && image.size() != kS70Blocks * kBlockBytes)
        throw UsageError(QStringLiteral("FILE %1: %2 bytes; an S50 image has 1024, an S70 "
                                        "image 4096")
                             .arg(path)
                             .arg(image.size()));
    const int blocks = int(image.size() / kBlockBytes);
    const bool withTrailers = inv.has(QStringLiteral("--with-trailers"));
    if (withTrailers) {
        // The card block window's check, for every trailer before anything
        // is written: access bits that disagree with their copies lock the
        // sector for good.
        for (const Sector &sector : sectorsOf(blocks)) {
            const QByteArrayView trailer(image.constData() + sector.trailer() * kBlockBytes,
                                         kBlockBytes);
            try {
                core::checkTrailerWrite(quint8(sector.trailer()), trailer);
            } catch (const core::TextError &e) {
                throw UsageError(
                    QStringLiteral("FILE %1: %2 Nothing was written.").arg(path, e.message()));
            }
        }
    }
    if (!inv.has(QStringLiteral("--force"))) {
        const QStringList problems = card::imageProblems(image);
        if (!problems.isEmpty())
            throw UsageError(QStringLiteral("FILE %1 does not look like a card image: %2. Nothing "
                                            "was written; give --force to write it all the same.")
                                 .arg(path, problems.join(QStringLiteral("; "))));
    }
    const QList<Credential> credentials = credentialsOf(keysOption(inv));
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
            int written = 0;
            QJsonArray failed;
            for (const Sector &sector : sectorsOf(blocks)) {
                std::optional<Credential> opener;
                QJsonArray sectorFailed;
                int sectorWritten = 0;
                for (int block = sector.firstBlock; block <= sector.trailer(); ++block) {
                    // Never block 0 (the maker's); the trailer last, so the
                    // keys change only after the data is in.
                    if (block == 0 || (block == sector.trailer() && !withTrailers))
                        continue;
                    const QByteArray data = image.mid(block * kBlockBytes, kBlockBytes);
                    bool done = false;
                    for (const Credential &c : preferring(credentials, opener)) {
                        const Frame f = module.writeBlock(quint8(block), c.keyB, c.key, data);
                        if (f.meaning == Meaning::WriteBlockSuccess) {
                            opener = c;
                            done = true;
                            break;
                        }
                    }
                    if (done) {
                        ++sectorWritten;
                        continue;
                    }
                    sectorFailed.append(block);
                    out.problem(QStringLiteral("block %1 (sector %2) not written: Failed with "
                                               "every key")
                                    .arg(block)
                                    .arg(sector.number));
                }
                written += sectorWritten;
                for (const auto &b : sectorFailed)
                    failed.append(b);
                QJsonObject object{{QStringLiteral("sector"), sector.number},
                                   {QStringLiteral("written"), sectorWritten},
                                   {QStringLiteral("failed"), sectorFailed}};
                if (opener)
                    opener->addTo(object);
                out.result(QStringLiteral("sector %1: %2 blocks written%3")
                               .arg(sector.number, 2)
                               .arg(sectorWritten)
                               .arg(opener ? QStringLiteral(" with ") + opener->text() : QString()),
                           object);
            }
            out.result(QStringLiteral("%1: %2 blocks written, %3 not written; %4 exchanges")
                           .arg(cardName(blocks))
                           .arg(written)
                           .arg(failed.size())
                           .arg(module.link().exchanges() + 1),
                       {{QStringLiteral("card"), cardName(blocks)},
                        {QStringLiteral("written"), written},
                        {QStringLiteral("failed"), failed}});
            return failed.isEmpty() ? int(kDone) : int(kRefused);
        });
    };
}

} // namespace rfid::cli
