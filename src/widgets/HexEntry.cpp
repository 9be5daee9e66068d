#include "HexEntry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariant>
#include <optional>

namespace rfid::widgets {
namespace {

constexpr qint16 kBackspace = 0x08;

void postKey(QWidget *target, Qt::Key key, const QString &text)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

Qt::Key keyOf(QChar c)
{
    // Qt's key codes for the space, digits and Latin letters are their
    // upper-case character codes.
    return Qt::Key(c.toUpper().unicode());
}

// What the field holds and where its caret is, for whichever kind it is.
struct FieldState
{
    QString text;
    qsizetype caret = 0;
    bool selection = false;
    bool full = false; // a character typed now would be refused
};

FieldState textEditState(const QString &text, const QTextCursor &cursor)
{
    return {text, cursor.position(), cursor.hasSelection(), false};
}

FieldState fieldState(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field)) {
        const QString text = line->text();
        return {text, line->cursorPosition(), line->hasSelectedText(),
                text.size() >= line->maxLength()};
    }
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return textEditState(plain->toPlainText(), plain->textCursor());
    if (const auto *rich = qobject_cast<const QTextEdit *>(field))
        return textEditState(rich->toPlainText(), rich->textCursor());
    return {};
}

// Tab moves the focus out of a line edit, and out of a text edit that is set
// to do so; there it is navigation, not a character.
bool tabMovesFocus(const QWidget *field)
{
    const QVariant tabChangesFocus = field->property("tabChangesFocus");
    return !tabChangesFocus.isValid() || tabChangesFocus.toBool();
}

// The character code the filter sees, or nothing for a key that types no
// character and passes untouched.
std::optional<qint16> keyCode(const QKeyEvent &event, const QWidget *field)
{
    // Select All and Copy change no text; their control characters (01, 03)
    // are not typing.
    if (event.matches(QKeySequence::SelectAll) || event.matches(QKeySequence::Copy))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Backspace:
        return kBackspace;
    case Qt::Key_Delete: // some keyboards give it the text DEL (7F)
    case Qt::Key_Insert:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return std::nullopt;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (tabMovesFocus(field))
            return std::nullopt;
        break;
    default:
        break;
    }
    if (event.text().isEmpty())
        return std::nullopt;
    return qint16(event.text().front().unicode());
}

// The filter works from the length of the text alone and takes for granted
// that every key adds or removes the last character. Where this key will not
// do that, the filter is shown an empty text, with which it injects nothing
// (a backspace still consumes the skip state). Otherwise the injection
// would not end: a backspace with the caret at the start removes nothing, so
// each of the two backspaces it injects meets the same length and injects two
// more; a backspace that deletes a selection or a word (Ctrl+Backspace)
// changes the length by other than one and ends there just as easily; and a
// character refused by a full line edit leaves a length of L mod 3 = 1 that
// would bring a space the field refuses in turn.
QString filterText(const QKeyEvent &event, qint16 key, const QWidget *field)
{
    FieldState state = fieldState(field);
    if (key == kBackspace) {
        const Qt::KeyboardModifiers plain = Qt::ShiftModifier | Qt::KeypadModifier;
        if (state.caret == 0 || state.selection || (event.modifiers() & ~plain))
            return {};
    } else if (state.full && !state.selection) {
        return {};
    }
    return std::move(state.text);
}

} // namespace

void FocusKeyInjector::inject(QStringView keys)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    while (!keys.isEmpty()) {
        if (keys.startsWith(u"{BS}")) {
            postKey(target, Qt::Key_Backspace, QStringLiteral("\b"));
            keys = keys.sliced(4);
        } else {
            postKey(target, keyOf(keys.front()), QString(keys.front()));
            keys = keys.sliced(1);
        }
    }
}

HexEntry *HexEntry::install(QWidget *field, std::function<bool()> active)
{
    if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QPlainTextEdit *>(field) &&
        !qobject_cast<QTextEdit *>(field))
        return nullptr;
    auto *entry = new HexEntry(field, std::move(active));
    field->installEventFilter(entry);
    return entry;
}

HexEntry::HexEntry(QWidget *field, std::function<bool()> active)
    : QObject(field), m_field(field), m_active(std::move(active))
{
}

bool HexEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress || (m_active && !m_active()))
        return QObject::eventFilter(watched, event);
    const auto &keyEvent = *static_cast<const QKeyEvent *>(event);
    const std::optional<qint16> code = keyCode(keyEvent, m_field);
    if (!code)
        return false;
    qint16 key = *code;
    core::hexKeyFilter(filterText(keyEvent, key, m_field), key, m_injector, s_skipNextBackspace);
    // The filter either swallows the key or lets it through unchanged.
    return key == 0;
}

} // namespace rfid::widgets
