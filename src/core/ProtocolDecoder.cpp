#include "ProtocolDecoder.h"

#include "Function.h"
#include "HexText.h"
#include "Protocol.h"

#include <QStringList>

namespace rfid::core::decoder {
namespace {

namespace proto = rfid::core::protocol;
using rfid::core::Function;

constexpr quint8 kHeader = 0xAB;

// Codes and length bytes of the framed commands and the bytes of the mode
// commands, read from the literals the windows compose their frames from.
struct Wire
{
    quint8 cardTypeCode, readBlockCode, writeBlockCode, readEepromCode, writeEepromCode,
        endFunctionCode;
    quint8 cardTypeLength, readBlockLength, writeBlockLength, readEepromLength, endFunctionLength;
    quint8 serialNumberMode, addMode, removeMode, checkMode;
};

quint8 byteAt(QStringView text, int index)
{
    return quint8(parseHexBytes(text).at(index));
}

const Wire &wire()
{
    static const Wire w{
        byteAt(proto::kCardTypeRequest, 2), byteAt(proto::kReadBlockHead, 2),
        byteAt(proto::kWriteBlockHead, 2),  byteAt(proto::kReadEepromHead, 2),
        byteAt(proto::kWriteEepromCode, 0), byteAt(proto::kEndFunction, 2),
        byteAt(proto::kCardTypeRequest, 1), byteAt(proto::kReadBlockHead, 1),
        byteAt(proto::kWriteBlockHead, 1),  byteAt(proto::kReadEepromHead, 1),
        byteAt(proto::kEndFunction, 1),     byteAt(proto::kSerialNumberMode, 0),
        byteAt(proto::kAddToListMode, 0),   byteAt(proto::kRemoveFromListMode, 0),
        byteAt(proto::kCheckListMode, 0),
    };
    return w;
}

// Hex text without the trailing space, and with no length limit (a raw send
// may be long).
QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

QString hexByte(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString address(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

Frame unrecognised(QByteArrayView run, QString reason)
{
    Frame f;
    f.size = run.size();
    f.text = std::move(reason);
    return f;
}

Frame recognised(qsizetype size, Meaning meaning, Command command, QString text)
{
    Frame f;
    f.size = size;
    f.meaning = meaning;
    f.command = command;
    f.text = std::move(text);
    return f;
}

// Command codes of the frames, for naming a frame whose length is wrong.
Command commandOfCode(quint8 code)
{
    const Wire &w = wire();
    if (code == w.cardTypeCode)
        return Command::CardTypeRequest;
    if (code == w.readBlockCode)
        return Command::ReadBlock;
    if (code == w.writeBlockCode)
        return Command::WriteBlock;
    if (code == w.readEepromCode)
        return Command::ReadEeprom;
    if (code == w.writeEepromCode)
        return Command::WriteEeprom;
    if (code == w.endFunctionCode)
        return Command::EndFunction;
    return Command::None;
}

// The reporting function a mode command starts.
std::optional<Function> modeFunction(Command mode)
{
    switch (mode) {
    case Command::SerialNumberMode:
        return Function::CardSerialNumbers;
    case Command::AddToListMode:
        return Function::AddToList;
    case Command::RemoveFromListMode:
        return Function::RemoveFromList;
    case Command::CheckListMode:
        return Function::CheckList;
    default:
        return std::nullopt;
    }
}

Command modeOfByte(quint8 byte)
{
    const Wire &w = wire();
    if (byte == w.serialNumberMode)
        return Command::SerialNumberMode;
    if (byte == w.addMode)
        return Command::AddToListMode;
    if (byte == w.removeMode)
        return Command::RemoveFromListMode;
    if (byte == w.checkMode)
        return Command::CheckListMode;
    return Command::None;
}

// AB and the length byte, checked; the frame's size, or an unrecognised run.
struct Framing
{
    qsizetype size = 0;
    std::optional<Frame> refused;
};

Framing frameOf(QByteArrayView rest)
{
    if (quint8(rest[0]) != kHeader) {
        return {0, unrecognised(rest, QStringLiteral("wrong header %1, expected AB")
                                          .arg(hexByte(quint8(rest[0]))))};
    }
    if (rest.size() < 2)
        return {0, unrecognised(rest, QStringLiteral("header AB without a length byte"))};
    const int length = quint8(rest[1]);
    if (length < 2) {
        return {0, unrecognised(rest, QStringLiteral("length byte %1 is below 02 (length and "
                                                     "code)")
                                          .arg(hexByte(quint8(length))))};
    }
    const qsizetype came = rest.size() - 1;
    if (came < length) {
        return {0,
                unrecognised(
                    rest,
                    QStringLiteral("length byte says %1 but %2 bytes came").arg(length).arg(came))};
    }
    return {length + 1, std::nullopt};
}

QString keyText(bool keyB, QByteArrayView key)
{
    return QStringLiteral("key %1 %2").arg(QChar(keyB ? u'B' : u'A')).arg(hex(key));
}

Frame wrongLength(QByteArrayView frame, Command command, int expected)
{
    return unrecognised(frame, QStringLiteral("%1 (code %2) needs length byte %3, not %4")
                                   .arg(commandName(command), hexByte(quint8(frame[2])),
                                        hexByte(quint8(expected)), hexByte(quint8(frame[1]))));
}

std::optional<Frame> keyTypeRefusal(QByteArrayView frame)
{
    const quint8 type = quint8(frame[4]);
    if (type <= 1)
        return std::nullopt;
    return unrecognised(frame,
                        QStringLiteral("%1 key type %2 is neither 00 (key A) nor 01 (key B)")
                            .arg(commandName(commandOfCode(quint8(frame[2]))), hexByte(type)));
}

Frame blockCommand(QByteArrayView frame, Command command)
{
    if (auto refusal = keyTypeRefusal(frame))
        return *refusal;
    Frame f = recognised(frame.size(), Meaning::Command, command, {});
    f.block = quint8(frame[3]);
    f.keyB = frame[4] == 1;
    f.key = frame.sliced(5, 6).toByteArray();
    f.text = QStringLiteral("%1 block %2 %3")
                 .arg(commandName(command))
                 .arg(f.block)
                 .arg(keyText(f.keyB, f.key));
    if (command == Command::WriteBlock) {
        f.data = frame.sliced(11, 16).toByteArray();
        f.text += QStringLiteral(" data ") + hex(f.data);
    }
    return f;
}

Frame writeEepromCommand(QByteArrayView frame)
{
    const int length = quint8(frame[1]);
    // L counts the length byte, the code, the cover flag, two address bytes
    // and the data.
    if (length < 6)
        return unrecognised(frame, QStringLiteral("WriteEeprom (code 0A) with no data: length "
                                                  "byte %1, at least 06")
                                       .arg(hexByte(quint8(length))));
    const quint8 cover = quint8(frame[3]);
    if (cover > 1)
        return unrecognised(
            frame,
            QStringLiteral("WriteEeprom cover flag %1 is neither 00 nor 01").arg(hexByte(cover)));
    Frame f = recognised(frame.size(), Meaning::Command, Command::WriteEeprom, {});
    f.cover = cover == 1;
    f.address = quint8(frame[4]) << 8 | quint8(frame[5]);
    f.data = frame.sliced(6).toByteArray();
    f.count = int(f.data.size());
    f.text = QStringLiteral("WriteEeprom %1 count %2 %3 data %4")
                 .arg(address(f.address))
                 .arg(f.count)
                 .arg(f.cover ? QStringLiteral("cover") : QStringLiteral("no cover"), hex(f.data));
    return f;
}

Frame commandFrame(QByteArrayView frame)
{
    const Wire &w = wire();
    const int length = quint8(frame[1]);
    const Command command = commandOfCode(quint8(frame[2]));
    auto expect = [&](int expected, auto build) {
        return length == expected ? build() : wrongLength(frame, command, expected);
    };
    switch (command) {
    case Command::CardTypeRequest:
    case Command::EndFunction:
        return expect(
            command == Command::EndFunction ? w.endFunctionLength : w.cardTypeLength, [&] {
                return recognised(frame.size(), Meaning::Command, command, commandName(command));
            });
    case Command::ReadBlock:
        return expect(w.readBlockLength, [&] { return blockCommand(frame, command); });
    case Command::WriteBlock:
        return expect(w.writeBlockLength, [&] { return blockCommand(frame, command); });
    case Command::ReadEeprom:
        return expect(w.readEepromLength, [&] {
            Frame f = recognised(frame.size(), Meaning::Command, command, {});
            f.address = quint8(frame[3]) << 8 | quint8(frame[4]);
            f.count = quint8(frame[5]);
            f.text = QStringLiteral("ReadEeprom %1 count %2").arg(address(f.address)).arg(f.count);
            return f;
        });
    case Command::WriteEeprom:
        return writeEepromCommand(frame);
    default:
        return unrecognised(
            frame, QStringLiteral("unknown command code %1").arg(hexByte(quint8(frame[2]))));
    }
}

// What the module sends back to each command, by the reply's code byte: the
// command's own code on success, its complement FF - code on failure.
Frame replyFrame(QByteArrayView frame)
{
    const int length = quint8(frame[1]);
    const quint8 code = quint8(frame[2]);
    // The fixed replies are compared as the windows compare them: whole
    // reply texts.
    const QString text = formatBytes(frame, true);
    switch (proto::cardType(text)) {
    case proto::CardType::S50:
        return recognised(frame.size(), Meaning::CardS50, Command::CardTypeRequest,
                          QStringLiteral("S50"));
    case proto::CardType::S70:
        return recognised(frame.size(), Meaning::CardS70, Command::CardTypeRequest,
                          QStringLiteral("S70"));
    case proto::CardType::Unknown:
        break;
    }
    if (proto::readBlockReply(text) == proto::ReadReply::Failed)
        return recognised(frame.size(), Meaning::ReadBlockFailed, Command::ReadBlock,
                          QStringLiteral("Fail to read"));
    switch (proto::writeBlockReply(text)) {
    case proto::WriteReply::Success:
        return recognised(frame.size(), Meaning::WriteBlockSuccess, Command::WriteBlock,
                          QStringLiteral("Success"));
    case proto::WriteReply::Failed:
        return recognised(frame.size(), Meaning::WriteBlockFailed, Command::WriteBlock,
                          QStringLiteral("Failed"));
    case proto::WriteReply::None:
        break;
    }
    if (proto::readEepromReply(text) == proto::ReadReply::Failed)
        return recognised(frame.size(), Meaning::ReadEepromFailed, Command::ReadEeprom,
                          QStringLiteral("Fail to read (EEPROM)"));
    switch (proto::writeEepromReply(text)) {
    case proto::WriteReply::Success:
        return recognised(frame.size(), Meaning::WriteEepromSuccess, Command::WriteEeprom,
                          QStringLiteral("Success (EEPROM)"));
    case proto::WriteReply::Failed:
        return recognised(frame.size(), Meaning::WriteEepromFailed, Command::WriteEeprom,
                          QStringLiteral("Failed (EEPROM)"));
    case proto::WriteReply::None:
        break;
    }

    const Wire &w = wire();
    if (code == quint8(~w.cardTypeCode) && length == 2)
        return recognised(frame.size(), Meaning::NoCard, Command::CardTypeRequest,
                          QStringLiteral("no card"));
    if (code == w.cardTypeCode)
        return unrecognised(frame, length == 4
                                       ? QStringLiteral("card type %1 is neither S50 (04 00) "
                                                        "nor S70 (02 00)")
                                             .arg(hex(frame.sliced(3)))
                                       : QStringLiteral("card type reply needs length byte 04, "
                                                        "not %1")
                                             .arg(hexByte(quint8(length))));
    if (code == w.endFunctionCode && length == 2)
        return recognised(frame.size(), Meaning::EndFunctionDone, Command::EndFunction,
                          QStringLiteral("EndFunction done"));
    if (code == w.readBlockCode) {
        // AB 12 03 and the 16 bytes of the block.
        if (length != 0x12)
            return unrecognised(frame, QStringLiteral("block data needs length byte 12 (16 "
                                                      "bytes), not %1")
                                           .arg(hexByte(quint8(length))));
        Frame f = recognised(frame.size(), Meaning::BlockData, Command::ReadBlock, {});
        f.data = frame.sliced(3).toByteArray();
        f.text = QStringLiteral("block data ") + hex(f.data);
        return f;
    }
    if (code == w.readEepromCode) {
        // AB, n + 2, 09 and the n bytes read.
        if (length < 3)
            return unrecognised(frame, QStringLiteral("EEPROM data with no bytes"));
        Frame f = recognised(frame.size(), Meaning::EepromData, Command::ReadEeprom, {});
        f.data = frame.sliced(3).toByteArray();
        f.count = int(f.data.size());
        f.text = QStringLiteral("EEPROM data, %1 bytes: %2").arg(f.count).arg(hex(f.data));
        return f;
    }
    const Command answered = commandOfCode(code);
    const Command failed = commandOfCode(quint8(~code));
    if (answered != Command::None || failed != Command::None) {
        return unrecognised(frame,
                            QStringLiteral("reply to %1 (code %2) needs length byte 02, "
                                           "not %3")
                                .arg(commandName(answered != Command::None ? answered : failed),
                                     hexByte(code), hexByte(quint8(length))));
    }
    return unrecognised(frame, QStringLiteral("unknown reply code %1").arg(hexByte(code)));
}

bool isFramed(Command command)
{
    switch (command) {
    case Command::CardTypeRequest:
    case Command::ReadBlock:
    case Command::WriteBlock:
    case Command::ReadEeprom:
    case Command::WriteEeprom:
    case Command::EndFunction:
        return true;
    default:
        return false;
    }
}

// A framed reply must answer the framed command sent last.
Frame checkedAgainst(Frame f, Command lastSent)
{
    if (!f.recognised() || !isFramed(lastSent) || f.command == lastSent)
        return f;
    Frame out;
    out.size = f.size;
    out.text = QStringLiteral("%1 is a reply to %2, but %3 was sent")
                   .arg(f.text, commandName(f.command), commandName(lastSent));
    return out;
}

Frame modeResult(QByteArrayView rest, Command mode)
{
    if (mode == Command::SerialNumberMode) {
        if (rest.size() < 4)
            return unrecognised(rest,
                                QStringLiteral("%1 bytes: a serial number has 4").arg(rest.size()));
        const QByteArrayView number = rest.first(4);
        // The same test as the serial number window's: four bytes.
        if (proto::modeReport(Function::CardSerialNumbers, formatBytes(number, true)) !=
            proto::ModeReport::SerialNumber)
            return unrecognised(number, QStringLiteral("not a serial number"));
        Frame f = recognised(4, Meaning::SerialNumber, mode,
                             QStringLiteral("serial number ") + hex(number));
        f.data = number.toByteArray();
        return f;
    }
    const QByteArrayView one = rest.first(1);
    switch (proto::modeReport(*modeFunction(mode), formatBytes(one, true))) {
    case proto::ModeReport::AddSuccess:
        return recognised(1, Meaning::AddSuccess, mode, QStringLiteral("Add Success"));
    case proto::ModeReport::UnableToAdd:
        return recognised(1, Meaning::UnableToAdd, mode, QStringLiteral("Unable to add"));
    case proto::ModeReport::DeleteSuccess:
        return recognised(1, Meaning::RemoveSuccess, mode, QStringLiteral("Remove Success"));
    case proto::ModeReport::UnableToDelete:
        return recognised(1, Meaning::UnableToRemove, mode, QStringLiteral("Unable to remove"));
    case proto::ModeReport::Yes:
        return recognised(1, Meaning::InList, mode, QStringLiteral("Yes, in the list"));
    case proto::ModeReport::No:
        return recognised(1, Meaning::NotInList, mode, QStringLiteral("No, not in the list"));
    default:
        break;
    }
    if (quint8(rest[0]) == kHeader)
        return {}; // a framed reply: the caller reads it as one
    return unrecognised(rest, QStringLiteral("byte %1 is no result of %2")
                                  .arg(hexByte(quint8(rest[0])), commandName(mode)));
}

Frame nextFrame(Direction direction, QByteArrayView rest, Command lastSent)
{
    if (direction == Direction::ToModule) {
        const Command mode = modeOfByte(quint8(rest[0]));
        if (mode != Command::None) {
            if (rest.size() == 1)
                return recognised(1, Meaning::Command, mode, commandName(mode));
            return unrecognised(rest, QStringLiteral("mode command %1 must go alone, but %2 more "
                                                     "bytes came with it")
                                          .arg(hexByte(quint8(rest[0])))
                                          .arg(rest.size() - 1));
        }
    } else if (modeFunction(lastSent)) {
        Frame f = modeResult(rest, lastSent);
        if (f.size > 0)
            return f;
    }
    const Framing framing = frameOf(rest);
    if (framing.refused)
        return *framing.refused;
    const QByteArrayView frame = rest.first(framing.size);
    if (direction == Direction::ToModule)
        return commandFrame(frame);
    return checkedAgainst(replyFrame(frame), lastSent);
}

} // namespace

bool Decoding::recognised() const
{
    return frames.size() == 1 && frames.front().recognised();
}

Meaning Decoding::meaning() const
{
    return recognised() ? frames.front().meaning : Meaning::Unrecognised;
}

QString Decoding::text() const
{
    QStringList parts;
    for (const Frame &f : frames)
        parts.append(f.recognised() ? f.text : QStringLiteral("unrecognised: ") + f.text);
    return parts.join(QStringLiteral("; "));
}

Decoding decode(Direction direction, QByteArrayView bytes, Command lastSent)
{
    Decoding d;
    if (bytes.isEmpty()) {
        d.frames.append(unrecognised(bytes, QStringLiteral("no bytes")));
        return d;
    }
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        Frame f = nextFrame(direction, bytes.sliced(pos), lastSent);
        f.offset = pos;
        if (!d.frames.isEmpty() && f.recognised()) {
            // Each exchange is one command and one reply; a second one in the
            // same chunk is not where it belongs.
            f.text = QStringLiteral("two %1 run together; the second is %2")
                         .arg(direction == Direction::ToModule ? QStringLiteral("commands")
                                                               : QStringLiteral("replies"),
                              f.text);
            f.meaning = Meaning::Unrecognised;
        }
        pos += f.size;
        d.frames.append(std::move(f));
    }
    return d;
}

Command commandOf(QByteArrayView bytes)
{
    const Decoding d = decode(Direction::ToModule, bytes);
    return d.recognised() ? d.frames.front().command : Command::None;
}

QString commandName(Command command)
{
    switch (command) {
    case Command::None:
        return QStringLiteral("nothing");
    case Command::CardTypeRequest:
        return QStringLiteral("CardTypeRequest");
    case Command::ReadBlock:
        return QStringLiteral("ReadBlock");
    case Command::WriteBlock:
        return QStringLiteral("WriteBlock");
    case Command::ReadEeprom:
        return QStringLiteral("ReadEeprom");
    case Command::WriteEeprom:
        return QStringLiteral("WriteEeprom");
    case Command::EndFunction:
        return QStringLiteral("EndFunction");
    case Command::SerialNumberMode:
        return QStringLiteral("SerialNumberMode");
    case Command::AddToListMode:
        return QStringLiteral("AddToListMode");
    case Command::RemoveFromListMode:
        return QStringLiteral("RemoveFromListMode");
    case Command::CheckListMode:
        return QStringLiteral("CheckListMode");
    }
    return {};
}

} // namespace rfid::core::decoder
