#pragma once

#include "serial/LineSettings.h"

#include <QtGlobal>
#include <optional>

namespace rfid::link {

// How long the tool waits for a module's reply: the one rule every front end
// follows. Times in milliseconds; line times at 10 bits a byte (start, 8 data
// bits, stop) at the port's rate.
//
// The budget of a command is the line time of the command itself, the time
// the module takes to answer, the line time of the longest reply the command
// can get, and a margin for the operating system and the adapter. Once a
// reply has begun, its length byte says how much is to come: the wait then
// lasts at least until the line time of the bytes it still lacks, plus the
// margin, has passed, so a begun frame never shortens the wait.
struct WaitPolicy
{
    // A module answers within this time after a command has left the line.
    static constexpr int kDefaultAnswerTimeMs = 200;
    // Scheduling of this process, the operating system's and the adapter's
    // buffering.
    static constexpr int kMarginMs = 100;
    // The function windows read no reply before this time has passed after
    // the command has left the line; the terminal's Send waits as long after
    // the first bytes of a reply before it shows them.
    static constexpr int kWindowReplyPauseMs = 200;

    qint32 baudRate = serial::kDefaultBaudRate;
    int answerTimeMs = kDefaultAnswerTimeMs;
    // A user's time-out replaces the whole budget of every command.
    std::optional<int> overrideMs = {};
    // Nothing is read before this time after the command has left the line
    // (0: the reply is read as it comes).
    int pauseAfterCommandMs = 0;

    int lineTimeMs(qsizetype bytes) const;
    // The whole wait for the reply to a command of commandBytes whose longest
    // reply is largestReply bytes, counted from the moment it is written.
    int budgetMs(qsizetype commandBytes, int largestReply) const;
    // From the moment a begun reply's latest bytes came: how long the bytes it
    // still lacks may take.
    int begunFrameMs(int missingBytes) const;
    // The pause before the first read, from the moment the command is written.
    int pauseMs(qsizetype commandBytes) const;
};

} // namespace rfid::link
