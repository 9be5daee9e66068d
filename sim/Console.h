#pragma once

#include "sim/PtySimulator.h"

#include <string>
#include <string_view>

namespace rfid::sim {

// The console commands of rfidtool-sim, one line at a time:
//   place s50|s70 [UID]   remove   tap   status   list   eeprom ADDR LEN   help
class Console
{
public:
    // defaultUid: the UID of a card placed without one (the --uid option).
    Console(PtySimulator &simulator, const Uid &defaultUid)
        : m_simulator(simulator), m_defaultUid(defaultUid)
    {
    }

    // Runs one line and gives what to print, each line ending in '\n'; an
    // empty line gives nothing.
    std::string execute(std::string_view line);

    static std::string helpText();

private:
    std::string place(const std::vector<std::string> &words);
    std::string status() const;
    std::string list() const;
    std::string dumpEeprom(const std::vector<std::string> &words) const;

    PtySimulator &m_simulator;
    Uid m_defaultUid;
};

} // namespace rfid::sim
