#include "Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace rfid::windows {

QPushButton *makeButton(QWidget *parent, const QString &caption, const QString &name,
                        const QRect &geometry, EnterKey enter)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    if (enter == EnterKey::Ignored)
        button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

QGroupBox *makeFrame(QWidget *parent, const QString &caption, const QString &name,
                     const QRect &geometry)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setAccessibleName(caption.trimmed());
    frame->setGeometry(geometry);
    return frame;
}

QLabel *makeLabel(QWidget *parent, const QString &caption, const QString &name,
                  const QRect &geometry, Qt::Alignment horizontal)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(horizontal | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

QLineEdit *makeField(QWidget *parent, const QString &text, const QString &name,
                     const QString &accessibleName, int maxLength, const QRect &geometry)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->setMaxLength(maxLength);
    field->setGeometry(geometry);
    return field;
}

QCheckBox *makeCheck(QWidget *parent, const QString &caption, const QString &name,
                     const QString &accessibleName, const QRect &geometry)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    check->setAccessibleName(accessibleName);
    // Only the box and its caption take a click: no dead area beside them.
    check->setGeometry(geometry);
    check->resize(qMin(geometry.width(), check->sizeHint().width()), geometry.height());
    return check;
}

QPlainTextEdit *makeBox(QWidget *parent, const QString &name, const QString &accessibleName,
                        const QRect &geometry)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setGeometry(geometry);
    return box;
}

} // namespace rfid::windows
