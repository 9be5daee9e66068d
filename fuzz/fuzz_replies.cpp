// The reply classifiers and command composers of the module protocol, on
// arbitrary reply texts and on the hex text of arbitrary bytes read (what the
// windows really pass them), against the module's reply table written out
// below as data: the bytes of each reply, not the product's literals.
//
// Input: a function index byte (signed), a mode byte (bits 0-1 the text
// encoding), then the text, which is also the bytes read.
#include "FuzzInput.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "core/TextError.h"

#include <array>
#include <initializer_list>
#include <optional>

using namespace rfid;
using namespace rfid::core::protocol;
using rfid::core::Function;
using rfid::fuzz::check;

namespace {

// What a reply means, whatever command it answers.
enum class Meaning {
    None,
    S50,
    S70,
    BlockData,
    BlockFailed,
    BlockWritten,
    BlockNotWritten,
    EepromData,
    EepromFailed,
    EepromWritten,
    EepromNotWritten,
    SerialNumber,
    AddSuccess,
    UnableToAdd,
    DeleteSuccess,
    UnableToDelete,
    Yes,
    No,
};

// The replies of fixed bytes. The reply to a command repeats its code on
// success and carries FF - code on failure.
struct FixedReply
{
    std::initializer_list<int> bytes;
    Meaning meaning;
};

const FixedReply kFixedReplies[] = {
    {{0xAB, 0x04, 0x01, 0x04, 0x00}, Meaning::S50},  // CardTypeRequest AB 02 01
    {{0xAB, 0x04, 0x01, 0x02, 0x00}, Meaning::S70},  //
    {{0xAB, 0x02, 0xFC}, Meaning::BlockFailed},      // ReadBlock AB 0A 03
    {{0xAB, 0x02, 0x04}, Meaning::BlockWritten},     // WriteBlock AB 1A 04
    {{0xAB, 0x02, 0xFB}, Meaning::BlockNotWritten},  //
    {{0xAB, 0x02, 0xF6}, Meaning::EepromFailed},     // ReadEeprom AB 05 09
    {{0xAB, 0x02, 0x0A}, Meaning::EepromWritten},    // WriteEeprom AB n+5 0A
    {{0xAB, 0x02, 0xF5}, Meaning::EepromNotWritten}, //
    {{0x03}, Meaning::AddSuccess},                   // mode 03
    {{0xFC}, Meaning::UnableToAdd},                  //
    {{0x05}, Meaning::DeleteSuccess},                // mode 05
    {{0xFA}, Meaning::UnableToDelete},               //
    {{0x04}, Meaning::Yes},                          // mode 04
    {{0xFB}, Meaning::No},                           //
};

// A data reply: AB, the length byte L counting itself, the code and the data
// (L + 1 bytes in all), the code, then the data.
bool isDataFrame(QByteArrayView bytes, int code)
{
    return bytes.size() >= 4 && quint8(bytes[0]) == 0xAB && quint8(bytes[1]) == bytes.size() - 1 &&
           quint8(bytes[2]) == code;
}

// Every meaning the bytes can have; the command decides which one counts.
std::array<bool, 18> meaningsOf(QByteArrayView bytes)
{
    std::array<bool, 18> is{};
    for (const FixedReply &row : kFixedReplies) {
        QByteArray expected;
        for (int b : row.bytes)
            expected.append(char(b));
        if (bytes == expected)
            is[std::size_t(row.meaning)] = true;
    }
    is[std::size_t(Meaning::BlockData)] = bytes.size() == 19 && isDataFrame(bytes, 0x03);
    is[std::size_t(Meaning::EepromData)] = isDataFrame(bytes, 0x09);
    is[std::size_t(Meaning::SerialNumber)] = bytes.size() == 4;
    return is;
}

// The bytes a reply text stands for when it is exactly what formatBytes makes
// of bytes read: two upper-case hex digits and a space per byte. Any other
// text matches no reply.
std::optional<QByteArray> bytesOfReplyText(QStringView text)
{
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    if (text.size() % 3 != 0)
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); i += 3) {
        const qsizetype high = digits.indexOf(text[i]);
        const qsizetype low = digits.indexOf(text[i + 1]);
        if (high < 0 || low < 0 || text[i + 2] != u' ')
            return std::nullopt;
        bytes.append(char(high * 16 + low));
    }
    return bytes;
}

bool means(const std::array<bool, 18> &is, Meaning meaning)
{
    return is[std::size_t(meaning)];
}

