// card-type, serial-numbers, list, read-block, write-block and send.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "ResultWords.h"
#include "card/AccessConditions.h"
#include "card/Layout.h"
#include "core/CodePage.h"
#include "core/FieldRules.h"
#include "core/HexText.h"
#include "link/ReportSession.h"

#include <QJsonObject>

namespace rfid::cli {

using core::decoder::Command;
using core::decoder::Frame;
using core::decoder::Meaning;

namespace {

const QByteArray kTransportKey = QByteArray(6, char(0xFF));

// --key and --key-b; the transport key A by default.
card::SectorKey blockKey(const Invocation &inv)
{
    card::SectorKey key{inv.has(QStringLiteral("--key-b")) ? card::KeyType::B : card::KeyType::A,
                        kTransportKey};
    if (inv.has(QStringLiteral("--key")))
        key.key = arguments::key(arguments::option(inv, QStringLiteral("--key")));
    return key;
}

// The outcome of a command whose reply was not what it asks for: a refusal
// of the module or the card (with what the user may do about it), or a reply
// outside the protocol.
int refused(const Output &out, const QString &what, const Frame &reply, QJsonObject object,
            const QString &likely = {})
{
    out.problem(QStringLiteral("%1: %2%3")
                    .arg(what,
                         reply.recognised() ? reply.text
                                            : QStringLiteral("unrecognised reply: ") + reply.text,
                         likely.isEmpty() ? QString() : QStringLiteral(". ") + likely));
    object.insert(QStringLiteral("error"), reply.text);
    if (out.json())
        out.result({}, object);
    return kRefused;
}

// Reports refused one after another (a flooding or noisy line) are said once:
// the first in full, the rest counted when the run ends.
class RefusedReports
{
public:
    explicit RefusedReports(const Output &out) : m_out(out) {}

