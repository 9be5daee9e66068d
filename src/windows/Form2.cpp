/*
 * Shows one of two card types by recolouring two labels. The constructor gives both labels colours
 * from the application palette, so neither is lit until showCardType is first called; after that a
 * single label is lit at a time. All colour changes go through setBackColor.
 */
#include "Form2.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace rfid::windows {
namespace {

// Works on a copy of the label's palette, so its other colour roles stay as they were. The Window
// role fills a label's background only while autoFillBackground is on, which the constructor sees
// to.
void setBackColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    label->setPalette(palette);
}

} // namespace

Form2::Form2(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Read Card Type"));
    resize(304, 202); // 4560 x 3030 twips

    Label1 = new QLabel(QStringLiteral("Put the card on the module"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label1->setGeometry(16, 14, 272, 24);

    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSizeF(14.25);
    const QString captions[2] = {QStringLiteral("MS S50"), QStringLiteral("MS S70")};
    for (int i = 0; i < 2; ++i) {
        Label2[i] = new QLabel(captions[i], this);
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        Label2[i]->setAccessibleName(captions[i]);
        Label2[i]->setAlignment(Qt::AlignCenter);
        Label2[i]->setFont(narrow);
        Label2[i]->setAutoFillBackground(true);
        // The first label spans x 16 to 144 and the second starts at 16 + 144 = 160, which leaves
        // a gap of 16.
        Label2[i]->setGeometry(16 + i * 144, 52, 128, 64);
    }
    // The design colours: the menu colour on the left, the button face on
    // the right.
    const QPalette system = QApplication::palette();
    setBackColor(Label2[0], system.color(QPalette::Base));
    setBackColor(Label2[1], system.color(QPalette::Button));

    Command1 = new QPushButton(QStringLiteral("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("Exit"));
    Command1->setGeometry(104, 140, 96, 36);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
}

QColor Form2::litColor()
{
    return QColor(0xFF, 0, 0);
}

QColor Form2::darkColor()
{
    return QColor(4, 0, 0);
}

// Repaints both labels at each call, so the type shown before needs no separate reset.
void Form2::showCardType(Lit lit)
{
    setBackColor(Label2[0], lit == Lit::S50 ? litColor() : darkColor());
    setBackColor(Label2[1], lit == Lit::S70 ? litColor() : darkColor());
}

} // namespace rfid::windows
