/*
 * Checks the language in which the windows and Qt's own message box buttons appear once a
 * Translations object has installed its catalogue. captions() builds nine windows for each data
 * row, finds a probe's window by objectName and then the control inside it, and compares the shown
 * text with the probe's English or German column. The catalogue has to be installed before the
 * windows are built. The last test turns result lines into hex under German and expects the
 * outcome words to come back unchanged.
 */
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "windows/cardmap/CardMapWindow.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/functions/InformationWindow.h"
#include "windows/functions/ResultBox.h"
#include "windows/moduletest/ModuleTestWindow.h"
#include "windows/trace/TraceWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

using rfid::app::MainWindow;
using rfid::app::Translations;

namespace {

// A text a person reads, found by the control's objectName (which never
// changes with the language), in English and in German. An empty control
// stands for the window's own title.
struct Probe
{
    const char *window;
    const char *control;
    const char *english;
    const char *german;
};

// Control names repeat between windows (Command1 is "Send" in Form1, "Exit" in Form2 and "BUY" in
// Form6), so a probe is only unique as a pair of window and control. A new row needs its window in
// the list that captions() builds, or the lookup fails.
constexpr Probe kProbes[] = {
    {"Form1", "Frame1", "Function", "Funktion"},
    {"Form1", "Frame3", "Port Setting", "Port-Einstellung"},
    {"Form1", "Command3", "Open", "Öffnen"},
    {"Form1", "Frame2", "Receive Area", "Empfangsbereich"},
    {"Form1", "Command1", "Send", "Senden"},
    {"Form1", "Command4_0", "Card Type", "Kartentyp"},
    {"Form1", "Command4_3", "ReMovList", "Aus Liste"},
    {"Form1", "cardMapAction", "Card &map", "Karten&übersicht"},
    {"Form2", "", "Read Card Type", "Kartentyp lesen"},
    {"Form2", "Command1", "Exit", "Beenden"},
    {"Form3", "Label1", "Please put the card on the module", "Bitte die Karte auf das Modul legen"},
    {"Form4", "", "Write/Read Card", "Karte schreiben/lesen"},
    {"Form4", "Command2_0", "Read", "Lesen"},
    {"Form4", "Frame1", "Key Type", "Schlüsseltyp"},
    {"Form5", "Command1_1", "WRITE", "SCHREIBEN"},
    {"Form5", "Check1", "Cover", "Überschreiben"},
    {"Form6", "Command1", "BUY", "KAUFEN"},
    {"TraceWindow", "", "Protocol trace", "Protokollmitschnitt"},
    {"TraceWindow", "traceClose", "Close", "Schließen"},
    {"cardMapWindow", "", "Card Map", "Kartenübersicht"},
    {"cardMapWindow", "readButton", "&Read card", "&Karte lesen"},
    {"moduleTestWindow", "", "Module Test", "Modultest"},
    {"moduleTestWindow", "runButton", "&Run", "&Starten"},
};

// Reads the caption by the control's type, as Qt has no common getter for it. The window test
// comes first, so that a top-level widget gives its title. A type not handled here yields a text
// naming the control, which matches no probe and so shows up in the failed comparison.
QString shownText(const QObject *control)
{
    if (const auto *widget = qobject_cast<const QWidget *>(control); widget && widget->isWindow())
        return widget->windowTitle();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(control))
        return frame->title();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *action = qobject_cast<const QAction *>(control))
        return action->text();
    return u"<%1 has no caption>"_qs.arg(control->objectName());
}

} // namespace

// The windows' language as the locale or --lang chooses it. The suite runs
// under a German locale (LANG=de_DE.UTF-8).
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void captions_data();
    void captions();
    void qtDialogsFollow_data();
    void qtDialogsFollow();
    void resultWordsStayWords();
};

void TestLanguage::captions_data()
{
    // An empty language stands for a start without --lang, where the locale decides.
    QTest::addColumn<QString>("language");
    // What install() has to return: false when a language was asked for that has no catalogue. The
    // windows are then English, so installed and german are separate columns.
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("german");
    QTest::newRow("a German locale without --lang shows German") << QString() << true << true;
    QTest::newRow("--lang de shows German") << u"de"_qs << true << true;
    // The country part is dropped in the result: language() has to report "de", not "de_AT".
    QTest::newRow("--lang de_AT finds the German catalogue") << u"de_AT"_qs << true << true;
    QTest::newRow("--lang en under a German locale shows English") << u"en"_qs << true << false;
    QTest::newRow("--lang fr has no catalogue: English, and said so") << u"fr"_qs << false << false;
    QTest::newRow("--lang with a made-up code: English, and said so")
        << u"xx-nonsense"_qs << false << false;
}

