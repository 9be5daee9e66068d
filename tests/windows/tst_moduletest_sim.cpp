// The module test window against the simulated module over a pty, driven as
// a user does: the steps as they come in, the banner, the prompt to tap the
// card, Cancel, what is left changed, the saved report and the histogram.
#include "FunctionWindowUser.h"
#include "Palettes.h"
#include "app/MainWindow.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "widgets/Shades.h"
#include "windows/functions/FunctionDispatcher.h"
#include "windows/moduletest/AnswerHistogram.h"
#include "windows/moduletest/ModuleTestWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>

using rfid::sim::FaultOptions;
using rfid::sim::PtySimulator;
using rfid::test::FunctionWindowUser;
using rfid::windows::AnswerHistogram;
using rfid::windows::ModuleTestWindow;

Q_DECLARE_METATYPE(FaultOptions)

namespace {

// Everything a run may write: every block of the card, the list and the
// whole EEPROM.
struct ModuleState
{
    std::vector<rfid::sim::BlockData> blocks;
    std::vector<rfid::sim::Uid> list;
    rfid::sim::Bytes eeprom;
    bool operator==(const ModuleState &) const = default;
};

ModuleState stateOf(const PtySimulator &sim)
{
    ModuleState state;
    for (int b = 0; sim.block(b); ++b)
        state.blocks.push_back(*sim.block(b));
    state.list = sim.listedUids();
    state.eeprom = sim.eeprom(0, 0x10000);
    return state;
}

QStringList column(const QTreeWidget *list, int column)
{
    QStringList cells;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        cells.append(list->topLevelItem(row)->text(column));
    return cells;
}

// The steps of a run with the modes left out, in order, as the window lists
// them: the names say what is tested, so a row missing or out of place is a
// fault.
const QStringList kUnattendedSteps{
    u"port opens"_qs,
    u"card type"_qs,
    u"block 4 read"_qs,
    u"block 4 write"_qs,
    u"block 4 read back"_qs,
    u"block 4 key B"_qs,
    u"block 4 restore"_qs,
    u"EEPROM 01F0-01FF read"_qs,
    u"EEPROM 01F0-01FF write"_qs,
    u"EEPROM 01F0-01FF read back"_qs,
    u"EEPROM 01F0-01FF restore"_qs,
    u"EndFunction"_qs,
};

} // namespace

class TestModuleTestSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entryPoints();
    void healthyRunFillsEveryStepAndPasses_data();
    void healthyRunFillsEveryStepAndPasses();
    void faultyModuleFailsWithTheStep_data();
    void faultyModuleFailsWithTheStep();
    void promptInTheWindowThenCancel();
    void closedWhileRunning();
    void whatIsLeftChangedIsShown_data();
    void whatIsLeftChangedIsShown();
    void savedReport();
    void histogramBins_data();
    void histogramBins();

private:
    ModuleTestWindow *openWindow();
    // Clicks Run and returns once the run is over; the rows the list had at
    // every tick of a 10 ms timer while it ran go into rowsSeen.
    void runAndWatch(ModuleTestWindow *window, QList<int> *rowsSeen = nullptr);

    PtySimulator *m_sim = nullptr;
    FunctionWindowUser *m_user = nullptr;
    QTemporaryDir m_dir;
};

void TestModuleTestSim::init()
{
    QVERIFY(m_dir.isValid());
    m_sim = new PtySimulator;
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    // The serial-number and list modes report only presentations.
    m_sim->setAutoTap(150);
    m_user = new FunctionWindowUser(QString::fromStdString(m_sim->slavePath()));
    QVERIFY2(m_user->portOpen(), qPrintable(m_user->openFailure()));
}

void TestModuleTestSim::cleanup()
{
    delete m_user;
    delete m_sim;
}

ModuleTestWindow *TestModuleTestSim::openWindow()
{
    m_user->mainWindow().moduleTestAction->trigger();
    ModuleTestWindow *window = m_user->mainWindow().moduleTestWindow();
    if (window)
        window->setFileChooser([](QWidget *) { return QString(); });
    return window;
}

