#include "CardFormat.h"

#include "FormatReaders.h"
#include "Layout.h"

#include <QFileInfo>

namespace rfid::card {
namespace {

constexpr CardFormat kFormats[] = {
    {.name = "mfd",
     .extensions = {"mfd", "bin", "dump", "raw"},
     .help = "raw blocks in order, 1024 or 4096 bytes",
     .marksUnreadBlocks = false,
     // A partial image is the largest thing a raw reader is given; it is read
     // to be named as such.
     .maxFileBytes = kS70Blocks * (kBlockBytes + 1),
     .read = formats::readRaw,
     .write = formats::writeRaw},
    {.name = "mct",
     .extensions = {"mct"},
     .help = "MIFARE Classic Tool: +Sector: N headers, -- for unread bytes",
     .marksUnreadBlocks = true,
     // 256 blocks of 32 digits and 40 headers with CR LF line ends are under
     // 10 KiB; the rest leaves room for spaces a person added.
     .maxFileBytes = 64 * 1024,
     .read = formats::readMct,
     .write = formats::writeMct},
    {.name = "eml",
     .extensions = {"eml"},
     .help = "a block per line in hex",
     .marksUnreadBlocks = false,
     // 256 lines of 32 digits with CR LF are 8.5 KiB; room for spaces, as .mct.
     .maxFileBytes = 64 * 1024,
     .read = formats::readEml,
     .write = formats::writeEml},
    {.name = "json",
     .extensions = {"json"},
     .help = "the Proxmark3 client's layout",
     .marksUnreadBlocks = true,
     // Indented, with every optional field of other tools (access conditions
     // in words per block) a 4K dump stays under 100 KiB.
     .maxFileBytes = 1024 * 1024,
     .read = formats::readJson,
     .write = formats::writeJson},
};

} // namespace

std::span<const CardFormat> cardFormats()
{
    return kFormats;
}

const CardFormat &rawFormat()
{
    return kFormats[0];
}

const CardFormat *formatNamed(const QString &name)
{
    for (const CardFormat &format : kFormats) {
        if (name.compare(QLatin1String(format.name), Qt::CaseInsensitive) == 0)
            return &format;
        for (const char *extension : format.extensions) {
            if (name.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
                return &format;
        }
    }
    return nullptr;
}

const CardFormat *formatOfPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const CardFormat &format : kFormats) {
        for (const char *extension : format.extensions) {
            if (suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
                return &format;
        }
    }
    return nullptr;
}

QStringList formatNames()
{
    QStringList names;
    for (const CardFormat &format : kFormats)
        names.append(QLatin1String(format.name));
    return names;
}

QStringList extensionsOf(const CardFormat &format)
{
    QStringList extensions;
    for (const char *extension : format.extensions)
        extensions.append(u'.' + QLatin1String(extension));
    return extensions;
}

QStringList formatExtensions()
{
    QStringList extensions;
    for (const CardFormat &format : kFormats)
        extensions += extensionsOf(format);
    return extensions;
}

} // namespace rfid::card
