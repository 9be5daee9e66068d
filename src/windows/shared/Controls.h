#pragma once

#include <QRect>
#include <QString>
#include <Qt>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The one place where the windows' controls are made. Every control is named
// as the product names it (objectName, for UI automation), sits at a fixed
// place, and gets an accessible name a person understands: its caption, or
// for a text box the caption of its label or frame.
namespace rfid::windows {

// What Enter does on a push button that has the focus.
enum class EnterKey {
    Ignored,        // Enter in a field or on a button must not start an exchange
    PressesFocused, // Qt's dialog default: Enter presses the focused button
};

// Each factory takes its control's description as named fields, written with
// designated initialisers (makeButton(this, {.name = ..., .caption = ...})), so
// two texts cannot trade places unnoticed. Every field has a default, as GCC's
// -Wextra warns about a field left out of a designated initialiser otherwise.
// name is the objectName; accessibleName is what a screen reader says.

struct ButtonOptions
{
    QString name{};
    QString caption{}; // also its accessible name
    QRect geometry{};
    EnterKey enter = EnterKey::Ignored;
};
QPushButton *makeButton(QWidget *parent, const ButtonOptions &options);

// A frame's accessible name is its caption without surrounding spaces.
struct FrameOptions
{
    QString name{};
    QString caption{};
    QRect geometry{};
};
QGroupBox *makeFrame(QWidget *parent, const FrameOptions &options);

// A caption, vertically centred, aligned left, right or centre.
struct LabelOptions
{
    QString name{};
    QString caption{};
    QRect geometry{};
    Qt::Alignment alignment = Qt::AlignLeft;
};
QLabel *makeLabel(QWidget *parent, const LabelOptions &options);

// A one-line field holding at most maxLength characters.
struct FieldOptions
{
    QString name{};
    QString accessibleName{};
    QString text{};
    int maxLength = 32767; // QLineEdit's own default
    QRect geometry{};
};
QLineEdit *makeField(QWidget *parent, const FieldOptions &options);

// A check box that takes clicks only on the box and its caption.
struct CheckOptions
{
    QString name{};
    QString caption{};
    QString accessibleName{};
    QRect geometry{};
};
QCheckBox *makeCheck(QWidget *parent, const CheckOptions &options);

// A multi-line box with a vertical scroll bar.
struct BoxOptions
{
    QString name{};
    QString accessibleName{};
    QRect geometry{};
};
QPlainTextEdit *makeBox(QWidget *parent, const BoxOptions &options);

} // namespace rfid::windows
