#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

namespace rfid::windows {

// The card type window: two labels, one lit for the card type found.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);

    enum class Lit { S50, S70 };
    void showCardType(Lit lit);

    static QColor litColor();
    static QColor darkColor();

    QLabel *Label1;
    std::array<QLabel *, 2> Label2;
    QPushButton *Command1;
};

} // namespace rfid::windows
