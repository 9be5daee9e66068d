#pragma once

#include "link/Link.h"

#include <QByteArrayView>
#include <QString>

class QWidget;

namespace rfid::windows {

class TerminalSide;

// How the windows wait for the module's replies (link::WaitPolicy at the
// port's rate).
//
// The function windows read no reply before 200 ms have passed after the
// command has left the line, and then by frames; clicks and keys wait
// meanwhile.
link::WaitPolicy functionWindowWaits(const serial::Port &port);
// The card map reads each reply as it comes, with the module's answer time
// the user set.
link::WaitPolicy cardMapWaits(const serial::Port &port, int answerTimeMs);

// A write the port refused, in the box the terminal's Send shows (the
// application's title); nothing for any other answer. A lost device is said
// once, by the main window.
void showRefusedWrite(QWidget *parent, const std::optional<link::Failure> &failure);

// One exchange of a function window on the terminal's port, waiting by
// functionWindowWaits(); a write the port refused is shown in its box. The
// second form takes a frame the window composed itself.
link::Answer functionRequest(TerminalSide &terminal, core::protocol::Command command,
                             const core::protocol::Parameters &p);
link::Answer functionRequest(TerminalSide &terminal, core::protocol::Command command,
                             const QByteArray &frame);

// Plain text (00 skipped) or hex text of any number of bytes.
QString formatAll(QByteArrayView bytes, bool hex);

} // namespace rfid::windows
