#include "windows/functions/ReplyCaption.h"

#include <QCoreApplication>
#include <array>

namespace rfid::windows {
namespace {

using core::protocol::Meaning;

// Users and documents know the windows by these words; "Delect" is the
// windows' own spelling, kept verbatim: do not correct it.
constexpr std::array kCaptions{
    // The card type window lights MS S50 or MS S70, or says "Unkown card".
    ReplyCaption{.meaning = Meaning::CardS50},
    ReplyCaption{.meaning = Meaning::CardS70},
    ReplyCaption{.meaning = Meaning::NoCard},

    // The Result boxes: a read's data, or one of three words.
    ReplyCaption{.meaning = Meaning::BlockData},
    ReplyCaption{.meaning = Meaning::ReadBlockFailed,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Fail to read")},
    ReplyCaption{.meaning = Meaning::WriteBlockSuccess,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Success")},
    ReplyCaption{.meaning = Meaning::WriteBlockFailed,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Failed")},
    ReplyCaption{.meaning = Meaning::EepromData},
    ReplyCaption{.meaning = Meaning::ReadEepromFailed,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Fail to read")},
    ReplyCaption{.meaning = Meaning::WriteEepromSuccess,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Success")},
    ReplyCaption{.meaning = Meaning::WriteEepromFailed,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Failed")},

    // Ends a function without a word.
    ReplyCaption{.meaning = Meaning::EndFunctionDone},

    // The list window: a serial number as hex, or the module's word for what
    // it did with its list.
    ReplyCaption{.meaning = Meaning::SerialNumber},
    ReplyCaption{.meaning = Meaning::AddSuccess,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Add Success")},
    ReplyCaption{.meaning = Meaning::UnableToAdd,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Unable to add")},
    ReplyCaption{.meaning = Meaning::RemoveSuccess,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Delect Success")},
    ReplyCaption{.meaning = Meaning::UnableToRemove,
                 .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Unable to Delect")},
    ReplyCaption{.meaning = Meaning::InList, .caption = QT_TRANSLATE_NOOP("ReplyCaption", "Yes")},
    ReplyCaption{.meaning = Meaning::NotInList, .caption = QT_TRANSLATE_NOOP("ReplyCaption", "No")},
};

QString translated(const char *caption)
{
    return QCoreApplication::translate("ReplyCaption", caption);
}

} // namespace

std::span<const ReplyCaption> replyCaptions()
{
    return kCaptions;
}

QString captionOf(Meaning meaning)
{
    for (const ReplyCaption &row : kCaptions) {
        if (row.meaning == meaning)
            return row.caption ? translated(row.caption) : QString();
    }
    return {};
}

bool isReplyCaption(QStringView line)
{
    for (const core::protocol::CommandRow &command : core::protocol::commandTable()) {
        for (const core::protocol::ReplyRow &reply : command.replies) {
            const QString caption = captionOf(reply.meaning);
            if (!caption.isEmpty() && line == caption)
                return true;
        }
    }
    return false;
}

} // namespace rfid::windows
