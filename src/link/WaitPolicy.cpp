#include "WaitPolicy.h"

#include "core/FrameReader.h"

namespace rfid::link {

int WaitPolicy::lineTimeMs(qsizetype bytes) const
{
    return core::protocol::lineTimeMs(bytes, baudRate);
}

int WaitPolicy::budgetMs(qsizetype commandBytes, int largestReply) const
{
    if (overrideMs)
        return *overrideMs;
    return lineTimeMs(commandBytes) + answerTimeMs + lineTimeMs(largestReply) + kMarginMs;
}

int WaitPolicy::begunFrameMs(int missingBytes) const
{
    return lineTimeMs(missingBytes) + kMarginMs;
}

int WaitPolicy::pauseMs(qsizetype commandBytes) const
{
    return pauseAfterCommandMs > 0 ? lineTimeMs(commandBytes) + pauseAfterCommandMs : 0;
}

} // namespace rfid::link