void TestModuleTestSim::runAndWatch(ModuleTestWindow *window, QList<int> *rowsSeen)
{
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (rowsSeen && window->isRunning())
            rowsSeen->append(window->stepList->topLevelItemCount());
    });
    watch.start();
    QTest::mouseClick(window->runButton, Qt::LeftButton);
    QVERIFY(!window->isRunning());
}

void TestModuleTestSim::entryPoints()
{
    rfid::app::MainWindow &main = m_user->mainWindow();
    // Beside the card map's item in the Receive Area's context menu.
    const QList<QAction *> menu = main.receiveArea->actions();
    const qsizetype cardMap = menu.indexOf(main.cardMapAction);
    QVERIFY(cardMap >= 0);
    QCOMPARE(menu.value(cardMap + 1), main.moduleTestAction);
    QCOMPARE(main.moduleTestAction->text(), u"Module t&est"_qs);
    // rfidtool --module-test
    rfid::app::StartOptions options;
    options.moduleTest = true;
    main.start(options);
    QVERIFY(main.moduleTestWindow() && main.moduleTestWindow()->isVisible());
    main.moduleTestWindow()->close();
    QTRY_VERIFY(!main.moduleTestWindow());
    // The shortcut, on the main window.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(main.moduleTestWindow() && main.moduleTestWindow()->isVisible());
}

void TestModuleTestSim::healthyRunFillsEveryStepAndPasses_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<FaultOptions>("faults");
    QTest::addColumn<int>("answerTimeMs"); // the window's Module answer time
    QTest::newRow("a healthy module at 9600 baud passes every step")
        << 9600 << FaultOptions{} << 200;
    QTest::newRow("a healthy module at 115200 baud passes every step")
        << 115200 << FaultOptions{} << 200;
    QTest::newRow("a slow module that answers in halves passes every step at 2400 baud")
        << 2400 << FaultOptions{.replyDelay = 120, .splitReplies = true} << 200;
    QTest::newRow("a module that answers in 400 ms passes with its answer time set to 600 ms")
        << 115200 << FaultOptions{.replyDelay = 400} << 600;
}

