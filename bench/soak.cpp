// soak: every function of the tool, driven through the real windows as a user
// drives them, against the simulated module with its faults switched on
// (noise, split and delayed replies, ignored commands), for a bounded time.
// Prints what ran, what came back and what the process's memory did, and ends
// with a verdict: it fails (exit status 4) when any result shown is not what
// the module did. Run it through soak.sh, which also reports a crash or a
// hang from the exit status. See README.md.

#include "BenchInfo.h"
#include "FunctionWindowUser.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"
#include "widgets/ReceiveView.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

using rfid::sim::CardType;
using rfid::sim::FaultOptions;
using rfid::sim::PtySimulator;
using rfid::test::FunctionWindowUser;

namespace {

// A function that has not come back after this long counts as a hang.
constexpr int kHangSeconds = 120;
// Exit statuses besides 0 (pass): 3 a hang (the watchdog), 4 wrong results.
constexpr int kExitWrongResults = 4;
// How long a tap or a press may take to show its line: the 200 ms reply
// wait, a reply delay and the 50 ms poll, with room to spare.
constexpr int kLineWaitMs = 900;

struct Options
{
    double minutes = 3;
    FaultOptions faults;
    quint32 seed = 1;
};

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// What one function did over the whole soak. An exchange is one command the
// function sent and waited for (a press of Read or Write, a card presented in a
// reporting mode, a Send). "shown" counts exchanges after which the window
// showed a result; "right" those whose result is what the module really did.
// "lookalike" counts results that are not what the module did but that the
// protocol cannot tell from a real report: a noise byte that is a list mode's
// report byte, or any four bytes read by one poll of Card SN. The real report
// was dropped silently, as the tool drops every report it cannot match.
// "wrong" is everything else shown that the module did not do: a fault.
struct Tally
{
    int runs = 0;
    int exchanges = 0;
    int shown = 0;
    int right = 0;
    int lookalike = 0;
    int nothing = 0;
    int wrong = 0;
};

QStringList linesOf(const QPlainTextEdit *box)
{
    QStringList lines = box->toPlainText().split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Waits until box has more than before lines, or the wait is over.
QStringList newLines(const QPlainTextEdit *box, int before)
{
    QElapsedTimer clock;
    clock.start();
    while (linesOf(box).size() <= before && clock.elapsed() < kLineWaitMs)
        QTest::qWait(20);
    QTest::qWait(60); // a second line that belongs to the same tap
    return linesOf(box).mid(before);
}

QString printable(QRandomGenerator &random, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'!' + char16_t(random.bounded(94)));
    return text;
}

QString bytesAsPlainText(const std::vector<std::uint8_t> &bytes)
{
    QString text;
    for (const std::uint8_t b : bytes) {
        if (b != 0)
            text += QChar(QLatin1Char(char(b)));
    }
    return text;
}

QString uidText(const rfid::sim::Uid &uid)
{
    QString text;
    for (const std::uint8_t b : uid)
        text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

class Soak
{
public:
    Soak(const Options &options, PtySimulator &sim)
        : m_options(options), m_sim(sim), m_random(options.seed),
          m_user(QString::fromStdString(sim.slavePath()))
    {
        form().receiveHexBox->setChecked(true); // the Receive Area in hex
    }

    bool portOpen() const { return m_user.portOpen(); }
    rfid::app::MainWindow &form() { return m_user.mainWindow(); }
    const std::map<QString, Tally> &tallies() const { return m_tallies; }
    const QList<rfid::test::BoxSeen> &boxes() { return m_user.boxes().boxes(); }
    int reopened() const { return m_reopened; }
    const QStringList &wrongExamples() const { return m_wrongExamples; }
    const QStringList &lookalikeExamples() const { return m_lookalikeExamples; }
    int coverWrites() const { return m_coverWrites; }
    int plainWrites() const { return m_plainWrites; }

    // One function, the next in turn; names it for the hang report.
    void runNext(std::atomic<int> &current)
    {
        const int function = m_next++ % 9;
        current = function;
        m_current = function;
        if (!portOpen())
            reopen();
        switch (function) {
        case 0:
            cardType();
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            reporting(function);
            break;
        case 5:
            cardBlock();
            break;
        case 6:
            eeprom();
            break;
        case 7:
            send(false);
            break;
        case 8:
            send(true);
            break;
        }
    }

    static QString functionName(int function)
    {
        static const char16_t *const names[] = {u"Card Type", u"Card SN",     u"Add2List",
                                                u"ReMovList", u"IfInList",    u"W/R Card",
                                                u"W/R EEP",   u"Send (text)", u"Send (hex)"};
        return QString::fromUtf16(names[std::clamp(function, 0, 8)]);
    }

private:
    // The port closes when the tool thinks the device has gone; a user opens
    // it again.
    void reopen()
    {
        ++m_reopened;
        QTest::mouseClick(form().openButton, Qt::LeftButton);
    }

    Tally &tally(int function) { return m_tallies[functionName(function)]; }

    static rfid::windows::CardTypeWindow *cardTypeWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *typeWindow = qobject_cast<rfid::windows::CardTypeWindow *>(w);
                typeWindow && typeWindow->isVisible())
                return typeWindow;
        }
        return nullptr;
    }

    // Card Type with an S50 or an S70 on the module, in turn. Right: the
    // window lights the card that lies there and no "Unkown card" box came.
    void cardType()
    {
        const bool s70 = m_cardTypeRuns++ % 2 == 1;
        m_sim.placeCard(s70 ? CardType::S70 : CardType::S50);
        m_s70 = s70;
        Tally &t = tally(0);
        ++t.runs;
        ++t.exchanges;
        const qsizetype boxesBefore = boxes().size();
        QTest::mouseClick(form().functionButtons[0], Qt::LeftButton);
        bool unknown = false;
        for (qsizetype i = boxesBefore; i < boxes().size(); ++i)
            unknown = unknown || boxes()[i].text == u"Unkown card";
        rfid::windows::CardTypeWindow *typeWindow = cardTypeWindow();
        if (!typeWindow || unknown) {
            ++t.nothing;
        } else {
            ++t.shown;
            const QColor lit(0xFF, 0, 0);
            const bool s50Lit = typeWindow->s50Label->palette().color(QPalette::Window) == lit;
            const bool s70Lit = typeWindow->s70Label->palette().color(QPalette::Window) == lit;
            if (s50Lit != s70Lit && s70Lit == s70)
                ++t.right;
            else
                ++t.wrong;
        }
        // Closed each time, so the next run loads it afresh.
        if (typeWindow)
            typeWindow->close();
    }

    // The line a tap must show in a reporting mode, from the module's own
    // state around the tap; empty when the module reports nothing (it is not
    // in the mode: an ignored mode command).
    static QString reportTruth(int function, rfid::sim::Mode mode, bool listedBefore,
                               bool listedAfter, const QString &uid)
    {
        using rfid::sim::Mode;
        switch (function) {
        case 1:
            return mode == Mode::SerialNumber ? uid : QString();
        case 2:
            if (mode != Mode::AddToList)
                return {};
            return !listedBefore && listedAfter ? u"Add Success"_qs : u"Unable to add"_qs;
        case 3:
            if (mode != Mode::RemoveFromList)
                return {};
            return listedBefore && !listedAfter ? u"Delect Success"_qs : u"Unable to Delect"_qs;
        case 4:
            if (mode != Mode::CheckList)
                return {};
            return listedAfter ? u"Yes"_qs : u"No"_qs;
        }
        return {};
    }

    // A line the protocol takes as a report of the function: any 12
    // characters (4 bytes) for Card SN, one of the two words otherwise.
    static bool isReport(int function, const QString &line)
    {
        static const std::map<int, QStringList> words = {
            {2, {u"Add Success"_qs, u"Unable to add"_qs}},
            {3, {u"Delect Success"_qs, u"Unable to Delect"_qs}},
            {4, {u"Yes"_qs, u"No"_qs}}};
        return function == 1 ? line.size() == 12 : words.at(function).contains(line);
    }

    bool uidListed(const rfid::sim::Uid &uid) const
    {
        const auto listed = m_sim.listedUids();
        return std::find(listed.begin(), listed.end(), uid) != listed.end();
    }

    // Card SN, Add2List, ReMovList, IfInList: the card is presented three
    // times in the window. Right: the serial number of the card on the module,
    // or the word that says what the module did with its list.
    void reporting(int function)
    {
        Tally &t = tally(function);
        ++t.runs;
        const rfid::sim::Uid uidBytes =
            m_sim.card() ? m_sim.card()->uid() : PtySimulator::kDefaultUid;
        const QString uid = uidText(uidBytes);
        m_user.inWindow(
            rfid::app::kFunctionButtons[std::size_t(function)].function, [&](QDialog *window) {
                auto *listWindow = qobject_cast<rfid::windows::CardListWindow *>(window);
                if (!listWindow)
                    return;
                // Card SN reports the card on entering the mode: that line is not
                // a tap's.
                QTest::qWait(function == 1 ? 400 : 100);
                for (int tap = 0; tap < 3 && window->isVisible(); ++tap) {
                    const int before = int(linesOf(listWindow->listBox).size());
                    const rfid::sim::Mode mode = m_sim.mode();
                    const bool listedBefore = uidListed(uidBytes);
                    m_sim.tap();
                    const QString truth =
                        reportTruth(function, mode, listedBefore, uidListed(uidBytes), uid);
                    ++t.exchanges;
                    judgeReports(t, function, newLines(listWindow->listBox, before), truth);
                }
                QTest::mouseClick(listWindow->exitButton, Qt::LeftButton); // Exit
            });
    }

    // W/R Card: write a data block of sector 1 to 15 with 16 random
    // characters, then read it back. Right: "Success" when the block now
    // holds them, "Failed" when it does not; a read shows what the block holds.
    void cardBlock()
    {
        Tally &t = tally(5);
        ++t.runs;
        m_user.inWindow(rfid::core::Function::CardBlock, [&](QDialog *window) {
            auto *blockWindow = qobject_cast<rfid::windows::CardBlockWindow *>(window);
            if (!blockWindow)
                return;
            int block = 4 + int(m_random.bounded(60));
            if (block % 4 == 3)
                --block;
            const QString data = printable(m_random, 16);
            rfid::test::enter(blockWindow->blockEdit, QString::number(block));
            rfid::test::enter(blockWindow->dataEdit, u'=' + data);

            int before = int(linesOf(blockWindow->resultBox).size());
            QTest::mouseClick(blockWindow->writeButton, Qt::LeftButton); // Write
            ++t.exchanges;
            const QString holds = blockText(block);
            judge(t, linesOf(blockWindow->resultBox).mid(before),
                  holds == data ? u"Success"_qs : u"Failed"_qs);

            before = int(linesOf(blockWindow->resultBox).size());
            QTest::mouseClick(blockWindow->readButton, Qt::LeftButton); // Read
            ++t.exchanges;
            judge(t, linesOf(blockWindow->resultBox).mid(before), blockText(block));
            QTest::mouseClick(blockWindow->exitButton, Qt::LeftButton); // Exit
        });
    }

    QString blockText(int block) const
    {
        const auto bytes = m_sim.block(block);
        return bytes ? bytesAsPlainText(std::vector<std::uint8_t>(bytes->begin(), bytes->end()))
                     : QString();
    }

    // W/R EEP: write 8 to 24 random characters somewhere in the 64 KiB, with
    // Cover or without (the module then refuses to write over bytes that are
    // not FF), then read them back.
    void eeprom()
    {
        Tally &t = tally(6);
        ++t.runs;
        m_user.inWindow(rfid::core::Function::Eeprom, [&](QDialog *window) {
            auto *eepromWindow = qobject_cast<rfid::windows::EepromWindow *>(window);
            if (!eepromWindow)
                return;
            const int length = 8 + int(m_random.bounded(17));
            const int sector = int(m_random.bounded(128));
            const int address = sector * 512 + int(m_random.bounded(512 - length));
            const QString data = printable(m_random, length);
            rfid::test::enter(eepromWindow->addressEdit,
                              QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')));
            rfid::test::enter(eepromWindow->inputBox, u'=' + data);
            QTest::mouseClick(eepromWindow->autoButton, Qt::LeftButton); // Auto: the length
            const bool cover = m_random.bounded(2) == 1;
            if (eepromWindow->coverBox->isChecked() != cover)
                QTest::mouseClick(eepromWindow->coverBox, Qt::LeftButton); // Cover
            cover ? ++m_coverWrites : ++m_plainWrites;

            int before = int(linesOf(eepromWindow->resultBox).size());
            QTest::mouseClick(eepromWindow->writeButton, Qt::LeftButton); // WRITE
            ++t.exchanges;
            const auto written = m_sim.eeprom(address, length);
            judge(t, linesOf(eepromWindow->resultBox).mid(before),
                  bytesAsPlainText(written) == data ? u"Success"_qs : u"Failed"_qs);

            before = int(linesOf(eepromWindow->resultBox).size());
            QTest::mouseClick(eepromWindow->readButton, Qt::LeftButton); // READ
            ++t.exchanges;
            judge(t, linesOf(eepromWindow->resultBox).mid(before),
                  bytesAsPlainText(m_sim.eeprom(address, length)));
            QTest::mouseClick(eepromWindow->exitButton, Qt::LeftButton); // Exit
        });
    }

    // One tap's lines: right when they are the one line the module sent;
    // lookalike when every line is a report to the protocol but not all of
    // them are the module's.
    void judgeReports(Tally &t, int function, const QStringList &lines, const QString &truth)
    {
        if (lines.isEmpty()) {
            ++t.nothing;
            return;
        }
        ++t.shown;
        if (lines.size() == 1 && lines.first() == truth) {
            ++t.right;
            return;
        }
        const bool allReports = std::all_of(
            lines.begin(), lines.end(), [&](const QString &l) { return isReport(function, l); });
        ++(allReports ? t.lookalike : t.wrong);
        QStringList &examples = allReports ? m_lookalikeExamples : m_wrongExamples;
        if (examples.size() < 8)
            examples << QStringLiteral("%1 shown \"%2\", the module sent \"%3\"")
                            .arg(functionName(function), lines.join(u" | "),
                                 truth.isEmpty() ? u"nothing"_qs : truth);
    }

    void judge(Tally &t, const QStringList &lines, const QString &expected)
    {
        if (lines.isEmpty()) {
            ++t.nothing;
            return;
        }
        ++t.shown;
        if (lines.size() == 1 && lines.first() == expected) {
            ++t.right;
            return;
        }
        ++t.wrong;
        if (m_wrongExamples.size() < 8)
            m_wrongExamples << QStringLiteral("%1 shown \"%2\", the module had \"%3\"")
                                   .arg(functionName(m_current), lines.join(u" | "), expected);
    }

    // Send from the Send Area: a CardTypeRequest as text (its bytes AB 02 01
    // are the Windows-1252 characters '«', STX, SOH) or as hex text. Right:
    // the module's answer shows in the Receive Area, whatever noise is around it.
    void send(bool hex)
    {
        Tally &t = tally(hex ? 8 : 7);
        ++t.runs;
        ++t.exchanges;
        rfid::app::MainWindow &f = form();
        if (f.sendHexBox->isChecked() != hex)
            QTest::mouseClick(f.sendHexBox, Qt::LeftButton);
        f.sendArea->setPlainText(hex ? u"AB 02 01"_qs : QString::fromUtf16(u"\u00AB\u0002\u0001"));
        const qsizetype before = f.receiveArea->length();
        QTest::mouseClick(f.sendButton, Qt::LeftButton);
        const QString answer = m_s70 ? u"AB 04 01 02 00 "_qs : u"AB 04 01 04 00 "_qs;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kLineWaitMs &&
               !f.receiveArea->text(before, f.receiveArea->length()).contains(answer))
            QTest::qWait(20);
        const QString arrived = f.receiveArea->text(before, f.receiveArea->length());
        if (arrived.contains(answer)) {
            ++t.shown;
            ++t.right;
        } else {
            ++t.nothing;
        }
    }

    Options m_options;
    PtySimulator &m_sim;
    QRandomGenerator m_random;
    FunctionWindowUser m_user;
    std::map<QString, Tally> m_tallies;
    int m_next = 0;
    int m_current = 0;
    int m_cardTypeRuns = 0;
    int m_reopened = 0;
    int m_coverWrites = 0;
    int m_plainWrites = 0;
    bool m_s70 = false;
    QStringList m_wrongExamples;
    QStringList m_lookalikeExamples;
};

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Exercises every function against a misbehaving simulated module."_qs);
    parser.addHelpOption();
    const QCommandLineOption minutes(u"minutes"_qs, u"How long (default 3)."_qs, u"M"_qs, u"3"_qs);
    const QCommandLineOption noise(u"noise"_qs, u"Noise bytes every MS (default 700; 0 off)."_qs,
                                   u"MS"_qs, u"700"_qs);
    const QCommandLineOption delay(u"reply-delay"_qs, u"Reply delay in ms (default 40)."_qs,
                                   u"MS"_qs, u"40"_qs);
    const QCommandLineOption whole(u"whole-replies"_qs, u"Do not split replies in two writes."_qs);
    const QCommandLineOption ignore(u"ignore-every"_qs,
                                    u"Every Nth command unanswered (default 11; 0 off)."_qs,
                                    u"N"_qs, u"11"_qs);
    const QCommandLineOption seed(u"seed"_qs, u"Seed of the noise and the data (default 1)."_qs,
                                  u"N"_qs, u"1"_qs);
    parser.addOptions({minutes, noise, delay, whole, ignore, seed});
    parser.process(app);
    Options options;
    options.minutes = std::max(0.1, parser.value(minutes).toDouble());
    options.faults.noiseInterval = parser.value(noise).toInt();
    options.faults.replyDelay = parser.value(delay).toInt();
    options.faults.splitReplies = !parser.isSet(whole);
    options.faults.ignoreEvery = parser.value(ignore).toInt();
    options.seed = parser.value(seed).toUInt();
    options.faults.noiseSeed = options.seed;
    return options;
}

