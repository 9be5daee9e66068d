/*
 * Takes the main window and the windows it opens through simulated runs of the program and checks
 * what the settings file carries from one to the next. init() gives each test row a fresh
 * temporary folder with its own Settings and WindowPlaces, and cleanup() takes them down. Within a
 * test the cycle is startForm(), work on the widgets, closeForm(), restart(), and startForm()
 * again. The form gets a bare pointer to m_settings, so it has to be gone before restart()
 * replaces that object. One test also starts the real program as a child process and then reads
 * the file it left.
 */
#include "Modal.h"
#include "app/MainWindow.h"
#include "app/PickList.h"
#include "widgets/ReceiveView.h"
#include "windows/cardmap/CardMapModel.h"
#include "windows/cardmap/CardMapWindow.h"
#include "windows/shared/Settings.h"
#include "windows/shared/WindowPlaces.h"
#include "windows/trace/TraceWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

using rfid::app::MainWindow;
using rfid::app::StartOptions;
using rfid::test::ModalAnswerer;
using rfid::windows::CardMapModel;
using rfid::windows::CardMapWindow;
using rfid::windows::Settings;
using rfid::windows::WindowPlaces;

namespace {

// What a start finds in its settings that it cannot apply.
enum class Unusable { GonePort, UnlistedRate, GoneScreen };

// The text areas whose font Ctrl+plus, Ctrl+minus and Ctrl+0 size.
enum class Area { ReceiveArea, Trace, CardMap };

// Creates missing parent folders, then writes the bytes; a short write counts as a failure. The
// file is closed, and so flushed, on return. A failed QVERIFY2 leaves this function only, so the
// caller goes on although the test is already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
             qPrintable(path));
}

} // namespace

// QTest columns carry their values through the meta-type system. The macros have to stand at
// global scope, so they come after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Unusable)
Q_DECLARE_METATYPE(Area)

// What the main window and the windows it opens remember between starts: each
// start is a new main window over the same settings file, read again from
// disk as a new program would.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(u"rfidtool"_qs); }
    void init();
    void cleanup();

    void firstStartShowsTheDefaults();
    void choicesSurviveARestart();
    void unusableSettingsFallBackQuietly_data();
    void unusableSettingsFallBackQuietly();
    void resetSettingsForgetsEverything();
    void fontSizeKeys_data();
    void fontSizeKeys();
    void cardMapRemembersItsFiles();

private:
    QString settingsFile() const { return m_dir->filePath(u"rfidtool.conf"_qs); }
    // Ends the settings of one run (written to disk) and begins the next's,
    // over file (by default settingsFile()).
    void restart(const QString &file = {});
    std::unique_ptr<MainWindow> startForm(const StartOptions &options = {});
    // The user closes the window, as at the end of a run.
    void closeForm(std::unique_ptr<MainWindow> &form);
    CardMapWindow *openCardMap(MainWindow &form);
    void closeCardMap(MainWindow &form);
    QWidget *openArea(MainWindow &form, Area area);

    // init() fills these members from top to bottom and cleanup() empties them in reverse:
    // m_places is built over *m_settings, which in turn works on a file inside m_dir.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
    // Installed on the application object, so it sees the events of the card map and the trace as
    // well as those of the main window.
    std::unique_ptr<WindowPlaces> m_places;
    std::unique_ptr<ModalAnswerer> m_boxes;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<Settings>(settingsFile());
    m_places = std::make_unique<WindowPlaces>(*m_settings);
    qApp->installEventFilter(m_places.get());
    m_boxes = std::make_unique<ModalAnswerer>();
    // Set before any window exists, so that a modal box that comes up is answered instead of
    // holding up the test. The tests then look at boxes() to see that none came.
    m_boxes->answerBoxes();
}

// Runs after a failed test too, so a test may leave early through a QVERIFY. The form is a local
// of the test function and is destroyed before this, so its settings pointer does not outlive
// m_settings.
void TestSettings::cleanup()
{
    m_boxes.reset();
    // Destroying a QObject also takes it off as an event filter, so no removeEventFilter() is
    // needed.
    m_places.reset();
    m_settings.reset();
    m_dir.reset();
}

