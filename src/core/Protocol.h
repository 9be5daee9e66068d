#pragma once

#include "Function.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <span>

// The reader module's commands and replies, as bytes. A frame is AB, the
// length L (the bytes from the length byte to the end, itself included), the
// command code, then parameters (command) or result data (reply). A mode
// command is one byte with no frame. On failure a reply's code byte is the
// complement FF - code of the command's code.
//
// Every command is one row of one table (commandTable()): its name, its code
// or mode byte, its length byte, how its parameters are laid out and the
// replies it may get, each with its meaning, whether it is a refusal and the
// card it names. The windows, rfidtool-cli and the protocol decoder all build
// and recognise frames from that table; each keeps its own words for a
// meaning.
namespace rfid::core::protocol {

inline constexpr quint8 kHeader = 0xAB;
// Header, length and code come before the data of a ReadBlock or ReadEeprom
// reply.
inline constexpr int kReplyHeadBytes = 3;

// Code bytes of the framed commands.
enum class Code : quint8 {
    CardType = 0x01,
    ReadBlock = 0x03,
    WriteBlock = 0x04,
    ReadEeprom = 0x09,
    WriteEeprom = 0x0A,
    EndFunction = 0x10,
};

// Bytes of the mode commands.
enum class ModeByte : quint8 {
    SerialNumbers = 0x02,
    AddToList = 0x03,
    CheckList = 0x04,
    RemoveFromList = 0x05,
};

enum class Command {
    None, // nothing sent yet, or not known
    CardTypeRequest,
    ReadBlock,
    WriteBlock,
    ReadEeprom,
    WriteEeprom,
    EndFunction,
    SerialNumberMode,
    AddToListMode,
    RemoveFromListMode,
    CheckListMode,
};

// What a reply or a mode's result says.
enum class Meaning {
    Unrecognised,
    Command, // a command to the module (decoder only)
    CardS50,
    CardS70,
    NoCard, // AB 02 FE: the CardTypeRequest failed
    BlockData,
    ReadBlockFailed,
    WriteBlockSuccess,
    WriteBlockFailed,
    EepromData,
    ReadEepromFailed,
    WriteEepromSuccess,
    WriteEepromFailed,
    EndFunctionDone,
    SerialNumber,
    AddSuccess,
    UnableToAdd,
    RemoveSuccess,
    UnableToRemove,
    InList,
    NotInList,
};

enum class KeyType : quint8 { A = 0x00, B = 0x01 };

// The parameters a command frame may carry; each command takes the ones its
// row names.
struct Parameters
{
    quint8 block = 0;
    KeyType keyType = KeyType::A;
    QByteArray key = {};  // six bytes
    QByteArray data = {}; // WriteBlock: 16 bytes; WriteEeprom: 1 to 250 bytes
    quint16 address = 0;
    quint8 count = 0; // ReadEeprom
    bool cover = false;
};

// The card a CardTypeRequest reply names.
enum class CardType { None, S50, S70 };

// One reply a command may get. A framed reply is AB, length, then the
// command's code (or its complement on a refusal), then `fixed` bytes; a data
// reply carries L - 2 bytes of data instead.
struct ReplyRow
{
    Meaning meaning = Meaning::Unrecognised;
    quint8 length = 0; // the length byte; 0: any n + 2 with n >= 1 data bytes
    // The module did not do what was asked: its code byte is the complement
    // FF - code of the command's code.
    bool refusal = false;
    QByteArrayView fixed = {}; // result bytes after the code that the row requires
    bool data = false;         // the bytes after the code are the data
    CardType card = CardType::None;
    const char *words = ""; // the reply as the decoder and the trace read it
};

// One mode result of the mode's resultSize bytes.
struct ResultRow
{
    Meaning meaning = Meaning::Unrecognised;
    quint8 byte = 0;   // a one-byte result: the byte
    bool data = false; // any result is this one, and its bytes are the data
    // The module did not do to the card what the mode asks.
    bool refusal = false;
    const char *words = ""; // the result as the decoder and the trace read it
};

struct CommandRow
{
    Command command = Command::None;
    const char *name = "";
    // Framed commands: the code byte and the length byte (0: L = n + 5 of
    // WriteEeprom). Mode commands: isMode and the mode byte.
    quint8 code = 0;
    quint8 length = 0;
    bool isMode = false;
    // Builds the parameter bytes of a framed command, in frame order.
    QByteArray (*parameters)(const Parameters &) = nullptr;
    std::span<const ReplyRow> replies = {};
    // Modes: the function whose results the mode reports, the size of one
    // result and the results it may give.
    std::optional<Function> function = {};
    int resultSize = 0;
    std::span<const ResultRow> results = {};
};

// Every command, one row each, in the order of Command (None excepted).
std::span<const CommandRow> commandTable();
const CommandRow &row(Command command);

// The command's name as the protocol calls it ("ReadEeprom"); "nothing" for
// None.
QString commandName(Command command);
// The framed command of a code byte, or of its complement when failure is
// set; None when no command has it.
Command commandOfCode(quint8 code, bool failure = false);
Command commandOfModeByte(quint8 byte);
bool isFramed(Command command);
bool isMode(Command command);

// The frame of a framed command: AB, L, code and the parameters its row
// builds from p, named where they are given (frame(Command::WriteEeprom,
// {.data = bytes, .address = 0x0010, .cover = true})). A WriteEeprom carries
// 1 to 250 data bytes: its length byte n + 5 must fit in one byte. Mode
// commands are their one byte.
QByteArray frame(Command command, const Parameters &p = {});

QByteArray cardTypeRequest();
QByteArray endFunction();

// The mode command of a reporting function; None for any other function.
Command modeCommand(Function function);
Function modeFunction(Command mode);

// The whole size of a reply to `command` whose head (AB) is followed by
// length and code, when some reply row of the command starts that way;
// 0 when none does.
int replySize(Command command, quint8 length, quint8 code);

// What a whole reply frame means as an answer to `command`; Unrecognised
// when no row of the command fits it exactly.
Meaning replyMeaning(Command command, QByteArrayView frame);

// The command whose replies include this exact frame, and the row; None
// when no command's reply fits.
struct ReplyMatch
{
    Command command = Command::None;
    const ReplyRow *row = nullptr;
};
ReplyMatch matchReply(QByteArrayView frame);

// The largest reply a command can get, in bytes (for a ReadEeprom the data
// of count bytes); used to bound the wait for a reply that has not begun.
int largestReply(Command command, int count = 0);

// A mode's result of resultSize bytes.
Meaning resultMeaning(Command mode, QByteArrayView result);

// The facts of a meaning, from the row that has it. The front ends keep
// their own words for it.
//
// The reading of a meaning, as the decoder and the trace say it.
QString words(Meaning meaning);
// Whether the module refused the command, or did not do to the card what a
// mode asks.
bool isRefusal(Meaning meaning);
// Whether the reply or result carries data: a block, EEPROM bytes, a serial
// number.
bool carriesData(Meaning meaning);
// The card a reply names; None for every meaning but a card type.
CardType cardType(Meaning meaning);
// Every meaning a reply or a mode result may have, once each, in table order.
QList<Meaning> replyMeanings();

} // namespace rfid::core::protocol
