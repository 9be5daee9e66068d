/*
 * Builds the byte sequences sent to the reader and recognises what comes back, both from one table
 * of commands. A framed command goes out as header, length, code and parameters and is answered by
 * a frame matched against its reply rows; a mode command is a single byte whose results are
 * matched against its result rows. A receiver can ask replySize() for the expected size once it
 * has length and code, then pass the complete frame to replyMeaning(). The questions about a
 * meaning (its words, whether it refuses, whether it carries data) are answered from the same
 * rows, so a new reply needs only a new row.
 */
#include "Protocol.h"

#include <array>

namespace rfid::core::protocol {
namespace {

// A refusal carries the complement of the command's code: a code of 10 would be refused with EF.
// Applying the function twice gives the code back.
constexpr quint8 failed(quint8 code)
{
    return quint8(0xFF - code);
}

// Block, key type and the six key bytes of ReadBlock; WriteBlock adds the 16
// data bytes.
QByteArray blockParameters(const Parameters &p)
{
    // Nothing here checks the key's size. With six key bytes the parameters are 8 bytes and the
    // frame length 0A; another size breaks the length that the table states and frame() asserts.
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
    // The cover flag goes first, as 1 or 0, then the address and the data: 3 + n bytes, which with
    // the length byte and the code makes n + 5.
    return char(p.cover ? 1 : 0) + addressBytes(p.address) + p.data;
}

// The reply rows hold views of these two arrays, so they need static storage. The rows give the
// size 2 explicitly because a view made from a char array alone would stop at the 00.
constexpr char kS50[] = {0x04, 0x00};
constexpr char kS70[] = {0x02, 0x00};

// The two card rows have the same length and code and differ only in their fixed bytes. A reply
// with any other two bytes fits no row and is Unrecognised.
constexpr std::array kCardTypeReplies{
    ReplyRow{.meaning = Meaning::CardS50,
             .length = 0x04,
             .fixed = QByteArrayView(kS50, 2),
             .card = CardType::S50,
             .words = "S50"},
    ReplyRow{.meaning = Meaning::CardS70,
             .length = 0x04,
             .fixed = QByteArrayView(kS70, 2),
             .card = CardType::S70,
             .words = "S70"},
    ReplyRow{.meaning = Meaning::NoCard, .length = 0x02, .refusal = true, .words = "no card"},
};
// Length 12 is the length byte, the code and 16 data bytes.
constexpr std::array kReadBlockReplies{
    ReplyRow{.meaning = Meaning::BlockData, .length = 0x12, .data = true, .words = "block data"},
    ReplyRow{.meaning = Meaning::ReadBlockFailed,
             .length = 0x02,
             .refusal = true,
             .words = "Fail to read"},
};
constexpr std::array kWriteBlockReplies{
    ReplyRow{.meaning = Meaning::WriteBlockSuccess, .length = 0x02, .words = "Success"},
    ReplyRow{
        .meaning = Meaning::WriteBlockFailed, .length = 0x02, .refusal = true, .words = "Failed"},
};
// Length 0 in the first row stands for a variable length: the reply holds as many bytes as were
// read.
constexpr std::array kReadEepromReplies{
    ReplyRow{.meaning = Meaning::EepromData, .length = 0, .data = true, .words = "EEPROM data"},
    ReplyRow{.meaning = Meaning::ReadEepromFailed,
             .length = 0x02,
             .refusal = true,
             .words = "Fail to read (EEPROM)"},
};
constexpr std::array kWriteEepromReplies{
    ReplyRow{.meaning = Meaning::WriteEepromSuccess, .length = 0x02, .words = "Success (EEPROM)"},
    ReplyRow{.meaning = Meaning::WriteEepromFailed,
             .length = 0x02,
             .refusal = true,
             .words = "Failed (EEPROM)"},
};
// There is no refusal row, so a reply with the complemented code is not recognised for this
// command.
constexpr std::array kEndFunctionReplies{
    ReplyRow{.meaning = Meaning::EndFunctionDone, .length = 0x02, .words = "EndFunction done"},
};

// A data row matches on size alone: any four bytes are a serial number, so its byte field is not
// compared.
constexpr std::array kSerialNumberResults{
    ResultRow{.meaning = Meaning::SerialNumber, .data = true, .words = "serial number"},
};
constexpr std::array kAddResults{
    ResultRow{.meaning = Meaning::AddSuccess, .byte = 0x03, .words = "Add Success"},
    ResultRow{
        .meaning = Meaning::UnableToAdd, .byte = 0xFC, .refusal = true, .words = "Unable to add"},
};
constexpr std::array kRemoveResults{
    ResultRow{.meaning = Meaning::RemoveSuccess, .byte = 0x05, .words = "Remove Success"},
    ResultRow{.meaning = Meaning::UnableToRemove,
              .byte = 0xFA,
              .refusal = true,
              .words = "Unable to remove"},
};
// A card that is not in the list is an answer, not a refusal.
constexpr std::array kCheckResults{
    ResultRow{.meaning = Meaning::InList, .byte = 0x04, .words = "Yes, in the list"},
    ResultRow{.meaning = Meaning::NotInList, .byte = 0xFB, .words = "No, not in the list"},
};

constexpr quint8 code(Code c)
{
    return quint8(c);
}

// Mode bytes share the code field of CommandRow with the frame codes. Lookups by value must
// therefore test isMode as well, or a byte of one kind could find a row of the other.
constexpr quint8 mode(ModeByte m)
{
    return quint8(m);
}

// Length bytes: 02 counts the length byte and the code; ReadBlock adds block,
// key type and six key bytes (0A); WriteBlock 16 data bytes more (1A);
// ReadEeprom two address bytes and the count (05); WriteEeprom n + 5.
const std::array kTable{
    CommandRow{.command = Command::CardTypeRequest,
               .name = "CardTypeRequest",
               .code = code(Code::CardType),
               .length = 0x02,
               .replies = kCardTypeReplies},
    CommandRow{.command = Command::ReadBlock,
               .name = "ReadBlock",
               .code = code(Code::ReadBlock),
               .length = 0x0A,
               .parameters = blockParameters,
               .replies = kReadBlockReplies},
    CommandRow{.command = Command::WriteBlock,
               .name = "WriteBlock",
               .code = code(Code::WriteBlock),
               .length = 0x1A,
               .parameters = writeBlockParameters,
               .replies = kWriteBlockReplies},
    CommandRow{.command = Command::ReadEeprom,
               .name = "ReadEeprom",
               .code = code(Code::ReadEeprom),
               .length = 0x05,
               .parameters = readEepromParameters,
               .replies = kReadEepromReplies},
    CommandRow{.command = Command::WriteEeprom,
               .name = "WriteEeprom",
               .code = code(Code::WriteEeprom),
               .length = 0,
               .parameters = writeEepromParameters,
               .replies = kWriteEepromReplies},
    CommandRow{.command = Command::EndFunction,
               .name = "EndFunction",
               .code = code(Code::EndFunction),
               .length = 0x02,
               .replies = kEndFunctionReplies},
    CommandRow{.command = Command::SerialNumberMode,
               .name = "SerialNumberMode",
               .code = mode(ModeByte::SerialNumbers),
               .isMode = true,
               .function = Function::CardSerialNumbers,
               .resultSize = 4,
               .results = kSerialNumberResults},
    CommandRow{.command = Command::AddToListMode,
               .name = "AddToListMode",
               .code = mode(ModeByte::AddToList),
               .isMode = true,
               .function = Function::AddToList,
               .resultSize = 1,
               .results = kAddResults},
    CommandRow{.command = Command::RemoveFromListMode,
               .name = "RemoveFromListMode",
               .code = mode(ModeByte::RemoveFromList),
               .isMode = true,
               .function = Function::RemoveFromList,
               .resultSize = 1,
               .results = kRemoveResults},
    CommandRow{.command = Command::CheckListMode,
               .name = "CheckListMode",
               .code = mode(ModeByte::CheckList),
               .isMode = true,
               .function = Function::CheckList,
               .resultSize = 1,
               .results = kCheckResults},
};

// Whether head (length, code) can begin a reply of this row of a command
// with code `commandCode`.
bool rowStarts(const ReplyRow &r, quint8 commandCode, quint8 length, quint8 codeByte)
{
    // The refusal flag selects which code the row expects, so a success row and a refusal row of
    // equal length, as WriteBlock has, are told apart by this byte.
    if (codeByte != (r.refusal ? failed(commandCode) : commandCode))
        return false;
    // A variable reply needs at least one data byte, hence 3: length byte, code and data. A bare
    // length of 02 with the success code is not EEPROM data.
    return r.length == 0 ? length >= 3 : length == r.length;
}

bool rowFits(const ReplyRow &r, quint8 commandCode, QByteArrayView frame)
{
    // This test comes first because the lines below read bytes 1 and 2.
    if (frame.size() < 3 || quint8(frame[0]) != kHeader)
        return false;
    const quint8 length = quint8(frame[1]);
    // The length byte does not count the header, so a frame is one byte longer than it says:
    // length 12 needs 19 bytes. A frame with bytes missing or left over does not fit.
    if (!rowStarts(r, commandCode, length, quint8(frame[2])) || frame.size() != length + 1)
        return false;
    return r.fixed.isEmpty() || frame.sliced(3) == r.fixed;
}

// The facts of a meaning as its reply or result row gives them; a meaning of
// no row (Unrecognised, Command) has none of them.
ReplyRow factsOf(Meaning meaning)
{
    // The first row with the meaning wins, so a meaning used in several rows must have the same
    // facts in all of them. Result rows are copied into the reply form, which leaves the card type
    // at its default.
    for (const CommandRow &r : kTable) {
        for (const ReplyRow &reply : r.replies) {
            if (reply.meaning == meaning)
                return reply;
        }
        for (const ResultRow &res : r.results) {
            if (res.meaning == meaning)
                return {.meaning = res.meaning,
                        .refusal = res.refusal,
                        .data = res.data,
                        .words = res.words};
        }
    }
    return {};
}

} // namespace

std::span<const CommandRow> commandTable()
{
    return kTable;
}

const CommandRow &row(Command command)
{
    // Static, so that the reference returned for a command without a row stays valid after the
    // call.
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

// With failure set, the byte is compared with each command's complemented code. Mode rows are
// passed over, since their bytes never stand in a frame.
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
    // None is excluded by name because row() answers it too, with the empty row.
    return command != Command::None && !row(command).isMode;
}

bool isMode(Command command)
{
    return command != Command::None && row(command).isMode;
}

// For a mode command the parameters are ignored and the result is the bare mode byte, without
// header or length. ReadEeprom shows the framed case: two address bytes and the count are 3
// parameter bytes, the length is 05 and the frame has 6 bytes.
QByteArray frame(Command command, const Parameters &p)
{
    const CommandRow &r = row(command);
    if (r.isMode)
        return QByteArray(1, char(r.code));
    const QByteArray parameters = r.parameters ? r.parameters(p) : QByteArray();
    // L counts itself, the code and the parameters.
    const int length = int(parameters.size()) + 2;
    // The length must fit in one byte, so parameters may take at most 253 bytes; for WriteEeprom
    // that leaves 250 data bytes after the flag and the address.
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
    for (const CommandRow &r : kTable) {
        if (r.isMode && r.function == function)
            return r.command;
    }
    return Command::None;
}

Function modeFunction(Command mode)
{
    const CommandRow &r = row(mode);
    // The caller must pass a mode command. Where assertions are compiled out, a row without a
    // function yields CardSerialNumbers.
    Q_ASSERT(r.isMode && r.function);
    return r.function.value_or(Function::CardSerialNumbers);
}

// Gives the size of the whole frame, header included, or 0 when these two bytes cannot begin a
// reply to this command. For ReadBlock, length 12 with its code gives 19 and length 02 with the
// complemented code gives 3. Fixed bytes are not looked at yet; replyMeaning() tests them on the
// complete frame.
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

// Matches without knowing which command was sent, so the first fitting row in table order decides.
// The pointer in the result refers to the static reply rows and stays valid.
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
    // count matters only for a row of variable length: ReadEeprom with a count of 16 gives 19, the
    // larger of 16 + 3 and the 3 bytes of its refusal. ReadBlock gives 19 whatever the count.
    for (const ReplyRow &reply : row(command).replies)
        largest = qMax(largest, reply.length == 0 ? count + 3 : reply.length + 1);
    return largest;
}

