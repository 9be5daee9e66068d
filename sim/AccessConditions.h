#pragma once

#include "sim/Types.h"

#include <array>
#include <cstdint>
#include <optional>

namespace rfid::sim {

// MIFARE Classic access conditions. Each sector has four access groups (for
// 4-block sectors one per block; group 3 is always the sector trailer) and
// each group has a 3-bit code C1 C2 C3, held here as (C1 << 2) | (C2 << 1) | C3,
// so "001" is 1 and "100" is 4.
using AccessCodes = std::array<std::uint8_t, 4>;

// The transport state's codes: data groups 000, trailer 001 (bytes FF 07 80).
inline constexpr AccessCodes kTransportCodes{0, 0, 0, 1};

// Who may do something: nobody, key A, key B or either key.
enum class Permit : std::uint8_t { Never = 0, A = 1, B = 2, AorB = 3 };

bool permits(Permit permit, KeyType key);

struct DataRights
{
    Permit read;
    Permit write;
};

struct TrailerRights
{
    Permit writeKeyA; // key A itself is never readable
    Permit readAccessBits;
    Permit writeAccessBits; // covers the general-purpose byte as well
    Permit readKeyB;
    Permit writeKeyB;
};

DataRights dataRights(std::uint8_t code);
TrailerRights trailerRights(std::uint8_t code);

// Where key B can be read back it is plain data and cannot authenticate.
bool keyBIsData(std::uint8_t trailerCode);

// Access bytes 6 to 8 of a trailer:
//   byte 6 = (~C2 << 4) | ~C1, byte 7 = (C1 << 4) | ~C3, byte 8 = (C3 << 4) | C2,
// each nibble's bit n standing for group n. Gives nothing when an inverted
// copy does not match its plain copy: such a sector is unusable for good.
std::optional<AccessCodes> decodeAccessBits(std::uint8_t byte6, std::uint8_t byte7,
                                            std::uint8_t byte8);
std::array<std::uint8_t, 3> encodeAccessBits(const AccessCodes &codes);

} // namespace rfid::sim
