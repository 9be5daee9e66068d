/*
 * Turns the argument list into Settings, first for the whole bench and then for one module at a
 * time. parseCommandLine() applies the options before the first --for at once, but checks those
 * after it and keeps them as text under their module's number. moduleSettings() later copies the
 * bench settings and replays that text over them through the same applyOption(), so a module's own
 * options override the shared ones. Bad input of any kind leaves as a UsageError that names the
 * option or value. The remaining functions parse or format single values.
 */
#include "sim/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rfid::sim {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char is needed because tolower() is undefined for negative values other
    // than EOF, which a plain char above 7F may be.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts the value only if the whole text is a number within min to max, both included.
long long parseInteger(const std::string &option, const std::string &value, long long min,
                       long long max)
{
    long long number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is caught
    // only by the test on end. An empty text or a number too big for long long is reported through
    // ec.
    if (ec != std::errc() || end != value.data() + value.size() || number < min || number > max)
        throw UsageError(option + ": '" + value + "' is not a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max));
    return number;
}

// The lower bound is written as !(seconds >= 0.001) because from_chars also reads "nan", and every
// comparison with NaN is false; seconds < 0.001 would let it through. Infinity fails the upper
// bound.
Millis parseSeconds(const std::string &option, const std::string &value)
{
    double seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // At least a millisecond, at most a day.
    if (ec != std::errc() || end != value.data() + value.size() || !(seconds >= 0.001) ||
        seconds > 86400)
        throw UsageError(option + ": '" + value +
                         "' is not a number of seconds from 0.001 to 86400");
    // Rounded, not cut off: a decimal fraction times 1000 can land just under the whole
    // millisecond it stands for.
    return std::llround(seconds * 1000);
}

// Gives 0 to 15, or -1 for a character that is no hex digit; parseUid() relies on the -1 to refuse
// it.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

// An empty result means "no card" and not a failure; an unknown name throws, and so does "none"
// where allowNone is false.
std::optional<CardType> parseCardType(std::string_view text, bool allowNone)
{
    const std::string name = lower(text);
    if (name == "s50")
        return CardType::S50;
    if (name == "s70")
        return CardType::S70;
    if (allowNone && name == "none")
        return std::nullopt;
    throw UsageError("card type '" + std::string(text) + "': use s50 or s70" +
                     (allowNone ? " or none" : ""));
}

Uid parseUid(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        // Spaces are skipped wherever they stand, so "4A 6B 2C 91" and "4A6B2C91" give the same
        // UID.
        if (c == ' ')
            continue;
        if (hexDigit(c) < 0)
            throw UsageError("UID '" + std::string(text) + "': '" + c + "' is not a hex digit");
        digits += c;
    }
    // Exactly eight digits must be left, as the loop below reads two for each UID byte without
    // checking the length again.
    if (digits.size() != 8)
        throw UsageError("UID '" + std::string(text) + "': give 4 bytes as 8 hex digits");
    Uid uid;
    // The first digit of a pair is the high half: "4A" gives 4 * 16 + 10 = 74, which is 4A.
    for (std::size_t i = 0; i < uid.size(); ++i)
        uid[i] =
            static_cast<std::uint8_t>(hexDigit(digits[2 * i]) * 16 + hexDigit(digits[2 * i + 1]));
    return uid;
}

// The bytes 0A FF become the text "0A FF", with no space at either end; a size of 0 gives an empty
// string.
std::string formatBytes(const std::uint8_t *data, std::size_t size)
{
    std::string out;
    // Two digits and the terminating zero need three characters, and a byte cannot print as more
    // than two digits.
    char hex[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", data[i]);
        // Appended in two steps: GCC 12 at -O3 warns (-Wrestrict) about the
        // inlined `const char * + std::string`, a known false positive.
        if (i)
            out += ' ';
        out += hex;
    }
    return out;
}

