#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace rfid::windows {

// The card type window: two labels, one lit for the card type found.
class CardTypeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CardTypeWindow(QWidget *parent = nullptr);

    enum class Lit { S50, S70 };
    void showCardType(Lit lit);

    static QColor litColor();
    static QColor darkColor();

    QLabel *promptLabel;
    QLabel *s50Label;
    QLabel *s70Label;
    QPushButton *exitButton;
};

} // namespace rfid::windows