// Ends the process when a function has not returned for kHangSeconds: a
// modal loop that never ends cannot be left from inside.
class Watchdog
{
public:
    Watchdog()
        : m_thread([this] {
              while (!m_stop) {
                  std::this_thread::sleep_for(std::chrono::seconds(1));
                  if (++m_idleSeconds > kHangSeconds) {
                      std::fprintf(stderr, "HANG: %s has not returned for %d s\n",
                                   qPrintable(Soak::functionName(current)), kHangSeconds);
                      std::fflush(stderr);
                      std::_Exit(3);
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    void alive() { m_idleSeconds = 0; }
    std::atomic<int> current{0};

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_idleSeconds{0};
    std::thread m_thread;
};

void printTally(const QString &name, const Tally &t)
{
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
              .arg(name, -12)
              .arg(t.runs, 5)
              .arg(t.exchanges, 10)
              .arg(t.shown, 6)
              .arg(t.right, 6)
              .arg(t.lookalike, 10)
              .arg(t.wrong, 6)
              .arg(t.nothing, 8));
}

Tally printTallies(const Soak &soak)
{
    print(u"function      runs  exchanges  shown  right  lookalike  wrong  nothing\n"_qs);
    Tally all;
    for (int f = 0; f < 9; ++f) {
        const QString name = Soak::functionName(f);
        const auto it = soak.tallies().find(name);
        const Tally t = it == soak.tallies().end() ? Tally{} : it->second;
        printTally(name, t);
        all.runs += t.runs;
        all.exchanges += t.exchanges;
        all.shown += t.shown;
        all.right += t.right;
        all.lookalike += t.lookalike;
        all.wrong += t.wrong;
        all.nothing += t.nothing;
    }
    printTally(u"all"_qs, all);
    return all;
}

void printBoxes(const QList<rfid::test::BoxSeen> &boxes)
{
    std::map<QString, int> byText;
    for (const auto &box : boxes)
        ++byText[QStringLiteral("[%1] %2").arg(box.title, box.text)];
    print(QStringLiteral("message boxes seen: %1\n").arg(boxes.size()));
    for (const auto &[text, count] : byText)
        print(QStringLiteral("  %1 x %2\n").arg(count, 4).arg(text));
}

} // namespace

int main(int argc, char **argv)
{
    rfid::bench::prepareOffscreen();
    QApplication app(argc, argv);
    const Options options = parseOptions(app);

    PtySimulator sim;
    // The soak's figures in README.md were made against a module that
    // answers at once.
    sim.setPacing(rfid::sim::Pacing{.paced = false});
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "no simulated module: %s\n", error.c_str());
        return 1;
    }
    sim.setOptions(options.faults);

