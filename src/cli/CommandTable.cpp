#include "CommandTable.h"

#include "card/CardFormat.h"

namespace rfid::cli {
namespace {

// "mfd|mct|eml|json": the card formats' names as --format takes them.
const char *formatChoices()
{
    static const QByteArray choices = card::formatNames().join(u'|').toLatin1();
    return choices.constData();
}

const CommandRow kCommands[] = {
    {.name = "ports",
     .help = "the ports it can open, with their devices",
     .runWithoutPort = [](const Invocation &, const Output &out) { return listPorts(out); }},
    {.name = "card-type", .help = "S50, S70 or none", .prepare = prepareCardType},
    {.name = "serial-numbers",
     .options = {{"--count", "N"}},
     .help = "each card presented, until N or Ctrl+C",
     .prepare = prepareSerialNumbers},
    {.name = "list",
     .minArguments = 1,
     .maxArguments = 1,
     .argumentNames = "add|remove|check",
     .options = {{"--count", "N"}},
     .help = "the module's card list, one result per card",
     .prepare = prepareList},
    {.name = "read-block",
     .minArguments = 1,
     .maxArguments = 1,
     .argumentNames = "BLOCK",
     .options = {{"--key", "HEX"}, {"--key-b"}, {"--text"}},
     .help = "one block as hex (--text: as text)",
     .prepare = prepareReadBlock},
    {.name = "write-block",
     .minArguments = 2,
     .maxArguments = 2,
     .argumentNames = "BLOCK DATA",
     .options = {{"--key", "HEX"}, {"--key-b"}, {"--text"}},
     .help = "DATA: 16 bytes in hex (--text: up to 16\n"
             "characters, padded with 00)",
     .prepare = prepareWriteBlock},
    {.name = "keys",
     .options = {{"--keys", "FILE"}, {"--save", "FILE"}},
     .help = "which key A and key B of the list open\n"
             "each sector; --save writes them as a key\n"
             "file, readable by its owner only",
     .prepare = prepareKeys},
    {.name = "dump",
     .options = {{"--keys", "FILE"}, {"-o", "FILE"}, {"--format", formatChoices()}},
     .help = "every readable block, sector by sector;\n"
             "-o writes the card file (format by\n"
             "--format, else -o's extension, else the\n"
             "raw 1K/4K image)",
     .prepare = prepareDump},
    {.name = "restore",
     .minArguments = 1,
     .maxArguments = 1,
     .argumentNames = "FILE",
     .options = {{"--keys", "FILE"},
                 {"--with-trailers"},
                 {"--lock-for-good"},
                 {"--write-zero-sectors"},
                 {"--dry-run"},
                 {"--force"},
                 {"--format", "F"}},
     .help = "reads the card, prints the plan, writes the\n"
             "blocks that differ and reads them back\n"
             "(status 6 when the card shows otherwise);\n"
             "never block 0, unread blocks or sectors of\n"
             "zeros only (--write-zero-sectors writes\n"
             "their data); trailers only with\n"
             "--with-trailers and keys the tool knows,\n"
             "bits that lock a sector for good only with\n"
             "--lock-for-good; --dry-run writes nothing;\n"
             "refuses a file that does not look like a\n"
             "card (block 0's BCC, trailers' access bits)\n"
             "unless --force",
     .prepare = prepareRestore},
    {.name = "view",
     .minArguments = 1,
     .maxArguments = 1,
     .argumentNames = "FILE",
     .options = {{"--format", "F"}},
     .help = "a card file decoded, without a module:\n"
             "manufacturer block, access conditions in\n"
             "words, value blocks",
     .runWithoutPort = runView},
    {.name = "eeprom-read",
     .minArguments = 2,
     .maxArguments = 2,
     .argumentNames = "ADDR COUNT",
     .options = {{"-o", "FILE"}},
     .help = "any range, in reads the module accepts",
     .prepare = prepareEepromRead},
    {.name = "eeprom-write",
     .minArguments = 1,
     .maxArguments = 2,
     .argumentNames = "ADDR (DATA | -i FILE)",
     .options = {{"-i", "FILE", false}, {"--cover"}},
     .help = "in writes within one 512-byte sector",
     .prepare = prepareEepromWrite},
    {.name = "test",
     .options = {{"--card", "s50|s70|any", false},
                 {"--skip-modes"},
                 {"--block", "N", false},
                 {"--key", "HEX", false},
                 {"--key-b", nullptr, false},
                 {"--eeprom", "ADDR LEN", false, 2},
                 {"--repeat", "N"},
                 {"--card-wait", "MS", false},
                 {"--junit", "FILE"}},
     .help = "the module's acceptance test: card type\n"
             "(--card s50|s70|any), serial number and\n"
             "list (--card-wait MS for a card), block\n"
             "--block N (default 4; --key, --key-b),\n"
             "EEPROM --eeprom ADDR LEN (default 01F0\n"
             "10), EndFunction; puts back what it wrote;\n"
             "answer times; modules in parallel with\n"
             "--port more than once or --ports A,B,C",
     .runWithoutPort = runTest,
     .severalPorts = true},
    {.name = "send",
     .minArguments = 1,
     .maxArguments = 1,
     .argumentNames = "HEX",
     .options = {{"--wait", "MS"}},
     .help = "raw bytes; what comes back, as hex",
     .prepare = prepareSend},
};

// The column where the help lines start; a longer syntax puts them on the
// next line.
constexpr qsizetype kHelpColumn = 40;

QString syntaxOf(const CommandRow &row)
{
    QString syntax = QLatin1String(row.name);
    if (*row.argumentNames)
        syntax += u' ' + QLatin1String(row.argumentNames);
    for (const OptionSyntax &option : row.options) {
        if (!option.listed)
            continue;
        syntax += QLatin1String(" [") + QLatin1String(option.name);
        if (option.valueName)
            syntax += u' ' + QLatin1String(option.valueName);
        syntax += u']';
    }
    return syntax;
}

} // namespace

std::span<const CommandRow> commandRows()
{
    return kCommands;
}

const CommandRow *findCommand(QStringView name)
{
    for (const CommandRow &row : kCommands) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

namespace {

// "  " + the syntax, broken before an option where a line would pass 79
// columns; continued lines are indented by four.
QString wrappedSyntax(const QString &syntax)
{
    constexpr int kWidth = 79;
    const QStringList options = syntax.split(QStringLiteral(" ["));
    QString text = QStringLiteral("  ") + options.first();
    qsizetype lineStart = 0;
    for (qsizetype i = 1; i < options.size(); ++i) {
        const QString option = QStringLiteral("[") + options[i];
        if (text.size() - lineStart + 1 + option.size() > kWidth) {
            lineStart = text.size() + 1;
            text += QStringLiteral("\n    ") + option;
        } else {
            text += u' ' + option;
        }
    }
    return text;
}

} // namespace

QString commandsHelp()
{
    const QString indent(kHelpColumn, u' ');
    QString text;
    for (const CommandRow &row : kCommands) {
        QString entry = wrappedSyntax(syntaxOf(row));
        // At least two spaces between the syntax and its first help line.
        if (!entry.contains(u'\n') && entry.size() + 2 <= kHelpColumn)
            entry = entry.leftJustified(kHelpColumn, u' ');
        else
            entry += u'\n' + indent;
        entry += QString::fromUtf8(row.help).replace(u'\n', u'\n' + indent);
        text += entry + u'\n';
    }
    return text;
}

} // namespace rfid::cli
