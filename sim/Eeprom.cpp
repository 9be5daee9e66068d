/*
 * Keeps the EEPROM as one byte array behind a common range check. read() and write() apply the
 * module's command rules and refuse through their result, while bytes() and setBytes() skip the
 * sector and FF rules and throw on a bad range.
 */
#include "sim/Eeprom.h"

#include <algorithm>
#include <stdexcept>

namespace rfid::sim {

// FF is what write() without cover looks for, so new memory takes a first write anywhere.
Eeprom::Eeprom() : m_memory(kSize, 0xFF) {}

bool Eeprom::inRange(int address, int count)
{
    // Comparing with kSize - address cannot overflow. An address of kSize passes with a count of 0
    // only, which read() and write() refuse themselves.
    return address >= 0 && count >= 0 && address <= kSize && count <= kSize - address;
}

std::optional<Bytes> Eeprom::read(int address, int count) const
{
    if (count == 0 || !inRange(address, count))
        return std::nullopt;
    return bytes(address, count);
}

bool Eeprom::write(int address, const Bytes &data, bool cover)
{
    const int count = static_cast<int>(data.size());
    if (count == 0 || !inRange(address, count))
        return false;
    // Compares the sectors of the first and last byte: two bytes at 511 touch sectors 0 and 1 and
    // are refused.
    if (address / kSectorSize != (address + count - 1) / kSectorSize)
        return false;
    const auto target = m_memory.begin() + address;
    if (!cover && !std::all_of(target, target + count, [](std::uint8_t b) { return b == 0xFF; }))
        return false;
    std::copy(data.begin(), data.end(), target);
    return true;
}

Bytes Eeprom::bytes(int address, int count) const
{
    if (!inRange(address, count))
        throw std::out_of_range("EEPROM range outside 0000-FFFF");
    return Bytes(m_memory.begin() + address, m_memory.begin() + address + count);
}

void Eeprom::setBytes(int address, const Bytes &data)
{
    if (!inRange(address, static_cast<int>(data.size())))
        throw std::out_of_range("EEPROM range outside 0000-FFFF");
    std::copy(data.begin(), data.end(), m_memory.begin() + address);
}

} // namespace rfid::sim
