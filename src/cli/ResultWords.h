#pragma once

#include "core/Protocol.h"

#include <span>

namespace rfid::cli {

// How rfidtool-cli says the result of a list mode. A serial number carries
// data and is shown as itself ({"serial": ...}).
struct ResultWords
{
    core::protocol::Meaning meaning = core::protocol::Meaning::Unrecognised;
    const char *key = "";  // the JSON "result" value
    const char *text = ""; // the line of text output
};

// One row for every mode result that carries no data.
std::span<const ResultWords> resultWordsTable();

// The row of meaning; nullptr when no row has it.
const ResultWords *resultWords(core::protocol::Meaning meaning);

} // namespace rfid::cli
