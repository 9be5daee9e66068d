// JSON in the layout of the Proxmark3 client's MIFARE Classic dumps:
//   { "Created": ..., "FileType": "mfcard",
//     "Card": { "UID": "4A6B2C91", "ATQA": "0400", "SAK": "08" },
//     "blocks": { "0": "<32 hex digits>", ... },
//     "SectorKeys": { "0": { "KeyA": "<12>", "KeyB": "<12>",
//                            "AccessConditions": "FF078069" }, ... } }
// AccessConditions holds trailer bytes 6-9 (access bits and GPB). Unread
// blocks are left out of "blocks"; unknown keys and fields are left out. The
// UID has 4 bytes ("4A6B2C91") or 7 ("04A1B2C3D4E5F6"). Block and sector
// names are plain decimal numbers, each given once.
#include "CardError.h"
#include "FormatReaders.h"
#include "ManufacturerBlock.h"
#include "ShownText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace rfid::card::formats {
namespace {

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// One member of an object being written: its name and its value as JSON text.
using Member = std::pair<QString, QByteArray>;

QByteArray jsonText(const QJsonValue &value)
{
    // A value alone is no document: wrap it in an array and take it out.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

// An object with its members in the order given, indented by depth levels
// of four spaces. QJsonObject would sort them by name ("10" before "2");
// Proxmark3's dumps keep blocks and sectors in number order, and so does this.
QByteArray objectText(const QList<Member> &members, int depth)
{
    if (members.isEmpty())
        return "{}";
    const QByteArray inner(4 * (depth + 1), ' ');
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < members.size(); ++i) {
        out += inner + jsonText(members[i].first) + ": " + members[i].second;
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    return out + QByteArray(4 * depth, ' ') + '}';
}

QByteArray hexText(const QByteArray &bytes)
{
    return jsonText(hex(bytes));
}

// Card: what block 0 says, when it was read.
QList<Member> cardMembers(const CardImage &image)
{
    if (!image.isRead(0))
        return {};
    const ManufacturerBlock maker = decodeManufacturerBlock(image.block(0), image.uidBytes());
    return {{QStringLiteral("UID"), hexText(maker.uid)},
            {QStringLiteral("ATQA"), hexText(maker.atqa)},
            {QStringLiteral("SAK"), hexText(QByteArray(1, char(maker.sak)))}};
}

QList<Member> sectorKeyMembers(const CardImage &image, const Sector &sector)
{
    QList<Member> keys;
    if (const auto a = image.key(sector.number, KeyType::A))
        keys.append({QStringLiteral("KeyA"), hexText(*a)});
    if (const auto b = image.key(sector.number, KeyType::B))
        keys.append({QStringLiteral("KeyB"), hexText(*b)});
    if (image.isRead(sector.trailer()))
        keys.append({QStringLiteral("AccessConditions"),
                     hexText(image.block(sector.trailer()).mid(kAccessOffset, 4))});
    return keys;
}

} // namespace

QByteArray writeJson(const CardImage &image)
{
    QList<Member> root{{QStringLiteral("Created"), jsonText(QStringLiteral("rfidtool"))},
                       {QStringLiteral("FileType"), jsonText(QStringLiteral("mfcard"))}};
    const QList<Member> card = cardMembers(image);
    if (!card.isEmpty())
        root.append({QStringLiteral("Card"), objectText(card, 1)});
    QList<Member> blocks;
    for (int block = 0; block < image.blockCount(); ++block) {
        if (image.isRead(block))
            blocks.append({QString::number(block), jsonText(hex(image.block(block)))});
    }
    root.append({QStringLiteral("blocks"), objectText(blocks, 1)});
    // Every sector gets an entry, empty where nothing is known of it, so the
    // file says how many sectors the card has.
    QList<Member> sectors;
    for (const Sector &sector : image.sectors())
        sectors.append(
            {QString::number(sector.number), objectText(sectorKeyMembers(image, sector), 2)});
    root.append({QStringLiteral("SectorKeys"), objectText(sectors, 1)});
    return objectText(root, 0) + '\n';
}

namespace {

// A member's number: plain decimal digits, no sign, space or leading zero,
// so that one block has one name ("1", never "01" or "1 " beside it); in
// range 0 to count - 1. CardError otherwise.
int memberNumber(const QString &name, int count, const QString &where)
{
    bool plain = !name.isEmpty() && name.size() <= 3 && (name == u"0" || !name.startsWith(u'0'));
    for (const QChar c : name)
        plain = plain && c >= u'0' && c <= u'9';
    const int n = plain ? name.toInt() : -1;
    if (n < 0 || n >= count)
        throw CardError(QStringLiteral("%1: \"%2\" is not a number from 0 to %3 in plain decimal "
                                       "digits")
                            .arg(where, shownText(name))
                            .arg(count - 1));
    return n;
}

// A JSON string's bytes as written (between its quotes) from at, which is
// just past the opening quote; at ends past the closing one.
QByteArrayView stringToken(const QByteArray &content, qsizetype &at)
{
    const qsizetype begin = at;
    while (at < content.size() && content[at] != '"')
        at += content[at] == '\\' ? 2 : 1;
    const QByteArrayView token = QByteArrayView(content).sliced(begin, at - begin);
    ++at;
    return token;
}

QString decodedName(QByteArrayView token)
{
    if (!token.contains('\\'))
        return QString::fromUtf8(token);
    const QByteArray array = "[\"" + token.toByteArray() + "\"]";
    return QJsonDocument::fromJson(array).array().at(0).toString();
}

// QJsonDocument keeps one of the members that share a name, and which one
// depends on the file's order: such a file says two things of one block.
// content has parsed as JSON; this walks its objects for names given twice.
void refuseNamesGivenTwice(const QByteArray &content, const QString &source)
{
    struct Container
    {
        bool object = false;
        bool nameNext = false;
        QString where;
        QSet<QString> names;
    };
    QList<Container> open;
    QString lastName;
    for (qsizetype at = 0; at < content.size();) {
        const char c = content[at++];
        if (c == '{' || c == '[') {
            // Named as the readers name their places: "card.json, SectorKeys 1".
            QString where = source;
            if (!open.isEmpty() && !open.back().object)
                where = open.back().where;
            else if (!open.isEmpty())
                where = open.back().where +
                        (open.size() == 1 ? QStringLiteral(", ") : QStringLiteral(" ")) +
                        shownText(lastName);
            open.append({c == '{', c == '{', where, {}});
        } else if (c == '}' || c == ']') {
            open.removeLast();
        } else if (c == ',') {
            open.back().nameNext = open.back().object;
        } else if (c == '"') {
            const QByteArrayView token = stringToken(content, at);
            Container &in = open.back();
            if (!in.nameNext)
                continue;
            in.nameNext = false;
            lastName = decodedName(token);
            if (in.names.contains(lastName))
                throw CardError(
                    QStringLiteral("%1: \"%2\" is given twice").arg(in.where, shownText(lastName)));
            in.names.insert(lastName);
        }
    }
}

QByteArray hexField(const QJsonValue &value, int bytes, const QString &where)
{
    const QString text = value.toString();
    const QByteArray digits = text.toLatin1();
    bool hexOnly = value.isString() && digits.size() == 2 * bytes;
    for (const char c : digits)
        hexOnly = hexOnly && QByteArrayView("0123456789abcdefABCDEF").contains(c);
    if (!hexOnly)
        throw CardError(QStringLiteral("%1: %2 is not %3 bytes in hex (%4 hex digits)")
                            .arg(where, value.isString()
                                            ? QStringLiteral("\"%1\"").arg(shownText(text))
                                            : QStringLiteral("a value that is no text"))
                            .arg(bytes)
                            .arg(2 * bytes));
    return QByteArray::fromHex(digits);
}

QJsonObject objectMember(const QJsonObject &object, const QString &name, const QString &where,
                         bool required)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() && !required)
        return {};
    if (!value.isObject())
        throw CardError(
            QStringLiteral("%1: \"%2\" is %3, not an object")
                .arg(where, name,
                     value.isUndefined() ? QStringLiteral("missing") : QStringLiteral("present")));
    return value.toObject();
}