void TestModuleTestSim::healthyRunFillsEveryStepAndPasses()
{
    QFETCH(qint32, baud);
    QFETCH(FaultOptions, faults);
    QFETCH(int, answerTimeMs);
    m_sim->setOptions(faults);
    rfid::app::MainWindow &main = m_user->mainWindow();
    rfid::app::StartOptions rate;
    rate.baudRate = baud;
    main.start(rate);
    QCOMPARE(main.port().lineSettings().baudRate, baud);
    const ModuleState before = stateOf(*m_sim);
    ModuleTestWindow *window = openWindow();
    QVERIFY(window);
    window->answerTimeBox->setValue(answerTimeMs);

    // While it runs the port is the window's, and the window keeps going.
    bool portHeld = false;
    connect(window->stepList->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        portHeld = !main.openButton->isEnabled() && !main.sendButton->isEnabled() &&
                   main.dispatcher().isBusy() && window->cancelButton->isEnabled() &&
                   !window->runButton->isEnabled();
    });
    QList<int> rowsSeen;
    runAndWatch(window, &rowsSeen);
    QVERIFY(portHeld);

    QVERIFY(window->report());
    const auto &report = *window->report();
    QStringList names;
    for (const auto &step : report.steps)
        names.append(step.name);
    QCOMPARE(column(window->stepList, ModuleTestWindow::StepColumn), names);
    QCOMPARE(names.first(), u"port opens"_qs);
    QCOMPARE(names.last(), u"EndFunction"_qs);
    QVERIFY2(names.contains(u"serial number"_qs) && names.contains(u"list check removed"_qs),
             qPrintable(names.join(u", ")));
    // Every row says its verdict, time and reason.
    for (int row = 0; row < window->stepList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = window->stepList->topLevelItem(row);
        QVERIFY2(item->text(ModuleTestWindow::VerdictColumn) == u"PASS" ||
                     (item->text(ModuleTestWindow::VerdictColumn) == u"SKIP" &&
                      item->text(ModuleTestWindow::StepColumn) == u"block 4 key B"),
                 qPrintable(item->text(0) + u": "_qs + item->text(1)));
        QVERIFY(item->text(ModuleTestWindow::TimeColumn).endsWith(u" ms"));
        QVERIFY2(!item->text(ModuleTestWindow::ReasonColumn).isEmpty(), qPrintable(item->text(0)));
    }
    // The verdict words stay readable on the list when the desktop's theme
    // turns dark, and light again.
    for (const QPalette &palette : {rfid::test::darkPalette(), rfid::test::lightPalette()}) {
        window->setPalette(palette);
        const QColor ground = palette.color(QPalette::Base);
        for (int row = 0; row < window->stepList->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = window->stepList->topLevelItem(row);
            const QColor words = item->foreground(ModuleTestWindow::VerdictColumn).color();
            QVERIFY2(
                rfid::widgets::contrastRatio(words, ground) >= rfid::widgets::kReadableContrast,
                qPrintable(item->text(0) + u": "_qs + words.name() + u" on "_qs + ground.name()));
        }
    }
    // The rows came in one by one while it ran, not all at the end.
    QVERIFY2(std::any_of(rowsSeen.begin(), rowsSeen.end(),
                         [&](int rows) { return rows > 0 && rows < names.size(); }),
             "no tick of the window saw a part of the steps");
    QCOMPARE(window->bannerLabel->text(), u"PASS"_qs);
    QVERIFY2(window->verdictLabel->text().contains(
                 QStringLiteral("%1 of %2 steps passed").arg(names.size() - 1).arg(names.size())),
             qPrintable(window->verdictLabel->text()));
    const QString figures = window->histogram->figuresText();
    for (const char *command : {"CardTypeRequest: 1 answers", "ReadBlock: ", "WriteBlock: ",
                                "ReadEeprom: ", "WriteEeprom: ", "EndFunction: "})
        QVERIFY2(figures.contains(QLatin1String(command)), qPrintable(figures));
    // A screen reader meets it as a chart with the same figures.
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(window->histogram);
    QVERIFY(chart);
    QCOMPARE(chart->role(), QAccessible::Chart);
    QCOMPARE(chart->text(QAccessible::Name), u"Answer times"_qs);
    QCOMPARE(chart->text(QAccessible::Description), figures);
    // Nothing changed, the port is back with the main window, the module in
    // no mode.
    QVERIFY(stateOf(*m_sim) == before);
    QCOMPARE(m_sim->mode(), rfid::sim::Mode::Idle);
    QVERIFY(!main.dispatcher().isBusy());
    QVERIFY(main.openButton->isEnabled() && main.sendButton->isEnabled());
    QVERIFY(window->runButton->isEnabled() && window->saveButton->isEnabled());
}

void TestModuleTestSim::faultyModuleFailsWithTheStep_data()
{
    QTest::addColumn<FaultOptions>("faults");
    QTest::addColumn<bool>("modes");     // else Skip the serial number and list
    QTest::addColumn<int>("cardWaitMs"); // 0: the window's default
    QTest::addColumn<QString>("failedStep");
    QTest::addColumn<QString>("reasonPart");

    // Commands counted by the module: 1 CardTypeRequest, 2 ReadBlock,
    // 3 WriteBlock.
    QTest::newRow("ignoring every third command fails the block write, naming WriteBlock")
        << FaultOptions{.ignoreEvery = 3} << false << 0 << u"block 4 write"_qs
        << u"no reply to WriteBlock"_qs;
    QTest::newRow("a module that keeps no write fails the read back")
        << FaultOptions{.dropWrites = 1} << false << 0 << u"block 4 read back"_qs
        << u"acknowledged but not kept"_qs;
    QTest::newRow("a module that answers in 400 ms, waited for 200 ms, fails the card type")
        << FaultOptions{.replyDelay = 400} << false << 0 << u"card type"_qs
        << u"no reply to CardTypeRequest"_qs;
    // The simulated module reports a card lying still in the serial-number
    // mode; the list modes wait for it to be presented.
    QTest::newRow("a card never presented within the card wait fails the first list check")
        << FaultOptions{} << true << 1500 << u"list check first"_qs
        << u"CheckListMode reported no card within 1500 ms"_qs;
}

