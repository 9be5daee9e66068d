#pragma once

#include "Link.h"
#include "card/CardImage.h"
#include "core/Function.h"
#include "core/ProtocolDecoder.h"
#include "link/CardAccess.h"

#include <QByteArray>
#include <optional>

namespace rfid::cli {

// The module's commands as calls over the link (link::Link), each giving the
// decoder's reading of the reply. A reply that fits none of the command's
// comes back as an Unrecognised frame whose text says why; a failed request
// throws (NoReply, Interrupted, serial::PortError).
class Module
{
public:
    explicit Module(Link &link) : m_link(link) {}

    Link &link() { return m_link; }
    const Link &link() const { return m_link; }

    core::decoder::Frame cardType();
    core::decoder::Frame readBlock(int block, const card::SectorKey &key);
    core::decoder::Frame writeBlock(int block, const card::SectorKey &key, const QByteArray &data);
    // The EEPROM's parameters go by name: readEeprom({.address = ..., .count
    // = ...}), writeEeprom({.data = ..., .address = ..., .cover = ...}).
    // count 1 to kMaxEepromRead.
    core::decoder::Frame readEeprom(const core::protocol::Parameters &p);
    // 1 to 250 data bytes, within one 512-byte sector.
    core::decoder::Frame writeEeprom(const core::protocol::Parameters &p);

    // Sends the mode command of a reporting function; its reports are read
    // with a link::ReportSession. Throws as above.
    void startMode(core::Function function);

    // Raises the failure of a request as the exception the command line
    // reports.
    [[noreturn]] static void raise(const link::Failure &failure, core::protocol::Command command);

    // The largest ReadEeprom count whose reply's length byte (count + 2)
    // still fits in one byte.
    static constexpr int kMaxEepromRead = 0xFD;

private:
    link::Answer ask(core::protocol::Command command, const core::protocol::Parameters &p);
    core::decoder::Frame reply(core::protocol::Command command,
                               const core::protocol::Parameters &p);

    Link &m_link;
};

} // namespace rfid::cli
