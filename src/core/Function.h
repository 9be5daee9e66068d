#pragma once

namespace rfid::core {

// The functions of the module. The main window shows a button for each; the
// protocol table says which mode command reports for which function.
enum class Function {
    CardType,
    CardSerialNumbers,
    AddToList,
    RemoveFromList,
    CheckList,
    CardBlock,
    Eeprom,
};

} // namespace rfid::core
