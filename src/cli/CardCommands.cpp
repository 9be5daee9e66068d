// card-type, serial-numbers, list, read-block, write-block and send.
#include "Arguments.h"
#include "Commands.h"
#include "Failure.h"
#include "core/CodePage.h"
#include "core/FieldRules.h"
#include "core/HexText.h"

#include <QJsonObject>

namespace rfid::cli {

using core::decoder::Command;
using core::decoder::Frame;
using core::decoder::Meaning;

namespace {

const QByteArray kTransportKey = QByteArray(6, char(0xFF));

struct BlockAccess
{
    bool keyB = false;
    QByteArray key = kTransportKey;
};

BlockAccess blockAccess(const Invocation &inv)
{
    BlockAccess access;
    access.keyB = inv.has(QStringLiteral("--key-b"));
    if (inv.has(QStringLiteral("--key")))
        access.key = arguments::key(QStringLiteral("--key"), inv.value(QStringLiteral("--key")));
    return access;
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

struct ModeResult
{
    Meaning meaning;
    const char *key;  // JSON value
    const char *text; // text output
    bool refusal;     // counts toward exit status 1
};

// The results each list mode can report.
const ModeResult kModeResults[] = {
    {Meaning::AddSuccess, "added", "added", false},
    {Meaning::UnableToAdd, "not added", "not added (already listed, or the list is full)", true},
    {Meaning::RemoveSuccess, "removed", "removed", false},
    {Meaning::UnableToRemove, "not removed", "not removed (not listed)", true},
    {Meaning::InList, "listed", "in the list", false},
    {Meaning::NotInList, "not listed", "not in the list", false},
};

int runMode(Module &module, const Output &out, core::Function function, int count, int waitMs)
{
    return inFunction(module, out, [&] {
        module.startMode(function);
        int shown = 0;
        bool anyRefused = false;
        while (count == 0 || shown < count) {
            // Ctrl+C ends a reporting mode also while reports keep coming: a
            // device that never goes quiet would otherwise never let it end.
            if (module.link().interrupted())
                break;
            try {
                const std::optional<core::protocol::Report> report =
                    module.link().readReport(waitMs);
                if (!report) {
                    if (module.link().interrupted())
                        break; // Ctrl+C ends a reporting mode the normal way
                    throw NoReply(QStringLiteral("no card presented within %1 ms").arg(waitMs));
                }
                // A report may hold several results (two cards read together).
                for (qsizetype i = 0; i < report->results.size() && (count == 0 || shown < count);
                     ++i) {
                    const QByteArray &data = report->results[i];
                    if (report->meanings[i] == Meaning::SerialNumber) {
                        out.result(spacedHex(data), {{QStringLiteral("serial"), compactHex(data)}});
                        ++shown;
                        continue;
                    }
                    const auto *result = std::find_if(
                        std::begin(kModeResults), std::end(kModeResults),
                        [&](const ModeResult &r) { return r.meaning == report->meanings[i]; });
                    if (result == std::end(kModeResults))
                        continue;
                    out.result(QLatin1String(result->text),
                               {{QStringLiteral("result"), QLatin1String(result->key)}});
                    anyRefused = anyRefused || result->refusal;
                    ++shown;
                }
                if (!report->why.isEmpty())
                    out.problem(QStringLiteral("unrecognised report: %1 (%2)")
                                    .arg(cappedHex(report->bytes, Link::kShownBytes), report->why));
            } catch (const OutputClosed &) {
                break; // the reader of the results left (`| head -1`): as Ctrl+C
            }
        }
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
    return arguments::count(QStringLiteral("--count"), inv.value(QStringLiteral("--count")), 1,
                            1000000);
}

} // namespace

int inFunction(Module &module, const Output &out, const std::function<int()> &body)
{
    int status = kDone;
    try {
        status = body();
    } catch (...) {
        const Link::EndResult end = module.link().endFunction();
        if (end.outcome != Link::EndResult::Ended)
            out.problem(end.problem);
        throw;
    }
    const Link::EndResult end = module.link().endFunction();
    if (end.outcome == Link::EndResult::Ended)
        return status;
    // The module may still be in the function: the command did not end well.
    out.problem(end.problem);
    if (status != kDone)
        return status;
    return end.outcome == Link::EndResult::NotSent ? int(kPortError) : int(kRefused);
}

int cardWaitMs(const Invocation &inv, const Module &module)
{
    return inv.timeout.isEmpty() ? -1 : module.link().timeoutMs();
}

Runner prepareCardType(const Invocation &, const Output &out)
{
    return [&out](Module &module) {
        const Frame reply = module.cardType();
        switch (reply.meaning) {
        case Meaning::CardS50:
        case Meaning::CardS70: {
            const QString type =
                reply.meaning == Meaning::CardS50 ? QStringLiteral("S50") : QStringLiteral("S70");
            out.result(type, {{QStringLiteral("card"), type}});
            return int(kDone);
        }
        case Meaning::NoCard:
            out.result(QStringLiteral("none"), {{QStringLiteral("card"), QStringLiteral("none")}});
            return int(kRefused);
        // Replies of other commands: outside the protocol for a CardTypeRequest.
        case Meaning::Unrecognised:
        case Meaning::Command:
        case Meaning::BlockData:
        case Meaning::ReadBlockFailed:
        case Meaning::WriteBlockSuccess:
        case Meaning::WriteBlockFailed:
        case Meaning::EepromData:
        case Meaning::ReadEepromFailed:
        case Meaning::WriteEepromSuccess:
        case Meaning::WriteEepromFailed:
        case Meaning::EndFunctionDone:
        case Meaning::SerialNumber:
        case Meaning::AddSuccess:
        case Meaning::UnableToAdd:
        case Meaning::RemoveSuccess:
        case Meaning::UnableToRemove:
        case Meaning::InList:
        case Meaning::NotInList:
            break;
        }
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
    const quint8 block = arguments::block(QStringLiteral("BLOCK"), inv.arguments.at(0));
    const BlockAccess access = blockAccess(inv);
    const bool asText = inv.has(QStringLiteral("--text"));
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const Frame reply = module.readBlock(block, access.keyB, access.key);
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
    const quint8 block = arguments::block(QStringLiteral("BLOCK"), inv.arguments.at(0));
    const BlockAccess access = blockAccess(inv);
    QByteArray data;
    if (inv.has(QStringLiteral("--text"))) {
        const QString text = inv.arguments.at(1);
        if (text.size() > 16)
            throw UsageError(QStringLiteral("DATA: \"%1\" has %2 characters; a block holds 16")
                                 .arg(text)
                                 .arg(text.size()));
        try {
            data = core::blockData(text);
        } catch (const core::TextError &e) {
            throw UsageError(QStringLiteral("DATA: ") + e.message());
        }
    } else {
        data = arguments::hexBytes(QStringLiteral("DATA"), inv.arguments.at(1));
        if (data.size() != 16)
            throw UsageError(QStringLiteral("DATA: %1 bytes given; a block holds exactly 16 "
                                            "(32 hex digits)")
                                 .arg(data.size()));
    }
    try {
        core::checkTrailerWrite(block, data);
    } catch (const core::TextError &e) {
        throw UsageError(QStringLiteral("DATA: ") + e.message());
    }
    return [=, &out](Module &module) {
        return inFunction(module, out, [&] {
            const Frame reply = module.writeBlock(block, access.keyB, access.key, data);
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
    const QByteArray bytes = arguments::hexBytes(QStringLiteral("HEX"), inv.arguments.at(0));
    std::optional<int> wait;
    if (inv.has(QStringLiteral("--wait")))
        wait = arguments::milliseconds(QStringLiteral("--wait"),
                                       inv.value(QStringLiteral("--wait")), 0, 3600000);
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
                            .arg(wait ? *wait : link.timeoutMs()));
            return int(kNoReply);
        }
        return int(kDone);
    };
}

} // namespace rfid::cli
