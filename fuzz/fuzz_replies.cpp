// The module protocol's reply rows and its readers, on arbitrary bytes read,
// against the module's reply table written out below as data (the bytes of
// each reply, not the product's table), and against what a reader must never
// do: lose a byte, reorder bytes, hold more than one frame, or find a reply
// that is none.
//
// Input: a command byte (which command was sent), a split byte, then the
// bytes read, fed to the readers in pieces whose sizes come from the split
// byte.
#include "FuzzInput.h"
#include "core/FrameReader.h"
#include "core/Protocol.h"

#include <array>
#include <initializer_list>

using namespace rfid;
using namespace rfid::core::protocol;
using rfid::fuzz::check;

namespace {

struct FixedReply
{
    Command command;
    std::initializer_list<int> bytes;
    Meaning meaning;
};

// The replies of fixed bytes. The reply to a command repeats its code on
// success and carries FF - code on failure.
const FixedReply kFixedReplies[] = {
    {Command::CardTypeRequest, {0xAB, 0x04, 0x01, 0x04, 0x00}, Meaning::CardS50},
    {Command::CardTypeRequest, {0xAB, 0x04, 0x01, 0x02, 0x00}, Meaning::CardS70},
    {Command::CardTypeRequest, {0xAB, 0x02, 0xFE}, Meaning::NoCard},
    {Command::ReadBlock, {0xAB, 0x02, 0xFC}, Meaning::ReadBlockFailed},
    {Command::WriteBlock, {0xAB, 0x02, 0x04}, Meaning::WriteBlockSuccess},
    {Command::WriteBlock, {0xAB, 0x02, 0xFB}, Meaning::WriteBlockFailed},
    {Command::ReadEeprom, {0xAB, 0x02, 0xF6}, Meaning::ReadEepromFailed},
    {Command::WriteEeprom, {0xAB, 0x02, 0x0A}, Meaning::WriteEepromSuccess},
    {Command::WriteEeprom, {0xAB, 0x02, 0xF5}, Meaning::WriteEepromFailed},
    {Command::EndFunction, {0xAB, 0x02, 0x10}, Meaning::EndFunctionDone},
};

const Command kFramed[] = {Command::CardTypeRequest, Command::ReadBlock,   Command::WriteBlock,
                           Command::ReadEeprom,      Command::WriteEeprom, Command::EndFunction};

// A data reply: AB, the length byte L counting itself, the code and the data
// (L + 1 bytes in all), then the data.
bool isDataFrame(QByteArrayView bytes, int code)
{
    return bytes.size() >= 4 && quint8(bytes[0]) == 0xAB && quint8(bytes[1]) == bytes.size() - 1 &&
           quint8(bytes[2]) == code;
}

// What the bytes mean as the whole reply to command, by the table above.
Meaning expectedMeaning(Command command, QByteArrayView bytes)
{
    for (const FixedReply &row : kFixedReplies) {
        QByteArray expected;
        for (int b : row.bytes)
            expected.append(char(b));
        if (row.command == command && bytes == expected)
            return row.meaning;
    }
    if (command == Command::ReadBlock && bytes.size() == 19 && isDataFrame(bytes, 0x03))
        return Meaning::BlockData;
    if (command == Command::ReadEeprom && isDataFrame(bytes, 0x09))
        return Meaning::EepromData;
    return Meaning::Unrecognised;
}

void checkReplies(QByteArrayView bytes)
{
    for (Command command : kFramed)
        check(replyMeaning(command, bytes) == expectedMeaning(command, bytes), "replyMeaning");
}

// Whether bytes are one whole frame with the code of a reply to command: AB,
// a length byte counting the rest, and a code that one of the command's
// replies above carries (its data replies: 03 for a block, 09 for EEPROM).
// What the reply says (a card type of neither kind, say) is not asked here.
bool isReplyFrame(Command command, QByteArrayView bytes)
{
    if (bytes.size() < 3 || quint8(bytes[0]) != 0xAB || quint8(bytes[1]) != bytes.size() - 1)
        return false;
    const int code = quint8(bytes[2]);
    if ((command == Command::ReadBlock && code == 0x03) ||
        (command == Command::ReadEeprom && code == 0x09))
        return true;
    for (const FixedReply &row : kFixedReplies) {
        if (row.command == command && std::data(row.bytes)[2] == code)
            return true;
    }
    return false;
}

// The pieces of a reader are the bytes fed, in order, none lost; at most one
// is the reply, and it is one.
void checkFrameReader(Command sent, QByteArrayView bytes, std::uint8_t split)
{
    FrameReader reader(sent);
    QByteArray out;
    int replies = 0;
    qsizetype at = 0;
    qint64 ms = 0;
    while (at < bytes.size()) {
        const qsizetype step = qMin<qsizetype>(bytes.size() - at, 1 + (split + at) % 37);
        reader.feed(bytes.sliced(at, step), ms++);
        at += step;
        for (const Piece &piece : reader.take()) {
            out += piece.bytes;
            if (piece.kind == Piece::Kind::Reply) {
                ++replies;
                check(isReplyFrame(sent, piece.bytes), "the reply is a reply to the command sent");
            }
            check(!piece.bytes.isEmpty(), "no empty piece");
        }
        check(reader.missing(256) <= 256, "a reader holds one frame at most");
    }
    reader.finish(QStringLiteral("end"));
    for (const Piece &piece : reader.take())
        out += piece.bytes;
    check(out == bytes, "the pieces are the bytes read, in order");
    check(replies <= 1, "one reply at most");
    check(reader.replyFound() == (replies == 1), "replyFound");
}

// Reports hold the bytes read, in order, and their results are whole.
void checkReportReader(Command mode, QByteArrayView bytes, std::uint8_t split)
{
    ReportReader reader(mode, 9600);
    QByteArray out;
    qsizetype at = 0;
    qint64 ms = 0;
    QList<Report> reports;
    while (at < bytes.size()) {
        const qsizetype step = qMin<qsizetype>(bytes.size() - at, 1 + (split + at) % 7);
        reader.feed(bytes.sliced(at, step), ms);
        ms += (split + at) % 80;
        at += step;
        reports += reader.take(ms);
    }
    reports += reader.finish();
    for (const Report &report : reports) {
        out += report.bytes;
        check(report.bytes.size() <= ReportReader::kMaxReportBytes, "report size");
        check(report.results.size() == report.meanings.size(), "a meaning per result");
        for (const QByteArray &result : report.results)
            check(result.size() == row(mode).resultSize, "whole results");
    }
    check(out == bytes, "the reports are the bytes read, in order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t which = in.byte();
    const std::uint8_t split = in.byte();
    const QByteArrayView bytes = in.bytes();

    checkReplies(bytes);
    const std::array all = {Command::None,          Command::CardTypeRequest,
                            Command::ReadBlock,     Command::WriteBlock,
                            Command::ReadEeprom,    Command::WriteEeprom,
                            Command::EndFunction,   Command::SerialNumberMode,
                            Command::AddToListMode, Command::RemoveFromListMode,
                            Command::CheckListMode};
    const Command sent = all[which % all.size()];
    if (isMode(sent))
        checkReportReader(sent, bytes, split);
    else
        checkFrameReader(sent, bytes, split);
    return 0;
}