CardKind kindOf(const QJsonObject &blocks, const QJsonObject &sectors, const QString &source)
{
    // A block past 63 or a sector past 15 makes it an S70.
    int lastBlock = 0;
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        lastBlock = qMax(lastBlock, memberNumber(it.key(), kS70Blocks,
                                                 QStringLiteral("%1, blocks").arg(source)));
    int lastSector = 0;
    for (auto it = sectors.begin(); it != sectors.end(); ++it)
        lastSector = qMax(lastSector, memberNumber(it.key(), sectorCount(CardKind::S70),
                                                   QStringLiteral("%1, SectorKeys").arg(source)));
    return lastBlock < kS50Blocks && lastSector < sectorCount(CardKind::S50) ? CardKind::S50
                                                                             : CardKind::S70;
}

void readSectorKeys(CardImage &image, const QJsonObject &sectors, const QString &source)
{
    for (auto it = sectors.begin(); it != sectors.end(); ++it) {
        const int sector = it.key().toInt(); // a plain number, as kindOf checked
        const QString where = QStringLiteral("%1, SectorKeys %2").arg(source, it.key());
        if (!it.value().isObject())
            throw CardError(QStringLiteral("%1: not an object").arg(where));
        const QJsonObject keys = it.value().toObject();
        for (const KeyType type : {KeyType::A, KeyType::B}) {
            const QString name = QStringLiteral("Key") + keyTypeName(type);
            if (keys.contains(name))
                image.setKey(sector, type,
                             hexField(keys.value(name), kKeyBytes,
                                      QStringLiteral("%1, %2").arg(where, name)));
        }
    }
}

