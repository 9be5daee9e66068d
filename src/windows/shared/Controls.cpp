/*
 * Builds each control in the same way: construct it under the given parent, copy the texts from
 * the options, then place it by geometry in the parent's coordinates. The parent owns and deletes
 * the result; with a null parent that falls to the caller.
 */
#include "windows/shared/Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace rfid::windows {

QPushButton *makeButton(QWidget *parent, const ButtonOptions &options)
{
    auto *button = new QPushButton(options.caption, parent);
    button->setObjectName(options.name);
    button->setAccessibleName(options.caption);
    // Qt turns autoDefault on by itself for a button inside a QDialog, so it has to be cleared
    // here; PressesFocused leaves Qt's choice alone.
    if (options.enter == EnterKey::Ignored)
        button->setAutoDefault(false);
    button->setGeometry(options.geometry);
    return button;
}

QGroupBox *makeFrame(QWidget *parent, const FrameOptions &options)
{
    auto *frame = new QGroupBox(options.caption, parent);
    frame->setObjectName(options.name);
    frame->setAccessibleName(options.caption.trimmed());
    frame->setGeometry(options.geometry);
    return frame;
}

QLabel *makeLabel(QWidget *parent, const LabelOptions &options)
{
    auto *label = new QLabel(options.caption, parent);
    label->setObjectName(options.name);
    // Callers pass only the horizontal part, as vertical centring is always added.
    label->setAlignment(options.alignment | Qt::AlignVCenter);
    label->setGeometry(options.geometry);
    return label;
}

QLineEdit *makeField(QWidget *parent, const FieldOptions &options)
{
    auto *field = new QLineEdit(options.text, parent);
    field->setObjectName(options.name);
    field->setAccessibleName(options.accessibleName);
    // The limit also cuts the text already set: with maxLength 4, "123456" becomes "1234".
    field->setMaxLength(options.maxLength);
    field->setGeometry(options.geometry);
    return field;
}

QCheckBox *makeCheck(QWidget *parent, const CheckOptions &options)
{
    auto *check = new QCheckBox(options.caption, parent);
    check->setObjectName(options.name);
    check->setAccessibleName(options.accessibleName);
    // Only the box and its caption take a click: no dead area beside them.
    check->setGeometry(options.geometry);
    // The hint needs the caption set first. A width of 200 with a hint of 90 shrinks to 90, while
    // 60 stays 60.
    check->resize(qMin(options.geometry.width(), check->sizeHint().width()),
                  options.geometry.height());
    return check;
}

QPlainTextEdit *makeBox(QWidget *parent, const BoxOptions &options)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(options.name);
    box->setAccessibleName(options.accessibleName);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setGeometry(options.geometry);
    return box;
}

} // namespace rfid::windows
