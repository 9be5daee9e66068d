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

QPushButton *makeButton(QWidget *parent, const QString &caption, const QString &name,
                        const QRect &geometry, EnterKey enter = EnterKey::Ignored);

// A frame's accessible name is its caption without surrounding spaces.
QGroupBox *makeFrame(QWidget *parent, const QString &caption, const QString &name,
                     const QRect &geometry);

// A caption, vertically centred, aligned left, right or centre.
QLabel *makeLabel(QWidget *parent, const QString &caption, const QString &name,
                  const QRect &geometry, Qt::Alignment horizontal = Qt::AlignLeft);

// A one-line field holding at most maxLength characters.
QLineEdit *makeField(QWidget *parent, const QString &text, const QString &name,
                     const QString &accessibleName, int maxLength, const QRect &geometry);

// A check box that takes clicks only on the box and its caption.
QCheckBox *makeCheck(QWidget *parent, const QString &caption, const QString &name,
                     const QString &accessibleName, const QRect &geometry);

// A multi-line box with a vertical scroll bar.
QPlainTextEdit *makeBox(QWidget *parent, const QString &name, const QString &accessibleName,
                        const QRect &geometry);

} // namespace rfid::windows