    void add(const core::protocol::Report &report)
    {
        if (m_count++ == 0)
            m_out.problem(QStringLiteral("unrecognised report: %1 (%2)")
                              .arg(cappedHex(report.bytes, Link::kShownBytes), report.why));
        else
            m_moreBytes += report.bytes.size();
    }
    void end()
    {
        if (m_count > 1)
            m_out.problem(QStringLiteral("\u2026 and %1 more unrecognised reports (%2 bytes)")
                              .arg(m_count - 1)
                              .arg(m_moreBytes));
        m_count = 0;
        m_moreBytes = 0;
    }

private:
    const Output &m_out;
    qint64 m_count = 0;
    qint64 m_moreBytes = 0;
};

// Shows one report's results; true when any was a refusal.
bool showReport(const Output &out, const core::protocol::Report &report, int count, int &shown,
                RefusedReports &refused)
{
    if (!report.why.isEmpty()) {
        refused.add(report);
        return false;
    }
    refused.end();
    bool anyRefused = false;
    // A report may hold several results (two cards read together).
    for (qsizetype i = 0; i < report.results.size() && (count == 0 || shown < count); ++i) {
        const QByteArray &data = report.results[i];
        const Meaning meaning = report.meanings[i];
        if (core::protocol::carriesData(meaning)) {
            out.result(spacedHex(data), {{QStringLiteral("serial"), compactHex(data)}});
            ++shown;
            continue;
        }
        const ResultWords *words = resultWords(meaning);
        if (!words)
            continue;
        out.result(QLatin1String(words->text),
                   {{QStringLiteral("result"), QLatin1String(words->key)}});
        anyRefused = anyRefused || core::protocol::isRefusal(meaning);
        ++shown;
    }
    return anyRefused;
}

int runMode(Module &module, const Output &out, core::Function function, int count, int waitMs)
{
    return inFunction(module, out, [&] {
        module.startMode(function);
        // One reader for the whole mode: a report is never cut where one
        // wait happens to end.
        link::ReportSession session(module.link().module(), core::protocol::modeCommand(function));
        int shown = 0;
        bool anyRefused = false;
        RefusedReports refused(out);
        while (count == 0 || shown < count) {
            // Ctrl+C ends a reporting mode also while reports keep coming: a
            // device that never goes quiet would otherwise never let it end.
            if (module.link().interrupted())
                break;
            try {
                const QList<core::protocol::Report> reports = session.next(waitMs);
                module.link().pollTrace();
                if (reports.isEmpty()) {
                    if (module.link().interrupted())
                        break; // Ctrl+C ends a reporting mode the normal way
                    if (!module.link().module().portOpen())
                        throw module.link().module().lossError();
                    throw NoReply(QStringLiteral("no card presented within %1 ms").arg(waitMs));
                }
                for (const core::protocol::Report &report : reports) {
                    if (count == 0 || shown < count)
                        anyRefused = showReport(out, report, count, shown, refused) || anyRefused;
                }
            } catch (const OutputClosed &) {
                break; // the reader of the results left (`| head -1`): as Ctrl+C
            }
        }
        refused.end();
        if (const qint64 dropped = module.link().discardedBytes())
            out.problem(QStringLiteral("%1 bytes were dropped unread: the device sent faster than "
                                       "they could be read")
                            .arg(dropped));
        return anyRefused ? int(kRefused) : int(kDone);
    });
}

// Why a card may have answered a block read or write with a bare "Fail to
// read" or "Failed": the module does not say, and asking the card type would
// be one more exchange than the user asked for, so every likely reason for
// this block is named.
QString blockFailureReasons(quint8 block, bool write)
{
    QString reasons;
    if (write && block == 0)
        reasons += QStringLiteral("Block 0 holds the maker's data; cards refuse to write it. ");
    reasons += block > 63 ? QStringLiteral("S50 cards end at block 63; if this is an S70: wrong "
                                           "key, or the access bits deny it.")
                          : QStringLiteral("Wrong key, or the access bits deny it.");
    return reasons + QStringLiteral(" Is a card on the module?");
}

int countOption(const Invocation &inv)
{
    if (!inv.has(QStringLiteral("--count")))
        return 0;
    return arguments::count(arguments::option(inv, QStringLiteral("--count")),
                            {.min = 1, .max = 1000000});
}

} // namespace

int inFunction(Module &module, const Output &out, const std::function<int()> &body)
{
    int status = kDone;
    try {
        status = body();
    } catch (...) {
        const link::EndResult end = module.link().module().endFunction();
        if (end.outcome != link::EndResult::Outcome::Ended)
            out.problem(end.problem);
        throw;
    }
    const link::EndResult end = module.link().module().endFunction();
    if (end.outcome == link::EndResult::Outcome::Ended)
        return status;
    // The module may still be in the function: the command did not end well.
    out.problem(end.problem);
    if (status != kDone)
        return status;
    return end.outcome == link::EndResult::Outcome::NotSent ? int(kPortError) : int(kRefused);
}

int cardWaitMs(const Invocation &inv, const Module &module)
{
    return inv.timeout.isEmpty() ? -1 : module.link().settings().timeoutMs.value_or(-1);
}

Runner prepareCardType(const Invocation &, const Output &out)
{
    return [&out](Module &module) {
        const Frame reply = module.cardType();
        if (const std::optional<card::CardKind> kind = link::cardKindOf(reply.meaning)) {
            const QString type = card::kindName(*kind);
            out.result(type, {{QStringLiteral("card"), type}});
            return int(kDone);
        }
        if (reply.meaning == Meaning::NoCard) {
            out.result(QStringLiteral("none"), {{QStringLiteral("card"), QStringLiteral("none")}});
            return int(kRefused);
        }
        // A reply of another command: outside the protocol for a CardTypeRequest.
        return refused(out, QStringLiteral("card-type"), reply,
                       {{QStringLiteral("card"), QJsonValue::Null}});
    };
}

Runner prepareSerialNumbers(const Invocation &inv, const Output &out)
{
    const int count = countOption(inv);
    return [&inv, &out, count](Module &module) {
        return runMode(module, out, core::Function::CardSerialNumbers, count,
                       cardWaitMs(inv, module));
    };
}

Runner prepareList(const Invocation &inv, const Output &out)
{
    const QString action = inv.arguments.at(0);
    core::Function function = core::Function::AddToList;
    if (action == u"add") {
        function = core::Function::AddToList;
    } else if (action == u"remove") {
        function = core::Function::RemoveFromList;
    } else if (action == u"check") {
        function = core::Function::CheckList;
    } else {
        throw UsageError(
            QStringLiteral("list: \"%1\" is none of add, remove and check").arg(action));
    }
    const int count = countOption(inv);
    return [&inv, &out, function, count](Module &module) {
        return runMode(module, out, function, count, cardWaitMs(inv, module));
    };
}

Runner prepareReadBlock(const Invocation &inv, const Output &out)
{
    const quint8 block =
        arguments::block({.name = QStringLiteral("BLOCK"), .text = inv.arguments.at(0)});
    const card::SectorKey key = blockKey(inv);
    const bool asText = inv.has(QStringLiteral("--text"));
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const Frame reply = module.readBlock(block, key);
            const QJsonObject object{{QStringLiteral("block"), block}};
            if (reply.meaning != Meaning::BlockData)
                return refused(out, QStringLiteral("block %1").arg(block), reply, object,
                               reply.meaning == Meaning::ReadBlockFailed
                                   ? blockFailureReasons(block, false)
                                   : QString());
            // As text like the card block window shows it: 00 bytes left out.
            const QString text = core::formatBytes(reply.data, false);
            QJsonObject result = object;
            result.insert(QStringLiteral("data"), compactHex(reply.data));
            result.insert(QStringLiteral("text"), text);
            out.result(asText ? escapedText(text) : spacedHex(reply.data), result);
            return int(kDone);
        });
    };
}

