#include "windows/cardmap/CardSession.h"

#include "windows/shared/LinkWaits.h"
#include "windows/shared/TerminalSide.h"

namespace rfid::windows {

namespace protocol = core::protocol;

CardSession::CardSession(TerminalSide &terminal, int answerTimeMs)
    : m_link(terminal.port(), cardMapWaits(terminal.port(), answerTimeMs))
{
}

link::Answer CardSession::ask(protocol::Command command, const protocol::Parameters &p)
{
    link::Answer answer = m_link.request(command, p);
    m_failure = answer.failure;
    return answer;
}

std::optional<card::CardKind> CardSession::cardType(QString *why)
{
    const link::CardTypeReading reading =
        link::cardTypeOf(ask(protocol::Command::CardTypeRequest, {}));
    if (reading.kind)
        return reading.kind;
    if (reading.answer.failure && reading.answer.failure->kind == link::Failure::Kind::NoReply)
        *why = tr("The module did not answer the card type request within %1 ms.")
                   .arg(reading.answer.failure->budgetMs);
    else if (reading.noCard())
        *why = tr("No card on the module.");
    else
        *why = tr("The card type request failed: %1.").arg(reading.why());
    return reading.kind;
}

std::optional<QByteArray> CardSession::readBlock(int block, const card::SectorKey &key)
{
    const link::Answer answer =
        ask(protocol::Command::ReadBlock, link::blockParameters(block, key));
    if (answer.meaning() != protocol::Meaning::BlockData)
        return std::nullopt;
    return answer.reply->data.first(card::kBlockBytes);
}

bool CardSession::writeBlock(int block, const card::SectorKey &key, const QByteArray &data)
{
    return ask(protocol::Command::WriteBlock, link::blockParameters(block, key, data)).meaning() ==
           protocol::Meaning::WriteBlockSuccess;
}

void CardSession::end()
{
    m_link.endFunction();
}

} // namespace rfid::windows
