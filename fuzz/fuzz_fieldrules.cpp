// The field checks of the card block and EEPROM windows on arbitrary field
// texts: every refusal carries a message, every accepted value agrees with
// how the hex sender and the frames read it.
//
// Input: a mode byte (bits 0-1 the text encoding, bit 2 hex Input), an int
// word for the block and sector functions, an address word, a length byte,
// then the field text.
#include "FuzzInput.h"
#include "HexReference.h"
#include "Windows1252.h"
#include "card/AccessConditions.h"
#include "card/Layout.h"
#include "core/FieldRules.h"
#include "core/HexText.h"
#include "core/TextError.h"

#include <optional>

using namespace rfid;
using rfid::fuzz::check;

namespace {

// MIFARE Classic numbering: S50 and the first 128 blocks of an S70 in sectors
// of 4 blocks (sectors 0-31), the rest of an S70 in sectors of 16 (32-39).
// A sector's last block is its trailer.
int sectorOf(int block)
{
    return block < 128 ? block / 4 : 32 + (block - 128) / 16;
}

bool isTrailer(int block)
{
    if (block < 0 || block > 255)
        return false;
    return block < 128 ? block % 4 == 3 : (block - 128) % 16 == 15;
}

// Trailer bytes 6, 7 and 8 hold the access bits C1, C2 and C3 of the four
// blocks (one bit a block, bit n for block n), each once plain and once
// inverted:
//   byte 6: high nibble ~C2, low nibble ~C1
//   byte 7: high nibble  C1, low nibble ~C3
//   byte 8: high nibble  C3, low nibble  C2
// They are consistent when every inverted copy is the complement of the plain
// one.
bool accessCopiesAgree(quint8 b6, quint8 b7, quint8 b8)
{
    const int c1 = b7 >> 4, c2 = b8 & 0x0F, c3 = b8 >> 4;
    const int notC1 = b6 & 0x0F, notC2 = b6 >> 4, notC3 = b7 & 0x0F;
    return (c1 ^ notC1) == 0x0F && (c2 ^ notC2) == 0x0F && (c3 ^ notC3) == 0x0F;
}

// The value a rule gives, or nothing when it refuses; every refusal carries a
// message.
template<typename Rule> auto attempt(Rule rule) -> std::optional<decltype(rule())>
{
    try {
        return rule();
    } catch (const core::TextError &e) {
        check(e.kind() == core::TextError::Kind::Refused && !e.message().isEmpty(),
              "a refusal has a message");
        return std::nullopt;
    }
}

template<typename Check> bool refuses(Check rule)
{
    return !attempt([&] {
                rule();
                return true;
            }).has_value();
}

// Field rules accept only tokens of hex digits, so whatever they accept the
// sender reads as the same bytes.
void checkSameAsSender(QStringView text, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    check(core::parseHexBytes(text) == bytes, "field bytes as the sender reads them");
}

void checkBlock(QStringView text)
{
    const auto block = attempt([&] { return core::blockNumber(text); });
    if (!block)
        return;
    const QStringView digits = text.trimmed();
    check(digits.toInt() == *block && !digits.startsWith(u'+'), "block number is decimal");
    const QString token = core::blockToken(*block);
    check(core::readHexToken(token) == *block && token == token.toUpper(), "block token");
    check(token.size() == 1 || !token.startsWith(u'0'), "block token without leading zero");
}

void checkKeyAndData(QStringView text, quint8 block)
{
    const auto key = attempt([&] { return core::keyBytes(text); });
    if (key) {
        check(key->size() == 6, "six key bytes");
        checkSameAsSender(text, *key);
    }
    const auto data = attempt([&] { return core::blockData(text); });
    const QStringView used = text.first(qMin<qsizetype>(text.size(), 16));
    const std::optional<QByteArray> codes = fuzz::windows1252::encode(used);
    check(data.has_value() == codes.has_value(), "block data");
    if (!data)
        return;
    check(data->size() == 16, "sixteen data bytes");
    check(data->startsWith(*codes) && data->sliced(codes->size()).count('\0') == 16 - codes->size(),
          "data bytes are the characters' codes, then 00");
    const bool refused = refuses([&] { card::checkTrailerWrite(block, *data); });
    const bool consistent =
        accessCopiesAgree(quint8(data->at(6)), quint8(data->at(7)), quint8(data->at(8)));
    check(refused == (isTrailer(block) && !consistent), "trailer refusal");
}

void checkSectors(int block)
{
    if (block < 0 || block > 255)
        return;
    check(card::isTrailer(block) == isTrailer(block), "trailer");
    check(card::sectorOfBlock(block).number == sectorOf(block), "sector of a block");
}

void checkEeprom(QStringView text, quint16 address, int length, bool hex)
{
    const auto parsed = attempt([&] { return core::eepromAddress(text); });
    if (parsed) {
        QByteArray bytes;
        bytes.append(char(*parsed >> 8)).append(char(*parsed & 0xFF));
        checkSameAsSender(text, bytes);
    }
    const auto readCount = attempt([&] { return core::eepromReadCount(text); });
    const auto writeLength = attempt([&] { return core::eepromWriteLength(text); });
    if (writeLength) {
        check(*writeLength >= 1 && *writeLength <= core::kMaxEepromWrite, "write length");
        check(readCount && *readCount == *writeLength, "read and write lengths agree");
    }

    const int last = address + length - 1;
    const core::SectorFit fit = core::eepromSectorFit(address, length);
    if (last > 0xFFFF) {
        check(fit == core::SectorFit::PastEnd, "past the end");
        check(!core::pastEndRefusal(address, length).isEmpty(), "past end message");
    } else {
        check((fit == core::SectorFit::CrossesSectors) == (address / 512 != last / 512),
              "sector fit");
    }

    const auto input = attempt([&] { return core::eepromInputBytes(text, hex); });
    if (input) {
        const qsizetype expected = hex ? fuzz::collapsedTokens(text).size() : text.size();
        check(*input == expected, "Input byte count");
        const bool refused = refuses([&] { core::checkInputCount(*input, length, hex); });
        check(refused == (*input != length), "Input count refusal");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    const int number = std::int16_t(in.word());
    const quint16 address = in.word();
    const int length = 1 + in.byte();
    const QString text = fuzz::textFromBytes(in.bytes(), mode);

    checkBlock(text);
    checkKeyAndData(text, quint8(number));
    checkSectors(number);
    checkEeprom(text, address, length, mode & 4);
    return 0;
}
