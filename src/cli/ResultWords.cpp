#include "ResultWords.h"

#include <array>

namespace rfid::cli {
namespace {

using core::protocol::Meaning;

constexpr std::array kResultWords{
    ResultWords{.meaning = Meaning::AddSuccess, .key = "added", .text = "added"},
    ResultWords{.meaning = Meaning::UnableToAdd,
                .key = "not added",
                .text = "not added (already listed, or the list is full)"},
    ResultWords{.meaning = Meaning::RemoveSuccess, .key = "removed", .text = "removed"},
    ResultWords{.meaning = Meaning::UnableToRemove,
                .key = "not removed",
                .text = "not removed (not listed)"},
    ResultWords{.meaning = Meaning::InList, .key = "listed", .text = "in the list"},
    ResultWords{.meaning = Meaning::NotInList, .key = "not listed", .text = "not in the list"},
};

} // namespace

std::span<const ResultWords> resultWordsTable()
{
    return kResultWords;
}

const ResultWords *resultWords(Meaning meaning)
{
    for (const ResultWords &row : kResultWords) {
        if (row.meaning == meaning)
            return &row;
    }
    return nullptr;
}

} // namespace rfid::cli
