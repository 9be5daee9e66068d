#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>

namespace rfid::core {

// The functions of the module. Their order on the main window is the
// order of kFunctions below, not of this enum.
enum class Function {
    CardType,
    CardSerialNumbers,
    AddToList,
    RemoveFromList,
    CheckList,
    CardBlock,
    Eeprom,
};

// One function button of the main window.
struct FunctionRow
{
    Function function;
    const char *caption;    // the button's text and accessible name, as the design writes it;
                            // translated in the context "rfid::core::Function"
    const char *designName; // the button's objectName (the design's control array Command4)
};

// The function buttons in their order on the main window: left to right, then
// down, two to a row. What each function runs is FunctionDispatcher::run().
// The captions are the design's, verbatim ("ReMovList", "IfInList"): tests and
// docs/names.md find the buttons by them.
inline constexpr std::array kFunctions{
    FunctionRow{Function::CardType, QT_TRANSLATE_NOOP("rfid::core::Function", "Card Type"),
                "Command4_0"},
    FunctionRow{Function::CardSerialNumbers, QT_TRANSLATE_NOOP("rfid::core::Function", "Card SN"),
                "Command4_1"},
    FunctionRow{Function::AddToList, QT_TRANSLATE_NOOP("rfid::core::Function", "Add2List"),
                "Command4_2"},
    FunctionRow{Function::RemoveFromList, QT_TRANSLATE_NOOP("rfid::core::Function", "ReMovList"),
                "Command4_3"},
    FunctionRow{Function::CheckList, QT_TRANSLATE_NOOP("rfid::core::Function", "IfInList"),
                "Command4_4"},
    FunctionRow{Function::CardBlock, QT_TRANSLATE_NOOP("rfid::core::Function", "W/R Card"),
                "Command4_5"},
    FunctionRow{Function::Eeprom, QT_TRANSLATE_NOOP("rfid::core::Function", "W/R EEP"),
                "Command4_6"},
};

// The place of function in kFunctions (its button's index).
constexpr std::size_t functionIndex(Function function)
{
    for (std::size_t i = 0; i < kFunctions.size(); ++i) {
        if (kFunctions[i].function == function)
            return i;
    }
    return kFunctions.size();
}

} // namespace rfid::core
