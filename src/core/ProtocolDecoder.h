#pragma once

#include "Protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Names what crosses the serial line in the module's own terms: the command a
// chunk of bytes written to the module is, or what a chunk read from it
// answers. Pure: bytes in, a reading out; it keeps no state, so the caller
// says what was sent last (a mode result byte such as 03 or a four-byte serial
// number means something only in its mode).
//
// A chunk is what one write put on the line, or what one exchange read. It is
// read frame by frame: AB, the length L (the bytes from the length byte to the
// end, itself included), the code, L - 2 bytes of parameters or result data.
// Whatever does not fit the protocol is "unrecognised", with the reason.
namespace rfid::core::decoder {

enum class Direction { ToModule, FromModule };

// The protocol's own vocabulary (core/Protocol.h), named here for readers
// of the decoder.
using Command = protocol::Command;
using Meaning = protocol::Meaning;

// One frame of a chunk, or the run of bytes that could not be read as one.
struct Frame
{
    qsizetype offset = 0; // where it starts in the chunk
    qsizetype size = 0;   // bytes it covers
    Meaning meaning = Meaning::Unrecognised;
    // The command this frame is (to the module) or answers (from the module).
    Command command = Command::None;

    // Parameters and results, where the frame has them.
    int block = -1;     // ReadBlock, WriteBlock: 0 to 255
    bool keyB = false;  // ReadBlock, WriteBlock: key type 01
    QByteArray key;     // ReadBlock, WriteBlock: the six key bytes
    int address = -1;   // ReadEeprom, WriteEeprom: 0000 to FFFF
    int count = -1;     // ReadEeprom: bytes asked for; WriteEeprom: data bytes
    bool cover = false; // WriteEeprom: cover flag 01
    QByteArray data;    // WriteBlock, WriteEeprom, BlockData, EepromData, SerialNumber

    // The reading in words: "ReadBlock block 4 key A FF FF FF FF FF FF",
    // "Fail to read", or for an unrecognised run the reason ("length byte says
    // 18 but 17 bytes came").
    QString text;

    bool recognised() const { return meaning != Meaning::Unrecognised; }
};

struct Decoding
{
    QList<Frame> frames; // in chunk order; at least one

    // Exactly one frame, and a recognised one.
    bool recognised() const;
    // The first frame's meaning when recognised() holds, else Unrecognised.
    Meaning meaning() const;
    // The readings joined with "; ", unrecognised ones prefixed "unrecognised: ".
    QString text() const;
};

// Reads one chunk. At most kMaxFrames frames are read one by one; the rest
// of a longer chunk becomes one last unrecognised frame that says how many
// bytes it covers. lastSent is the command the tool wrote last: it decides
// what an unframed result means (in SerialNumberMode four bytes are a serial
// number, in AddToListMode 03 is Add Success), and a framed reply that
// answers another command is unrecognised.
Decoding decode(Direction direction, QByteArrayView bytes, Command lastSent = Command::None);
inline constexpr qsizetype kMaxFrames = 64;

// The command of a chunk written to the module; None unless it is exactly one
// recognised command.
Command commandOf(QByteArrayView bytes);

// The command's name as the protocol calls it ("ReadEeprom").
using protocol::commandName;

} // namespace rfid::core::decoder
