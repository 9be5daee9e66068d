#include "MainWindow.h"
#include "StartOptions.h"
#include "TraceOption.h"
#include "Translations.h"
#include "windows/shared/Fonts.h"
#include "windows/shared/Settings.h"
#include "windows/shared/WindowPlaces.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// The names also place the settings: $XDG_CONFIG_HOME/rfidtool/rfidtool.conf.
void nameTheProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("rfidtool"));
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

// Without a display Qt's platform plugin fails with qFatal(), after its own
// warnings, and the program aborts (exit 134) with a page of advice about
// reinstalling. While QApplication starts, that failure becomes one sentence
// and exit status 1, and the plugin's warnings are left out.
void platformFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr,
                     "rfidtool: no window can be opened: %s. Start it from a desktop session, "
                     "or use rfidtool-cli, which needs no display.\n",
                     display.isEmpty() ? "there is no display (DISPLAY is not set)"
                                       : qPrintable(QStringLiteral("the display %1 cannot be "
                                                                   "reached")
                                                        .arg(QString::fromLocal8Bit(display))));
        std::_Exit(1);
    }
    if (QByteArrayView(context.category ? context.category : "").startsWith("qt.qpa"))
        return;
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto early = readWithoutWindows(argc, argv);
        !early.start && early.unknownOptions.isEmpty())
        return answer(early);

    const QtMessageHandler usual = qInstallMessageHandler(platformFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(usual);
    nameTheProgram();
    QGuiApplication::setDesktopFileName(QStringLiteral("example.korvantis.rfidtool"));
    const rfid::app::CommandLine commandLine =
        rfid::app::parseCommandLine(QApplication::arguments());
    if (!commandLine.start)
        return answer(commandLine);
    rfid::windows::installFontSubstitutions();
    rfid::app::Translations translations(rfid::app::translationFolders());
    if (!translations.install(commandLine.options.language))
        std::fprintf(stderr,
                     "rfidtool: there is no translation for --lang %s; the windows stay "
                     "in English\n",
                     qPrintable(commandLine.options.language));

    rfid::windows::Settings settings;
    if (commandLine.options.resetSettings)
        settings.clear();
    rfid::windows::WindowPlaces windowPlaces(settings);
    app.installEventFilter(&windowPlaces);
    rfid::app::MainWindow mainWindow;
    // Before --open, so that the trace has the opening's traffic too.
    rfid::app::TraceOption trace;
    if (!trace.start(commandLine.options.traceFile, mainWindow))
        return 2;
    mainWindow.start(commandLine.options, &settings);
    return app.exec();
}
