/*
 * Runs the module test from a window: it checks the options, takes the port, lets
 * station::ModuleTest go through its steps and shows verdicts and answer times as they come. run()
 * stays on the stack for the whole test, and m_test points to its local test object meanwhile;
 * Cancel and the window's close button act through that pointer. When the test returns, the port
 * is released and the report is kept in m_report, with the device and baud rate it was made at,
 * for saveReport() to write as JSON or JUnit XML.
 */
#include "windows/moduletest/ModuleTestWindow.h"

#include "card/Layout.h"
#include "core/FieldRules.h"
#include "core/FileError.h"
#include "core/HexText.h"
#include "core/OutputFile.h"
#include "serial/Port.h"
#include "station/TestOutput.h"
#include "widgets/Shades.h"
#include "windows/functions/FunctionDispatcher.h"
#include "windows/moduletest/AnswerHistogram.h"
#include "windows/shared/LinkWaits.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/TerminalSide.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rfid::windows {
namespace {

// Only marked for translation here, as a static array is set up before a translator can be loaded;
// tr(kTitle) looks the words up at each use.
constexpr char kTitle[] = QT_TRANSLATE_NOOP("rfid::windows::ModuleTestWindow", "Module Test");

// The banner's colours: white on green, red, amber and grey.
const QColor kPassColor(0x1E, 0x7B, 0x34);
const QColor kFailColor(0xB0, 0x00, 0x20);
const QColor kStoppedColor(0x9A, 0x5B, 0x00);
const QColor kIdleColor(0x5A, 0x5A, 0x5A);

QPushButton *button(QWidget *parent, const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // The "&" marks the shortcut letter and is no part of the name: "&Run" is read as "Run".
    b->setAccessibleName(QString(caption).remove(u'&'));
    b->setAutoDefault(false);
    return b;
}

QSpinBox *spinBox(QWidget *parent, const QString &name, const QString &accessibleName, int low,
                  int high, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    // The range must come before the value: a new spin box ends at 99 and would cut a larger value
    // down to that.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// 12 hex digits, spaces anywhere; none when the text is anything else.
std::optional<QByteArray> keyHex(const QString &text)
{
    return core::hexDigitsOf(text, card::kKeyBytes);
}

// 1 to 4 hex digits; none when the text is anything else.
std::optional<int> addressHex(const QString &text)
{
    const QString digits = text.trimmed();
    bool ok = false;
    const int address = digits.toInt(&ok, 16);
    // toInt() accepts a sign, so "-1" has to be refused by hand. The limit of four digits keeps
    // the result within FFFF, which options() relies on when it narrows the address to quint16.
    if (!ok || digits.size() > 4 || digits.startsWith(u'+') || digits.startsWith(u'-'))
        return std::nullopt;
    return address;
}

QString msText(qint64 ms)
{
    return QStringLiteral("%1 ms").arg(ms);
}

QColor verdictColor(station::Verdict verdict)
{
    switch (verdict) {
    case station::Verdict::Passed:
        return kPassColor;
    case station::Verdict::Failed:
        return kFailColor;
    case station::Verdict::Skipped:
        return kIdleColor;
    }
    // Reached only by a value outside the enum, which a cast from int, as in changeEvent(), could
    // bring.
    return kIdleColor;
}

// A step's verdict word: its colour as dark or light as the list's ground
// needs for it to be read.
QColor verdictOn(const QPalette &palette, station::Verdict verdict)
{
    return widgets::readableOn(verdictColor(verdict), palette.color(QPalette::Base));
}

// The verdict a step's row stands for, kept to colour it again when the
// palette changes.
constexpr int kVerdictRole = Qt::UserRole + 1;

// What is left changed, each with the whole rfidtool-cli command line that
// puts it back, as rfidtool-cli test prints it.
QString leftChangedText(const station::testoutput::ModuleRun &run)
{
    // One line per change, each with its own command; the run supplies the port and settings that
    // the command is built from. No changes give an empty text.
    QStringList lines;
    for (const station::LeftChange &change : run.report.leftChanged)
        lines.append(
            ModuleTestWindow::tr("Left changed: %1 holds %2 (it held %3); put it back with: %4")
                .arg(change.what, change.now, change.before,
                     station::testoutput::restoreCommand(run, change)));
    return lines.join(u'\n');
}

// The answer times of the exchanges so far, while the run goes on; the
// engine's report adds the timeouts at the end.
station::AnswerTimes answeredTimes(const QList<station::Exchange> &exchanges)
{
    // A command whose exchanges have all gone unanswered is missing here, so its row appears only
    // with the final report.
    station::AnswerTimes times;
    for (const station::Exchange &exchange : exchanges) {
        if (exchange.answerMs)
            times.add(exchange.command, *exchange.answerMs);
    }
    return times;
}

} // namespace

// The widgets are children of the window or of its frames and are deleted with them. The terminal
// and the dispatcher are held by reference and must outlive the window.
ModuleTestWindow::ModuleTestWindow(TerminalSide &terminal, FunctionDispatcher &dispatcher,
                                   QWidget *parent)
    : QWidget(parent), m_terminal(terminal), m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("moduleTestWindow"));
    setWindowTitle(tr(kTitle));
    setAccessibleName(tr(kTitle));
    // Fits a 1366x768 screen with a title bar and a panel.
    resize(1320, 660);

    stepList = new QTreeWidget(this);
    stepList->setObjectName(QStringLiteral("stepList"));
    stepList->setAccessibleName(tr("Steps"));
    stepList->setRootIsDecorated(false);
    // Lets the list skip measuring each row; it holds as long as no step's text takes more than
    // one line.
    stepList->setUniformRowHeights(true);
    stepList->setHeaderLabels({tr("Step"), tr("Verdict"), tr("Time"), tr("Reason")});
    stepList->header()->resizeSection(StepColumn, 205);
    stepList->header()->resizeSection(VerdictColumn, 58);
    stepList->header()->resizeSection(TimeColumn, 66);
    auto *stepFrame = new QGroupBox(tr("Steps"), this);
    stepFrame->setObjectName(QStringLiteral("stepFrame"));
    stepFrame->setAccessibleName(tr("Steps"));
    (new QVBoxLayout(stepFrame))->addWidget(stepList);

    histogram = new AnswerHistogram(this);
    auto *timesFrame = new QGroupBox(tr("Answer times"), this);
    timesFrame->setObjectName(QStringLiteral("timesFrame"));
    timesFrame->setAccessibleName(tr("Answer times"));
    (new QVBoxLayout(timesFrame))->addWidget(histogram);
    timesFrame->setFixedWidth(400);

    statusLabel = new QLabel(tr("Put a card on the module, set the options and click Run."), this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    // Selectable, because this label shows the commands that put changed data back, and a user
    // needs to copy them.
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *side = new QVBoxLayout;
    side->addWidget(buildOptions());
    side->addWidget(buildButtons());
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addLayout(side);
    middle->addWidget(stepFrame, 1);
    middle->addWidget(timesFrame);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildBanner());
    layout->addLayout(middle, 1);
    layout->addWidget(statusLabel);
    // Comes last, as it touches controls that buildOptions() and buildButtons() create. No report
    // exists yet, so Save starts disabled.
    setRunning(false);
}

