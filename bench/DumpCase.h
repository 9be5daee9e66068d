#pragma once

#include "sim/PtySimulator.h"

#include <QString>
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
// sets; none, with why, when no pseudo-terminal could be made.
inline std::unique_ptr<sim::PtySimulator> startModule(const DumpCase &c, QString *why)
{
    auto module = std::make_unique<sim::PtySimulator>();
    std::string error;
    if (!module->start(&error)) {
        *why = QString::fromStdString(error);
        return nullptr;
    }
    module->setPacing({.paced = true, .processing = c.processingMs});
    module->placeCard(c.card);
    return module;
}

} // namespace rfid::bench