void TestLanguage::captions()
{
    QFETCH(QString, language);
    QFETCH(bool, installed);
    QFETCH(bool, german);

    Translations translations({QStringLiteral(RFIDTOOL_QM_DIR)});
    QCOMPARE(translations.install(language), installed);
    // Reports the language in effect, not the one asked for: after "fr" it is "en".
    QCOMPARE(translations.language(), german ? u"de"_qs : u"en"_qs);

    // Every window is made after the translation is installed, as at start.
    MainWindow form;
    form.showTrace();
    form.showCardMap();
    form.showModuleTest();
    // Declared after form and so destroyed before it, which matters because three of these windows
    // are constructed with form.
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(new rfid::windows::CardTypeWindow);
    windows.emplace_back(
        new rfid::windows::CardListWindow(form, rfid::core::Function::CardSerialNumbers));
    windows.emplace_back(new rfid::windows::CardBlockWindow(form));
    windows.emplace_back(new rfid::windows::EepromWindow(form));
    windows.emplace_back(new rfid::windows::InformationWindow);
    const QList<QWidget *> all = {&form,
                                  form.traceWindow(),
                                  form.cardMapWindow(),
                                  form.moduleTestWindow(),
                                  windows[0].get(),
                                  windows[1].get(),
                                  windows[2].get(),
                                  windows[3].get(),
                                  windows[4].get()};

    for (const Probe &probe : kProbes) {
        // Skips null entries, so a window that the main window did not make ends in the message
        // below with its name, not in a crash.
        const auto window = std::find_if(all.begin(), all.end(), [&](QWidget *w) {
            return w && w->objectName() == QLatin1String(probe.window);
        });
        QVERIFY2(window != all.end(), probe.window);
        // findChild() searches the whole tree below the window, so controls nested in frames are
        // found too.
        const QObject *control = *probe.control
                                     ? (*window)->findChild<QObject *>(QLatin1String(probe.control))
                                     : *window;
        QVERIFY2(control, qPrintable(u"%1 has no %2"_qs.arg(QLatin1String(probe.window),
                                                            QLatin1String(probe.control))));
        // For Form1's Command3 the "de_AT" row expects "Öffnen" and the "fr" row "Open". The table
        // is UTF-8, hence fromUtf8() for the umlauts.
        QCOMPARE(shownText(control), QString::fromUtf8(german ? probe.german : probe.english));
    }
}

void TestLanguage::qtDialogsFollow_data()
{
    // The expected texts keep the "&" that marks the shortcut letter, since text() returns it as
    // well.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German: Qt's own buttons in German") << u"de"_qs << u"&Ja"_qs << u"Abbrechen"_qs;
    QTest::newRow("English: Qt's own buttons in English") << u"en"_qs << u"&Yes"_qs << u"Cancel"_qs;
}

void TestLanguage::qtDialogsFollow()
{
    QFETCH(QString, language);
    QFETCH(QString, yes);
    QFETCH(QString, cancel);
    Translations translations({QStringLiteral(RFIDTOOL_QM_DIR)});
    // Both rows expect true: English counts as installed, unlike a language without a catalogue.
    QVERIFY(translations.install(language));
    // The box is never shown; its standard buttons exist and have their texts as soon as it is
    // constructed.
    QMessageBox box(QMessageBox::Question, u"t"_qs, u"q"_qs,
                    QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
}

// The EEPROM window's HEX tick turns data lines into hex and leaves the
// outcome words as they are, in the language they are shown in.
void TestLanguage::resultWordsStayWords()
{
    Translations translations({QStringLiteral(RFIDTOOL_QM_DIR)});
    // Has to come before the conversion, because the lines below hold the outcome words in German.
    QVERIFY(translations.install(u"de"_qs));
    const QStringList shown = {u"AB"_qs, u"Erfolg"_qs, u"Fehlgeschlagen"_qs,
                               u"Lesen fehlgeschlagen"_qs};
    // "AB" is data: A is 41 and B is 42, each followed by a space, which gives "41 42 ". The other
    // three lines are outcome words and must come back letter for letter.
    QCOMPARE(rfid::windows::convertResultLines(shown, true),
             (QStringList{u"41 42 "_qs, u"Erfolg"_qs, u"Fehlgeschlagen"_qs,
                          u"Lesen fehlgeschlagen"_qs}));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
