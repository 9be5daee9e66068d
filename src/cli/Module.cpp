#include "Module.h"

#include "core/FieldRules.h"
#include "core/HexText.h"
#include "core/Protocol.h"

namespace rfid::cli {

namespace proto = core::protocol;
using core::decoder::Command;
using core::decoder::Decoding;
using core::decoder::Direction;
using core::decoder::Frame;

namespace {

QString hexText(QByteArrayView bytes)
{
    return core::formatBytes(bytes, true);
}

QString hexTokens(QByteArrayView bytes)
{
    return hexText(bytes).trimmed();
}

QByteArray addressBytes(int address)
{
    QByteArray bytes;
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    return bytes;
}

} // namespace

Frame singleFrame(const Decoding &decoding)
{
    if (decoding.recognised())
        return decoding.frames.front();
    Frame f;
    f.text = decoding.text();
    return f;
}

Frame Module::reply(const QByteArray &command)
{
    const QByteArray bytes = m_link.exchange(command);
    return singleFrame(core::decoder::decode(Direction::FromModule, bytes, m_link.lastSent()));
}

Frame Module::cardType()
{
    return reply(core::parseHexBytes(proto::kCardTypeRequest));
}

Frame Module::readBlock(quint8 block, bool keyB, const QByteArray &key)
{
    return reply(core::parseHexBytes(proto::readBlock(
        core::blockToken(block), keyB ? proto::kKeyB : proto::kKeyA, hexText(key))));
}

Frame Module::writeBlock(quint8 block, bool keyB, const QByteArray &key, const QByteArray &data)
{
    return reply(core::parseHexBytes(proto::writeBlock(core::blockToken(block),
                                                       keyB ? proto::kKeyB : proto::kKeyA,
                                                       hexText(key), hexTokens(data))));
}

Frame Module::readEeprom(int address, int count)
{
    return reply(core::parseHexBytes(
        proto::readEeprom(hexText(addressBytes(address)), hexTokens(QByteArray(1, char(count))))));
}

Frame Module::writeEeprom(int address, const QByteArray &data, bool cover)
{
    // The address's hex text ends in the space that separates it from the data.
    return reply(
        core::parseHexBytes(proto::writeEeprom(proto::writeEepromLength(int(data.size())), cover,
                                               hexText(addressBytes(address)), hexTokens(data))));
}

void Module::startMode(core::Function function)
{
    m_link.send(core::parseHexBytes(proto::modeCommand(function)));
}

} // namespace rfid::cli