// Both old objects are destroyed before the new Settings is made. Assigning with make_unique alone
// would build the new one first, and it would read the file before the old one had finished with
// it.
void TestSettings::restart(const QString &file)
{
    m_places.reset();
    m_settings.reset();
    m_settings = std::make_unique<Settings>(file.isEmpty() ? settingsFile() : file);
    m_places = std::make_unique<WindowPlaces>(*m_settings);
    // The old filter went with the old WindowPlaces, so each new one has to be installed again.
    qApp->installEventFilter(m_places.get());
}

// Builds a main window and lets start() apply the options and the current m_settings. Two calls
// without a restart() between them share one Settings and so do not show what the file holds. A
// COM number n becomes a path such as /dev/rfidtool-com3 for 3.
std::unique_ptr<MainWindow> TestSettings::startForm(const StartOptions &options)
{
    // No system devices: the list holds COM1 to COM15 only.
    auto form = std::make_unique<MainWindow>([](int n) { return u"/dev/rfidtool-com%1"_qs.arg(n); },
                                             [] { return QList<rfid::serial::SystemPort>(); });
    form->start(options, m_settings.get());
    // Only a warning, because QVERIFY ends in a plain return, which does not compile in a function
    // that returns a value.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("the main window was not exposed");
    return form;
}

// Sends a close event before the window is destroyed; deleting alone would skip whatever is done
// on closing. The caller's pointer is left null, ready to take the next startForm().
void TestSettings::closeForm(std::unique_ptr<MainWindow> &form)
{
    form->close();
    form.reset();
}

// The result may be null, so callers check it before use. After closeCardMap() the pointer is
// stale and has to be fetched again.
CardMapWindow *TestSettings::openCardMap(MainWindow &form)
{
    form.showCardMap();
    CardMapWindow *map = form.cardMapWindow();
    if (map && !QTest::qWaitForWindowExposed(map))
        qWarning("the card map was not exposed");
    return map;
}

// The map must be open, since cardMapWindow() is used unchecked. QTRY_VERIFY keeps the event loop
// running until the form has no map any more, so a removal that happens only after close() has
// returned is waited for.
void TestSettings::closeCardMap(MainWindow &form)
{
    form.cardMapWindow()->close();
    QTRY_VERIFY(!form.cardMapWindow());
}

// Opens the window that holds the area and returns the widget whose font is sized. It waits for
// the window to be active, not merely exposed, because keyboard shortcuts are matched against the
// active window. Null means that it did not become active in time.
QWidget *TestSettings::openArea(MainWindow &form, Area area)
{
    switch (area) {
    case Area::ReceiveArea:
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form) ? form.receiveArea : nullptr;
    case Area::Trace:
        form.showTrace();
        return QTest::qWaitForWindowActive(form.traceWindow()) ? form.traceWindow()->lineList
                                                               : nullptr;
    case Area::CardMap:
        form.showCardMap();
        return QTest::qWaitForWindowActive(form.cardMapWindow()) ? form.cardMapWindow()->mapView
                                                                 : nullptr;
    }
    return nullptr;
}

void TestSettings::firstStartShowsTheDefaults()
{
    std::unique_ptr<MainWindow> form = startForm();
    QCOMPARE(form->portList->currentText(), u"COM3"_qs);
    QCOMPARE(form->port().portNumber(), 3);
    // No entry is chosen although 9600 is shown: index -1 tells the default from a rate somebody
    // picked, which has an index of 0 or more.
    QCOMPARE(form->baudList->currentIndex(), -1);
    QCOMPARE(form->baudList->currentText(), u"9600"_qs);
    QVERIFY(!form->receiveHexBox->isChecked());
    QVERIFY(!form->sendHexBox->isChecked());
    // Centred on the screen, as without settings.
    const QPoint centre = form->screen()->availableGeometry().center();
    // QRect::center() drops halves, so each axis can be off by one. The Manhattan length adds both
    // axes, and 1 + 1 gives the limit of 2.
    QVERIFY2((form->frameGeometry().center() - centre).manhattanLength() <= 2,
             qPrintable(u"centre %1,%2"_qs.arg(form->frameGeometry().center().x())
                            .arg(form->frameGeometry().center().y())));
    QVERIFY(m_boxes->boxes().isEmpty());
}