void TestModuleTestSim::faultyModuleFailsWithTheStep()
{
    QFETCH(FaultOptions, faults);
    QFETCH(bool, modes);
    QFETCH(int, cardWaitMs);
    QFETCH(QString, failedStep);
    QFETCH(QString, reasonPart);
    m_sim->setOptions(faults);
    if (cardWaitMs > 0)
        m_sim->setAutoTap(0);
    const ModuleState before = stateOf(*m_sim);
    ModuleTestWindow *window = openWindow();
    QVERIFY(window);
    window->skipModesBox->setChecked(!modes);
    if (cardWaitMs > 0)
        window->cardWaitBox->setValue(cardWaitMs);

    runAndWatch(window);

    QCOMPARE(window->bannerLabel->text(), u"FAIL"_qs);
    QCOMPARE(window->bannerLabel->accessibleName(), u"Verdict FAIL"_qs);
    const QString why = window->verdictLabel->text();
    QVERIFY2(why.startsWith(QStringLiteral("Failed: %1: ").arg(failedStep)), qPrintable(why));
    QVERIFY2(why.contains(reasonPart), qPrintable(why));
    QCOMPARE(window->bannerLabel->accessibleDescription(), why);
    // The failed step's row says FAIL and why, to a screen reader too.
    const QList<QTreeWidgetItem *> rows =
        window->stepList->findItems(failedStep, Qt::MatchExactly, ModuleTestWindow::StepColumn);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->text(ModuleTestWindow::VerdictColumn), u"FAIL"_qs);
    const QString spoken = rows.first()->data(0, Qt::AccessibleTextRole).toString();
    QVERIFY2(spoken.startsWith(failedStep + u": FAIL in "_qs) && spoken.contains(reasonPart),
             qPrintable(spoken));
    // The run went on to put everything back and end the function.
    QCOMPARE(column(window->stepList, ModuleTestWindow::StepColumn).last(), u"EndFunction"_qs);
    QVERIFY(stateOf(*m_sim) == before);
    QVERIFY(window->statusLabel->text().startsWith(u"Nothing was left changed"));
}

void TestModuleTestSim::promptInTheWindowThenCancel()
{
    // A card lying still is not reported: the modes wait for a tap.
    m_sim->setAutoTap(0);
    rfid::app::MainWindow &main = m_user->mainWindow();
    ModuleTestWindow *window = openWindow();
    QVERIFY(window);
    bool boxSeen = false;
    QString wrongPrompt;  // a prompt that read or was named otherwise
    int tappedAfter = -1; // the steps done when the user tapped
    bool cancelled = false;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, this, [&] {
        boxSeen = boxSeen || QApplication::activeModalWidget();
        if (!window->promptLabel->isVisible())
            return;
        const QString prompt = window->promptLabel->text();
        if (!prompt.startsWith(u"Tap or present the card: "_qs) ||
            window->promptLabel->accessibleName() != prompt)
            wrongPrompt = prompt;
        const int done = window->stepList->topLevelItemCount();
        if (tappedAfter < 0) {
            // The first prompt: the user taps the card.
            QVERIFY(m_sim->tap());
            tappedAfter = done;
        } else if (done > tappedAfter && !cancelled) {
            // Prompted again by a later step: the user gives up.
            cancelled = true;
            QTest::mouseClick(window->cancelButton, Qt::LeftButton);
        }
    });
    user.start();
    QElapsedTimer clock;
    clock.start();
    runAndWatch(window);
    user.stop();

    QVERIFY2(wrongPrompt.isEmpty(), qPrintable(wrongPrompt));
    QVERIFY(tappedAfter >= 2); // after the port and the card type
    QVERIFY(cancelled);
    QVERIFY(!boxSeen);
    // The wait for the card ended at once, not after its 10 s.
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    // The step that waited for the tap passed; the run ended after the
    // step cancelled, before the block.
    const QTreeWidgetItem *waited = window->stepList->topLevelItem(tappedAfter);
    QVERIFY(waited);
    QCOMPARE(waited->text(ModuleTestWindow::VerdictColumn), u"PASS"_qs);
    const QStringList steps = column(window->stepList, ModuleTestWindow::StepColumn);
    QVERIFY2(!steps.contains(u"block 4 read"_qs), qPrintable(steps.join(u", ")));
    QCOMPARE(window->bannerLabel->text(), u"STOPPED"_qs);
    QVERIFY2(window->verdictLabel->text().startsWith(
                 QStringLiteral("Cancelled after %1.").arg(steps.last())),
             qPrintable(window->verdictLabel->text()));
    QVERIFY(!window->promptLabel->isVisible());
    QCOMPARE(m_sim->mode(), rfid::sim::Mode::Idle);
    QVERIFY(!main.dispatcher().isBusy());
    QVERIFY(window->runButton->isEnabled());
    QVERIFY(!window->cancelButton->isEnabled());
}

