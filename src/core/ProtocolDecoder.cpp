/*
 * Turns a chunk of raw bytes into a list of frames, each with a meaning, its parameters or data
 * and a text. decode() walks the chunk from the front; at each position nextFrame() chooses a
 * reading from the direction and the command sent last, and the size of the frame it returns
 * decides where the walk goes on. Unframed mode bytes are tried first; then frameOf() checks
 * header and length, and only a run that passes reaches the command or reply readers, whose
 * indexing relies on that check. No state is kept between calls.
 */
#include "ProtocolDecoder.h"

#include "HexText.h"
#include "Protocol.h"

#include <QStringList>

namespace rfid::core::decoder {
namespace {

namespace proto = rfid::core::protocol;

using proto::Command;
using proto::kHeader;

// The run passed in decides where decode() resumes. Callers pass all remaining bytes when the end
// of the frame cannot be known, which ends the walk, and just the frame when its length held but
// its content did not, so that the bytes after it are still read.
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

// A frame to the module carries the command's own code, not the complement, so the failure lookup
// is left off here. unfittingReply() calls the two-argument form directly.
Command commandOfCode(quint8 code)
{
    return proto::commandOfCode(code);
}

// AB and the length byte, checked; the frame's size, or an unrecognised run.
struct Framing
{
    // Counts the AB as well, so it is one more than the length byte; 0 when refused is set.
    qsizetype size = 0;
    std::optional<Frame> refused;
};

Framing frameOf(QByteArrayView rest)
{
    // The view holds char, which may be signed, so bytes are cast to quint8 before they are
    // compared or widened; otherwise AB could compare as a negative number.
    if (quint8(rest[0]) != kHeader) {
        return {0, unrecognised(rest, QStringLiteral("wrong header %1, expected AB")
                                          .arg(hexByte(quint8(rest[0]))))};
    }
    if (rest.size() < 2)
        return {0, unrecognised(rest, QStringLiteral("header AB without a length byte"))};
    const int length = quint8(rest[1]);
    // From 02 up the frame has at least three bytes, so later code may read frame[2], the code
    // byte, without a check.
    if (length < 2) {
        return {0, unrecognised(rest, QStringLiteral("length byte %1 is below 02 (length and "
                                                     "code)")
                                          .arg(hexByte(quint8(length))))};
    }
    // The length byte counts itself but not the AB. For AB 02 FE three bytes are there, came is 2
    // and matches length 2, and the size returned is 3. Extra bytes are no error here: they stay
    // for the next pass of decode().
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
    return QStringLiteral("key %1 %2").arg(QChar(keyB ? u'B' : u'A')).arg(spacedHex(key));
}

Frame wrongLength(QByteArrayView frame, Command command, int expected)
{
    return unrecognised(frame, QStringLiteral("%1 (code %2) needs length byte %3, not %4")
                                   .arg(commandName(command), hexByte(quint8(frame[2])),
                                        hexByte(quint8(expected)), hexByte(quint8(frame[1]))));
}

// Reads the key type at offset 4, so the frame must already have the length its command's row asks
// for.
std::optional<Frame> keyTypeRefusal(QByteArrayView frame)
{
    const quint8 type = quint8(frame[4]);
    if (type <= 1)
        return std::nullopt;
    return unrecognised(frame,
                        QStringLiteral("%1 key type %2 is neither 00 (key A) nor 01 (key B)")
                            .arg(commandName(commandOfCode(quint8(frame[2]))), hexByte(type)));
}

// Layout: AB, length, code, block, key type, six key bytes at 5 to 10 and, for WriteBlock, 16 data
// bytes at 11 to 26. The fixed offsets hold only because commandFrame() compares the length byte
// with the row first.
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
        f.text += QStringLiteral(" data ") + spacedHex(f.data);
    }
    return f;
}

// The row gives no fixed length for this command, so the range check is made here, and it must
// come before the flag and address are read: a frame of length 02 ends at its code byte.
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
    // The high byte comes first: 01 20 is address 0120.
    f.address = quint8(frame[4]) << 8 | quint8(frame[5]);
    // Everything after the six leading bytes is data. With length byte 07 the frame has 8 bytes,
    // so 2 are data, which agrees with L = n + 5.
    f.data = frame.sliced(6).toByteArray();
    f.count = int(f.data.size());
    f.text =
        QStringLiteral("WriteEeprom %1 count %2 %3 data %4")
            .arg(hexAddress(f.address))
            .arg(f.count)
            .arg(f.cover ? QStringLiteral("cover") : QStringLiteral("no cover"), spacedHex(f.data));
    return f;
}

