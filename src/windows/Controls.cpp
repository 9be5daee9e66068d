#include "Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace rfid::windows {

QPushButton *makeButton(QWidget *parent, const ButtonSpec &spec)
{
    auto *button = new QPushButton(spec.caption, parent);
    button->setObjectName(spec.name);
    button->setAccessibleName(spec.caption);
    if (spec.enter == EnterKey::Ignored)
        button->setAutoDefault(false);
    button->setGeometry(spec.geometry);
    return button;
}

QGroupBox *makeFrame(QWidget *parent, const FrameSpec &spec)
{
    auto *frame = new QGroupBox(spec.caption, parent);
    frame->setObjectName(spec.name);
    frame->setAccessibleName(spec.caption.trimmed());
    frame->setGeometry(spec.geometry);
    return frame;
}

QLabel *makeLabel(QWidget *parent, const LabelSpec &spec)
{
    auto *label = new QLabel(spec.caption, parent);
    label->setObjectName(spec.name);
    label->setAlignment(spec.alignment | Qt::AlignVCenter);
    label->setGeometry(spec.geometry);
    return label;
}

QLineEdit *makeField(QWidget *parent, const FieldSpec &spec)
{
    auto *field = new QLineEdit(spec.text, parent);
    field->setObjectName(spec.name);
    field->setAccessibleName(spec.accessibleName);
    field->setMaxLength(spec.maxLength);
    field->setGeometry(spec.geometry);
    return field;
}

QCheckBox *makeCheck(QWidget *parent, const CheckSpec &spec)
{
    auto *check = new QCheckBox(spec.caption, parent);
    check->setObjectName(spec.name);
    check->setAccessibleName(spec.accessibleName);
    // Only the box and its caption take a click: no dead area beside them.
    check->setGeometry(spec.geometry);
    check->resize(qMin(spec.geometry.width(), check->sizeHint().width()), spec.geometry.height());
    return check;
}

QPlainTextEdit *makeBox(QWidget *parent, const BoxSpec &spec)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(spec.name);
    box->setAccessibleName(spec.accessibleName);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setGeometry(spec.geometry);
    return box;
}

} // namespace rfid::windows
