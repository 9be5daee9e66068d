// The card file readers on arbitrary files: a file is refused with CardError
// or read into an image, never anything else; and an image read from a file
// is written in every format that can hold it and read back as the same
// card (kind, and which blocks were read).
//
// Input: a format byte (its value modulo 5: raw, .mct, .eml, JSON, or a
// partial image), an expected-kind byte (0: any, 1: S50, 2: S70, else any),
// then the file's bytes.
#include "FuzzInput.h"
#include "card/CardError.h"
#include "card/CardFile.h"

#include <optional>

using namespace rfid::card;
using rfid::fuzz::check;

namespace {

constexpr CardFormat kFormats[] = {CardFormat::Raw, CardFormat::Mct, CardFormat::Eml,
                                   CardFormat::Json};

std::optional<CardImage> read(const QByteArray &content, int format,
                              std::optional<CardKind> expected)
{
    try {
        if (format == 4)
            return readPartialImage(content, QStringLiteral("fuzz.partial"));
        return readCard(content, kFormats[format], QStringLiteral("fuzz"), expected);
    } catch (const CardError &error) {
        check(!error.message().isEmpty(), "a refusal says why");
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    rfid::fuzz::FuzzInput in(data, size);
    const int format = in.byte() % 5;
    const std::uint8_t kindByte = in.byte();
    const std::optional<CardKind> expected =
        kindByte == 1 ? std::optional(CardKind::S50)
                      : kindByte == 2 ? std::optional(CardKind::S70) : std::nullopt;
    const QByteArray content = in.bytes().toByteArray();

    const std::optional<CardImage> image = read(content, format, expected);
    if (!image)
        return 0;
    check(!expected || image->kind() == *expected, "an image of another kind is refused");

    for (int f = 0; f < 4; ++f) {
        if (!image->isComplete() && !marksUnreadBlocks(kFormats[f]))
            continue; // raw and .eml take only whole cards
        const QByteArray written = writeCard(*image, kFormats[f]);
        check(written.size() <= maxFileBytes(kFormats[f]), "what is written can be read back");
        std::optional<CardImage> again;
        try {
            again = readCard(written, kFormats[f], QStringLiteral("again"));
        } catch (const CardError &error) {
            check(false, "a file the tool wrote is refused by its own reader");
        }
        check(again->kind() == image->kind(), "the same kind of card");
        for (int block = 0; block < image->blockCount(); ++block)
            check(again->isRead(block) == image->isRead(block), "the same blocks read");
    }
    return 0;
}
