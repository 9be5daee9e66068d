/*
 * Shows which of two card kinds was found by painting one of two labels red. The constructor gives
 * the labels neutral system colours, and showCardType repaints both at each call, so the result
 * lives only in the label palettes. One helper does all the painting.
 */
#include "windows/functions/CardTypeWindow.h"

#include "windows/shared/Controls.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace rfid::windows {
namespace {

// Changes a copy of the label's palette and sets it back, which leaves the other colour roles as
// they were. The Window role shows only because the constructor turns on autoFillBackground for
// both labels.
void setBackColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    label->setPalette(palette);
}

} // namespace

CardTypeWindow::CardTypeWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Read Card Type"));
    resize(304, 202); // in pixels: every control below has a fixed place in it

    promptLabel = makeLabel(this, {.name = QStringLiteral("Label1"),
                                   .caption = tr("Put the card on the module"),
                                   .geometry = {16, 14, 272, 24}});

    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSizeF(14.25);
    s50Label = makeLabel(this, {.name = QStringLiteral("Label2_0"),
                                .caption = QStringLiteral("MS S50"),
                                .geometry = {16, 52, 128, 64},
                                .alignment = Qt::AlignHCenter});
    s70Label = makeLabel(this, {.name = QStringLiteral("Label2_1"),
                                .caption = QStringLiteral("MS S70"),
                                .geometry = {160, 52, 128, 64},
                                .alignment = Qt::AlignHCenter});
    for (QLabel *label : {s50Label, s70Label}) {
        label->setAccessibleName(label->text());
        label->setFont(narrow);
        label->setAutoFillBackground(true);
    }
    // Unlit, the S50 label has the system's base colour and the S70 label
    // the button face; the card's kind lights one of them red.
    const QPalette system = QApplication::palette();
    setBackColor(s50Label, system.color(QPalette::Base));
    setBackColor(s70Label, system.color(QPalette::Button));

    exitButton = makeButton(this, {.name = QStringLiteral("Command1"),
                                   .caption = tr("Exit"),
                                   .geometry = {104, 140, 96, 36}});
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
}

QColor CardTypeWindow::litColor()
{
    return QColor(0xFF, 0, 0);
}

QColor CardTypeWindow::darkColor()
{
    return QColor(4, 0, 0);
}

// Both labels are set on each call, so nothing stays lit from an earlier result: S70 after S50
// turns S50 dark again. That dark is darkColor, not the system colour the label had before the
// first call.
void CardTypeWindow::showCardType(Lit lit)
{
    setBackColor(s50Label, lit == Lit::S50 ? litColor() : darkColor());
    setBackColor(s70Label, lit == Lit::S70 ? litColor() : darkColor());
}

} // namespace rfid::windows
