#pragma once

#include "AnswerTimes.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace rfid::station {

enum class Verdict {
    Passed,
    Failed,
    Skipped, // not run: --skip-modes, or a step that cannot apply (says why)
};

// "PASS", "FAIL", "SKIP".
QString verdictWord(Verdict verdict);

// Why a step failed, as far as the exit status of a front end cares.
enum class FailureKind {
    None,
    Refused,     // the module or the card answered, but not as it should
    NoReply,     // no reply, or an incomplete one, within the wait
    PortError,   // the port could not be opened, refused a write or went away
    Interrupted, // the test was stopped
};

// One step as it finished.
struct StepResult
{
    QString name; // "card type", "block 4 read back"
    Verdict verdict = Verdict::Passed;
    QString reason; // what it found (S50, the bytes) or why it failed
    qint64 ms = 0;  // how long the step took, all its rounds
    FailureKind failure = FailureKind::None;
};

// Something a writing step could not put back: what it is, what it holds
// now and held before, and how to put it back.
struct LeftChange
{
    QString what;    // "block 4", "EEPROM 01F0-01FF", "the module's list"
    QString now;     // hex, or words for the list
    QString before;  // hex, or words
    QString restore; // a command line that puts it back
};

// The whole run of one module.
struct TestReport
{
    QList<StepResult> steps;
    AnswerTimes answerTimes;
    QList<LeftChange> leftChanged;
    bool stopped = false; // stop() ended it early

    bool passed() const;
    int stepsPassed() const;
    // The first failed step; nullptr when none failed.
    const StepResult *firstFailure() const;
};

} // namespace rfid::station

Q_DECLARE_METATYPE(rfid::station::StepResult)
