#include "Protocol.h"

namespace rfid::core::protocol {
namespace {

// Trims spaces only, as the fields' texts are trimmed before they go into a
// frame; anything else stays and is read by the hex sender's token rule.
QStringView trimSpaces(QStringView text)
{
    while (text.startsWith(u' '))
        text = text.sliced(1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

QString joined(std::initializer_list<QStringView> parts)
{
    QString text;
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    text.reserve(size);
    for (QStringView part : parts)
        text.append(part);
    return text;
}

// A data reply: AB, the length byte L (it counts itself, the code and the
// data, so the reply is L + 1 bytes in all), then code, as the hex text that
// formatBytes makes of the bytes read. A noise byte in front of a reply, or a
// reply run together with other bytes, fails the header or the length.
bool isDataReply(QStringView reply, QStringView code)
{
    constexpr qsizetype kCharsPerByte = 3;
    if (reply.size() % kCharsPerByte != 0)
        return false;
    const qsizetype length = reply.size() / kCharsPerByte - 1;
    if (length > 0xFF)
        return false;
    const QString lengthToken = QString::number(length, 16).toUpper().rightJustified(2, u'0');
    return reply.startsWith(joined({u"AB ", lengthToken, u" ", code, u" "}));
}

} // namespace

QStringView modeCommand(Function function)
{
    switch (function) {
    case Function::CardSerialNumbers:
        return kSerialNumberMode;
    case Function::AddToList:
        return kAddToListMode;
    case Function::RemoveFromList:
        return kRemoveFromListMode;
    case Function::CheckList:
        return kCheckListMode;
    default:
        return {};
    }
}

QString readBlock(QStringView block, QStringView keyType, QStringView key)
{
    return joined({kReadBlockHead, trimSpaces(block), u" ", keyType, u" ", trimSpaces(key)});
}

QString writeBlock(QStringView block, QStringView keyType, QStringView key, QStringView data)
{
    return joined({kWriteBlockHead, block, u" ", keyType, u" ", trimSpaces(key), u" ", data});
}

QString readEeprom(QStringView address, QStringView count)
{
    return joined({kReadEepromHead, trimSpaces(address), u" ", trimSpaces(count)});
}

QString writeEeprom(QStringView length, bool cover, QStringView address, QStringView data)
{
    return joined(
        {kWriteEepromHead, length, kWriteEepromCode, cover ? kCoverOn : kCoverOff, address, data});
}

QString writeEepromLength(int dataBytes)
{
    // L counts the length byte, the code, the cover byte and the two address
    // bytes besides the data.
    return QString::number(dataBytes + 5, 16).toUpper();
}

CardType cardType(QStringView reply)
{
    if (reply == u"AB 04 01 04 00 ")
        return CardType::S50;
    if (reply == u"AB 04 01 02 00 ")
        return CardType::S70;
    return CardType::Unknown;
}

ReadReply readBlockReply(QStringView reply)
{
    if (reply.size() == 57 && isDataReply(reply, u"03")) // AB 12 03, the 16 bytes of the block
        return ReadReply::Data;
    if (reply == u"AB 02 FC ")
        return ReadReply::Failed;
    return ReadReply::None;
}

WriteReply writeBlockReply(QStringView reply)
{
    if (reply == u"AB 02 04 ")
        return WriteReply::Success;
    if (reply == u"AB 02 FB ")
        return WriteReply::Failed;
    return WriteReply::None;
}

ReadReply readEepromReply(QStringView reply)
{
    if (reply.size() > 9 && isDataReply(reply, u"09")) // AB, n + 2, 09 and n >= 1 bytes read
        return ReadReply::Data;
    if (reply == u"AB 02 F6 ")
        return ReadReply::Failed;
    return ReadReply::None;
}

WriteReply writeEepromReply(QStringView reply)
{
    if (reply == u"AB 02 0A ")
        return WriteReply::Success;
    if (reply == u"AB 02 F5 ")
        return WriteReply::Failed;
    return WriteReply::None;
}

ModeReport modeReport(Function function, QStringView reply)
{
    switch (function) {
    case Function::CardSerialNumbers:
        return reply.size() == 12 ? ModeReport::SerialNumber : ModeReport::None;
    case Function::AddToList:
        return reply == u"03 "   ? ModeReport::AddSuccess
               : reply == u"FC " ? ModeReport::UnableToAdd
                                 : ModeReport::None;
    case Function::RemoveFromList:
        return reply == u"05 "   ? ModeReport::DeleteSuccess
               : reply == u"FA " ? ModeReport::UnableToDelete
                                 : ModeReport::None;
    case Function::CheckList:
        return reply == u"04 "   ? ModeReport::Yes
               : reply == u"FB " ? ModeReport::No
                                 : ModeReport::None;
    default:
        return ModeReport::None;
    }
}

} // namespace rfid::core::protocol