// Four runs over one file: choices made by hand, the same choices found again, a run with
// command-line options, and a run that finds those options remembered.
void TestSettings::choicesSurviveARestart()
{
    std::unique_ptr<MainWindow> form = startForm();
    // Entries count from 0, so entry 4 is COM5 and entry 5 is the sixth rate.
    form->pickPort(4); // COM5
    form->pickRate(5); // 115200
    form->receiveHexBox->click();
    form->sendHexBox->click();
    form->move(130, 95);
    closeForm(form);

    restart();
    form = startForm();
    QCOMPARE(form->portList->currentText(), u"COM5"_qs);
    QCOMPARE(form->port().portNumber(), 5);
    QCOMPARE(form->baudList->currentText(), u"115200"_qs);
    QCOMPARE(form->baudList->currentIndex(), 5);
    QCOMPARE(form->port().lineSettings().baudRate, 115200);
    QVERIFY(form->receiveHexBox->isChecked());
    QVERIFY(form->sendHexBox->isChecked());
    QCOMPARE(form->pos(), QPoint(130, 95));
    // The two hex boxes now differ, off for receiving and on for sending. The next run would thus
    // show a mix-up of the two settings, or an "off" that is not stored.
    form->receiveHexBox->click();
    closeForm(form);

    // The command line wins over what was remembered, and is what is chosen
    // last.
    restart();
    StartOptions options;
    // Given in lower case and expected back as COM7, so the case of the name must not matter.
    options.port = u"com7"_qs;
    options.baudRate = 2400;
    form = startForm(options);
    QCOMPARE(form->portList->currentText(), u"COM7"_qs);
    QCOMPARE(form->port().lineSettings().baudRate, 2400);
    QVERIFY(!form->receiveHexBox->isChecked());
    QVERIFY(form->sendHexBox->isChecked());
    closeForm(form);
    restart();
    form = startForm();
    QCOMPARE(form->portList->currentText(), u"COM7"_qs);
    QCOMPARE(form->baudList->currentText(), u"2400"_qs);
    QVERIFY(m_boxes->boxes().isEmpty());
}

// The column said holds the complete warning, because ignoreMessage() compares a plain string with
// the whole message. Each row spoils one setting and leaves the other two unset, so the same
// checks fit every row.
void TestSettings::unusableSettingsFallBackQuietly_data()
{
    QTest::addColumn<Unusable>("unusable");
    QTest::addColumn<QString>("said");
    QTest::newRow("a remembered port that is gone leaves COM3 chosen")
        << Unusable::GonePort
        << u"rfidtool: the port /dev/rfidtool-gone/ttyUSB9 chosen last time is not there now; "
           "COM3 is chosen."_qs;
    QTest::newRow("a remembered rate the list does not have leaves 9600 shown")
        << Unusable::UnlistedRate
        << u"rfidtool: the rate 19200 chosen last time is not one of the list; 9600 is shown."_qs;
    QTest::newRow("a place on a screen that is gone leaves the window centred")
        << Unusable::GoneScreen
        << u"rfidtool: the place remembered for the window \"RFID Software            "
           "www.korvantis.example\" is on no screen now; it opens where it would by default."_qs;
}