Runner prepareWriteBlock(const Invocation &inv, const Output &out)
{
    const quint8 block =
        arguments::block({.name = QStringLiteral("BLOCK"), .text = inv.arguments.at(0)});
    const card::SectorKey key = blockKey(inv);
    QByteArray data;
    if (inv.has(QStringLiteral("--text"))) {
        const QString text = inv.arguments.at(1);
        if (text.size() > card::kBlockBytes)
            throw UsageError(
                QStringLiteral("DATA: \"%1\" has %2 characters; a block holds %3")
                    .arg(text, QString::number(text.size()), QString::number(card::kBlockBytes)));
        try {
            data = core::blockData(text);
        } catch (const core::TextError &e) {
            throw UsageError(QStringLiteral("DATA: ") + e.message());
        }
    } else {
        data = arguments::hexBytes({.name = QStringLiteral("DATA"), .text = inv.arguments.at(1)});
        if (data.size() != card::kBlockBytes)
            throw UsageError(QStringLiteral("DATA: %1 bytes given; a block holds exactly %2 "
                                            "(%3 hex digits)")
                                 .arg(data.size())
                                 .arg(card::kBlockBytes)
                                 .arg(2 * card::kBlockBytes));
    }
    try {
        card::checkTrailerWrite(block, data);
    } catch (const core::TextError &e) {
        throw UsageError(QStringLiteral("DATA: ") + e.message());
    }
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const Frame reply = module.writeBlock(block, key, data);
            const QJsonObject object{{QStringLiteral("block"), block}};
            if (reply.meaning != Meaning::WriteBlockSuccess)
                return refused(out, QStringLiteral("block %1").arg(block), reply, object,
                               reply.meaning == Meaning::WriteBlockFailed
                                   ? blockFailureReasons(block, true)
                                   : QString());
            QJsonObject result = object;
            result.insert(QStringLiteral("result"), QStringLiteral("Success"));
            out.result(QStringLiteral("Success"), result);
            return int(kDone);
        });
    };
}

Runner prepareSend(const Invocation &inv, const Output &out)
{
    const QByteArray bytes =
        arguments::hexBytes({.name = QStringLiteral("HEX"), .text = inv.arguments.at(0)});
    std::optional<int> wait;
    if (inv.has(QStringLiteral("--wait")))
        wait = arguments::milliseconds(arguments::option(inv, QStringLiteral("--wait")),
                                       {.min = 0, .max = 3600000});
    return [=, &out](Module &module) {
        Link &link = module.link();
        link.send(bytes);
        const QByteArray got = wait ? link.collect(*wait) : link.collectReply();
        if (link.interrupted())
            throw Interrupted();
        const QString reading =
            got.isEmpty()
                ? QString()
                : core::decoder::decode(core::decoder::Direction::FromModule, got, link.lastSent())
                      .text();
        // A device that floods the line is shown up to the limit, with the
        // count of the rest.
        const qint64 more = link.collectedMore();
        const QString moreText =
            more ? QStringLiteral(" \u2026 %1 more bytes").arg(more) : QString();
        QJsonObject result{{QStringLiteral("sent"), compactHex(bytes)},
                           {QStringLiteral("received"), compactHex(got)},
                           {QStringLiteral("reading"), reading}};
        if (more)
            result.insert(QStringLiteral("moreBytes"), more);
        out.result(spacedHex(got) + moreText, result);
        if (got.isEmpty()) {
            out.problem(QStringLiteral("nothing came back within %1 ms")
                            .arg(wait ? *wait : link.rawWaitMs()));
            return int(kNoReply);
        }
        return int(kDone);
    };
}

} // namespace rfid::cli
