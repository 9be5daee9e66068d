/*
 * Turns the argument list into a CommandLine: either the options to start the window with, or a
 * text and an exit status to end on. parseCommandLine registers the options, parses, answers
 * --help and --version, then checks the values one by one, so the first problem found is the one
 * reported. refused and ending build the results that do not start. Nothing is printed, opened or
 * kept between calls, which lets main parse once before QApplication exists and again after it has
 * taken out Qt's options.
 */
#include "StartOptions.h"

#include "serial/LineSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>

namespace rfid::app {
namespace {

// Serves both the --baud help and its error message, so the two follow serial::kListedRates
// together.
QString listedRatesText()
{
    QStringList rates;
    for (int rate : serial::kListedRates)
        rates.append(QString::number(rate));
    return rates.join(QStringLiteral(", "));
}

CommandLine refused(const QString &why)
{
    CommandLine line;
    line.start = false;
    line.exitStatus = 2;
    // One arg call fills both places of %1 and does not rescan what it inserted, so a user's
    // argument that contains %2 appears as typed.
    line.text =
        QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(QCoreApplication::applicationName(), why);
    return line;
}

// Leaves exitStatus at its default 0, by which main picks standard output.
CommandLine ending(const QString &text)
{
    CommandLine line;
    line.start = false;
    line.text = text;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Test and demonstration tool for serial RFID reader/writer modules.\n"
                       "COMn is the device named by the environment variable RFIDTOOL_COMn,\n"
                       "and without it /dev/ttyS<n-1>."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Choose the port: COM1 to COM15, a system device such as ttyUSB0, "
                       "or a device path."),
        QStringLiteral("NAME"));
    const QCommandLineOption baud(
        QStringLiteral("baud"),
        QStringLiteral("Choose the rate: one of %1.").arg(listedRatesText()),
        QStringLiteral("RATE"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Open the port at start."));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Write every chunk written to or read from the port to <file>, one line "
                       "each with its reading, as the Protocol trace window shows them."),
        QStringLiteral("file"));
    const QCommandLineOption cardMap(
        QStringLiteral("card-map"),
        QStringLiteral("Open the card map window at start (also Ctrl+M, or \"Card map\" in the "
                       "Receive Area's context menu): read the whole card with a key list, see "
                       "every block decoded, save and open dump files."));
    const QCommandLineOption moduleTest(
        QStringLiteral("module-test"),
        QStringLiteral("Open the module test window at start (also Ctrl+E, or \"Module test\" in "
                       "the Receive Area's context menu): test the module on the port step by "
                       "step, with its answer times, and save the report."));
    const QCommandLineOption language(
        QStringLiteral("lang"),
        QStringLiteral("Show the windows in this language (de for German, en for English) "
                       "instead of the one the locale (LANGUAGE, LC_ALL, LANG) names."),
        QStringLiteral("CODE"));
    const QCommandLineOption resetSettings(
        QStringLiteral("reset-settings"),
        QStringLiteral("Forget what was remembered from earlier runs (the port, the rate, the Hex "
                       "ticks, where the windows were, the card map's files and folders, the "
                       "font sizes) and start as the first time. The settings are in "
                       "$XDG_CONFIG_HOME/rfidtool/rfidtool.conf (~/.config when XDG_CONFIG_HOME "
                       "is not set); --port, --baud and --open always win over them."));
    parser.addOptions({port, baud, open, trace, cardMap, moduleTest, language, resetSettings});

    // parse only reports a failure, where process would print and exit by itself. The failure is
    // handled before --help, so --help beside an unknown option gives the error, not the help.
    if (!parser.parse(arguments)) {
        CommandLine line = refused(parser.errorText());
        // Stays empty for other failures, such as --port without its value; main then ends at once
        // instead of parsing again under QApplication.
        line.unknownOptions = parser.unknownOptionNames();
        return line;
    }
    // --help-all would add Qt's own options, which this program does not use.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return ending(parser.helpText());
    if (parser.isSet(version)) {
        return ending(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
    }
    // A bare word is refused rather than ignored: COM3 without --port would otherwise start with
    // the default port.
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("unexpected argument '%1'")
                           .arg(parser.positionalArguments().constFirst()));

    CommandLine line;
    if (parser.isSet(port)) {
        line.options.port = parser.value(port);
        // --port= gives an empty value, which StartOptions could not tell from no --port. Whether
        // the port exists is not checked here.
        if (line.options.port.isEmpty())
            return refused(QStringLiteral("--port needs the name of a port"));
    }
    if (parser.isSet(baud)) {
        const QString text = parser.value(baud);
        // Exactly as the list writes them: no "+9600", "09600" or " 9600".
        const auto listed = std::find_if(serial::kListedRates.begin(), serial::kListedRates.end(),
                                         [&](int rate) { return QString::number(rate) == text; });
        // Has to come before *listed, since the end iterator has no rate to read.
        if (listed == serial::kListedRates.end())
            return refused(QStringLiteral("--baud %1: the rate must be one of %2")
                               .arg(text, listedRatesText()));
        line.options.baudRate = *listed;
    }
    line.options.open = parser.isSet(open);
    line.options.cardMap = parser.isSet(cardMap);
    line.options.moduleTest = parser.isSet(moduleTest);
    if (parser.isSet(language)) {
        line.options.language = parser.value(language);
        // Empty would mean the system's languages. A code without a catalogue passes here; main
        // warns about it and goes on in English.
        if (line.options.language.isEmpty())
            return refused(QStringLiteral("--lang needs a language code, such as de or en"));
    }
    line.options.resetSettings = parser.isSet(resetSettings);
    if (parser.isSet(trace)) {
        line.options.traceFile = parser.value(trace);
        // TraceOption::start takes an empty path as no trace, so --trace= would otherwise be
        // ignored silently.
        if (line.options.traceFile.isEmpty())
            return refused(QStringLiteral("--trace needs the name of a file"));
    }
    return line;
}

} // namespace rfid::app
