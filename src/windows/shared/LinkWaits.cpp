/*
 * Carries out a function window's exchanges with the module and turns the bytes into text. Both
 * functionRequest() forms wrap their call on the link in a lambda and pass it to askWithin(),
 * which builds the link, runs the call and reports a refused write before handing the answer back.
 * The wait policies take the baud rate from the port at each call, so a changed rate counts from
 * the next exchange.
 */
#include "windows/shared/LinkWaits.h"

#include "core/HexText.h"
#include "serial/Port.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/TerminalSide.h"

#include <QCoreApplication>

namespace rfid::windows {

link::WaitPolicy functionWindowWaits(const serial::Port &port)
{
    return {.baudRate = port.lineSettings().baudRate,
            .pauseAfterCommandMs = link::WaitPolicy::kWindowReplyPauseMs};
}

link::WaitPolicy cardMapWaits(const serial::Port &port, int answerTimeMs)
{
    // Fields not named here keep WaitPolicy's own defaults, the pause after a command among them.
    return {.baudRate = port.lineSettings().baudRate, .answerTimeMs = answerTimeMs};
}

void showRefusedWrite(QWidget *parent, const std::optional<link::Failure> &failure)
{
    // The kind alone is not enough: portError is dereferenced below, so it must be set too.
    if (!failure || failure->kind != link::Failure::Kind::WriteRefused || !failure->portError)
        return;
    showMessage(parent,
                {.title = QString::fromUtf16(kAppTitle),
                 .text = QCoreApplication::translate("rfid::windows::LinkWaits",
                                                     "The port refused the data"),
                 .informative = failure->portError->details()});
}

namespace {

template<typename Ask> link::Answer askWithin(TerminalSide &terminal, Ask ask)
{
    // The link lives for this one exchange only; ask must not keep the reference it is given.
    link::Link link(terminal.port(), functionWindowWaits(terminal.port()),
                    link::Link::UserInput::HeldBack);
    const link::Answer answer = ask(link);
    showRefusedWrite(terminal.terminalWindow(), answer.failure);
    return answer;
}

} // namespace

link::Answer functionRequest(TerminalSide &terminal, core::protocol::Command command,
                             const core::protocol::Parameters &p)
{
    return askWithin(terminal, [&](link::Link &link) { return link.request(command, p); });
}

link::Answer functionRequest(TerminalSide &terminal, core::protocol::Command command,
                             const QByteArray &frame)
{
    return askWithin(terminal, [&](link::Link &link) {
        return link.requestFrame(command, frame, core::protocol::largestReply(command));
    });
}

QString formatAll(QByteArrayView bytes, bool hex)
{
    // formatBytes takes at most 32,767 bytes a call; a flood can bring more.
    QString text;
    // The last piece is cut to what is left: 70,000 bytes go as 32,767, 32,767 and 4,466. Empty
    // input gives an empty text.
    for (qsizetype at = 0; at < bytes.size(); at += core::kMaxCount)
        text += core::formatBytes(
            bytes.sliced(at, qMin<qsizetype>(core::kMaxCount, bytes.size() - at)), hex);
    return text;
}

} // namespace rfid::windows