// A text that is no reply text of bytes read matches none of the fixed
// replies. The windows never pass one; the data and serial number rules,
// which look at the head and the length only, are not held to anything there.
void checkClassifiers(QStringView reply, int index)
{
    const std::optional<QByteArray> bytes = bytesOfReplyText(reply);
    std::array<bool, 18> is = bytes ? meaningsOf(*bytes) : std::array<bool, 18>{};
    if (!bytes) {
        is[std::size_t(Meaning::BlockData)] = readBlockReply(reply) == ReadReply::Data;
        is[std::size_t(Meaning::EepromData)] = readEepromReply(reply) == ReadReply::Data;
        is[std::size_t(Meaning::SerialNumber)] =
            modeReport(Function::CardSerialNumbers, reply) == ModeReport::SerialNumber;
    }

    const CardType type = cardType(reply);
    check((type == CardType::S50) == means(is, Meaning::S50), "cardType S50");
    check((type == CardType::S70) == means(is, Meaning::S70), "cardType S70");

    const ReadReply block = readBlockReply(reply);
    check((block == ReadReply::Data) == means(is, Meaning::BlockData), "readBlockReply data");
    check((block == ReadReply::Failed) == means(is, Meaning::BlockFailed), "readBlockReply failed");

    const ReadReply eeprom = readEepromReply(reply);
    check((eeprom == ReadReply::Data) == means(is, Meaning::EepromData), "readEepromReply data");
    check((eeprom == ReadReply::Failed) == means(is, Meaning::EepromFailed),
          "readEepromReply failed");

    const WriteReply writeBlock = writeBlockReply(reply);
    check((writeBlock == WriteReply::Success) == means(is, Meaning::BlockWritten),
          "writeBlockReply written");
    check((writeBlock == WriteReply::Failed) == means(is, Meaning::BlockNotWritten),
          "writeBlockReply not written");

    const WriteReply writeEeprom = writeEepromReply(reply);
    check((writeEeprom == WriteReply::Success) == means(is, Meaning::EepromWritten),
          "writeEepromReply written");
    check((writeEeprom == WriteReply::Failed) == means(is, Meaning::EepromNotWritten),
          "writeEepromReply not written");

    // Function indexes as the buttons number them: 1 Card SN, 2 Add2List,
    // 3 ReMovList, 4 IfInList report; no other function does.
    struct ModeRow
    {
        const char16_t *command;
        Meaning first, second;
        ModeReport firstReport, secondReport;
    };
    static const ModeRow modes[] = {
        {u"02", Meaning::SerialNumber, Meaning::SerialNumber, ModeReport::SerialNumber,
         ModeReport::SerialNumber},
        {u"03", Meaning::AddSuccess, Meaning::UnableToAdd, ModeReport::AddSuccess,
         ModeReport::UnableToAdd},
        {u"05", Meaning::DeleteSuccess, Meaning::UnableToDelete, ModeReport::DeleteSuccess,
         ModeReport::UnableToDelete},
        {u"04", Meaning::Yes, Meaning::No, ModeReport::Yes, ModeReport::No},
    };
    // Any index outside the seven functions stands for Card Type.
    const Function function = index >= 0 && index <= 6 ? Function(index) : Function::CardType;
    const ModeReport report = modeReport(function, reply);
    if (index < 1 || index > 4) {
        check(report == ModeReport::None, "modeReport outside 1 to 4");
        check(modeCommand(function).isEmpty(), "modeCommand outside 1 to 4");
        return;
    }
    const ModeRow &row = modes[index - 1];
    check(modeCommand(function) == QStringView(row.command), "modeCommand");
    const ModeReport expected = means(is, row.first)    ? row.firstReport
                                : means(is, row.second) ? row.secondReport
                                                        : ModeReport::None;
    check(report == expected, "modeReport");
}

// The bytes read, as formatBytes gives them to the windows.
void checkBytesRead(QByteArrayView bytes, int index)
{
    if (bytes.size() > core::kMaxCount)
        return;
    const QString reply = core::formatBytes(bytes, true);
    check(bytesOfReplyText(reply) == bytes.toByteArray(), "formatBytes gives the reply text");
    checkClassifiers(reply, index);
}

// Upper-case hex digits without leading zeros, "0" for 0.
QString hexToken(int value)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    QString token;
    do {
        token.prepend(QChar(digits[value % 16]));
        value /= 16;
    } while (value > 0);
    return token;
}

// Composed frames begin with their command's head and read back through the
// hex sender with header AB; the WriteEeprom length byte counts the length
// byte, the code, the cover byte, the two address bytes and the data.
void checkComposers(QStringView text, int n)
{
    const qsizetype third = text.size() / 3;
    const QStringView a = text.first(third);
    const QStringView b = text.sliced(third, third);
    const QStringView c = text.sliced(2 * third);
    const QString frames[] = {readBlock(a, u"00", b), writeBlock(a, u"01", b, c), readEeprom(a, b),
                              writeEeprom(a, n & 1, b, c)};
    check(frames[0].startsWith(u"AB 0A 03 "), "readBlock head");
    check(frames[1].startsWith(u"AB 1A 04 "), "writeBlock head");
    check(frames[2].startsWith(u"AB 05 09 "), "readEeprom head");
    check(frames[3].startsWith(u"AB "), "writeEeprom head");
    check(frames[3].sliced(3 + a.size()).startsWith(n & 1 ? u" 0A 01 " : u" 0A 00 "),
          "writeEeprom code and cover");
    for (const QString &frame : frames) {
        try {
            const QByteArray bytes = core::parseHexBytes(frame);
            check(bytes.size() >= 1 && quint8(bytes[0]) == 0xAB, "composed frame header");
        } catch (const core::TextError &) {
            // Field texts that are not hex are refused by the sender, as in the windows.
        }
    }
    const int dataBytes = n % 300;
    const int lengthByte = 1 + 1 + 1 + 2 + dataBytes;
    const QString length = writeEepromLength(dataBytes);
    check(length == hexToken(lengthByte), "writeEepromLength");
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
