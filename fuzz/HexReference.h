#pragma once

#include <QList>
#include <QStringView>
#include <optional>

// Plain restatements of the hex text rules, written apart from src/core so
// that the fuzzers compare two readings of the rules instead of one with
// itself. Slow and obvious on purpose.
namespace rfid::fuzz {

// Blanks separate tokens: the space, and the line breaks and tab.
bool isBlank(QChar c);
bool isBreak(QChar c);

// A token's value by its leading run of hex digits (0 when there is none), or
// nothing when that run's value is above FF (leading zeros do not count).
std::optional<int> tokenValue(QStringView token);

// The sender's split: blanks trimmed at both ends, every run of blanks one
// separator.
QList<QStringView> collapsedTokens(QStringView text);

// hexToText's split: blanks trimmed at both ends; inside, a run of spaces
// alone is a separator per space (so two spaces enclose an empty token), a run
// that holds a line break or tab is one separator.
QList<QStringView> literalTokens(QStringView text);

} // namespace rfid::fuzz
