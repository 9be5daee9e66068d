// The protocol decoder on arbitrary chunks in both directions, with every
// command as the one sent last, and the trace line built from its reading.
//
// Input: a direction byte (bit 0: from the module), a last-sent byte (its
// value modulo the number of commands), then the chunk's bytes.
#include "FuzzInput.h"
#include "core/ProtocolDecoder.h"
#include "core/TraceLine.h"

using namespace rfid::core::decoder;
using rfid::fuzz::check;

namespace {

constexpr int kCommands = int(Command::CheckListMode) + 1;

void checkDecoding(const Decoding &d, QByteArrayView bytes)
{
    check(!d.frames.isEmpty(), "at least one frame");
    qsizetype next = 0;
    for (const Frame &f : d.frames) {
        check(f.offset == next, "frames in order without gaps");
        check(f.size > 0 || bytes.isEmpty(), "every frame covers bytes");
        check(!f.text.isEmpty(), "every frame has a reading");
        next += f.size;
        if (f.meaning == Meaning::BlockData)
            check(f.data.size() == 16 && f.size == 19, "block data is 16 bytes of a 19-byte frame");
        if (f.meaning == Meaning::SerialNumber)
            check(f.data.size() == 4 && f.size == 4, "a serial number is 4 bytes");
        if (f.meaning == Meaning::EepromData)
            check(f.data.size() == f.count && f.size == f.count + 3, "EEPROM data as counted");
        if (f.meaning == Meaning::Command && f.command == Command::WriteEeprom)
            check(f.count >= 1 && f.count <= 250 && f.size == f.count + 6, "WriteEeprom data");
        if (f.recognised() && f.size > 1)
            check(quint8(bytes[f.offset]) == 0xAB || f.meaning == Meaning::SerialNumber,
                  "a recognised frame starts with AB");
    }
    check(next == bytes.size(), "the frames cover the chunk");
    check(d.recognised() == (d.frames.size() == 1 && d.frames.front().recognised()),
          "recognised is one recognised frame");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    rfid::fuzz::FuzzInput in(data, size);
    const Direction direction = in.byte() & 1 ? Direction::FromModule : Direction::ToModule;
    const Command lastSent = Command(in.byte() % kCommands);
    const QByteArrayView bytes = in.bytes();

    const Decoding d = decode(direction, bytes, lastSent);
    checkDecoding(d, bytes);
    if (direction == Direction::ToModule)
        check((commandOf(bytes) != Command::None) == d.recognised(), "commandOf agrees");
    const QString line = traceLine(12, direction, bytes, d);
    check(line.endsWith(d.text()), "the trace line ends with the reading");
    return 0;
}
