/*
 * Works out a run's result from its recorded steps each time it is asked, so no stored verdict can
 * go stale.
 */
#include "TestReport.h"

#include <algorithm>

namespace rfid::station {

QString verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed:
        return QStringLiteral("PASS");
    case Verdict::Failed:
        return QStringLiteral("FAIL");
    case Verdict::Skipped:
        return QStringLiteral("SKIP");
    }
    Q_UNREACHABLE();
    return {};
}

bool TestReport::passed() const
{
    // Skipped steps do not count against the run, so one whose steps were all skipped passes,
    // while one with no steps does not.
    return !stopped && leftChanged.isEmpty() && firstFailure() == nullptr && !steps.isEmpty();
}

int TestReport::stepsPassed() const
{
    return int(std::count_if(steps.begin(), steps.end(),
                             [](const StepResult &s) { return s.verdict == Verdict::Passed; }));
}

const StepResult *TestReport::firstFailure() const
{
    const auto it = std::find_if(steps.begin(), steps.end(),
                                 [](const StepResult &s) { return s.verdict == Verdict::Failed; });
    // Points into steps, so it holds only until that list is changed or destroyed.
    return it == steps.end() ? nullptr : &*it;
}

} // namespace rfid::station