void TestSettings::unusableSettingsFallBackQuietly()
{
    QFETCH(Unusable, unusable);
    QFETCH(QString, said);
    switch (unusable) {
    case Unusable::GonePort:
        m_settings->setPort(u"/dev/rfidtool-gone/ttyUSB9"_qs);
        break;
    case Unusable::UnlistedRate:
        m_settings->setBaudRate(19200);
        break;
    case Unusable::GoneScreen:
        // Counts as gone only while no screen of the machine running the test reaches as far as
        // 5000,5000.
        m_settings->setWindowGeometry(u"Form1"_qs, QRect(5000, 5000, 545, 561));
        break;
    }
    // The rest of the settings still apply.
    m_settings->setSendHex(true);
    // Drops the Settings just filled, so the form gets values that have been through the file.
    restart();

    // Has to come before startForm(), during which the warning is given. An expected message that
    // does not arrive fails the test, so this line checks the text as well as keeping it out of
    // the log.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(said));
    std::unique_ptr<MainWindow> form = startForm();
    QCOMPARE(form->portList->currentText(), u"COM3"_qs);
    QCOMPARE(form->port().portNumber(), 3);
    // The path of the missing port is not carried along when COM3 takes its place.
    QCOMPARE(form->port().devicePath(), QString());
    QCOMPARE(form->baudList->currentIndex(), -1);
    QCOMPARE(form->baudList->currentText(), u"9600"_qs);
    QCOMPARE(form->port().lineSettings().baudRate, 9600);
    // Centred, as on a first start.
    const QPoint centre = form->screen()->availableGeometry().center();
    QVERIFY((form->frameGeometry().center() - centre).manhattanLength() <= 2);
    QVERIFY(form->sendHexBox->isChecked());
    // Lets the event loop run for 50 ms, so that a box opened with a delay would be there to be
    // counted.
    QTest::qWait(50);
    QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->texts().join(u'\n')));
    QVERIFY(!QApplication::activeModalWidget());
}