Frame readEepromCommand(QByteArrayView frame)
{
    Frame f = recognised(frame.size(), Meaning::Command, Command::ReadEeprom, {});
    f.address = quint8(frame[3]) << 8 | quint8(frame[4]);
    f.count = quint8(frame[5]);
    f.text = QStringLiteral("ReadEeprom %1 count %2").arg(hexAddress(f.address)).arg(f.count);
    return f;
}

// The reading of a command frame whose length byte agrees with its row.
Frame parameterReading(QByteArrayView frame, Command command)
{
    switch (command) {
    case Command::ReadBlock:
    case Command::WriteBlock:
        return blockCommand(frame, command);
    case Command::ReadEeprom:
        return readEepromCommand(frame);
    case Command::WriteEeprom:
        return writeEepromCommand(frame);
    case Command::CardTypeRequest:
    case Command::EndFunction:
    case Command::None:
    case Command::SerialNumberMode:
    case Command::AddToListMode:
    case Command::RemoveFromListMode:
    case Command::CheckListMode:
        break;
    }
    // Commands without parameters end up here, and their name is the whole text. The switch lists
    // every enumerator instead of using a default, so a compiler that warns about unhandled ones
    // can point out a newly added command.
    return recognised(frame.size(), Meaning::Command, command, commandName(command));
}

Frame commandFrame(QByteArrayView frame)
{
    const int length = quint8(frame[1]);
    const Command command = commandOfCode(quint8(frame[2]));
    if (command == Command::None)
        return unrecognised(
            frame, QStringLiteral("unknown command code %1").arg(hexByte(quint8(frame[2]))));
    const int expected = proto::row(command).length;
    // A row length of 0 means the length varies with the data, and the reader of that command
    // checks it itself.
    if (expected != 0 && length != expected)
        return wrongLength(frame, command, expected);
    return parameterReading(frame, command);
}

// The reading of a frame that no reply row fits exactly, by its code byte:
// the command's own code on success, its complement FF - code on failure.
Frame unfittingReply(QByteArrayView frame)
{
    const int length = quint8(frame[1]);
    const quint8 code = quint8(frame[2]);
    // The three codes tested first have a reason of their own, so they must come before the
    // general lookup below, which would claim they need length byte 02.
    if (code == quint8(proto::Code::CardType))
        return unrecognised(frame, length == 4
                                       ? QStringLiteral("card type %1 is neither S50 (04 00) "
                                                        "nor S70 (02 00)")
                                             .arg(spacedHex(frame.sliced(3)))
                                       : QStringLiteral("card type reply needs length byte 04, "
                                                        "not %1")
                                             .arg(hexByte(quint8(length))));
    if (code == quint8(proto::Code::ReadBlock))
        return unrecognised(frame, QStringLiteral("block data needs length byte 12 (16 "
                                                  "bytes), not %1")
                                       .arg(hexByte(quint8(length))));
    // A data row takes any count from one byte up, so what fails to fit under this code is a reply
    // with length byte 02 and nothing after the code.
    if (code == quint8(proto::Code::ReadEeprom))
        return unrecognised(frame, QStringLiteral("EEPROM data with no bytes"));
    const Command answered = proto::commandOfCode(code);
    // A code that is no command's own may be a complement: F5 is FF - 0A, so it is named as a
    // reply to WriteEeprom.
    const Command failed = proto::commandOfCode(code, true);
    if (answered != Command::None || failed != Command::None) {
        return unrecognised(frame,
                            QStringLiteral("reply to %1 (code %2) needs length byte 02, "
                                           "not %3")
                                .arg(commandName(answered != Command::None ? answered : failed),
                                     hexByte(code), hexByte(quint8(length))));
    }
    return unrecognised(frame, QStringLiteral("unknown reply code %1").arg(hexByte(code)));
}

// What the module sends back to each command: the rows of the command table.
Frame replyFrame(QByteArrayView frame)
{
    const proto::ReplyMatch match = proto::matchReply(frame);
    if (!match.row)
        return unfittingReply(frame);
    // The row's words serve as the text of replies without data; a data reply replaces them below
    // with its bytes.
    Frame f = recognised(frame.size(), match.row->meaning, match.command,
                         QString::fromLatin1(match.row->words));
    if (match.row->data) {
        f.data = frame.sliced(3).toByteArray();
        if (match.row->meaning == Meaning::EepromData) {
            f.count = int(f.data.size());
            f.text =
                QStringLiteral("EEPROM data, %1 bytes: %2").arg(f.count).arg(spacedHex(f.data));
        } else {
            f.text = QStringLiteral("block data ") + spacedHex(f.data);
        }
    }
    return f;
}

