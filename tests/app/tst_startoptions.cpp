/*
 * Checks how a list of arguments becomes a CommandLine: whether to start, with which StartOptions,
 * and otherwise with which text and exit status to end. Most of the tests are tables or short
 * calls that hand parseCommandLine() a list beginning with the program's name and compare the
 * fields of the result. noDisplay() works differently: it runs the real program as a child
 * process, without a usable display, and judges it by its exit code and error output.
 */
#include "app/StartOptions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using rfid::app::CommandLine;
using rfid::app::parseCommandLine;
using rfid::app::StartOptions;

// The command line of rfidtool, read without a window or a display.
class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests. The version row expects exactly these two values back, as
    // "rfidtool 1.2.3".
    void initTestCase()
    {
        QCoreApplication::setApplicationName(u"rfidtool"_qs);
        QCoreApplication::setApplicationVersion(u"1.2.3"_qs);
    }

    // The rows are of three kinds: start true with status 0, start false with status 0 for help
    // and version, and start false with status 2 for a wrong command line. A baud of 0 means that
    // no rate was taken over.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("textHas");

        QTest::newRow("no options: start as ever")
            << QStringList{} << true << QString() << 0 << false << 0 << QString();
        QTest::newRow("COM item") << QStringList{u"--port"_qs, u"COM5"_qs} << true << u"COM5"_qs
                                  << 0 << false << 0 << QString();
        QTest::newRow("system name, rate and open")
            << QStringList{u"--port"_qs, u"ttyUSB0"_qs, u"--baud"_qs, u"115200"_qs, u"--open"_qs}
            << true << u"ttyUSB0"_qs << 115200 << true << 0 << QString();
        QTest::newRow("device path with =")
            << QStringList{u"--port=/dev/serial/by-id/usb-FTDI-if00-port0"_qs} << true
            << u"/dev/serial/by-id/usb-FTDI-if00-port0"_qs << 0 << false << 0 << QString();
        QTest::newRow("lowest rate") << QStringList{u"--baud"_qs, u"1200"_qs} << true << QString()
                                     << 1200 << false << 0 << QString();
        QTest::newRow("open alone")
            << QStringList{u"--open"_qs} << true << QString() << 0 << true << 0 << QString();

        QTest::newRow("help") << QStringList{u"--help"_qs} << false << QString() << 0 << false << 0
                              << u"--baud <RATE>"_qs;
        // The rate 9600 is valid, yet baud is expected as 0: once help is asked for, the other
        // options are not handed on.
        QTest::newRow("help wins over the rest")
            << QStringList{u"--baud"_qs, u"9600"_qs, u"-h"_qs} << false << QString() << 0 << false
            << 0 << u"--port <NAME>"_qs;
        QTest::newRow("help names the option that forgets the settings")
            << QStringList{u"--help"_qs} << false << QString() << 0 << false << 0
            << u"--reset-settings"_qs;
        QTest::newRow("help-all") << QStringList{u"--help-all"_qs} << false << QString() << 0
                                  << false << 0 << u"--open"_qs;
        QTest::newRow("version") << QStringList{u"--version"_qs} << false << QString() << 0 << false
                                 << 0 << u"rfidtool 1.2.3\n"_qs;

        // Shared ending of the messages about a rate. The value stands before it as typed, as in
        // "--baud fast: the rate must be one of 1200, ...".
        const QString rates = u"the rate must be one of 1200, 2400, 4800, 9600, 38400, 115200"_qs;
        QTest::newRow("rate not in the list")
            << QStringList{u"--baud"_qs, u"19200"_qs} << false << QString() << 0 << false << 2
            << u"rfidtool: --baud 19200: "_qs + rates;
        QTest::newRow("rate not a number")
            << QStringList{u"--baud"_qs, u"fast"_qs} << false << QString() << 0 << false << 2
            << u"--baud fast: "_qs + rates;
        // A plain number conversion would turn +9600 into 9600, which is in the list, so the typed
        // text itself has to be judged and not only its value.
        QTest::newRow("rate with a sign") << QStringList{u"--baud=+9600"_qs} << false << QString()
                                          << 0 << false << 2 << u"--baud +9600: "_qs;
        QTest::newRow("rate missing") << QStringList{u"--baud"_qs} << false << QString() << 0
                                      << false << 2 << u"rfidtool: Missing value after"_qs;
        // An empty value after = is a different case from a value left out, as in the row above,
        // and has its own message.
        QTest::newRow("empty port") << QStringList{u"--port="_qs} << false << QString() << 0
                                    << false << 2 << u"--port needs the name of a port"_qs;
        QTest::newRow("unknown option")
            << QStringList{u"--speed"_qs, u"9600"_qs} << false << QString() << 0 << false << 2
            << u"Unknown option 'speed'"_qs;
        // A bare COM3 is not taken as the port; that needs --port.
        QTest::newRow("stray argument") << QStringList{u"COM3"_qs} << false << QString() << 0
                                        << false << 2 << u"unexpected argument 'COM3'"_qs;
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, start);
        QFETCH(QString, port);
        QFETCH(int, baud);
        QFETCH(bool, open);
        QFETCH(int, status);
        QFETCH(QString, textHas);

        // The parser expects the list as main() receives it, with the program's name first. The
        // rows leave the name out, so it is added here.
        arguments.prepend(u"rfidtool"_qs);
        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(line.start, start);
        QCOMPARE(line.options.port, port);
        QCOMPARE(line.options.baudRate, baud);
        QCOMPARE(line.options.open, open);
        QCOMPARE(line.exitStatus, status);
        // Only a part is compared, since the help is long and an error text goes on with the hint
        // checked next.
        QVERIFY2(line.text.contains(textHas), qPrintable(line.text));
        if (status == 2)
            QVERIFY(line.text.endsWith(u"Try 'rfidtool --help'.\n"));
        // Only an unknown option may be one of Qt's, to be read again later.
        QCOMPARE(line.unknownOptions.isEmpty(), !textHas.contains(u"Unknown option"));
    }

    // Covers three states of the option: given with a name, absent, which leaves traceFile empty,
    // and given with nothing after the =, which is an error and not the same as absent.
    void traceFile()
    {
        const CommandLine given =
            parseCommandLine({u"rfidtool"_qs, u"--trace"_qs, u"/tmp/rfid.trace"_qs, u"--open"_qs});
        QVERIFY(given.start);
        QCOMPARE(given.options.traceFile, u"/tmp/rfid.trace"_qs);
        QVERIFY(given.options.open);
        QVERIFY(parseCommandLine({u"rfidtool"_qs}).options.traceFile.isEmpty());
        const CommandLine empty = parseCommandLine({u"rfidtool"_qs, u"--trace="_qs});
        QVERIFY(!empty.start);
        QCOMPARE(empty.exitStatus, 2);
        QVERIFY(empty.text.contains(u"--trace needs the name of a file"));
    }

    // The code comes back as typed, from the two-word form as well as the one with =. Leaving the
    // option out gives an empty language, whereas an empty value ends with status 2.
    void language()
    {
        QCOMPARE(parseCommandLine({u"rfidtool"_qs, u"--lang"_qs, u"de"_qs}).options.language,
                 u"de"_qs);
        QCOMPARE(parseCommandLine({u"rfidtool"_qs, u"--lang=en"_qs, u"--open"_qs}).options.language,
                 u"en"_qs);
        QVERIFY(parseCommandLine({u"rfidtool"_qs}).options.language.isEmpty());
        const CommandLine empty = parseCommandLine({u"rfidtool"_qs, u"--lang="_qs});
        QVERIFY(!empty.start);
        QCOMPARE(empty.exitStatus, 2);
        QVERIFY(empty.text.contains(u"--lang needs a language code"));
        QVERIFY(parseCommandLine({u"rfidtool"_qs, u"--help"_qs}).text.contains(u"--lang <CODE>"));
    }

    // The shortcut and the menu item are only looked up in the help text; no window is opened and
    // no key pressed.
    void windowAtStart_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("--card-map opens the card map, reached also by Ctrl+M")
            << u"--card-map"_qs << u"Ctrl+M"_qs << u"Card map"_qs;
        QTest::newRow("--module-test opens the module test, reached also by Ctrl+E")
            << u"--module-test"_qs << u"Ctrl+E"_qs << u"Module test"_qs;
    }

    void windowAtStart()
    {
        QFETCH(QString, option);
        QFETCH(QString, shortcut);
        QFETCH(QString, menuItem);
        // Reads the flag that belongs to the row, options.cardMap for --card-map and
        // options.moduleTest otherwise, so the same checks serve both rows.
        const auto opens = [&](const StartOptions &options) {
            return option == u"--card-map" ? options.cardMap : options.moduleTest;
        };
        const CommandLine given = parseCommandLine({u"rfidtool"_qs, option, u"--open"_qs});
        QVERIFY(given.start);
        QVERIFY(opens(given.options));
        QVERIFY(given.options.open);
        QVERIFY(!opens(parseCommandLine({u"rfidtool"_qs}).options));
        // Each option opens its own window only.
        QCOMPARE(given.options.cardMap && given.options.moduleTest, false);
        // --help says how else to reach the window.
        // Descriptions wrap: read them as one line.
        const QString help = parseCommandLine({u"rfidtool"_qs, u"--help"_qs}).text.simplified();
        // simplified() has turned each run of spaces and line breaks into one space, so a phrase
        // broken across two lines of the help still matches.
        QVERIFY2(help.contains(option), qPrintable(help));
        QVERIFY2(help.contains(shortcut), qPrintable(help));
        QVERIFY2(help.contains(
                     QStringLiteral("\"%1\" in the Receive Area's context menu").arg(menuItem)),
                 qPrintable(help));
    }

    // The window needs a display; without one, or with one that cannot be
    // reached, the program says so in one sentence and ends with status 1
    // instead of aborting in Qt's platform plugin.
    void noDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("said");
        QTest::newRow("DISPLAY not set")
            << QString() << u"there is no display (DISPLAY is not set)"_qs;
        QTest::newRow("a display nobody serves")
            << u":77"_qs << u"the display :77 cannot be reached"_qs;
    }

    void noDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, said);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three have to go: WAYLAND_DISPLAY could lead to a display by another way, and an
        // inherited QT_QPA_PLATFORM such as offscreen needs none. DISPLAY is then set again only
        // for the row that names one, such as :77.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(u"DISPLAY"_qs, display);
        QProcess rfidtool;
        rfidtool.setProcessEnvironment(env);
        rfidtool.start(QStringLiteral(RFIDTOOL_PROGRAM), {});
        // Fails too if the program cannot be started, or if it opens a window after all and is
        // still running after 20 seconds.
        QVERIFY(rfidtool.waitForFinished(20'000));
        // An abort is reported as CrashExit. The exit code means something only after a normal
        // end, so this comes first.
        QCOMPARE(rfidtool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rfidtool.exitCode(), 1);
        const QString text = QString::fromLocal8Bit(rfidtool.readAllStandardError());
        QVERIFY2(text.startsWith(u"rfidtool: no window can be opened: %1."_qs.arg(said)),
                 qPrintable(text));
        // Together with the expected beginning, a single line break leaves no room for further
        // lines, such as messages from Qt's plugin loader.
        QCOMPARE(text.count(u'\n'), 1);
    }
};

// Creates only a QCoreApplication, so these tests run without a display; a widget could not be
// created here.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