// Builds the form that options() reads back. Limits that a control can hold are set here as
// ranges; the rest, such as sector trailers and the key's length, is checked in options() when Run
// is clicked.
QWidget *ModuleTestWindow::buildOptions()
{
    auto *frame = new QGroupBox(tr("Options"), this);
    frame->setObjectName(QStringLiteral("optionsFrame"));
    frame->setAccessibleName(tr("Options"));
    cardBox = new QComboBox(frame);
    cardBox->setObjectName(QStringLiteral("cardBox"));
    cardBox->setAccessibleName(tr("Card"));
    // This item carries no data, and options() takes that as no choice of card: options.card then
    // keeps its default.
    cardBox->addItem(tr("S50 or S70"));
    cardBox->addItem(QStringLiteral("S50"), QVariant::fromValue(int(card::CardKind::S50)));
    cardBox->addItem(QStringLiteral("S70"), QVariant::fromValue(int(card::CardKind::S70)));
    skipModesBox = new QCheckBox(tr("S&kip the serial number and list"), frame);
    skipModesBox->setObjectName(QStringLiteral("skipModesBox"));
    skipModesBox->setAccessibleName(tr("Skip the serial number and list"));
    skipModesBox->setToolTip(tr("They need the card tapped or presented; leave them "
                                "out for a run nobody watches."));
    // The form starts from the engine's own defaults, so the two cannot drift apart.
    const station::TestOptions defaults;
    blockBox = spinBox(frame, QStringLiteral("blockBox"), tr("Block"), 1, 255, defaults.block);
    keyTypeBox = new QComboBox(frame);
    keyTypeBox->setObjectName(QStringLiteral("keyTypeBox"));
    keyTypeBox->setAccessibleName(tr("Key type"));
    // The order matters: options() takes index 0 as key A and the other as key B.
    keyTypeBox->addItems({tr("Key A"), tr("Key B")});
    keyEdit = new QLineEdit(QStringLiteral("FF FF FF FF FF FF"), frame);
    keyEdit->setObjectName(QStringLiteral("keyEdit"));
    keyEdit->setAccessibleName(tr("Key"));
    // Padded to four upper-case hex digits, the form addressHex() reads back: 16 would show as
    // 0010.
    eepromAddressEdit = new QLineEdit(
        QStringLiteral("%1").arg(defaults.eepromAddress, 4, 16, QLatin1Char('0')).toUpper(), frame);
    eepromAddressEdit->setObjectName(QStringLiteral("eepromAddressEdit"));
    eepromAddressEdit->setAccessibleName(tr("EEPROM address"));
    eepromLengthBox = spinBox(frame, QStringLiteral("eepromLengthBox"), tr("EEPROM bytes"), 1,
                              core::kMaxEepromWrite, defaults.eepromLength);
    repeatBox =
        spinBox(frame, QStringLiteral("repeatBox"), tr("Repeat"), 1, 100000, defaults.repeat);
    repeatBox->setToolTip(tr("How often the card type, block and EEPROM steps run; "
                             "every answer time is kept."));
    // Up to 3,600,000 ms, which is one hour.
    cardWaitBox = spinBox(frame, QStringLiteral("cardWaitBox"), tr("Card wait"), 1, 3600000,
                          defaults.cardWaitMs);
    cardWaitBox->setSuffix(QStringLiteral(" ms"));
    cardWaitBox->setToolTip(tr("How long the serial number and list steps wait for "
                               "the card to be tapped or presented."));
    // This value is not part of options(): run() passes it to the link's waits, not to the test.
    answerTimeBox = spinBox(frame, QStringLiteral("answerTimeBox"), tr("Module answer time"), 0,
                            60000, link::WaitPolicy::kDefaultAnswerTimeMs);
    answerTimeBox->setSuffix(QStringLiteral(" ms"));
    answerTimeBox->setToolTip(tr("How long the module takes to answer a command once "
                                 "it has left the line; each reply is waited for "
                                 "this long plus its line time and 100 ms."));
    auto *form = new QFormLayout(frame);
    form->addRow(tr("Card"), cardBox);
    form->addRow(skipModesBox);
    form->addRow(tr("Block"), blockBox);
    form->addRow(tr("Key type"), keyTypeBox);
    form->addRow(tr("Key"), keyEdit);
    form->addRow(tr("EEPROM address"), eepromAddressEdit);
    form->addRow(tr("EEPROM bytes"), eepromLengthBox);
    form->addRow(tr("Repeat"), repeatBox);
    form->addRow(tr("Card wait"), cardWaitBox);
    form->addRow(tr("Module answer time"), answerTimeBox);
    frame->setFixedWidth(280);
    return frame;
}

