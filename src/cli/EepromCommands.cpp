// eeprom-read and eeprom-write: any range, split into exchanges the module
// accepts.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "core/FieldRules.h"
#include "core/OutputFile.h"

#include <QFile>
#include <QJsonObject>
#include <algorithm>

namespace rfid::cli {

using core::decoder::Frame;
using core::decoder::Meaning;

namespace {

// The range [address, address + count) in hex: "01F0-020F".
QString rangeText(int address, int count)
{
    return core::hexAddress(address) + u'-' + core::hexAddress(address + count - 1);
}

// Sixteen bytes a line, each line led by its address.
void printListing(const Output &out, int address, const QByteArray &data)
{
    for (qsizetype i = 0; i < data.size(); i += 16)
        out.text(QStringLiteral("%1  %2").arg(core::hexAddress(address + int(i)),
                                              spacedHex(data.mid(i, 16))));
}

} // namespace

Runner prepareEepromRead(const Invocation &inv, const Output &out)
{
    const int address =
        arguments::eepromAddress({.name = QStringLiteral("ADDR"), .text = inv.arguments.at(0)});
    const int count =
        arguments::eepromCount({.name = QStringLiteral("COUNT"), .text = inv.arguments.at(1)},
                               {.min = 1, .max = core::kEepromEnd - address});
    std::shared_ptr<core::OutputFile> file;
    if (inv.has(QStringLiteral("-o")))
        file = std::make_shared<core::OutputFile>(QStringLiteral("-o"),
                                                  inv.value(QStringLiteral("-o")));
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            QByteArray data;
            while (data.size() < count) {
                const int at = address + int(data.size());
                const int n = qMin(Module::kMaxEepromRead, count - int(data.size()));
                const Frame f = module.readEeprom({.address = quint16(at), .count = quint8(n)});
                if (f.meaning != Meaning::EepromData || f.data.size() != n) {
                    out.problem(QStringLiteral("reading %1: %2")
                                    .arg(rangeText(at, n),
                                         f.meaning == Meaning::EepromData
                                             ? QStringLiteral("%1 bytes came, %2 were asked for")
                                                   .arg(f.data.size())
                                                   .arg(n)
                                         : f.recognised()
                                             ? f.text
                                             : QStringLiteral("unrecognised reply: ") + f.text));
                    return int(kRefused);
                }
                data += f.data;
            }
            if (file) {
                file->writeAll(data);
            } else {
                printListing(out, address, data);
            }
            if (out.json())
                out.result({}, {{QStringLiteral("address"), core::hexAddress(address)},
                                {QStringLiteral("count"), count},
                                {QStringLiteral("data"), compactHex(data)}});
            return int(kDone);
        });
    };
}

Runner prepareEepromWrite(const Invocation &inv, const Output &out)
{
    const int address =
        arguments::eepromAddress({.name = QStringLiteral("ADDR"), .text = inv.arguments.at(0)});
    const bool fromFile = inv.has(QStringLiteral("-i"));
    if (fromFile == (inv.arguments.size() == 2))
        throw UsageError(QStringLiteral("eeprom-write takes either DATA or -i FILE"));
    const QByteArray data =
        fromFile
            ? arguments::fileContent(arguments::option(inv, QStringLiteral("-i")), core::kEepromEnd)
            : arguments::hexBytes({.name = QStringLiteral("DATA"), .text = inv.arguments.at(1)});
    if (data.isEmpty())
        throw UsageError(
            QStringLiteral("-i %1: the file is empty").arg(inv.value(QStringLiteral("-i"))));
    if (address + data.size() > core::kEepromEnd)
        throw UsageError(QStringLiteral("DATA: ") +
                         core::pastEndRefusal(quint16(address), int(data.size())));
    const bool cover = inv.has(QStringLiteral("--cover"));
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            int done = 0;
            int writes = 0;
            while (done < data.size()) {
                const int at = address + done;
                // At most 250 bytes (the length byte n + 5), and never past
                // the end of the 512-byte sector the write starts in.
                const int n = std::min({core::kMaxEepromWrite, int(data.size()) - done,
                                        core::kEepromSectorBytes - at % core::kEepromSectorBytes});
                Q_ASSERT(core::eepromSectorFit(quint16(at), n) == core::SectorFit::InOneSector);
                const Frame f = module.writeEeprom(
                    {.data = data.mid(done, n), .address = quint16(at), .cover = cover});
                ++writes;
                if (f.meaning != Meaning::WriteEepromSuccess) {
                    // Without cover the module refuses bytes that are not FF,
                    // which is the likely reason; it does not say so itself.
                    const bool likelyWritten = f.meaning == Meaning::WriteEepromFailed && !cover;
                    out.problem(QStringLiteral("writing %1: %2%3%4")
                                    .arg(rangeText(at, n),
                                         f.recognised()
                                             ? f.text
                                             : QStringLiteral("unrecognised reply: ") + f.text,
                                         done ? QStringLiteral(" (%1 bytes before it were "
                                                               "written)")
                                                    .arg(done)
                                              : QString(),
                                         likelyWritten ? QStringLiteral(". Bytes there are "
                                                                        "already written: use "
                                                                        "--cover to write over "
                                                                        "them.")
                                                       : QString()));
                    return int(kRefused);
                }
                done += n;
            }
            out.result(QStringLiteral("wrote %1 bytes at %2 in %3 writes")
                           .arg(done)
                           .arg(core::hexAddress(address))
                           .arg(writes),
                       {{QStringLiteral("address"), core::hexAddress(address)},
                        {QStringLiteral("count"), done},
                        {QStringLiteral("writes"), writes}});
            return int(kDone);
        });
    };
}

} // namespace rfid::cli