namespace {

// Applies the option at args[i] (and its value) to settings; module options
// only when moduleOnly.
void applyOption(Settings &settings, const std::vector<std::string> &args, std::size_t &i,
                 bool moduleOnly)
{
    // Bound to the option's own element, so it still names the option in error messages after
    // value() has moved i on.
    const std::string &option = args[i];
    // Takes the next argument as it stands and leaves i on it, so that the caller's ++i goes on to
    // the next option. Options without a value do not call it and leave i where it was.
    const auto value = [&]() -> const std::string & {
        if (i + 1 >= args.size())
            throw UsageError(option + " needs a value");
        return args[++i];
    };
    // Comes before the chain below, which would otherwise accept these four and set them in the
    // settings of a single module, where they have no meaning.
    if (moduleOnly &&
        (option == "--help" || option == "-h" || option == "--link" || option == "--count"))
        throw UsageError(option + " applies to the whole bench: give it before --for");
    if (option == "--help" || option == "-h")
        settings.help = true;
    else if (option == "--card")
        settings.card = parseCardType(value(), true);
    else if (option == "--uid") {
        settings.uid = parseUid(value());
        // Tells moduleSettings() to leave the UID alone; without it each module's UID gets a
        // different last byte.
        settings.uidGiven = true;
    } else if (option == "--link")
        settings.link = value();
    else if (option == "--count")
        settings.count = int(parseInteger(option, value(), 1, Settings::kMaxCount));
    else if (option == "--auto-tap")
        settings.autoTap = parseSeconds(option, value());
    else if (option == "--reply-delay")
        settings.faults.replyDelay = parseInteger(option, value(), 0, FaultOptions::kMaxReplyDelay);
    else if (option == "--split-replies")
        settings.faults.splitReplies = true;
    else if (option == "--noise")
        settings.faults.noiseInterval =
            parseInteger(option, value(), 1, FaultOptions::kMaxNoiseInterval);
    else if (option == "--ignore-every")
        settings.faults.ignoreEvery =
            int(parseInteger(option, value(), 1, FaultOptions::kMaxIgnoreEvery));
    else if (option == "--drop-writes")
        settings.faults.dropWrites =
            int(parseInteger(option, value(), 1, FaultOptions::kMaxDropWrites));
    else if (option == "--processing")
        settings.pacing.processing = parseInteger(option, value(), 0, Pacing::kMaxProcessing);
    else if (option == "--no-pacing")
        settings.pacing.paced = false;
    else if (option == "--module-baud")
        settings.pacing.moduleBaud = int(parseInteger(option, value(), 50, 4'000'000));
    else
        throw UsageError("unknown option '" + option + "'");
}

} // namespace

Settings parseCommandLine(const std::vector<std::string> &args)
{
    Settings settings;
    // Stays 0 until the first --for. Module numbers start at 1, so 0 can stand for the whole
    // bench.
    int forModule = 0; // after --for K: K
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--for") {
            if (i + 1 >= args.size())
                throw UsageError("--for needs a module number");
            forModule = int(parseInteger("--for", args[++i], 1, Settings::kMaxCount));
            // Creates the entry even if no option follows, so that the check against the module
            // count below sees this number as well. A second --for with the same number adds to
            // the options already there.
            settings.moduleOptions[forModule];
            continue;
        }
        if (forModule == 0) {
            applyOption(settings, args, i, false);
            continue;
        }
        // Kept for moduleSettings(), checked now: the option and its value.
        Settings check;
        // applyOption() moves i to the last argument it used, so first to i covers the option and
        // its value. For --for 2 --uid 01020304, first is 2 and i ends at 3, and both of those
        // arguments are copied.
        const std::size_t first = i;
        applyOption(check, args, i, true);
        auto &own = settings.moduleOptions[forModule];
        own.insert(own.end(), args.begin() + std::ptrdiff_t(first),
                   args.begin() + std::ptrdiff_t(i + 1));
    }
    // The map is ordered by module number, so its last key is the highest one and testing it
    // covers the rest.
    if (!settings.moduleOptions.empty() && settings.moduleOptions.rbegin()->first > settings.count)
        throw UsageError("--for " + std::to_string(settings.moduleOptions.rbegin()->first) +
                         ": there are only " + std::to_string(settings.count) +
                         " modules (--count)");
    return settings;
}

// Modules are numbered from 1. The order matters: the bench settings are copied, the UID is
// adjusted, and the module's own options come last, so a --uid among them is taken exactly as
// given.
Settings moduleSettings(const Settings &settings, int module)
{
    Settings own = settings;
    // The copy describes one module and has no use for the lists; the loop below reads them from
    // settings, not from own.
    own.moduleOptions.clear();
    // Module 3 adds 2 to the last byte, so the default 4A6B2C91 becomes 4A6B2C93. Only the last
    // byte changes, with no carry into the one before it. A --uid given for the whole bench is
    // shared by the modules unchanged.
    if (!own.uidGiven)
        own.uid.back() = std::uint8_t(own.uid.back() + module - 1);
    const auto it = settings.moduleOptions.find(module);
    if (it == settings.moduleOptions.end())
        return own;
    for (std::size_t i = 0; i < it->second.size(); ++i)
        applyOption(own, it->second, i, true);
    return own;
}

