#pragma once

#include "sim/Types.h"

#include <optional>

namespace rfid::sim {

// The module's EEPROM: the whole two-byte address space, all FF when new,
// written in 512-byte sectors.
class Eeprom
{
public:
    static constexpr int kSize = 0x10000;
    static constexpr int kSectorSize = 512;

    Eeprom();

    // ReadEeprom: nothing for a count of 0 or a range past the end.
    std::optional<Bytes> read(int address, int count) const;

    // WriteEeprom: false (and nothing written) for no data, a range past the
    // end or across a sector boundary, or, without cover, a target byte that
    // is not FF. With cover the bytes are overwritten.
    bool write(int address, const Bytes &data, bool cover);

    // Raw access for tests and the console; the range must lie inside.
    Bytes bytes(int address, int count) const;
    void setBytes(int address, const Bytes &data);

private:
    static bool inRange(int address, int count);

    Bytes m_memory;
};

} // namespace rfid::sim
