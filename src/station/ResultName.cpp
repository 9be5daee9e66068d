/*
 * Names mode results from one constant table, which resultName() searches row by row and
 * resultNames() hands out whole.
 */
#include "ResultName.h"

#include <array>

namespace rfid::station {
namespace {

using core::protocol::Meaning;

constexpr std::array kNames{
    ResultName{.meaning = Meaning::SerialNumber, .name = "a serial number"},
    ResultName{.meaning = Meaning::AddSuccess, .name = "added"},
    ResultName{.meaning = Meaning::UnableToAdd, .name = "not added"},
    ResultName{.meaning = Meaning::RemoveSuccess, .name = "removed"},
    ResultName{.meaning = Meaning::UnableToRemove, .name = "not removed"},
    ResultName{.meaning = Meaning::InList, .name = "listed"},
    ResultName{.meaning = Meaning::NotInList, .name = "not listed"},
};

} // namespace

// The span stays valid for the whole program, since the table it points into has static storage.
std::span<const ResultName> resultNames()
{
    return kNames;
}

QString resultName(Meaning meaning)
{
    for (const ResultName &row : kNames) {
        if (row.meaning == meaning)
            return QString::fromLatin1(row.name);
    }
    // Reached by a meaning without a row, such as Unrecognised.
    return QStringLiteral("a result of another mode");
}

} // namespace rfid::station