    print(
        u"soak: every function against the simulated module with faults\n"_qs +
        rfid::bench::machineLines() +
        QStringLiteral("faults:  reply delay %1 ms, replies %2, noise every %3 ms, every %4th "
                       "command ignored, seed %5; %6 minutes\n\n")
            .arg(options.faults.replyDelay)
            .arg(options.faults.splitReplies ? u"split in two writes 30 ms apart"_qs : u"whole"_qs)
            .arg(options.faults.noiseInterval)
            .arg(options.faults.ignoreEvery)
            .arg(options.seed)
            .arg(options.minutes));

    Soak soak(options, sim);
    if (!soak.portOpen()) {
        std::fprintf(stderr, "the main window did not open %s\n", sim.slavePath().c_str());
        return 1;
    }
    QTest::qWait(300);
    const long startKb = rfid::bench::statusKb("VmRSS");
    Watchdog watchdog;

    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = qint64(options.minutes * 60000);
    long afterFirstRoundKb = -1;
    qsizetype areaAfterFirstRound = 0;
    int functionsRun = 0;
    // Resident memory every half minute: growth that levels off is the
    // allocator settling; growth that goes on is a leak.
    constexpr qint64 kSampleMs = 30000;
    qint64 nextSampleMs = kSampleMs;
    QString samples;
    while (clock.elapsed() < endMs) {
        soak.runNext(watchdog.current);
        watchdog.alive();
        if (++functionsRun == 9) {
            afterFirstRoundKb = rfid::bench::statusKb("VmRSS");
            areaAfterFirstRound = soak.form().receiveArea->length();
        }
        if (clock.elapsed() >= nextSampleMs) {
            samples += QStringLiteral(" %1 s: %2 kB;")
                           .arg(clock.elapsed() / 1000)
                           .arg(rfid::bench::statusKb("VmRSS"));
            nextSampleMs += kSampleMs;
        }
    }
    QTest::qWait(500); // the last noise drained into the Receive Area
    const long endKb = rfid::bench::statusKb("VmRSS");
    const qsizetype area = soak.form().receiveArea->length();

