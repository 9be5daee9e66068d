#pragma once

#include "core/Function.h"

#include <QtGlobal>
#include <array>
#include <cstddef>

namespace rfid::app {

// One function button of the main window.
struct FunctionButton
{
    core::Function function;
    const char *caption;    // the button's text and accessible name; translated in the
                            // context "rfid::app::FunctionButton"
    const char *objectName; // Command4_<index>: the control array it belongs to
};

// The function buttons in their order on the main window: left to right, then
// down, two to a row. What each function runs is FunctionDispatcher::run().
// The captions are verbatim, misspellings and all ("ReMovList", "IfInList"):
// users, tests and docs/names.md know the buttons by them.
inline constexpr std::array kFunctionButtons{
    FunctionButton{.function = core::Function::CardType,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "Card Type"),
                   .objectName = "Command4_0"},
    FunctionButton{.function = core::Function::CardSerialNumbers,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "Card SN"),
                   .objectName = "Command4_1"},
    FunctionButton{.function = core::Function::AddToList,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "Add2List"),
                   .objectName = "Command4_2"},
    FunctionButton{.function = core::Function::RemoveFromList,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "ReMovList"),
                   .objectName = "Command4_3"},
    FunctionButton{.function = core::Function::CheckList,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "IfInList"),
                   .objectName = "Command4_4"},
    FunctionButton{.function = core::Function::CardBlock,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "W/R Card"),
                   .objectName = "Command4_5"},
    FunctionButton{.function = core::Function::Eeprom,
                   .caption = QT_TRANSLATE_NOOP("rfid::app::FunctionButton", "W/R EEP"),
                   .objectName = "Command4_6"},
};

// The place of function in kFunctionButtons (its button's index).
constexpr std::size_t functionButtonIndex(core::Function function)
{
    for (std::size_t i = 0; i < kFunctionButtons.size(); ++i) {
        if (kFunctionButtons[i].function == function)
            return i;
    }
    return kFunctionButtons.size();
}

} // namespace rfid::app
