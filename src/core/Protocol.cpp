#include "Protocol.h"

#include <array>

namespace rfid::core::protocol {
namespace {

constexpr quint8 failed(quint8 code)
{
    return quint8(0xFF - code);
}

// Block, key type and the six key bytes of ReadBlock; WriteBlock adds the 16
// data bytes.
QByteArray blockParameters(const Parameters &p)
{
    QByteArray bytes;
    bytes.reserve(8 + p.data.size());
    bytes.append(char(p.block));
    bytes.append(char(p.keyType));
    bytes.append(p.key);
    return bytes;
}

QByteArray writeBlockParameters(const Parameters &p)
{
    return blockParameters(p) + p.data;
}

// The EEPROM address goes high byte first.
QByteArray addressBytes(quint16 address)
{
    QByteArray bytes;
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    return bytes;
}

QByteArray readEepromParameters(const Parameters &p)
{
    return addressBytes(p.address) + char(p.count);
}

QByteArray writeEepromParameters(const Parameters &p)
{
    return char(p.cover ? 1 : 0) + addressBytes(p.address) + p.data;
}

constexpr char kS50[] = {0x04, 0x00};
constexpr char kS70[] = {0x02, 0x00};

constexpr std::array kCardTypeReplies{
    ReplyRow{Meaning::CardS50, 0x04, false, QByteArrayView(kS50, 2), false, "S50"},
    ReplyRow{Meaning::CardS70, 0x04, false, QByteArrayView(kS70, 2), false, "S70"},
    ReplyRow{Meaning::NoCard, 0x02, true, {}, false, "no card"},
};
constexpr std::array kReadBlockReplies{
    ReplyRow{Meaning::BlockData, 0x12, false, {}, true, "block data"},
    ReplyRow{Meaning::ReadBlockFailed, 0x02, true, {}, false, "Fail to read"},
};
constexpr std::array kWriteBlockReplies{
    ReplyRow{Meaning::WriteBlockSuccess, 0x02, false, {}, false, "Success"},
    ReplyRow{Meaning::WriteBlockFailed, 0x02, true, {}, false, "Failed"},
};
constexpr std::array kReadEepromReplies{
    ReplyRow{Meaning::EepromData, 0, false, {}, true, "EEPROM data"},
    ReplyRow{Meaning::ReadEepromFailed, 0x02, true, {}, false, "Fail to read (EEPROM)"},
};
constexpr std::array kWriteEepromReplies{
    ReplyRow{Meaning::WriteEepromSuccess, 0x02, false, {}, false, "Success (EEPROM)"},
    ReplyRow{Meaning::WriteEepromFailed, 0x02, true, {}, false, "Failed (EEPROM)"},
};
constexpr std::array kEndFunctionReplies{
    ReplyRow{Meaning::EndFunctionDone, 0x02, false, {}, false, "EndFunction done"},
};

constexpr std::array kSerialNumberResults{
    ResultRow{Meaning::SerialNumber, 0, "serial number"},
};
constexpr std::array kAddResults{
    ResultRow{Meaning::AddSuccess, 0x03, "Add Success"},
    ResultRow{Meaning::UnableToAdd, 0xFC, "Unable to add"},
};
constexpr std::array kRemoveResults{
    ResultRow{Meaning::RemoveSuccess, 0x05, "Remove Success"},
    ResultRow{Meaning::UnableToRemove, 0xFA, "Unable to remove"},
};
constexpr std::array kCheckResults{
    ResultRow{Meaning::InList, 0x04, "Yes, in the list"},
    ResultRow{Meaning::NotInList, 0xFB, "No, not in the list"},
};

constexpr quint8 code(Code c)
{
    return quint8(c);
}

constexpr quint8 mode(ModeByte m)
{
    return quint8(m);
}

// Length bytes: 02 counts the length byte and the code; ReadBlock adds block,
// key type and six key bytes (0A); WriteBlock 16 data bytes more (1A);
// ReadEeprom two address bytes and the count (05); WriteEeprom n + 5.
const std::array<CommandRow, 10> kTable{{
    {Command::CardTypeRequest,
     "CardTypeRequest",
     code(Code::CardType),
     0x02,
     false,
     nullptr,
     kCardTypeReplies,
     0,
     {}},
    {Command::ReadBlock,
     "ReadBlock",
     code(Code::ReadBlock),
     0x0A,
     false,
     blockParameters,
     kReadBlockReplies,
     0,
     {}},
    {Command::WriteBlock,
     "WriteBlock",
     code(Code::WriteBlock),
     0x1A,
     false,
     writeBlockParameters,
     kWriteBlockReplies,
     0,
     {}},
    {Command::ReadEeprom,
     "ReadEeprom",
     code(Code::ReadEeprom),
     0x05,
     false,
     readEepromParameters,
     kReadEepromReplies,
     0,
     {}},
    {Command::WriteEeprom,
     "WriteEeprom",
     code(Code::WriteEeprom),
     0,
     false,
     writeEepromParameters,
     kWriteEepromReplies,
     0,
     {}},
    {Command::EndFunction,
     "EndFunction",
     code(Code::EndFunction),
     0x02,
     false,
     nullptr,
     kEndFunctionReplies,
     0,
     {}},
    {Command::SerialNumberMode,
     "SerialNumberMode",
     mode(ModeByte::SerialNumbers),
     0,
     true,
     nullptr,
     {},
     4,
     kSerialNumberResults},
    {Command::AddToListMode,
     "AddToListMode",
     mode(ModeByte::AddToList),
     0,
     true,
     nullptr,
     {},
     1,
     kAddResults},
    {Command::RemoveFromListMode,
     "RemoveFromListMode",
     mode(ModeByte::RemoveFromList),
     0,
     true,
     nullptr,
     {},
     1,
     kRemoveResults},
    {Command::CheckListMode,
     "CheckListMode",
     mode(ModeByte::CheckList),
     0,
     true,
     nullptr,
     {},
     1,
     kCheckResults},
}};

// Whether head (length, code) can begin a reply of this row of a command
// with code `commandCode`.
bool rowStarts(const ReplyRow &r, quint8 commandCode, quint8 length, quint8 codeByte)
{
    if (codeByte != (r.failure ? failed(commandCode) : commandCode))
        return false;
    return r.length == 0 ? length >= 3 : length == r.length;
}

bool rowFits(const ReplyRow &r, quint8 commandCode, QByteArrayView frame)
{
    if (frame.size() < 3 || quint8(frame[0]) != kHeader)
        return false;
    const quint8 length = quint8(frame[1]);
    if (!rowStarts(r, commandCode, length, quint8(frame[2])) || frame.size() != length + 1)
        return false;
    return r.fixed.isEmpty() || frame.sliced(3) == r.fixed;
}

} // namespace

std::span<const CommandRow> commandTable()
{
    return kTable;
}

const CommandRow &row(Command command)
{
    static const CommandRow none;
    for (const CommandRow &r : kTable) {
        if (r.command == command)
            return r;
    }
    return none;
}

QString commandName(Command command)
{
    return command == Command::None ? QStringLiteral("nothing")
                                    : QString::fromLatin1(row(command).name);
}

Command commandOfCode(quint8 codeByte, bool failure)
{
    for (const CommandRow &r : kTable) {
        if (!r.isMode && (failure ? failed(r.code) : r.code) == codeByte)
            return r.command;
    }
    return Command::None;
}

Command commandOfModeByte(quint8 byte)
{
    for (const CommandRow &r : kTable) {
        if (r.isMode && r.code == byte)
            return r.command;
    }
    return Command::None;
}

bool isFramed(Command command)
{
    return command != Command::None && !row(command).isMode;
}

bool isMode(Command command)
{
    return command != Command::None && row(command).isMode;
}

QByteArray frame(Command command, const Parameters &p)
{
    const CommandRow &r = row(command);
    if (r.isMode)
        return QByteArray(1, char(r.code));
    const QByteArray parameters = r.parameters ? r.parameters(p) : QByteArray();
    // L counts itself, the code and the parameters.
    const int length = int(parameters.size()) + 2;
    Q_ASSERT(length <= 0xFF);
    Q_ASSERT(r.length == 0 || r.length == length);
    QByteArray bytes;
    bytes.reserve(length + 1);
    bytes.append(char(kHeader));
    bytes.append(char(length));
    bytes.append(char(r.code));
    bytes.append(parameters);
    return bytes;
}

QByteArray cardTypeRequest()
{
    return frame(Command::CardTypeRequest);
}

QByteArray endFunction()
{
    return frame(Command::EndFunction);
}

Command modeCommand(Function function)
{
    switch (function) {
    case Function::CardSerialNumbers:
        return Command::SerialNumberMode;
    case Function::AddToList:
        return Command::AddToListMode;
    case Function::RemoveFromList:
        return Command::RemoveFromListMode;
    case Function::CheckList:
        return Command::CheckListMode;
    case Function::CardType:
    case Function::CardBlock:
    case Function::Eeprom:
        return Command::None;
    }
    return Command::None;
}

Function modeFunction(Command mode)
{
    for (const FunctionRow &row : kFunctions) {
        if (mode != Command::None && modeCommand(row.function) == mode)
            return row.function;
    }
    Q_ASSERT(false);
    return Function::CardSerialNumbers;
}

int replySize(Command command, quint8 length, quint8 codeByte)
{
    if (!isFramed(command))
        return 0;
    const CommandRow &r = row(command);
    for (const ReplyRow &reply : r.replies) {
        if (rowStarts(reply, r.code, length, codeByte))
            return length + 1;
    }
    return 0;
}

Meaning replyMeaning(Command command, QByteArrayView frame)
{
    if (!isFramed(command))
        return Meaning::Unrecognised;
    const CommandRow &r = row(command);
    for (const ReplyRow &reply : r.replies) {
        if (rowFits(reply, r.code, frame))
            return reply.meaning;
    }
    return Meaning::Unrecognised;
}

ReplyMatch matchReply(QByteArrayView frame)
{
    for (const CommandRow &r : kTable) {
        for (const ReplyRow &reply : r.replies) {
            if (rowFits(reply, r.code, frame))
                return {r.command, &reply};
        }
    }
    return {};
}

int largestReply(Command command, int count)
{
    if (!isFramed(command))
        return row(command).resultSize;
    // AB, L and code, then the data of the largest row.
    int largest = 0;
    for (const ReplyRow &reply : row(command).replies)
        largest = qMax(largest, reply.length == 0 ? count + 3 : reply.length + 1);
    return largest;
}

Meaning resultMeaning(Command mode, QByteArrayView result)
{
    const CommandRow &r = row(mode);
    if (!r.isMode || result.size() != r.resultSize)
        return Meaning::Unrecognised;
    if (r.resultSize > 1) // serial numbers: any four bytes
        return r.results.front().meaning;
    for (const ResultRow &res : r.results) {
        if (quint8(result[0]) == res.byte)
            return res.meaning;
    }
    return Meaning::Unrecognised;
}

QString words(Meaning meaning)
{
    for (const CommandRow &r : kTable) {
        for (const ReplyRow &reply : r.replies) {
            if (reply.meaning == meaning)
                return QString::fromLatin1(reply.words);
        }
        for (const ResultRow &res : r.results) {
            if (res.meaning == meaning)
                return QString::fromLatin1(res.words);
        }
    }
    return {};
}

} // namespace rfid::core::protocol
