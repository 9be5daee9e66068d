// The reply classifiers and command composers of the module protocol, on
// arbitrary reply texts and on the hex text of arbitrary bytes read (what the
// windows really pass them).
//
// Input: a function index byte (signed), a mode byte (bits 0-1 the text
// encoding), then the text, which is also the bytes read.
#include "FuzzInput.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "core/TextError.h"

using namespace rfid;
using namespace rfid::core::protocol;
using rfid::fuzz::check;

namespace {

void checkClassifiers(QStringView reply, int index)
{
    const CardType type = cardType(reply);
    check((type == CardType::S50) == (reply == u"AB 04 01 04 00 "), "cardType S50");
    check((type == CardType::S70) == (reply == u"AB 04 01 02 00 "), "cardType S70");

    const ReadReply block = readBlockReply(reply);
    check((block == ReadReply::Data) == (reply.size() == 57), "readBlockReply data");
    check((block == ReadReply::Failed) == (reply == u"AB 02 FC "), "readBlockReply failed");

    const ReadReply eeprom = readEepromReply(reply);
    check((eeprom == ReadReply::Data) == (reply.size() > 9), "readEepromReply data");
    check((eeprom == ReadReply::Failed) == (reply == u"AB 02 F6 "), "readEepromReply failed");

    const WriteReply writeBlock = writeBlockReply(reply);
    check((writeBlock == WriteReply::Success) == (reply == u"AB 02 04 "), "writeBlockReply");
    check((writeBlock == WriteReply::Failed) == (reply == u"AB 02 FB "), "writeBlockReply");

    const WriteReply writeEeprom = writeEepromReply(reply);
    check((writeEeprom == WriteReply::Success) == (reply == u"AB 02 0A "), "writeEepromReply");
    check((writeEeprom == WriteReply::Failed) == (reply == u"AB 02 F5 "), "writeEepromReply");

    // The seven functions by button row; any other index stands for none of
    // the reporting ones.
    const core::Function function =
        index >= 0 && index <= 6 ? core::Function(index) : core::Function::CardType;
    const bool reporting = index >= 1 && index <= 4;
    const ModeReport report = modeReport(function, reply);
    if (!reporting)
        check(report == ModeReport::None, "modeReport outside the reporting functions");
    if (index == 1)
        check((report == ModeReport::SerialNumber) == (reply.size() == 12), "modeReport Card SN");
    check(modeCommand(function).isEmpty() == !reporting, "modeCommand");
}

// The bytes read, as formatBytes gives them to the windows.
void checkBytesRead(QByteArrayView bytes, int index)
{
    if (bytes.size() > core::kMaxCount)
        return;
    const QString reply = core::formatBytes(bytes, true);
    checkClassifiers(reply, index);
    check((readBlockReply(reply) == ReadReply::Data) == (bytes.size() == 19), "19 bytes a block");
    check((readEepromReply(reply) == ReadReply::Data) == (bytes.size() >= 4), "4 bytes a read");
    if (index == 1)
        check((modeReport(core::Function::CardSerialNumbers, reply) == ModeReport::SerialNumber) ==
                  (bytes.size() == 4),
              "4 bytes a serial number");
}

// Composed frames read back through the hex sender as their head, and the
// WriteEeprom length token as n + 5.
void checkComposers(QStringView text, int n)
{
    const qsizetype third = text.size() / 3;
    const QStringView a = text.first(third);
    const QStringView b = text.sliced(third, third);
    const QStringView c = text.sliced(2 * third);
    const QString frames[] = {readBlock(a, kKeyA, b), writeBlock(a, kKeyB, b, c), readEeprom(a, b),
                              writeEeprom(a, n & 1, b, c)};
    check(frames[0].startsWith(kReadBlockHead), "readBlock head");
    check(frames[1].startsWith(kWriteBlockHead), "writeBlock head");
    check(frames[2].startsWith(kReadEepromHead), "readEeprom head");
    check(frames[3].startsWith(kWriteEepromHead), "writeEeprom head");
    for (const QString &frame : frames) {
        try {
            const QByteArray bytes = core::parseHexBytes(frame);
            check(bytes.size() >= 1 && quint8(bytes[0]) == 0xAB, "composed frame header");
        } catch (const core::TextError &) {
            // Field texts that are not hex are refused by the sender, as in the windows.
        }
    }
    const int dataBytes = n % 300;
    const QString length = writeEepromLength(dataBytes);
    check(length == QString::number(dataBytes + 5, 16).toUpper(), "writeEepromLength");
    if (dataBytes + 5 <= 0xFF)
        check(quint8(core::parseHexBytes(length).at(0)) == dataBytes + 5, "length token");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const int index = std::int8_t(in.byte());
    const std::uint8_t mode = in.byte();
    const QByteArrayView rest = in.bytes();
    const QString reply = fuzz::textFromBytes(rest, mode);

    checkClassifiers(reply, index);
    checkBytesRead(rest, index);
    checkComposers(reply, index & 0xFF);
    return 0;
}
