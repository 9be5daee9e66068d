#pragma once

#include "core/Protocol.h"

#include <QString>
#include <QStringView>
#include <span>

namespace rfid::windows {

// The words the function windows show for a reply or a mode result: a line of
// the Card Block and EEPROM windows' Result box, or of the list window.
struct ReplyCaption
{
    core::protocol::Meaning meaning = core::protocol::Meaning::Unrecognised;
    // Verbatim, misspellings and all; nullptr: no words (the window shows the
    // reply's data, or shows the reply by other means).
    const char *caption = nullptr;
};

// One row for every meaning a reply or a mode result may have.
std::span<const ReplyCaption> replyCaptions();

// The caption of a meaning; empty when the windows show no words for it.
QString captionOf(core::protocol::Meaning meaning);

// Whether a line of a Result box is the caption of a framed command's reply
// ("Success", "Failed", "Fail to read"), and so holds no data. The list
// window's captions are not: "Yes" in a Result box is data.
bool isReplyCaption(QStringView line);

} // namespace rfid::windows