std::string moduleLink(const Settings &settings, int module)
{
    // A single module gets the path exactly as given, and an empty path stays empty. With more
    // modules the number is appended, so "reader" becomes "reader2" for module 2.
    if (settings.link.empty() || settings.count == 1)
        return settings.link;
    return settings.link + std::to_string(module);
}

// The limits and defaults in this text are typed out, not taken from the constants, so a change to
// a range in applyOption() or to a default has to be made here too. In the raw string a closing
// parenthesis directly followed by a double quote would end the text.
std::string usageText()
{
    return R"(Usage: rfidtool-sim [OPTIONS]

Simulated RFID reader/writer module on a pseudo-terminal. Prints the path of
the terminal the tool should open on the first line of standard output, then
runs until SIGTERM, SIGINT or SIGHUP. Reads console commands from standard
input (type "help"); at the end of standard input it keeps running.

Options:
  --card s50|s70|none  card lying on the module at start (default s50)
  --uid HEX            its UID, 4 bytes (default 4A6B2C91)
  --link PATH          also make PATH a symlink to the terminal; removed on exit
  --auto-tap SECONDS   present the card at this interval, for demonstrations
  --reply-delay MS     send every reply and report MS milliseconds later
                       (at most 600000)
  --split-replies      send each reply in two halves, 30 ms between them
  --noise MS           send one to three random bytes, unasked, every MS ms
                       (at most 600000)
  --ignore-every N     give no answer to, and ignore, every Nth command
  --drop-writes N      acknowledge every Nth accepted write (card block or
                       EEPROM) but keep the old bytes
  --processing MS      answer a complete frame MS ms after its last byte
                       (default 10, at most 10000)
  --no-pacing          no line time: take bytes when read, answer frames after
                       the 50 ms gap, write replies at once (for benchmarks)
  --module-baud RATE   the module's own rate; a tool at another rate hears
                       garbage and is not understood (default: the tool's)
  --count N            N modules (at most 64), each on a terminal of its own
                       with its own card, list and EEPROM; the paths are
                       printed one a line; --link PATH makes PATH1..PATHN;
                       without --uid module K's card has the default UID
                       with K - 1 added to its last byte
  --for K OPTIONS      the options after it (card, UID, auto-tap, faults,
                       pacing) are module K's alone, up to the next --for
  -h, --help           show this text

Module behaviour:
  Cards are MIFARE Classic S50 (64 blocks) or S70 (256 blocks) in transport
  state: keys FF FF FF FF FF FF, access bytes FF 07 80, GPB 69. Reads and
  writes follow the access bits; block 0 is read-only; a trailer written with
  inconsistent access bits locks its sector for good.
  The line keeps time at the rate the tool set on the terminal (10 bits a
  byte: 9600 baud is 960 bytes a second), both for the bytes the tool sends
  and for the replies. A frame (AB, length, code, parameters) is answered the
  processing time (10 ms) after its last byte has arrived; a frame followed by
  more bytes within that time, or cut short and then quiet for 50 ms, is
  dropped (a WriteEeprom answers AB 02 F5). With --no-pacing every frame is
  answered 50 ms after its last byte, once the line has stayed quiet.
  A mode byte (02 serial number, 03 add, 05 remove, 04 check) counts when it
  comes alone; it has no answer. The mode reports each presentation of the
  card (place, tap, auto-tap) until EndFunction (AB 02 10, answered AB 02 10).
  Framed commands are still answered in a mode. The list holds 32 UIDs.
  EEPROM: 64 KiB, all FF at start, writes may not cross a 512-byte sector;
  cover 00 refuses to write over bytes that are not FF. ReadEeprom counts
  above FD are refused (the answer's length byte could not hold them).

Console commands: see "help" once running, or sim/README.md; with --count,
"module K" makes the commands that follow act on module K.
)";
}

} // namespace rfid::sim
