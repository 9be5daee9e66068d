#pragma once

namespace rfid::core {

// The seven functions of the module, in the order of the main window's
// function buttons (Card Type, Card SN, Add2List, ReMovList, IfInList,
// W/R Card, W/R EEP).
enum class Function {
    CardType,
    CardSerialNumbers,
    AddToList,
    RemoveFromList,
    CheckList,
    CardBlock,
    Eeprom,
};

// The four functions that put the module in a mode in which it reports each
// card presented.
constexpr bool isReportingMode(Function function)
{
    return function == Function::CardSerialNumbers || function == Function::AddToList ||
           function == Function::RemoveFromList || function == Function::CheckList;
}

} // namespace rfid::core
