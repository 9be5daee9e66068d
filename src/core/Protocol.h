#pragma once

#include "Function.h"

#include <QString>
#include <QStringView>

// The reader module's commands and replies as hex text. A frame is AB, the
// length L (the bytes from the length byte to the end, itself included), the
// command code, then parameters (command) or result data (reply). A mode
// command is one byte with no frame. On failure a reply's code byte is the
// complement FF - code of the command's code.
//
// Command texts go out through the hex sender, which trims them, folds runs of
// spaces and reads every token as one byte, so a one-digit token is a byte
// below 10. Reply texts are what formatBytes(bytes, true) makes of the bytes
// read: they are compared whole and case-sensitively, trailing space included,
// or by their length in characters (three a byte).
namespace rfid::core::protocol {

inline constexpr QStringView kCardTypeRequest = u"AB 02 01";
inline constexpr QStringView kEndFunction = u"AB 02 10";

// Mode commands of the four reporting functions.
inline constexpr QStringView kSerialNumberMode = u"02";
inline constexpr QStringView kAddToListMode = u"03";
inline constexpr QStringView kRemoveFromListMode = u"05";
inline constexpr QStringView kCheckListMode = u"04";

// Frame heads the parameter tokens are appended to.
inline constexpr QStringView kReadBlockHead = u"AB 0A 03 ";  // L 0A: + block, key type, 6 key
inline constexpr QStringView kWriteBlockHead = u"AB 1A 04 "; // L 1A: as ReadBlock + 16 data
inline constexpr QStringView kReadEepromHead = u"AB 05 09 "; // L 05: + address hi lo, count
inline constexpr QStringView kWriteEepromHead = u"AB ";      // then L = n + 5
inline constexpr QStringView kWriteEepromCode = u" 0A ";     // then cover, address, n data
inline constexpr QStringView kCoverOn = u"01 ";
inline constexpr QStringView kCoverOff = u"00 ";

// Key type tokens of the block frames.
inline constexpr QStringView kKeyA = u"00";
inline constexpr QStringView kKeyB = u"01";

// Header, length and code come before the data of a ReadBlock or ReadEeprom
// reply.
inline constexpr int kReplyHeadBytes = 3;

// The mode command of a reporting function; empty for any other function.
QStringView modeCommand(Function function);

// "AB 0A 03 " block " " keyType " " key. block and key are trimmed of spaces,
// so a field's text can be passed as it is; the block is read as hex digits.
QString readBlock(QStringView block, QStringView keyType, QStringView key);

// "AB 1A 04 " block " " keyType " " key " " data. block is the block number's
// token as the caller composed it (hex digits, one digit below 10); key is
// trimmed of spaces; data is the hex text of the 16 data bytes without its
// trailing space.
QString writeBlock(QStringView block, QStringView keyType, QStringView key, QStringView data);

// "AB 05 09 " address " " count, both trimmed of spaces: the address as two
// tokens, high byte first, and the count as one.
QString readEeprom(QStringView address, QStringView count);

// "AB " length " 0A " cover address data. address and data are taken as they
// are: an address typed through the hex entry filter ends in the space that
// separates it from the data.
QString writeEeprom(QStringView length, bool cover, QStringView address, QStringView data);

// The WriteEeprom length token for n data bytes: n + 5 in upper-case hex
// without leading zeros (4 bytes give "9"). From 251 bytes on it has three
// digits, which the hex sender refuses as not a byte.
QString writeEepromLength(int dataBytes);

enum class CardType { Unknown, S50, S70 };
enum class ReadReply { None, Data, Failed };
enum class WriteReply { None, Success, Failed };
enum class ModeReport {
    None,
    SerialNumber, // Card SN: a four-byte serial number, shown as its reply text
    AddSuccess,
    UnableToAdd,
    DeleteSuccess,
    UnableToDelete,
    Yes, // the card is in the module's list
    No,
};

// "AB 04 01 04 00 " S50, "AB 04 01 02 00 " S70, anything else Unknown.
CardType cardType(QStringView reply);

// "AB 12 03 " and the 16 bytes of the block (19 bytes, 57 characters) is the
// block; "AB 02 FC " failed. Any other head, a noise byte in front included,
// is no reply.
ReadReply readBlockReply(QStringView reply);

// "AB 02 04 " written, "AB 02 FB " not.
WriteReply writeBlockReply(QStringView reply);

// "AB ", the length n + 2, "09 " and n >= 1 bytes read is data, its length
// byte matching the bytes that came; "AB 02 F6 " failed.
ReadReply readEepromReply(QStringView reply);

// "AB 02 0A " written, "AB 02 F5 " not.
WriteReply writeEepromReply(QStringView reply);

// What one poll read while the mode of a reporting function runs: Card SN,
// any 12 characters; Add2List, "03 " or "FC "; ReMovList, "05 " or "FA ";
// IfInList, "04 " or "FB ". None for any other function.
ModeReport modeReport(Function function, QStringView reply);

} // namespace rfid::core::protocol
