#include "Module.h"

#include "Failure.h"
#include "core/Protocol.h"

namespace rfid::cli {

namespace proto = core::protocol;
using core::decoder::Direction;
using core::decoder::Frame;

void Module::raise(const link::Failure &failure, proto::Command command)
{
    switch (failure.kind) {
    case link::Failure::Kind::NoReply:
    case link::Failure::Kind::Incomplete:
        throw NoReply(failure.text(command));
    case link::Failure::Kind::Interrupted:
        throw Interrupted();
    case link::Failure::Kind::WriteRefused:
    case link::Failure::Kind::PortLost:
        break;
    }
    // The link gives every port failure its PortError.
    throw *failure.portError;
}

link::Answer Module::ask(proto::Command command, const proto::Parameters &p)
{
    link::Answer answer = m_link.module().request(command, p);
    if (answer.failure)
        raise(*answer.failure, command);
    return answer;
}

Frame Module::reply(proto::Command command, const proto::Parameters &p)
{
    const link::Answer answer = ask(command, p);
    const core::decoder::Decoding decoding =
        core::decoder::decode(Direction::FromModule, answer.reply->frame, command);
    if (decoding.recognised())
        return decoding.frames.front();
    Frame f;
    f.text = decoding.text();
    return f;
}

Frame Module::cardType()
{
    return reply(proto::Command::CardTypeRequest, {});
}

Frame Module::readBlock(int block, const card::SectorKey &key)
{
    return reply(proto::Command::ReadBlock, link::blockParameters(block, key));
}

Frame Module::writeBlock(int block, const card::SectorKey &key, const QByteArray &data)
{
    return reply(proto::Command::WriteBlock, link::blockParameters(block, key, data));
}

Frame Module::readEeprom(const proto::Parameters &p)
{
    return reply(proto::Command::ReadEeprom, p);
}

Frame Module::writeEeprom(const proto::Parameters &p)
{
    return reply(proto::Command::WriteEeprom, p);
}

void Module::startMode(core::Function function)
{
    const proto::Command mode = proto::modeCommand(function);
    if (const auto failure = m_link.module().sendMode(mode))
        raise(*failure, mode);
}

} // namespace rfid::cli