Meaning resultMeaning(Command mode, QByteArrayView result)
{
    const CommandRow &r = row(mode);
    // The size test also guards result[0] below, as each mode in the table has a result of at
    // least one byte.
    if (!r.isMode || result.size() != r.resultSize)
        return Meaning::Unrecognised;
    for (const ResultRow &res : r.results) {
        if (res.data || quint8(result[0]) == res.byte)
            return res.meaning;
    }
    return Meaning::Unrecognised;
}

QString words(Meaning meaning)
{
    return QString::fromLatin1(factsOf(meaning).words);
}

bool isRefusal(Meaning meaning)
{
    return factsOf(meaning).refusal;
}

bool carriesData(Meaning meaning)
{
    return factsOf(meaning).data;
}

CardType cardType(Meaning meaning)
{
    return factsOf(meaning).card;
}

// Follows the table's order. Meanings that belong to no row, such as Unrecognised, are not in the
// list.
QList<Meaning> replyMeanings()
{
    QList<Meaning> meanings;
    for (const CommandRow &r : kTable) {
        for (const ReplyRow &reply : r.replies)
            meanings.append(reply.meaning);
        for (const ResultRow &result : r.results)
            meanings.append(result.meaning);
    }
    return meanings;
}

} // namespace rfid::core::protocol