// Card's UID: 4 or 7 bytes, the first bytes of block 0 when it was read.
void readUid(CardImage &image, const QJsonObject &card, const QString &source)
{
    if (!card.contains(QStringLiteral("UID")))
        return;
    const QString where = QStringLiteral("%1, Card UID").arg(source);
    const QJsonValue value = card.value(QStringLiteral("UID"));
    const qsizetype digits = value.toString().size();
    if (digits != 8 && digits != 14)
        throw CardError(
            QStringLiteral("%1: %2 is not a UID of 4 or 7 bytes in hex (8 or 14 hex "
                           "digits)")
                .arg(where, value.isString()
                                ? QStringLiteral("\"%1\"").arg(shownText(value.toString()))
                                : QStringLiteral("a value that is no text")));
    const int bytes = digits == 14 ? 7 : 4;
    const QByteArray uid = hexField(value, bytes, where);
    image.setUidBytes(bytes);
    if (!image.isRead(0))
        return;
    const QByteArray inBlock = image.block(0).first(bytes);
    if (uid != inBlock)
        throw CardError(QStringLiteral("%1: \"%2\" is not block 0's UID %3")
                            .arg(where, hex(uid), hex(inBlock)));
}

} // namespace

CardImage readJson(const QByteArray &content, const QString &source)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        throw CardError(QStringLiteral("%1: not JSON: %2 at byte %3")
                            .arg(source, error.errorString())
                            .arg(error.offset));
    if (!document.isObject())
        throw CardError(
            QStringLiteral("%1: not a card dump: the JSON is not an object").arg(source));
    refuseNamesGivenTwice(content, source);
    const QJsonObject root = document.object();
    const QJsonObject blocks = objectMember(root, QStringLiteral("blocks"), source, true);
    const QJsonObject sectors = objectMember(root, QStringLiteral("SectorKeys"), source, false);
    const QJsonObject card = objectMember(root, QStringLiteral("Card"), source, false);
    CardImage image(kindOf(blocks, sectors, source));
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        const int block = it.key().toInt(); // a plain number, as kindOf checked
        image.setBlock(block, hexField(it.value(), kBlockBytes,
                                       QStringLiteral("%1, block %2").arg(source, it.key())));
    }
    // Keys only from SectorKeys: a trailer's key A may be the zeros a card
    // gives back, and a key the file leaves out is not known.
    readSectorKeys(image, sectors, source);
    readUid(image, card, source);
    return image;
}

} // namespace rfid::card::formats
