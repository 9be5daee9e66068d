#include "MainWindow.h"
#include "StartOptions.h"
#include "TraceOption.h"
#include "windows/Fonts.h"

#include <QApplication>
#include <cstdio>

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("rfidtool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RFIDTOOL_VERSION));
}

int answer(const rfid::app::CommandLine &commandLine)
{
    std::fputs(qPrintable(commandLine.text), commandLine.exitStatus == 0 ? stdout : stderr);
    return commandLine.exitStatus;
}

// --help, --version and a command line that cannot be used are answered
// before the window system is touched, so that they work without a display.
// An unknown option may be one of Qt's (-platform, -style): that line is read
// again once QApplication has taken Qt's options out.
rfid::app::CommandLine readWithoutWindows(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    nameTheProgram();
    return rfid::app::parseCommandLine(QCoreApplication::arguments());
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto early = readWithoutWindows(argc, argv);
        !early.start && early.unknownOptions.isEmpty())
        return answer(early);

    QApplication app(argc, argv);
    nameTheProgram();
    QGuiApplication::setDesktopFileName(QStringLiteral("example.korvantis.rfidtool"));
    const rfid::app::CommandLine commandLine =
        rfid::app::parseCommandLine(QApplication::arguments());
    if (!commandLine.start)
        return answer(commandLine);
    rfid::windows::installFontSubstitutions();

    rfid::app::MainWindow mainWindow;
    // Before --open, so that the trace has the opening's traffic too.
    rfid::app::TraceOption trace;
    if (!trace.start(commandLine.options.traceFile, mainWindow))
        return 2;
    mainWindow.start(commandLine.options);
    return app.exec();
}