// Builds the three buttons and connects them. Which of them can be clicked is left to
// setRunning().
QWidget *ModuleTestWindow::buildButtons()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    runButton = button(row, tr("&Run"), QStringLiteral("runButton"));
    cancelButton = button(row, tr("Cancel"), QStringLiteral("cancelButton"));
    saveButton = button(row, tr("&Save report…"), QStringLiteral("saveButton"));
    for (QPushButton *b : {runButton, cancelButton, saveButton})
        layout->addWidget(b);
    connect(runButton, &QPushButton::clicked, this, &ModuleTestWindow::run);
    connect(cancelButton, &QPushButton::clicked, this, &ModuleTestWindow::cancel);
    connect(saveButton, &QPushButton::clicked, this, &ModuleTestWindow::saveReport);
    return row;
}

QWidget *ModuleTestWindow::buildBanner()
{
    auto *banner = new QWidget(this);
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(0, 0, 0, 0);
    bannerLabel = new QLabel(banner);
    bannerLabel->setObjectName(QStringLiteral("bannerLabel"));
    bannerLabel->setAlignment(Qt::AlignCenter);
    bannerLabel->setMinimumWidth(240);
    QFont big = bannerLabel->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    bannerLabel->setFont(big);
    verdictLabel = new QLabel(banner);
    verdictLabel->setObjectName(QStringLiteral("verdictLabel"));
    verdictLabel->setWordWrap(true);
    // Selectable, so that the reason for a failure can be copied.
    verdictLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    promptLabel = new QLabel(banner);
    promptLabel->setObjectName(QStringLiteral("promptLabel"));
    promptLabel->setWordWrap(true);
    QFont bold = promptLabel->font();
    bold.setBold(true);
    promptLabel->setFont(bold);
    auto *words = new QVBoxLayout;
    words->addWidget(verdictLabel);
    words->addWidget(promptLabel);
    layout->addWidget(bannerLabel);
    layout->addLayout(words, 1);
    // setBanner() and setPrompt() write to all three labels, so they are called once those exist.
    setBanner(tr("NOT RUN"), tr("The module has not been tested yet."), kIdleColor);
    setPrompt({});
    return banner;
}

