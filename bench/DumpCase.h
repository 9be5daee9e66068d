#pragma once

#include "DumpRun.h"
#include "sim/PtySimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <cstdio>
#include <memory>

namespace rfid::bench {

// One case of the whole-card benchmarks: the card on the simulated module,
// the time it takes to answer a frame, and the line's rate.
struct DumpCase
{
    sim::CardType card = sim::CardType::S50;
    int processingMs = 10;
    int baud = 9600;

    QString cardName() const
    {
        return card == sim::CardType::S50 ? QStringLiteral("S50") : QStringLiteral("S70");
    }
};

// The simulated module of a case, keeping line time at the rate the tool
// sets; none, said on standard error, when no pseudo-terminal could be made.
inline std::unique_ptr<sim::PtySimulator> startModule(const DumpCase &c)
{
    auto module = std::make_unique<sim::PtySimulator>();
    std::string error;
    if (!module->start(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
        return nullptr;
    }
    module->setPacing({.paced = true, .processing = c.processingMs});
    module->placeCard(c.card);
    return module;
}

// The options both whole-card benchmarks take.
struct DumpOptions
{
    int repeat = 3;
    QString cli;
    QList<int> bauds;
    QList<int> processing;
    QList<sim::CardType> cards{sim::CardType::S50};
};

// Reads --repeat, --bauds, --processing, --s70 and --cli (defaultCli by
// default); false when a list holds anything but numbers.
inline bool readDumpOptions(const QCoreApplication &app, const QString &defaultCli,
                            DumpOptions &options)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs per case (default 3)."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("bauds"),
                      QStringLiteral("Line rates, comma-separated (default 1200,9600,115200)."),
                      QStringLiteral("LIST"), QStringLiteral("1200,9600,115200")});
    parser.addOption({QStringLiteral("processing"),
                      QStringLiteral("The module's processing times in ms, comma-separated "
                                     "(default 10,190)."),
                      QStringLiteral("LIST"), QStringLiteral("10,190")});
    parser.addOption(
        {QStringLiteral("s70"), QStringLiteral("Also an S70 card (four times the exchanges).")});
    parser.addOption({QStringLiteral("cli"), QStringLiteral("The rfidtool-cli to run."),
                      QStringLiteral("PATH"), defaultCli});
    parser.process(app);
    options.repeat = qMax(1, parser.value(QStringLiteral("repeat")).toInt());
    options.cli = parser.value(QStringLiteral("cli"));
    options.bauds = numberList(parser.value(QStringLiteral("bauds")), 1);
    options.processing = numberList(parser.value(QStringLiteral("processing")), 0);
    if (parser.isSet(QStringLiteral("s70")))
        options.cards.append(sim::CardType::S70);
    return !options.bauds.isEmpty() && !options.processing.isEmpty();
}

} // namespace rfid::bench
