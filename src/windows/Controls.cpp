#include "Controls.h"

#include <QPushButton>

namespace rfid::windows {

QPushButton *makeButton(QWidget *parent, const QString &caption, const QString &name,
                        const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

} // namespace rfid::windows
