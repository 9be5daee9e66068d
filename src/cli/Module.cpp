#include "Module.h"

#include "core/Protocol.h"

namespace rfid::cli {

namespace proto = core::protocol;
using core::decoder::Command;
using core::decoder::Decoding;
using core::decoder::Direction;
using core::decoder::Frame;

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
    return reply(proto::cardTypeRequest());
}

Frame Module::readBlock(quint8 block, bool keyB, const QByteArray &key)
{
    return reply(proto::readBlock(block, keyB ? proto::KeyType::B : proto::KeyType::A, key));
}

Frame Module::writeBlock(quint8 block, bool keyB, const QByteArray &key, const QByteArray &data)
{
    return reply(proto::writeBlock(block, keyB ? proto::KeyType::B : proto::KeyType::A, key, data));
}

Frame Module::readEeprom(int address, int count)
{
    return reply(proto::readEeprom(quint16(address), quint8(count)));
}

Frame Module::writeEeprom(int address, const QByteArray &data, bool cover)
{
    return reply(proto::writeEeprom(cover, quint16(address), data));
}

void Module::startMode(core::Function function)
{
    m_link.send(proto::frame(proto::modeCommand(function)));
}

} // namespace rfid::cli