// Switches the window between its two states. Options are locked during a run because the test
// works on a copy taken at its start, and a change would show settings that are not being tested.
void ModuleTestWindow::setRunning(bool running)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             cardBox, skipModesBox, blockBox, keyTypeBox, keyEdit, eepromAddressEdit,
             eepromLengthBox, repeatBox, cardWaitBox, answerTimeBox, runButton})
        w->setEnabled(!running);
    // Needs a finished report as well, so run() must store m_report before it calls
    // setRunning(false).
    saveButton->setEnabled(!running && m_report);
    cancelButton->setEnabled(running);
}

void ModuleTestWindow::setBanner(const QString &word, const QString &why, const QColor &color)
{
    bannerLabel->setText(word);
    // A screen reader hears what the banner stands for, then its word.
    bannerLabel->setAccessibleName(tr("Verdict %1").arg(word));
    bannerLabel->setAccessibleDescription(why);
    // The text is always white, so a colour passed in has to be dark enough to read it on.
    // color.name() gives the "#rrggbb" form that style sheets take.
    bannerLabel->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; padding: 6px 18px; }")
            .arg(color.name()));
    verdictLabel->setText(why);
}

// Shows the engine's request for a card, or hides the line when the text is empty. It is connected
// to the test's prompt signal and is also called directly to clear an old request.
void ModuleTestWindow::setPrompt(const QString &engineText)
{
    // The engine's words continue a line of its own; here they stand alone.
    QString text = engineText;
    // An empty string has no first character to change.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    promptLabel->setText(text);
    promptLabel->setVisible(!text.isEmpty());
    promptLabel->setAccessibleName(text.isEmpty() ? tr("Card prompt") : text);
}

// Shows why something was not done. It returns nothing, so callers that return nothing either can
// write "return refuse(...)" and leave in one statement.
void ModuleTestWindow::refuse(const QString &why)
{
    showMessage(this, {.title = tr(kTitle), .text = why});
}

