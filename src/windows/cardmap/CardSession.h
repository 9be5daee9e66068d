#pragma once

#include "card/CardImage.h"
#include "link/CardAccess.h"
#include "link/Link.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <optional>

namespace rfid::windows {

class TerminalSide;

// The exchanges of one read or write of the card map over the terminal's
// port: replies read as they come (no 200 ms pause) with the window usable
// meanwhile. The caller holds the port (FunctionDispatcher::holdPort) and
// calls end() last.
class CardSession
{
    Q_DECLARE_TR_FUNCTIONS(rfid::windows::CardSession)

public:
    CardSession(TerminalSide &terminal, int answerTimeMs);

    link::Link &link() { return m_link; }

    // CardTypeRequest: the kind of the card on the module, or none with why
    // ("No card on the module.", no reply, an unrecognised reply).
    std::optional<card::CardKind> cardType(QString *why);
    // ReadBlock: the 16 bytes, or none when the key or access bits refuse or
    // the exchange failed (failure() says which).
    std::optional<QByteArray> readBlock(int block, const card::SectorKey &key);
    // WriteBlock: true when the module says it wrote.
    bool writeBlock(int block, const card::SectorKey &key, const QByteArray &data);
    // EndFunction, waiting for its reply.
    void end();

    bool portLost() const { return !m_link.portOpen(); }
    // The last exchange's failure, if it failed.
    const std::optional<link::Failure> &failure() const { return m_failure; }
    int exchanges() const { return m_link.exchanges(); }

private:
    link::Answer ask(core::protocol::Command command, const core::protocol::Parameters &p);

    link::Link m_link;
    std::optional<link::Failure> m_failure;
};

} // namespace rfid::windows