// A framed reply must answer the framed command sent last.
Frame checkedAgainst(Frame f, Command lastSent)
{
    // Unrecognised frames pass through to keep their more exact reason. If the last command was a
    // mode or none, there is no framed command to compare with.
    if (!f.recognised() || !proto::isFramed(lastSent) || f.command == lastSent)
        return f;
    // Starting from a blank frame drops the meaning, command and data, so a caller cannot take
    // them as the answer to what was sent. Only the size is kept, which decode() needs to move on.
    Frame out;
    out.size = f.size;
    out.text = QStringLiteral("%1 is a reply to %2, but %3 was sent")
                   .arg(f.text, commandName(f.command), commandName(lastSent));
    return out;
}

Frame modeResult(QByteArrayView rest, Command mode)
{
    const int size = proto::row(mode).resultSize;
    // The chunk is not empty here, so only a result of more than one byte can fall short, which is
    // why the message speaks of a serial number.
    if (rest.size() < size)
        return unrecognised(
            rest, QStringLiteral("%1 bytes: a serial number has %2").arg(rest.size()).arg(size));
    const QByteArrayView result = rest.first(size);
    const Meaning meaning = proto::resultMeaning(mode, result);
    // Results are matched before the header is looked at, so a serial number that happens to begin
    // with AB is still read as data.
    if (proto::carriesData(meaning)) {
        Frame f = recognised(size, meaning, mode, proto::words(meaning) + u' ' + spacedHex(result));
        f.data = result.toByteArray();
        return f;
    }
    if (meaning != Meaning::Unrecognised)
        return recognised(size, meaning, mode, proto::words(meaning));
    if (quint8(rest[0]) == kHeader)
        return {}; // a framed reply: the caller reads it as one
    return unrecognised(rest, QStringLiteral("byte %1 is no result of %2")
                                  .arg(hexByte(quint8(rest[0])), commandName(mode)));
}

Frame nextFrame(Direction direction, QByteArrayView rest, Command lastSent)
{
    if (direction == Direction::ToModule) {
        // The first byte alone decides: 03 at the start is AddToListMode, while the 03 of a
        // ReadBlock comes third, after AB and the length.
        const Command mode = proto::commandOfModeByte(quint8(rest[0]));
        if (mode != Command::None) {
            if (rest.size() == 1)
                return recognised(1, Meaning::Command, mode, commandName(mode));
            return unrecognised(rest, QStringLiteral("mode command %1 must go alone, but %2 more "
                                                     "bytes came with it")
                                          .arg(hexByte(quint8(rest[0])))
                                          .arg(rest.size() - 1));
        }
    } else if (proto::isMode(lastSent)) {
        Frame f = modeResult(rest, lastSent);
        // Size 0 is modeResult()'s sign that a framed reply starts here. It must not reach
        // decode(), which would then stay at the same position for ever.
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
        if (d.frames.size() == kMaxFrames) {
            // A device that repeats a result or sends noise without end
            // makes one line for the rest, not a frame and a reading per byte.
            d.frames.append(unrecognised(
                bytes.sliced(pos),
                QStringLiteral("%1 more bytes not read one by one").arg(bytes.size() - pos)));
            // The break skips the assignment made for ordinary frames, so the offset is set here.
            d.frames.back().offset = pos;
            break;
        }
        Frame f = nextFrame(direction, bytes.sliced(pos), lastSent);
        f.offset = pos;
        if (!d.frames.isEmpty() && f.recognised()) {
            // Each exchange is one command and one reply; a second one in the
            // same chunk is not where it belongs.
            f.text = QStringLiteral("two %1 run together; the second is %2")
                         .arg(direction == Direction::ToModule ? QStringLiteral("commands")
                                                               : QStringLiteral("replies"),
                              f.text);
            // Cleared only after the text has used the frame's own reading. With AB 02 FE sent
            // twice by the module, the first frame keeps its meaning and the second becomes
            // unrecognised, though its command and size remain.
            f.meaning = Meaning::Unrecognised;
        }
        pos += f.size;
        d.frames.append(std::move(f));
    }
    return d;
}

// Two commands in one chunk give two frames, so the result is None even though the first was read
// well.
Command commandOf(QByteArrayView bytes)
{
    const Decoding d = decode(Direction::ToModule, bytes);
    return d.recognised() ? d.frames.front().command : Command::None;
}

} // namespace rfid::core::decoder
