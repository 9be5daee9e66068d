#pragma once

#include "Link.h"
#include "core/Function.h"
#include "core/ProtocolDecoder.h"

#include <QByteArray>
#include <optional>

namespace rfid::cli {

// The module's commands as calls: each composes its frame with the windows'
// composers (core/Protocol.h), exchanges it over the link and gives the
// decoder's reading of the reply. A reply that is not exactly one recognised
// frame comes back as an Unrecognised frame whose text says why.
class Module
{
public:
    explicit Module(Link &link) : m_link(link) {}

    Link &link() { return m_link; }
    const Link &link() const { return m_link; }

    core::decoder::Frame cardType();
    core::decoder::Frame readBlock(quint8 block, bool keyB, const QByteArray &key);
    core::decoder::Frame writeBlock(quint8 block, bool keyB, const QByteArray &key,
                                    const QByteArray &data);
    // count 1 to kMaxEepromRead.
    core::decoder::Frame readEeprom(int address, int count);
    // 1 to 250 data bytes, within one 512-byte sector.
    core::decoder::Frame writeEeprom(int address, const QByteArray &data, bool cover);

    // Sends the mode command of a reporting function; its reports are read
    // with Link::readReport().
    void startMode(core::Function function);

    // The largest ReadEeprom count whose reply's length byte (count + 2)
    // still fits in one byte.
    static constexpr int kMaxEepromRead = 0xFD;

private:
    core::decoder::Frame reply(const QByteArray &command);

    Link &m_link;
};

// The reading of one chunk as one frame: the frame when the chunk is exactly
// one recognised frame, else an Unrecognised frame with the whole reading.
core::decoder::Frame singleFrame(const core::decoder::Decoding &decoding);

} // namespace rfid::cli
