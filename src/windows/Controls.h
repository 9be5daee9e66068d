#pragma once

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace rfid::windows {

// A push button named as the product names it (objectName), with its caption
// as accessible name, at a fixed place. It is never a default button: Enter in
// a field must not start an exchange.
QPushButton *makeButton(QWidget *parent, const QString &caption, const QString &name,
                        const QRect &geometry);

} // namespace rfid::windows
