/*
 * Turns one typed line into the text to print. The line is split into words, the first picks a
 * command, and the answer is built from the simulator's state. Handlers refuse bad arguments by
 * throwing UsageError, which execute() turns into an "error: " line, so they need no error text
 * layout of their own. The console keeps only the default UID and a reference to the simulator,
 * which must therefore outlive it.
 */
#include "sim/Console.h"

#include "sim/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace rfid::sim {

namespace {

// Any run of whitespace separates words, so repeated blanks and a trailing carriage return
// disappear, and a blank line gives an empty vector.
std::vector<std::string> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string describeCard(const Card &card)
{
    const Uid uid = card.uid();
    return std::string(card.type() == CardType::S50 ? "S50" : "S70") + " UID " +
           formatBytes(uid.data(), uid.size());
}

std::string modeName(Mode mode)
{
    // There is no default label: a Mode without a case here falls through to the empty string at
    // the end. The bracketed numbers are the mode command bytes that Engine.cpp accepts.
    switch (mode) {
    case Mode::Idle:
        return "none";
    case Mode::SerialNumber:
        return "serial number (02)";
    case Mode::AddToList:
        return "add to list (03)";
    case Mode::RemoveFromList:
        return "remove from list (05)";
    case Mode::CheckList:
        return "check list (04)";
    }
    return {};
}

// Hex digits only: from_chars would also take a minus sign.
int parseHexNumber(const std::string &text)
{
    std::string_view digits = text;
    // The prefix has to go first because from_chars in base 16 reads no "0x": it would take the 0
    // and stop at the x.
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    int value = 0;
    // Parsing stops at the first character that is no hex digit, so "12G" is caught by comparing
    // end with the end of the text. A value too large for int, such as 80000000, is caught through
    // ec, and a bare "0x" through the empty test, which must come before front().
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || digits.front() == '-' || ec != std::errc() ||
        end != digits.data() + digits.size())
        throw UsageError("'" + text + "' is not a hex number");
    return value;
}

std::string onOff(Millis value, const char *unit)
{
    // Zero means the option is off; 250 with " ms" gives "250 ms".
    return value > 0 ? std::to_string(value) + unit : "off";
}

} // namespace

std::string Console::helpText()
{
    return "place s50|s70 [UID]  put a card on the module (replaces any card; a presentation);\n"
           "                     UID: 8 hex digits, default the --uid value\n"
           "remove               take the card away\n"
           "tap                  the card leaves and re-enters the field: one presentation\n"
           "status               card, mode, list size, auto-tap, fault options, line time\n"
           "list                 the UIDs in the module's list\n"
           "eeprom ADDR LEN      dump LEN EEPROM bytes from ADDR (both hex)\n"
           "help                 this text\n";
}

std::string Console::execute(std::string_view line)
{
    const std::vector<std::string> words = splitWords(line);
    // This return also protects front() below, which needs at least one word.
    if (words.empty())
        return {};
    const std::string &command = words.front();
    try {
        if (command == "place")
            return place(words);
        if (command == "remove") {
            m_simulator.removeCard();
            return "card removed\n";
        }
        if (command == "tap")
            return m_simulator.tap() ? "card presented\n" : "no card on the module\n";
        if (command == "status")
            return status();
        if (command == "list")
            return list();
        if (command == "eeprom")
            return dumpEeprom(words);
        if (command == "help")
            return helpText();
        // Thrown inside the try, so an unknown command is reported the same way as a bad argument.
        throw UsageError("unknown command '" + command + "' (try help)");
    } catch (const UsageError &error) {
        // UsageError is itself a std::exception, so its handler has to stand first; otherwise
        // usage mistakes would get the "failed" wording of the general one.
        return std::string("error: ") + error.what() + "\n";
    } catch (const std::exception &error) {
        // A slip at the console must not end the module the tool is using.
        return std::string("error: '") + command + "' failed: " + error.what() + "\n";
    }
}