void TestModuleTestSim::closedWhileRunning()
{
    rfid::app::MainWindow &main = m_user->mainWindow();
    const ModuleState before = stateOf(*m_sim);
    ModuleTestWindow *window = openWindow();
    QVERIFY(window);
    window->skipModesBox->setChecked(true);
    bool stayedOpen = false;
    // Closed once the pattern is on the card: the run ends first and puts
    // the block back, then the window goes.
    connect(window->stepList->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (column(window->stepList, ModuleTestWindow::StepColumn).last() != u"block 4 write")
            return;
        window->close();
        stayedOpen = window->isVisible();
    });
    QTest::mouseClick(window->runButton, Qt::LeftButton);
    QVERIFY(stayedOpen);
    QTRY_VERIFY(!main.moduleTestWindow());
    QVERIFY(stateOf(*m_sim) == before);
    QCOMPARE(m_sim->mode(), rfid::sim::Mode::Idle);
    QVERIFY(!main.dispatcher().isBusy());
}

void TestModuleTestSim::whatIsLeftChangedIsShown_data()
{
    QTest::addColumn<QString>("afterStep");
    QTest::addColumn<bool>("loseTheDevice"); // else the card is taken away
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("restore");
    QTest::newRow("the card taken away after the block write")
        << u"block 4 write"_qs << false
        << u"Left changed: block 4 holds FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF (it "
           "held 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)"_qs
        << u"write-block 4 00000000000000000000000000000000 --key FFFFFFFFFFFF"_qs;
    QTest::newRow("the device lost after the EEPROM write")
        << u"EEPROM 01F0-01FF write"_qs << true
        << u"Left changed: EEPROM 01F0-01FF holds 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "00 (it held FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF)"_qs
        << u"eeprom-write 01F0 FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF --cover"_qs;
}

void TestModuleTestSim::whatIsLeftChangedIsShown()
{
    QFETCH(QString, afterStep);
    QFETCH(bool, loseTheDevice);
    QFETCH(QString, shown);
    QFETCH(QString, restore);
    rfid::app::MainWindow &main = m_user->mainWindow();
    ModuleTestWindow *window = openWindow();
    QVERIFY(window);
    window->skipModesBox->setChecked(true);
    connect(window->stepList->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (column(window->stepList, ModuleTestWindow::StepColumn).last() != afterStep)
            return;
        if (loseTheDevice)
            m_sim->stop();
        else
            m_sim->removeCard();
    });
    runAndWatch(window);

    QCOMPARE(window->bannerLabel->text(), u"FAIL"_qs);
    const QString status = window->statusLabel->text();
    QVERIFY2(status.startsWith(shown + u"; put it back with: "_qs), qPrintable(status));
    QVERIFY2(status.contains(restore), qPrintable(status));
    // A command line a person can run as it stands.
    QVERIFY2(status.contains(u"put it back with: rfidtool-cli --port "_qs +
                             main.port().deviceName() + u" --baud 9600 "_qs),
             qPrintable(status));
    // The port is the main window's again, whatever became of the device.
    QVERIFY(!main.dispatcher().isBusy());
    QCOMPARE(main.port().isOpen(), !loseTheDevice);
    QVERIFY(main.openButton->isEnabled());
}