void ModuleTestWindow::closeEvent(QCloseEvent *event)
{
    // The run ends first, with what it wrote put back; the window closes
    // after it.
    if (m_test) {
        // Remembered so that run() can close the window once the test has returned. Letting it
        // close now could take the window away while run() still uses its members.
        m_closeAsked = true;
        m_test->stop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Turns the form into test options, or shows a message and returns none at the first field that
// does not fit. Nothing is sent to the module here, so a refusal leaves the card and the EEPROM
// untouched.
std::optional<station::TestOptions> ModuleTestWindow::options()
{
    station::TestOptions options;
    if (const QVariant kind = cardBox->currentData(); kind.isValid())
        options.card = card::CardKind(kind.toInt());
    options.skipModes = skipModesBox->isChecked();
    options.block = blockBox->value();
    // A trailer holds the sector's keys and access bits, so test data written there could lock the
    // sector. Block 7, the last of its sector, is refused; 4 to 6 pass.
    if (card::isTrailer(options.block)) {
        refuse(tr("Block %1 is a sector trailer: choose a data block, which the test "
                  "may write and put back.")
                   .arg(options.block));
        return std::nullopt;
    }
    const auto key = keyHex(keyEdit->text());
    if (!key) {
        refuse(tr("The key needs 6 bytes: 12 hex digits."));
        return std::nullopt;
    }
    options.key = {keyTypeBox->currentIndex() == 0 ? card::KeyType::A : card::KeyType::B, *key};
    const auto address = addressHex(eepromAddressEdit->text());
    if (!address) {
        refuse(tr("The EEPROM address is 1 to 4 hex digits, 0000 to FFFF."));
        return std::nullopt;
    }
    options.eepromAddress = *address;
    options.eepromLength = eepromLengthBox->value();
    // Sixteen bytes from 01F8 would end at 0207, past the sector boundary at 0200, and are
    // refused; eight bytes end at 01FF and fit. The cast loses nothing, as addressHex() allows at
    // most FFFF.
    if (core::eepromSectorFit(quint16(*address), options.eepromLength) !=
        core::SectorFit::InOneSector) {
        refuse(tr("EEPROM %1 and %2 bytes on cross a 512-byte sector or the end "
                  "(FFFF): the range must lie within one sector.")
                   .arg(eepromAddressEdit->text().trimmed().toUpper())
                   .arg(options.eepromLength));
        return std::nullopt;
    }
    options.repeat = repeatBox->value();
    options.cardWaitMs = cardWaitBox->value();
    return options;
}

// Goes from the checks to the finished report in one call. Everything that can refuse comes before
// or with holdPort(), and no return lies between holdPort() and releasePort(), so a refused run
// never keeps the port.
void ModuleTestWindow::run()
{
    // A run is already further up the stack; a second one would share its port and overwrite
    // m_test.
    if (m_test)
        return;
    const auto chosen = options();
    if (!chosen)
        return;
    serial::Port &port = m_terminal.port();
    if (!port.isOpen())
        return refuse(tr("Open the port first."));
    if (!m_dispatcher.holdPort())
        return refuse(tr("A function is using the port."));
    // Copied now, because the report may be saved much later, when the port could be closed or set
    // differently.
    m_device = port.deviceName();
    m_baud = port.lineSettings().baudRate;
    stepList->clear();
    histogram->clear();
    // The old report goes before the new run starts, so that it cannot be mistaken for this run's
    // result.
    m_report.reset();
    setPrompt({});
    setBanner(tr("RUNNING"), tr("Testing the module on %1 at %2 baud…").arg(m_device).arg(m_baud),
              kIdleColor);
    statusLabel->setText(tr("Cancel stops the test after the step under way; what "
                            "was written is put back."));

    // The test works through the link and the link through the port, so the link is declared first
    // and destroyed last.
    link::Link link(port, cardMapWaits(port, answerTimeBox->value()));
    station::ModuleTest test(link, *chosen);
    // The lambda holds test by reference; the connection ends with test, its sender, so the
    // reference does not outlive it.
    connect(&test, &station::ModuleTest::stepFinished, this,
            [this, &test](const station::StepResult &step) {
                addStep(step);
                // The whole histogram is rebuilt after each step, since a slower answer can
                // lengthen the axis that all rows share.
                histogram->setRun(test.exchanges(), answeredTimes(test.exchanges()));
            });
    connect(&test, &station::ModuleTest::prompt, this, &ModuleTestWindow::setPrompt);
    // From here until it is cleared, cancel() and closeEvent() reach the running test through this
    // pointer to a local object.
    m_test = &test;
    setRunning(true);
    const station::TestReport report = test.run();
    histogram->setRun(test.exchanges(), report.answerTimes);
    // Cleared before close() below: closeEvent() would otherwise take the test as still running
    // and refuse again. It must also not outlive the local object it points to.
    m_test = nullptr;
    m_report = report;
    // The test has returned and sends nothing more, so functions may have the port again.
    m_dispatcher.releasePort();
    setRunning(false);
    showReport(report);
    // The close that closeEvent() put off. The flag is reset first, or the window would close by
    // itself after the next run if it were opened again.
    if (m_closeAsked) {
        m_closeAsked = false;
        close();
    }
}

// Only asks the test to stop. run() is still waiting for it and does the rest when it returns: it
// releases the port, enables the options and shows the report.
void ModuleTestWindow::cancel()
{
    if (!m_test)
        return;
    m_test->stop();
    statusLabel->setText(tr("Cancelling: the step under way ends, and what was "
                            "written is put back…"));
}

void ModuleTestWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // The verdict colours were worked out for the old background and stored in the items, so they
    // do not follow the palette. Each row's verdict is read back from kVerdictRole and its colour
    // worked out anew.
    for (int row = 0; row < stepList->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = stepList->topLevelItem(row);
        const auto verdict = station::Verdict(item->data(VerdictColumn, kVerdictRole).toInt());
        item->setForeground(VerdictColumn, verdictOn(palette(), verdict));
    }
}

// Adds a finished step as a row at the end of the list. Whatever card the step asked for is no
// longer needed, so the prompt is cleared first.
void ModuleTestWindow::addStep(const station::StepResult &step)
{
    setPrompt({});
    const QString verdict = station::verdictWord(step.verdict);
    // The texts must stand in the order of the column constants, which the lines below use to
    // address the cells.
    auto *item = new QTreeWidgetItem(stepList, {step.name, verdict, msText(step.ms), step.reason});
    // Stored as a number, since the cell's text is a word for the reader and changeEvent() needs
    // the verdict itself.
    item->setData(VerdictColumn, kVerdictRole, int(step.verdict));
    item->setForeground(VerdictColumn, verdictOn(palette(), step.verdict));
    QFont bold = item->font(VerdictColumn);
    bold.setBold(true);
    item->setFont(VerdictColumn, bold);
    // The reason may be longer than its column is wide; the tooltip shows it in full.
    item->setToolTip(ReasonColumn, step.reason);
    // Each cell is read on its own; the step's cell says the whole step.
    item->setData(StepColumn, Qt::AccessibleTextRole,
                  tr("%1: %2 in %3, %4").arg(step.name, verdict, msText(step.ms), step.reason));
    stepList->scrollToItem(item);
    statusLabel->setText(tr("%1 steps done…").arg(stepList->topLevelItemCount()));
}

// Sums the run up in the banner and says below it whether anything was left changed.
void ModuleTestWindow::showReport(const station::TestReport &report)
{
    setPrompt({});
    const int skipped = int(std::count_if(report.steps.begin(), report.steps.end(), [](auto &s) {
        return s.verdict == station::Verdict::Skipped;
    }));
    // Skipped steps are counted apart, so failures show as the difference: "7 of 10 steps passed,
    // 2 skipped" leaves one that failed.
    const QString count = tr("%1 of %2 steps passed, %3 skipped.")
                              .arg(report.stepsPassed())
                              .arg(report.steps.size())
                              .arg(skipped);
    // The order decides the verdict: a cancelled run shows STOPPED even when a step had failed
    // before. The last branch catches a run with no failed step that passed() still does not
    // accept, so PASS is shown only when the report itself says so.
    if (report.stopped)
        setBanner(
            tr("STOPPED"),
            tr("Cancelled after %1. %2")
                .arg(report.steps.isEmpty() ? tr("no step") : report.steps.back().name, count),
            kStoppedColor);
    else if (const station::StepResult *failed = report.firstFailure())
        setBanner(tr("FAIL"), tr("Failed: %1: %2. %3").arg(failed->name, failed->reason, count),
                  kFailColor);
    else if (report.passed())
        setBanner(tr("PASS"), count, kPassColor);
    else
        setBanner(tr("FAIL"), count, kFailColor);
    // Changes left behind are listed whatever the verdict, as even a cancelled run may have some
    // to put back.
    statusLabel->setText(
        report.leftChanged.isEmpty()
            ? tr("Nothing was left changed on the card, the list "
                 "or the EEPROM.")
            : leftChangedText(
                  {.port = m_device, .device = m_device, .baud = m_baud, .report = report}));
}

// Builds one object for the module with its steps nested inside. It is given all it needs and
// reads nothing from the window.
QByteArray ModuleTestWindow::reportJson(const station::TestReport &report, const QString &device,
                                        qint32 baud)
{
    // rfidtool-cli test's own objects for the module and its steps, so that
    // a saved report reads as the CLI's JSON does.
    const station::testoutput::ModuleRun run{
        .port = device, .device = device, .baud = baud, .report = report};
    QJsonObject module = station::testoutput::moduleObject(run);
    QJsonArray steps;
    for (const station::StepResult &step : report.steps) {
        QJsonObject object = station::testoutput::stepObject(device, step);
        // The steps already lie inside their module's object, so naming it in each would only
        // repeat it.
        object.remove(QStringLiteral("module"));
        steps.append(object);
    }
    module.insert(QStringLiteral("baud"), baud);
    module.insert(QStringLiteral("steps"), steps);
    return QJsonDocument(module).toJson(QJsonDocument::Indented);
}

// junitXml() takes a list of runs; the outer braces make a list of this one.
QByteArray ModuleTestWindow::reportJUnit(const station::TestReport &report, const QString &device,
                                         qint32 baud)
{
    return station::testoutput::junitXml(
        {{.port = device, .device = device, .baud = baud, .report = report}});
}

void ModuleTestWindow::saveReport()
{
    if (!m_report)
        return;
    // m_chooseFile, when set, stands in for the file dialog: it gets the window and returns a
    // path. An empty path from either means that nothing is to be saved.
    const QString path =
        m_chooseFile
            ? m_chooseFile(this)
            : QFileDialog::getSaveFileName(this, tr("Save the report"), {},
                                           tr("JSON (*.json);;JUnit XML (*.xml);;All files (*)"));
    if (path.isEmpty())
        return;
    // A name ending in .xml gets the JUnit file CI systems read; any other
    // the JSON.
    const bool junit = path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive);
    // Uses the device and baud rate noted by run(), not the port's present ones, so the file
    // describes the run that was made.
    const QByteArray bytes =
        junit ? reportJUnit(*m_report, m_device, m_baud) : reportJson(*m_report, m_device, m_baud);
    // A restore command in the report carries the key: the owner's alone,
    // and an old report stays whole until the new one is.
    try {
        // Failure comes as an exception, so the line that reports success is reached only after
        // the write. m_report is kept either way, and the user can try another name.
        core::OutputFile(QString(), path).writeAll(bytes);
    } catch (const core::FileError &e) {
        return refuse(tr("The report cannot be written: %1").arg(e.message()));
    }
    statusLabel->setText(tr("The report is saved as %1.").arg(path));
}

} // namespace rfid::windows