std::string Console::place(const std::vector<std::string> &words)
{
    if (words.size() < 2)
        throw UsageError("place needs a card type: place s50|s70 [UID]");
    // The dereference relies on parseCardType() giving a type or throwing when "none" is not
    // allowed.
    const CardType type = *parseCardType(words[1], false);
    std::string uidText;
    // A UID typed with spaces arrives as several words: 4A 6B 2C 91 is joined to 4A6B2C91 before
    // parsing.
    for (std::size_t i = 2; i < words.size(); ++i)
        uidText += words[i];
    // Type and UID are both parsed before placeCard(), so a typing mistake leaves the card on the
    // module as it was.
    const Uid uid = uidText.empty() ? m_defaultUid : parseUid(uidText);
    m_simulator.placeCard(type, uid);
    return "card placed: " + describeCard(*m_simulator.card()) + "\n";
}

std::string Console::status() const
{
    // Asked for once, so that the test for a card and its description below use the same answer.
    const auto card = m_simulator.card();
    const FaultOptions faults = m_simulator.options();
    std::ostringstream out;
    out << "port " << m_simulator.slavePath() << "\n"
        << "card " << (card ? describeCard(*card) : std::string("none")) << "\n"
        << "mode " << modeName(m_simulator.mode()) << "\n"
        << "list " << m_simulator.listedUids().size() << " of " << CardList::kCapacity << "\n"
        << "auto-tap " << onOff(m_simulator.autoTap(), " ms") << "\n"
        << "reply delay " << onOff(faults.replyDelay, " ms") << ", split replies "
        << (faults.splitReplies ? "on" : "off") << ", noise every "
        << onOff(faults.noiseInterval, " ms") << ", ignore every "
        << (faults.ignoreEvery > 0 ? std::to_string(faults.ignoreEvery) : "off")
        << ", drop writes every "
        << (faults.dropWrites > 0 ? std::to_string(faults.dropWrites) : "off") << "\n";
    const Pacing pacing = m_simulator.pacing();
    if (pacing.paced)
        out << "line " << m_simulator.baudRate() << " baud, processing " << pacing.processing
            << " ms\n";
    else
        out << "line not paced\n";
    // A module rate of 0 follows the tool, so it can never mismatch. With the module fixed at 9600
    // and an open tool port at 19200, the warning is printed.
    const int toolBaud = m_simulator.toolBaudRate();
    // The rate of a tool that has let go is whatever its port put back.
    if (pacing.moduleBaud > 0 && m_simulator.toolHasPortOpen() && toolBaud > 0 &&
        toolBaud != pacing.moduleBaud)
        out << "rate mismatch: the module is at " << pacing.moduleBaud << " baud, the tool at "
            << toolBaud << ": each hears garbage\n";
    return out.str();
}

std::string Console::list() const
{
    const std::vector<Uid> uids = m_simulator.listedUids();
    if (uids.empty())
        return "list empty\n";
    std::string out;
    for (const Uid &uid : uids)
        out += formatBytes(uid.data(), uid.size()) + "\n";
    return out;
}

std::string Console::dumpEeprom(const std::vector<std::string> &words) const
{
    if (words.size() != 3)
        throw UsageError("eeprom needs an address and a length: eeprom ADDR LEN (hex)");
    const int address = parseHexNumber(words[1]);
    const int count = parseHexNumber(words[2]);
    // Subtracting from the size avoids the overflow that address + count could cause with a huge
    // count. From FFF0 a length of 10 hex just fits (16 bytes left), while 11 is refused.
    if (count < 1 || address < 0 || address >= Eeprom::kSize || count > Eeprom::kSize - address)
        throw UsageError("range outside EEPROM 0000-FFFF");
    const Bytes data = m_simulator.eeprom(address, count);
    std::string out;
    char label[16]; // room for any int, though addresses stop at FFFF
    // Sixteen bytes a row, the last one shorter: a length of 14 hex (20 bytes) from 0000 gives 16
    // bytes at 0000 and 4 at 0010.
    for (int row = 0; row < count; row += 16) {
        std::snprintf(label, sizeof label, "%04X: ", address + row);
        const auto size = std::size_t(std::min(16, count - row));
        out += label + formatBytes(data.data() + row, size) + "\n";
    }
    return out;
}

} // namespace rfid::sim