void TestModuleTestSim::savedReport()
{
    m_sim->setOptions(FaultOptions{.dropWrites = 1});
    ModuleTestWindow *window = openWindow();
    QVERIFY(window);
    window->skipModesBox->setChecked(true);
    QVERIFY(!window->saveButton->isEnabled()); // nothing to save yet
    runAndWatch(window);
    const QString path = m_dir.filePath(u"report.json"_qs);
    window->setFileChooser([&](QWidget *) { return path; });
    QTest::mouseClick(window->saveButton, Qt::LeftButton);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json[u"module"].toString(), m_user->mainWindow().port().deviceName());
    QCOMPARE(json[u"baud"].toInt(), 9600);
    QCOMPARE(json[u"verdict"].toString(), u"FAIL"_qs);
    const QJsonArray steps = json[u"steps"].toArray();
    QStringList names;
    for (const QJsonValue &step : steps)
        names.append(step[u"step"].toString());
    QCOMPARE(names, kUnattendedSteps);
    const QJsonObject readBack = steps[4].toObject();
    QCOMPARE(readBack[u"verdict"].toString(), u"FAIL"_qs);
    QVERIFY(readBack[u"reason"].toString().contains(u"acknowledged but not kept"));
    QCOMPARE(json[u"stepsPassed"].toInt(), window->report()->stepsPassed());
    QCOMPARE(json[u"answerTimes"][u"CardTypeRequest"][u"count"].toInt(), 1);
    QVERIFY(json[u"leftChanged"].toArray().isEmpty());
    QCOMPARE(window->statusLabel->text(), QStringLiteral("The report is saved as %1.").arg(path));

    // A name ending in .xml: the JUnit file rfidtool-cli test --junit writes,
    // a testcase per step and the read-back among the failures.
    const QString xmlPath = m_dir.filePath(u"report.xml"_qs);
    window->setFileChooser([&](QWidget *) { return xmlPath; });
    QTest::mouseClick(window->saveButton, Qt::LeftButton);
    QFile xmlFile(xmlPath);
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&xmlFile);
    QStringList cases;
    QStringList failed;
    int suites = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"testsuite")
            ++suites;
        else if (xml.name() == u"testcase")
            cases.append(xml.attributes().value(QStringLiteral("name")).toString());
        else if (xml.name() == u"failure")
            failed.append(cases.last());
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(suites, 1);
    QCOMPARE(cases, kUnattendedSteps);
    QVERIFY(failed.contains(steps[4].toObject()[u"step"].toString()));
}

void TestModuleTestSim::histogramBins_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("axisMs");
    QTest::addColumn<QList<int>>("bins");
    QTest::newRow("a value on a bin's edge counts in the bin it begins")
        << QList<double>{0, 2.5, 4.9, 5} << 10.0 << QList<int>{1, 2, 1, 0};
    QTest::newRow("a value at or past the axis's end counts in the last bin")
        << QList<double>{10, 12, 9.99} << 10.0 << QList<int>{0, 0, 0, 3};
    QTest::newRow("no values, every bin empty") << QList<double>{} << 1.0 << QList<int>{0, 0, 0, 0};
}

void TestModuleTestSim::histogramBins()
{
    QFETCH(QList<double>, values);
    QFETCH(double, axisMs);
    QFETCH(QList<int>, bins);
    QCOMPARE(AnswerHistogram::binCounts(values, axisMs, int(bins.size())), bins);
    QCOMPARE(AnswerHistogram::axisEnd(0.3), 1.0);
    QCOMPARE(AnswerHistogram::axisEnd(1.5), 2.0);
    QCOMPARE(AnswerHistogram::axisEnd(27), 30.0);
    QCOMPARE(AnswerHistogram::axisEnd(37), 50.0);
    QCOMPARE(AnswerHistogram::axisEnd(200), 200.0);
}

QTEST_MAIN(TestModuleTestSim)
#include "tst_moduletest_sim.moc"
