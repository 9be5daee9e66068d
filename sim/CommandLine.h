#pragma once

#include "sim/Engine.h"
#include "sim/PtySimulator.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rfid::sim {

// How rfidtool-sim starts, from its command line.
struct Settings
{
    std::optional<CardType> card = CardType::S50; // nothing: no card on the module
    Uid uid = PtySimulator::kDefaultUid;
    Millis autoTap = 0;
    FaultOptions faults;
    Pacing pacing{.paced = true};
    std::string link; // symlink to the slave side; empty: none
    bool help = false;
};

// A command-line or console argument that cannot be used; what() names it.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program name.
Settings parseCommandLine(const std::vector<std::string> &args);
std::string usageText();

// "s50", "s70" (either case); "none" only when allowed.
std::optional<CardType> parseCardType(std::string_view text, bool allowNone);
// Eight hex digits, spaces between the bytes allowed ("4A6B2C91", "4A 6B 2C 91").
Uid parseUid(std::string_view text);
std::string formatBytes(const std::uint8_t *data, std::size_t size);

} // namespace rfid::sim
