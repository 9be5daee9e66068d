/*
 * Lays out a small fixed-size window of four labels and two buttons and wires the buttons up in
 * its constructor. BUY opens the address that productPage() puts together and passes the desktop's
 * answer on as a signal; Exit closes the window.
 */
#include "windows/functions/InformationWindow.h"

#include "windows/shared/Controls.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

namespace rfid::windows {
namespace {

// SimSun has no face of that name on Linux; main() maps it to an installed
// Song-style face.
QFont simSun(qreal points)
{
    // The size is a qreal because the window uses fractions of a point, such as 9.75, which
    // setPointSize() could not take.
    QFont font(QStringLiteral("SimSun"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// Qt::Window gives the window its own frame even when it has a parent; the parent still owns it
// and deletes it.
InformationWindow::InformationWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(tr("Information"));
    resize(395, 202); // in pixels: every control below has a fixed place in it

    makerLabel = makeLabel(this, {.name = QStringLiteral("Label1"),
                                  .caption = QStringLiteral("@KORVANTIS  "),
                                  .geometry = {16, 12, 180, 22}});
    versionLabel = makeLabel(this, {.name = QStringLiteral("Label2"),
                                    .caption = QStringLiteral("BETA V0.9"),
                                    .geometry = {260, 12, 119, 22},
                                    .alignment = Qt::AlignRight});
    // The address is filled in through %1, so translators never handle it. RFIDTOOL_SUPPORT_EMAIL
    // must be defined as a quoted string, as QStringLiteral takes only a literal.
    supportLabel = makeLabel(
        this, {.name = QStringLiteral("Label3"),
               .caption = tr("Please report bug to %1").arg(QStringLiteral(RFIDTOOL_SUPPORT_EMAIL)),
               .geometry = {16, 44, 363, 22}});
    supportLabel->setFont(simSun(9.75));
    sourceCodeLabel = makeLabel(
        this,
        {.name = QStringLiteral("Label4"),
         .caption = tr("The source code of this program is\navailable and can be ordered here:"),
         .geometry = {16, 74, 300, 48}});
    sourceCodeLabel->setFont(simSun(11.25));

    buyButton = makeButton(
        this,
        {.name = QStringLiteral("Command1"), .caption = tr("BUY"), .geometry = {316, 98, 63, 26}});
    buyButton->setFont(simSun(9.75));
    // With this as the context object the connection ends with the window, so the lambda cannot
    // run on a deleted one.
    connect(buyButton, &QPushButton::clicked, this, [this] {
        // Nothing is shown when no browser answers; the window stays open.
        emit productPageRequested(QDesktopServices::openUrl(productPage()));
    });

    exitButton = makeButton(this, {.name = QStringLiteral("Command2"),
                                   .caption = tr("Exit"),
                                   .geometry = {16, 144, 363, 40}});
    exitButton->setFont(simSun(12));
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
}

QUrl InformationWindow::productPage()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral(RFIDTOOL_MAKER_HOST));
    url.setPath(QStringLiteral("/korvantis/index.php"));
    // The query goes in without its "?", which QUrl adds when it writes the address out.
    url.setQuery(QStringLiteral("main_page=product_info&cPath=96_299&products_id=2204"));
    return url;
}

} // namespace rfid::windows
