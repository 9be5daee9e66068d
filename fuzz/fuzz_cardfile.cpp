// The card file readers on arbitrary files: a file is refused with CardError
// or read into an image, never anything else; and an image read from a file
// is written in every format that can hold it and read back as the same
// card (kind, and which blocks were read).
//
// Input: a format byte (its value modulo one more than the number of
// formats: a row of cardFormats(), or a partial image), an expected-kind
// byte (0: any, 1: S50, 2: S70, else any), then the file's bytes.
#include "FuzzInput.h"
#include "card/CardError.h"
#include "card/CardFile.h"

#include <optional>

using namespace rfid::card;
using rfid::fuzz::check;

namespace {

std::optional<CardImage> read(const QByteArray &content, std::size_t format,
                              std::optional<CardKind> expected)
{
    try {
        if (format == cardFormats().size())
            return readPartialImage(content, QStringLiteral("fuzz.partial"));
        return readCard(content, cardFormats()[format], QStringLiteral("fuzz"), expected);
    } catch (const CardError &error) {
        check(!error.message().isEmpty(), "a refusal says why");
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    rfid::fuzz::FuzzInput in(data, size);
    const std::size_t format = in.byte() % (cardFormats().size() + 1);
    const std::uint8_t kindByte = in.byte();
    const std::optional<CardKind> expected = kindByte == 1   ? std::optional(CardKind::S50)
                                             : kindByte == 2 ? std::optional(CardKind::S70)
                                                             : std::nullopt;
    const QByteArray content = in.bytes().toByteArray();

    const std::optional<CardImage> image = read(content, format, expected);
    if (!image)
        return 0;
    check(!expected || image->kind() == *expected, "an image of another kind is refused");

    for (const CardFormat &to : cardFormats()) {
        if (!image->isComplete() && !to.marksUnreadBlocks)
            continue; // raw and .eml take only whole cards
        const QByteArray written = writeCard(*image, to);
        check(written.size() <= to.maxFileBytes, "what is written can be read back");
        std::optional<CardImage> again;
        try {
            again = readCard(written, to, QStringLiteral("again"));
        } catch (const CardError &error) {
            check(false, "a file the tool wrote is refused by its own reader");
        }
        check(again->kind() == image->kind(), "the same kind of card");
        for (int block = 0; block < image->blockCount(); ++block)
            check(again->isRead(block) == image->isRead(block), "the same blocks read");
    }
    return 0;
}
