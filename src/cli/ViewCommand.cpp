// view: the decoded map of a card file, without a module.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "card/CardError.h"
#include "card/CardFile.h"
#include "card/ManufacturerBlock.h"
#include "card/ValueBlock.h"

#include <QFileInfo>
#include <QJsonArray>

namespace rfid::cli {

using card::CardImage;
using card::Sector;

namespace {

QString keyText(const std::optional<QByteArray> &key)
{
    return key ? compactHex(*key) : QStringLiteral("unknown");
}

// The file as an image: by --format, its extension or, for FILE.partial,
// the partial image dump writes; a raw image otherwise.
CardImage viewedImage(const Invocation &inv, const QString &path)
{
    // --format wins over the extension, so a .partial file can still be read as another format.
    // Only the last extension counts: card.bin.partial is taken as partial. The content is limited
    // to the largest raw file, and an error from the card layer becomes a usage error about FILE.
    try {
        if (!inv.has(QStringLiteral("--format")) && QFileInfo(path).suffix() == u"partial") {
            const QByteArray content =
                arguments::fileContent({.name = QStringLiteral("FILE"), .text = path},
                                       card::rawFormat().maxFileBytes);
            return card::readPartialImage(content, path);
        }
        return card::readCardFile(path, formatOption(inv, path));
    } catch (const card::CardError &e) {
        throw UsageError(QStringLiteral("FILE ") + e.message());
    }
}

// How a sector's blocks are decoded: its access bits, when its trailer was
// read, with the rule that a readable key B is no key.
struct SectorRules
{
    // Empty when the trailer was not read; then nothing can be said about access to the sector's
    // blocks.
    std::optional<card::SectorAccess> access;
    bool keyBIsData = false;
};

SectorRules rulesOf(const CardImage &image, const Sector &sector)
{
    SectorRules rules;
    rules.access = card::accessOf(image, sector.number);
    // Bits that disagree with their copies do not tell whether key B is readable, so keyBIsData
    // stays false for them.
    if (rules.access && rules.access->consistent())
        rules.keyBIsData = card::keyBReadable(rules.access->trailer());
    return rules;
}

// Returns the access rights as text and adds the same to object. When they are unknown or
// inconsistent, object stays as it came, so its access fields are missing rather than empty.
QString accessText(const SectorRules &rules, int block, QJsonObject &object)
{
    if (!rules.access)
        return QStringLiteral("access unknown (trailer not read)");
    // The bits are checked for the block's own group only, so one spoilt group leaves the blocks
    // of the sector's other groups decoded.
    const int group = card::accessGroupOf(block);
    if (!rules.access->groupConsistent[group])
        return QStringLiteral("access bits inconsistent: the sector is locked for good");
    const card::AccessBits bits = rules.access->groups[group];
    object.insert(QStringLiteral("accessBits"), bits.text());
    if (card::isTrailer(block)) {
        // A key B that can be read cannot authenticate, so the rights that the bits spell out are
        // corrected for that before they are shown.
        const card::TrailerPermissions p =
            card::effectiveTrailerPermissions(card::trailerPermissions(bits), rules.keyBIsData);
        object.insert(QStringLiteral("access"), card::trailerPermissionsText(p));
        QString text = QStringLiteral("(%1) %2").arg(bits.text(), card::trailerPermissionsText(p));
        if (card::accessBitsLockedForGood(bits))
            text += QStringLiteral("; the access bits can never be written again");
        return text;
    }
    const card::DataPermissions p =
        card::effectiveDataPermissions(card::dataPermissions(bits), rules.keyBIsData);
    object.insert(QStringLiteral("access"), card::dataPermissionsText(p));
    return QStringLiteral("(%1) %2").arg(bits.text(), card::dataPermissionsText(p));
}

// What block holds, in words; object gets the same as fields.
QString blockMeaning(const CardImage &image, int block, QJsonObject &object)
{
    const QByteArray data = image.block(block);
    switch (card::roleOf(image, block)) {
    case card::BlockRole::Unread:
        return {};
    case card::BlockRole::Manufacturer: {
        // The UID's length comes from the image, not from the block's bytes.
        const card::ManufacturerBlock m = card::decodeManufacturerBlock(data, image.uidBytes());
        object.insert(QStringLiteral("uid"), compactHex(m.uid));
        object.insert(QStringLiteral("sak"), compactHex(QByteArray(1, char(m.sak))));
        object.insert(QStringLiteral("atqa"), compactHex(m.atqa));
        // A 4-byte UID is followed by BCC, the XOR of its bytes: 01 02 03 04 gives 04. A 7-byte
        // UID has no such byte in this block, so bccOk is then missing from the object.
        if (!m.hasBcc())
            return QStringLiteral("manufacturer: UID %1 (7 bytes, no BCC), SAK %2, ATQA %3")
                .arg(spacedHex(m.uid), spacedHex(QByteArray(1, char(m.sak))), spacedHex(m.atqa));
        object.insert(QStringLiteral("bccOk"), m.bccOk());
        return QStringLiteral("manufacturer: UID %1, BCC %2 (%3), SAK %4, ATQA %5")
            .arg(spacedHex(m.uid), spacedHex(QByteArray(1, char(m.bcc))),
                 m.bccOk() ? QStringLiteral("right")
                           : QStringLiteral("wrong: the UID gives %1")
                                 .arg(spacedHex(QByteArray(1, char(m.expectedBcc())))),
                 spacedHex(QByteArray(1, char(m.sak))), spacedHex(m.atqa));
    }
    case card::BlockRole::Trailer:
        // The 16 bytes split as 6 for key A, 3 for the access bits, 1 for the GPB and 6 for key B.
        return QStringLiteral("trailer: key A %1, access bits %2, GPB %3, key B %4")
            .arg(spacedHex(data.first(6)), spacedHex(data.sliced(6, 3)),
                 spacedHex(data.sliced(9, 1)), spacedHex(data.sliced(10)));
    case card::BlockRole::Value: {
        // Dereferenced without a test: this relies on roleOf() giving Value only to a block that
        // decodes as one.
        const card::ValueBlock v = *card::decodeValueBlock(data);
        object.insert(QStringLiteral("value"), v.value);
        object.insert(QStringLiteral("address"), v.address);
        return QStringLiteral("value block: %1, address %2").arg(v.value).arg(v.address);
    }
    case card::BlockRole::Data:
        return QStringLiteral("data");
    }
    // The switch has no default label, so the compiler can warn about a role added later without a
    // case.
    Q_UNREACHABLE();
    return {};
}

// Writes the block's text lines at once and returns its JSON object for the sector's array. A
// block that was not read gets its reason in place of data, and none of the decoding below is run
// for it.
QJsonObject viewBlock(const CardImage &image, const SectorRules &rules, int block,
                      const Output &out)
{
    QJsonObject object{{QStringLiteral("block"), block}};
    const std::optional<card::UnreadReason> unread = image.unreadReason(block);
    if (unread) {
        object.insert(QStringLiteral("notRead"), card::unreadText(*unread));
        out.text(QStringLiteral("  block %1  (not read: %2)")
                     .arg(block, 3)
                     .arg(card::unreadText(*unread)));
        return object;
    }
    object.insert(QStringLiteral("data"), compactHex(image.block(block)));
    // Both calls add their fields to object as they build the text, so they are needed in JSON
    // mode too.
    const QString meaning = blockMeaning(image, block, object);
    const QString access = accessText(rules, block, object);
    out.text(QStringLiteral("  block %1  %2").arg(block, 3).arg(spacedHex(image.block(block))));
    // The indent puts this line under the hex data of the line above, which starts after 13
    // columns.
    out.text(QStringLiteral("             %1; %2").arg(meaning, access));
    return object;
}

// The rules are worked out once for the sector and shared by its blocks. An unknown key is written
// as unknown in the text but has no field in the object.
void viewSector(const CardImage &image, const Sector &sector, const Output &out)
{
    const SectorRules rules = rulesOf(image, sector);
    const std::optional<QByteArray> keyA = image.key(sector.number, card::KeyType::A);
    const std::optional<QByteArray> keyB = image.key(sector.number, card::KeyType::B);
    QString text = QStringLiteral("sector %1: key A %2, key B %3")
                       .arg(sector.number, 2)
                       .arg(keyText(keyA), keyText(keyB));
    if (rules.keyBIsData)
        text += QStringLiteral(" (readable: data, not a key)");
    QJsonObject object{{QStringLiteral("sector"), sector.number}};
    if (keyA)
        object.insert(QStringLiteral("keyA"), compactHex(*keyA));
    if (keyB)
        object.insert(QStringLiteral("keyB"), compactHex(*keyB));
    object.insert(QStringLiteral("keyBIsData"), rules.keyBIsData);
    // accessBitsConsistent appears only as false; it is missing both when the bits agree and when
    // the trailer was not read.
    if (rules.access && !rules.access->consistent()) {
        text += QStringLiteral("; its access bits disagree with their inverted copies");
        object.insert(QStringLiteral("accessBitsConsistent"), false);
    }
    // The sector line first, then its blocks (in text mode), then the
    // sector's object with its blocks (in JSON mode).
    out.text(text);
    QJsonArray blocks;
    for (int block = sector.firstBlock; block <= sector.trailer(); ++block)
        blocks.append(viewBlock(image, rules, block, out));
    object.insert(QStringLiteral("blocks"), blocks);
    if (out.json())
        out.result({}, object);
}

} // namespace

// Problems found in the image go into the first result and are repeated through out.problem(), but
// do not change the status: a file that could be read gives kDone. A file that the card layer
// refuses throws from viewedImage() before anything is written.
int runView(const Invocation &inv, const Output &out)
{
    const QString path = inv.arguments.at(0);
    const CardImage image = viewedImage(inv, path);
    const QStringList problems = card::imageProblems(image);
    out.result(QStringLiteral("%1: %2, %3 blocks, %4 read")
                   .arg(path, card::kindName(image.kind()))
                   .arg(image.blockCount())
                   .arg(image.readCount()),
               {{QStringLiteral("file"), path},
                {QStringLiteral("card"), card::kindName(image.kind())},
                {QStringLiteral("blocks"), image.blockCount()},
                {QStringLiteral("read"), image.readCount()},
                {QStringLiteral("problems"), QJsonArray::fromStringList(problems)}});
    for (const QString &problem : problems)
        out.problem(QStringLiteral("%1: %2").arg(path, problem));
    for (const Sector &sector : image.sectors())
        viewSector(image, sector, out);
    return kDone;
}

} // namespace rfid::cli
