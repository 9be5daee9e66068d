#include "Form1.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace {

// The windows ask for SimSun, which Linux does not have by that name; the
// closest installed Song-style faces stand in for it.
void substituteFonts()
{
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                                QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"),
                              QStringLiteral("Liberation Sans Narrow"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rfidtool"));
    QApplication::setApplicationDisplayName(QStringLiteral("RFID Software"));
    QApplication::setApplicationVersion(QStringLiteral(RFIDTOOL_VERSION));
    substituteFonts();

    rfid::app::Form1 form1;
    form1.show();
    return app.exec();
}
