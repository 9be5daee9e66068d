#include "MainWindow.h"
#include "windows/Fonts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rfidtool"));
    QApplication::setApplicationVersion(QStringLiteral(RFIDTOOL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.korvantis.rfidtool"));
    rfid::windows::installFontSubstitutions();

    rfid::app::MainWindow mainWindow;
    mainWindow.show();
    return app.exec();
}