    print(QStringLiteral("ran %1 functions in %2 s; the port was opened again %3 times after the "
                         "tool closed it\n\n")
              .arg(functionsRun)
              .arg(double(clock.elapsed()) / 1000, 0, 'f', 1)
              .arg(soak.reopened()));
    const Tally all = printTallies(soak);
    for (const QString &example : soak.wrongExamples())
        print(u"  wrong: "_qs + example + u'\n');
    for (const QString &example : soak.lookalikeExamples())
        print(u"  lookalike: "_qs + example + u'\n');
    print(QStringLiteral("EEPROM writes: %1 with Cover, %2 without\n")
              .arg(soak.coverWrites())
              .arg(soak.plainWrites()));
    print(u"\n"_qs);
    printBoxes(soak.boxes());
    print(QStringLiteral(
              "\nresident memory: start %1 kB, after the first round of 9 functions %2 kB, end %3 "
              "kB, peak %4 kB\nresident memory every 30 s:%9\nReceive Area: %5 chars at the end "
              "(%6 after the first round), "
              "about 1 byte each\ngrowth apart from the Receive Area: %7 kB since start, %8 kB "
              "since the first round\ncrashes: 0 (the process is still here; soak.sh reports a "
              "crash from the exit status)\n")
              .arg(startKb)
              .arg(afterFirstRoundKb)
              .arg(endKb)
              .arg(rfid::bench::statusKb("VmHWM"))
              .arg(area)
              .arg(areaAfterFirstRound)
              .arg(endKb - startKb - long(area / 1024))
              .arg(endKb - afterFirstRoundKb - long((area - areaAfterFirstRound) / 1024))
              .arg(samples));
    if (soak.portOpen())
        QTest::mouseClick(soak.form().openButton, Qt::LeftButton);

    // Every result shown must be what the module did; lookalikes are the
    // protocol's limit, not the tool's fault.
    if (all.wrong > 0) {
        print(QStringLiteral("verdict: FAIL: %1 wrong results of %2 shown (%3 lookalike)\n")
                  .arg(all.wrong)
                  .arg(all.shown)
                  .arg(all.lookalike));
        return kExitWrongResults;
    }
    print(QStringLiteral("verdict: PASS: 0 wrong results of %1 shown (%2 lookalike)\n")
              .arg(all.shown)
              .arg(all.lookalike));
    return 0;
}
