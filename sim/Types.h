#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace rfid::sim {

// Milliseconds on a monotonic clock. The engine never reads a clock itself:
// every call that can change its state is told the time, so tests and the
// fuzzer drive it without waiting.
using Millis = std::int64_t;

using Bytes = std::vector<std::uint8_t>;
using Uid = std::array<std::uint8_t, 4>;
using Key = std::array<std::uint8_t, 6>;
using BlockData = std::array<std::uint8_t, 16>;

enum class CardType { S50, S70 };

// Key type byte of ReadBlock and WriteBlock: 00 for key A, 01 for key B.
enum class KeyType { A, B };

// Reporting mode entered by a mode command and left by EndFunction.
enum class Mode { Idle, SerialNumber, AddToList, RemoveFromList, CheckList };

} // namespace rfid::sim
