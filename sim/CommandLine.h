#pragma once

#include "sim/Engine.h"
#include "sim/PtySimulator.h"

#include <map>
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

    // Modules on links of their own, each with its own card, list and
    // EEPROM (1 to kMaxCount).
    static constexpr int kMaxCount = 64;
    int count = 1;
    bool uidGiven = false;
    // The options given after --for K, for module K (1-based) only.
    std::map<int, std::vector<std::string>> moduleOptions;
};

// A command-line or console argument that cannot be used; what() names it.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program name.
Settings parseCommandLine(const std::vector<std::string> &args);
// The settings of module (1 to count): the options before any --for, then
// the module's own. Without a --uid, module K's UID is the default with K - 1
// added to its last byte, so that every module has a card of its own.
Settings moduleSettings(const Settings &settings, int module);
// The link of module (1 to count): --link PATH itself for one module,
// PATH1 to PATHN for several; empty without --link.
std::string moduleLink(const Settings &settings, int module);
std::string usageText();

// "s50", "s70" (either case); "none" only when allowed.
std::optional<CardType> parseCardType(std::string_view text, bool allowNone);
// Eight hex digits, spaces between the bytes allowed ("4A6B2C91", "4A 6B 2C 91").
Uid parseUid(std::string_view text);
std::string formatBytes(const std::uint8_t *data, std::size_t size);

} // namespace rfid::sim