// --reset-settings, given to the program: the settings file in
// $XDG_CONFIG_HOME/rfidtool/ is emptied before the window shows, and a start
// over it shows the defaults.
void TestSettings::resetSettingsForgetsEverything()
{
    // Has to match the path the child derives from XDG_CONFIG_HOME below: the folder config in
    // m_dir, then rfidtool/rfidtool.conf.
    const QString file = m_dir->filePath(u"config/rfidtool/rfidtool.conf"_qs);
    {
        // Lives in a block of its own so that it is destroyed, and its values are on disk, before
        // the child starts.
        Settings remembered(file);
        remembered.setPort(u"COM5"_qs);
        remembered.setBaudRate(115200);
        remembered.setReceiveHex(true);
        remembered.setWindowGeometry(u"Form1"_qs, QRect(130, 95, 545, 561));
    }
    // Makes sure that something was stored; otherwise the wait for an empty port below would
    // succeed at once and prove nothing.
    QVERIFY(!Settings(file).port().isEmpty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_qs, m_dir->filePath(u"config"_qs));
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    QProcess rfidtool;
    rfidtool.setProcessEnvironment(env);
    rfidtool.start(QStringLiteral(RFIDTOOL_PROGRAM), {u"--reset-settings"_qs});
    QVERIFY(rfidtool.waitForStarted());
    // Makes a new Settings on each try, so a try is not tied to values read before the child
    // emptied the file.
    QTRY_VERIFY_WITH_TIMEOUT(Settings(file).port().isEmpty(), 20'000);
    // The option does not end the program: it goes on running after emptying the file, so the test
    // has to terminate it.
    QCOMPARE(rfidtool.state(), QProcess::Running);
    rfidtool.terminate();
    QVERIFY(rfidtool.waitForFinished(10'000));

    restart(file);
    // A rate of 0 stands for none remembered.
    QCOMPARE(m_settings->baudRate(), 0);
    QVERIFY(!m_settings->receiveHex());
    QVERIFY(!m_settings->windowGeometry(u"Form1"_qs));
    std::unique_ptr<MainWindow> form = startForm();
    QCOMPARE(form->portList->currentText(), u"COM3"_qs);
    QCOMPARE(form->baudList->currentIndex(), -1);
    QVERIFY(!form->receiveHexBox->isChecked());
    QVERIFY(form->pos() != QPoint(130, 95));
}

// Pairs the area to open with the key its size is stored under. The key travels as an int and is
// cast back in fontSizeKeys().
void TestSettings::fontSizeKeys_data()
{
    QTest::addColumn<Area>("area");
    QTest::addColumn<int>("settingsArea"); // Settings::TextArea
    QTest::newRow("the Receive Area, in the main window")
        << Area::ReceiveArea << int(Settings::TextArea::ReceiveArea);
    QTest::newRow("the lines of the protocol trace")
        << Area::Trace << int(Settings::TextArea::Trace);
    QTest::newRow("the map of the card map") << Area::CardMap << int(Settings::TextArea::CardMap);
}

// With a built size of 10, the three steps up give 13 and the step down 12. The next run opens
// with 12, Ctrl+0 returns to 10, and the run after that finds nothing stored and shows 10 again.
void TestSettings::fontSizeKeys()
{
    QFETCH(Area, area);
    QFETCH(int, settingsArea);
    const auto key = Settings::TextArea(settingsArea);

    std::unique_ptr<MainWindow> form = startForm();
    QWidget *text = openArea(*form, area);
    QVERIFY(text);
    const int built = text->font().pointSize();
    // pointSize() is -1 for a font sized in pixels, and steps counted from that would mean
    // nothing.
    QVERIFY(built > 0);
    QWidget *window = text->window();
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
    // Ctrl+= is a step up as well; on many keyboards plus is that key with Shift.
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(text->font().pointSize(), built + 3);
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(text->font().pointSize(), built + 2);
    // The map's columns grow with the text: a block's bytes are not cut.
    if (area == Area::CardMap) {
        const CardMapWindow *map = form->cardMapWindow();
        const QString hex = map->model().blockIndex(0, CardMapModel::HexColumn).data().toString();
        QVERIFY(QFontMetrics(text->font()).horizontalAdvance(hex) <
                map->mapView->header()->sectionSize(CardMapModel::HexColumn));
    }
    // The other areas keep their size.
    if (area != Area::ReceiveArea)
        QCOMPARE(form->receiveArea->font().pointSize(), QApplication::font().pointSize());
    closeForm(form);

    restart();
    // Asked of the Settings before a window exists, so the value can only have come from the file.
    QCOMPARE(m_settings->fontSize(key), std::optional<int>(built + 2));
    form = startForm();
    text = openArea(*form, area);
    QVERIFY(text);
    QCOMPARE(text->font().pointSize(), built + 2);
    QTest::keyClick(text->window(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(text->font().pointSize(), built);
    closeForm(form);

    restart();
    // Ctrl+0 leaves no stored size behind, not even the built one.
    QCOMPARE(m_settings->fontSize(key), std::nullopt);
    form = startForm();
    text = openArea(*form, area);
    QVERIFY(text);
    QCOMPARE(text->font().pointSize(), built);
}

// The key file, the folders, the recent files, the splitter and the place of
// the card map; and what is gone by the next start said in its status line.
void TestSettings::cardMapRemembersItsFiles()
{
    const QString keyFile = m_dir->filePath(u"keys/found.keys"_qs);
    writeFile(keyFile, "1A2B3C4D5E6F\n0123456789AB\n");
    const QString cardFile = m_dir->filePath(u"cards/card.mfd"_qs);
    // 1024 bytes make 64 blocks of 16, which the map takes for an S50 image, as the status text
    // shows below.
    writeFile(cardFile, QByteArray(1024, '\0'));

    std::unique_ptr<MainWindow> form = startForm();
    CardMapWindow *map = openCardMap(*form);
    QVERIFY(map);
    QVERIFY(!map->recentCardsButton->isEnabled());
    QVERIFY(!map->recentKeysButton->isEnabled());
    // Answers with a path instead of asking the user. Both paths are captured by reference; they
    // are declared before form, so they outlive it.
    map->setFileChooser([&](QWidget *, CardMapWindow::FileUse use) {
        return use == CardMapWindow::FileUse::OpenKeys ? keyFile : cardFile;
    });
    map->loadKeysButton->click();
    map->openButton->click();
    QVERIFY(map->keyBox->toPlainText().contains(u"1A2B3C4D5E6F"));
    QVERIFY2(map->statusLabel->text().contains(u"S50"), qPrintable(map->statusLabel->text()));
    map->move(60, 40);
    // Widens the second pane by 70: with a width of 800 and a pane of 200, the request is 530 and
    // 270. The handle needs room too, so the result may differ, and sizes is read back from the
    // splitter.
    const int sideWidth = map->splitter->sizes().at(1) + 70;
    map->splitter->setSizes({map->splitter->width() - sideWidth, sideWidth});
    const QList<int> sizes = map->splitter->sizes();
    closeCardMap(*form);
    closeForm(form);
    // The settings name the key file; the keys stay in it alone.
    QFile written(settingsFile());
    // Read before restart(), so the key file's name has to be on disk while m_settings is still
    // alive.
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray settingsText = written.readAll();
    QVERIFY(settingsText.contains("found.keys"));
    QVERIFY(!settingsText.contains("1A2B3C4D5E6F"));
    QVERIFY(!settingsText.contains("0123456789AB"));

    restart();
    form = startForm();
    map = openCardMap(*form);
    QVERIFY(map);
    QVERIFY(map->keyBox->toPlainText().contains(u"0123456789AB"));
    QCOMPARE(map->startFolder(CardMapWindow::FileUse::OpenKeys), QFileInfo(keyFile).absolutePath());
    QCOMPARE(map->startFolder(CardMapWindow::FileUse::OpenCard),
             QFileInfo(cardFile).absolutePath());
    // Nothing was saved, and opening a card does not set the folder for saving: the uses keep
    // separate folders.
    QCOMPARE(map->startFolder(CardMapWindow::FileUse::SaveCard), QString());
    QCOMPARE(map->pos(), QPoint(60, 40));
    QCOMPARE(map->splitter->sizes(), sizes);
    QVERIFY(map->recentCardsButton->isEnabled());
    QVERIFY(map->recentKeysButton->isEnabled());
    const QList<QAction *> recentCards = map->recentCardsButton->menu()->actions();
    QCOMPARE(recentCards.size(), 1);
    QCOMPARE(recentCards.constFirst()->text(), u"&1 "_qs + QDir::toNativeSeparators(cardFile));
    QCOMPARE(map->recentKeysButton->menu()->actions().size(), 1);
    recentCards.constFirst()->trigger();
    QVERIFY2(map->statusLabel->text().startsWith(cardFile + u": an S50 image"_qs),
             qPrintable(map->statusLabel->text()));
    closeCardMap(*form);

    // Both files gone: the map opens with the default keys and says why; the
    // recent card file goes from the list when it is asked for.
    QVERIFY(QFile::remove(keyFile));
    QVERIFY(QFile::remove(cardFile));
    map = openCardMap(*form);
    QVERIFY(map);
    QVERIFY2(map->statusLabel->text().contains(
                 u"The key file %1 of last time is not there any more"_qs.arg(
                     QDir::toNativeSeparators(keyFile))),
             qPrintable(map->statusLabel->text()));
    QVERIFY(map->keyBox->toPlainText().contains(u"FFFFFFFFFFFF"));
    QVERIFY(!map->keyBox->toPlainText().contains(u"1A2B3C4D5E6F"));
    // The menu is fetched anew because recentCards came from the closed map. The missing card
    // stays listed until it is triggered; it was the only entry, so the button is disabled
    // afterwards.
    map->recentCardsButton->menu()->actions().constFirst()->trigger();
    QVERIFY2(map->statusLabel->text().contains(u"is not there any more"),
             qPrintable(map->statusLabel->text()));
    QVERIFY(!map->recentCardsButton->isEnabled());
    QVERIFY(m_settings->recentCardFiles().isEmpty());
    QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->texts().join(u'\n')));
}

// Creates the QApplication that widgets need. The class is declared in a .cpp file, so moc's
// output for it is included below.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
