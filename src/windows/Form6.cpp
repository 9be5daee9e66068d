/*
 * Builds a small window of four labels and two buttons, placed by hand in pixels with no layout.
 * The constructor does nearly all the work: it creates each control as a child of the window, so
 * Qt deletes them with it, and wires the two buttons. One button hands the address put together by
 * productPage() to the desktop and passes the answer on as a signal; the other closes the window.
 */
#include "Form6.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

namespace rfid::windows {
namespace {

// SimSun has no face of that name on Linux; main() maps it to an installed
// Song-style face.
QFont simSun(qreal points)
{
    QFont font(QStringLiteral("SimSun"));
    // A fractional size, because callers ask for 9.75 and 11.25 points, which setPointSize() could
    // not take.
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// Qt::Window makes this a window of its own even when it has a parent; the parent then still owns
// it.
Form6::Form6(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Information"));
    // A pixel is 15 twips here: 5925 / 15 = 395 and 3030 / 15 = 202.
    resize(395, 202); // 5925 x 3030 twips

    Label1 = new QLabel(QStringLiteral("@KORVANTIS  "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 12, 180, 22);

    Label2 = new QLabel(QStringLiteral("BETA V0.9"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setGeometry(260, 12, 119, 22);

    Label3 = new QLabel(
        QStringLiteral("Please report bug to %1").arg(QStringLiteral(RFIDTOOL_SUPPORT_EMAIL)),
        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(simSun(9.75));
    Label3->setGeometry(16, 44, 363, 22);

    Label4 = new QLabel(
        QStringLiteral("The source code of this program is\navailable and can be ordered here:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(simSun(11.25));
    Label4->setGeometry(16, 74, 300, 48);

    Command1 = new QPushButton(QStringLiteral("BUY"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("BUY"));
    Command1->setFont(simSun(9.75));
    Command1->setGeometry(316, 98, 63, 26);
    connect(Command1, &QPushButton::clicked, this, [this] {
        // Nothing is shown when no browser answers; the window stays open.
        emit productPageRequested(QDesktopServices::openUrl(productPage()));
    });

    Command2 = new QPushButton(QStringLiteral("Exit"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAccessibleName(QStringLiteral("Exit"));
    Command2->setFont(simSun(12));
    Command2->setGeometry(16, 144, 363, 40);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

QUrl Form6::productPage()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // QStringLiteral needs the macro to expand to a quoted string literal at compile time.
    url.setHost(QStringLiteral(RFIDTOOL_MAKER_HOST));
    url.setPath(QStringLiteral("/korvantis/index.php"));
    url.setQuery(QStringLiteral("main_page=product_info&cPath=96_299&products_id=2204"));
    return url;
}

} // namespace rfid::windows
