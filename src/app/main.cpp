#include "MainWindow.h"
#include "TraceOption.h"
#include "windows/Fonts.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rfidtool"));
    QApplication::setApplicationVersion(QStringLiteral(RFIDTOOL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.korvantis.rfidtool"));
    rfid::windows::installFontSubstitutions();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Test and demonstration tool for serial RFID reader/writer modules"));
    parser.addHelpOption();
    parser.addVersionOption();
    rfid::app::TraceOption trace(parser);
    parser.process(app);

    rfid::app::MainWindow mainWindow;
    if (!trace.start(parser, mainWindow))
        return 2;
    mainWindow.show();
    return app.exec();
}
