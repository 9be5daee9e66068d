/*
 * Turns the three access bytes of a sector trailer into four 3-bit codes and back, and answers
 * what a code lets a key do. decodeAccessBits() comes first: its codes index the tables behind
 * dataRights() and trailerRights(), and permits() then tests an entry against the key in use.
 * Nothing here keeps state between calls.
 */
#include "sim/AccessConditions.h"

namespace rfid::sim {

namespace {

constexpr Permit N = Permit::Never;
constexpr Permit A = Permit::A;
constexpr Permit B = Permit::B;
constexpr Permit AB = Permit::AorB;

// Indexed by the code (C1 << 2) | (C2 << 1) | C3, as in the card datasheets.
constexpr std::array<DataRights, 8> kDataRights{{
    {AB, AB}, // 000 transport state
    {AB, N},  // 001 value block, decrement only
    {AB, N},  // 010 read only
    {B, B},   // 011
    {AB, B},  // 100
    {B, N},   // 101
    {AB, B},  // 110 value block
    {N, N},   // 111 frozen
}};

// The columns fill TrailerRights by position, so they must stay in the order of its fields. The
// rows with A under readKeyB (000, 001 and 010) are the ones where keyBIsData() is true.
constexpr std::array<TrailerRights, 8> kTrailerRights{{
    // writeKeyA, readAccessBits, writeAccessBits, readKeyB, writeKeyB
    {A, A, N, A, A},  // 000
    {A, A, A, A, A},  // 001 transport state
    {N, A, N, A, N},  // 010
    {B, AB, B, N, B}, // 011
    {B, AB, N, N, B}, // 100
    {N, AB, B, N, N}, // 101
    {N, AB, N, N, N}, // 110
    {N, AB, N, N, N}, // 111
}};

std::uint8_t bitOf(std::uint8_t nibble, int group)
{
    return (nibble >> group) & 1;
}

} // namespace

bool permits(Permit permit, KeyType key)
{
    // Permit's values work as bits: AorB is 3 and passes the mask of A (1) as well as that of B
    // (2), while Never is 0 and passes neither.
    const auto mask = static_cast<std::uint8_t>(key == KeyType::A ? Permit::A : Permit::B);
    return (static_cast<std::uint8_t>(permit) & mask) != 0;
}

DataRights dataRights(std::uint8_t code)
{
    // The mask keeps the index within 0 to 7, so at() cannot throw.
    return kDataRights.at(code & 7);
}

TrailerRights trailerRights(std::uint8_t code)
{
    return kTrailerRights.at(code & 7);
}

bool keyBIsData(std::uint8_t trailerCode)
{
    return trailerRights(trailerCode).readKeyB != Permit::Never;
}

std::optional<AccessCodes> decodeAccessBits(std::uint8_t byte6, std::uint8_t byte7,
                                            std::uint8_t byte8)
{
    const std::uint8_t c1 = byte7 >> 4;
    const std::uint8_t c2 = byte8 & 0x0F;
    const std::uint8_t c3 = byte8 >> 4;
    const std::uint8_t notC1 = byte6 & 0x0F;
    const std::uint8_t notC2 = byte6 >> 4;
    const std::uint8_t notC3 = byte7 & 0x0F;
    // A nibble XOR its inverse is 0F; a mismatch in one bit refuses all four groups. With FF 07
    // 80, c3 is 8 and notC3 is 7, which gives 0F.
    if ((c1 ^ notC1) != 0x0F || (c2 ^ notC2) != 0x0F || (c3 ^ notC3) != 0x0F)
        return std::nullopt;

    AccessCodes codes{};
    for (int group = 0; group < 4; ++group)
        codes[group] = static_cast<std::uint8_t>((bitOf(c1, group) << 2) | (bitOf(c2, group) << 1) |
                                                 bitOf(c3, group));
    return codes;
}

std::array<std::uint8_t, 3> encodeAccessBits(const AccessCodes &codes)
{
    std::uint8_t c1 = 0, c2 = 0, c3 = 0;
    for (int group = 0; group < 4; ++group) {
        c1 |= ((codes[group] >> 2) & 1) << group;
        c2 |= ((codes[group] >> 1) & 1) << group;
        c3 |= (codes[group] & 1) << group;
    }
    // ~ works on an int and sets the bits above the nibble too; without the mask they would spill
    // into the other half of the byte.
    const auto inv = [](std::uint8_t nibble) { return std::uint8_t(~nibble & 0x0F); };
    return {std::uint8_t((inv(c2) << 4) | inv(c1)), std::uint8_t((c1 << 4) | inv(c3)),
            std::uint8_t((c3 << 4) | c2)};
}

} // namespace rfid::sim
