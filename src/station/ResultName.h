#pragma once

#include "core/Protocol.h"

#include <QString>
#include <span>

namespace rfid::station {

// How the module test names a mode's result in a step's verdict ("the mode
// reported added, not listed").
struct ResultName
{
    core::protocol::Meaning meaning = core::protocol::Meaning::Unrecognised;
    const char *name = "";
};

// One row for every mode result.
std::span<const ResultName> resultNames();

// The name of a mode result; for any other meaning, "a result of another
// mode".
QString resultName(core::protocol::Meaning meaning);

} // namespace rfid::station
