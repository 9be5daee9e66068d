/*
 * Turns the address, length and Input fields into EEPROM read and write requests and logs each
 * outcome in the Result box. A press first checks its fields; a refused one throws
 * core::TextError, which the pressed method catches and shows, and no request goes out. Accepted
 * values go to the module inside exchanging(), which holds back a close until the reply has been
 * dealt with. The two HEX ticks state the form their boxes' text is in, so the conversions keep
 * tick and text in step, and reading, writing and counting all rely on them.
 */
#include "windows/functions/EepromWindow.h"

#include "core/CodePage.h"
#include "core/FieldRules.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "core/TextError.h"
#include "widgets/HexEntry.h"
#include "windows/functions/ResultBox.h"
#include "windows/shared/Controls.h"
#include "windows/shared/LinkWaits.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/ScreenFit.h"
#include "windows/shared/TerminalSide.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace rfid::windows {
namespace {

namespace protocol = core::protocol;

} // namespace

EepromWindow::EepromWindow(TerminalSide &terminal, QWidget *parent)
    : FunctionDialog(parent), m_terminal(terminal)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Form5"));
    setFixedSize(503, 836); // in pixels: every control below has a fixed place in it

    buildResult();
    buildFields();
    buildInput();
    // Comes last because it is handed exitButton, which buildInput creates.
    fitToScreen(this, exitButton);
}

void EepromWindow::buildResult()
{
    resultFrame = makeFrame(
        this,
        {.name = QStringLiteral("Frame1"), .caption = tr("Result"), .geometry = {12, 8, 479, 300}});
    resultBox = makeBox(resultFrame, {.name = QStringLiteral("Text1"),
                                      .accessibleName = tr("Result"),
                                      .geometry = {10, 24, 459, 266}});

    resultHexBox = makeCheck(this, {.name = QStringLiteral("Check3"),
                                    .caption = tr("HEX"),
                                    .accessibleName = tr("Result HEX"),
                                    .geometry = {28, 318, 90, 28}});
    // The signal is clicked, not toggled: clicked is not emitted by setChecked, so putting the
    // tick back after a failed conversion does not start another conversion.
    connect(resultHexBox, &QCheckBox::clicked, this, &EepromWindow::convertResult);
    clearResultButton = makeButton(this, {.name = QStringLiteral("Command1_2"),
                                          .caption = tr("Clear Result"),
                                          .geometry = {343, 316, 148, 34}});
    connect(clearResultButton, &QPushButton::clicked, resultBox, &QPlainTextEdit::clear);
}

void EepromWindow::buildFields()
{
    addressLabel = makeLabel(this, {.name = QStringLiteral("Label1"),
                                    .caption = tr("Address   (HEX)"),
                                    .geometry = {28, 370, 130, 28}});
    addressEdit = makeField(this, {.name = QStringLiteral("Text2"),
                                   .accessibleName = tr("Address (HEX)"),
                                   .text = QString(),
                                   .maxLength = 6,
                                   .geometry = {164, 370, 110, 28}});
    // The label is the field's caption for screen readers (labelled-by).
    addressLabel->setBuddy(addressEdit);
    widgets::HexEntry::install(addressEdit);

    lengthLabel = makeLabel(this, {.name = QStringLiteral("Label2"),
                                   .caption = tr("Length  (HEX)"),
                                   .geometry = {28, 410, 130, 28}});
    // Three hex digits reach FFF (4095). autoLength tests its count against this maxLength, so a
    // change here also moves the point at which it refuses.
    lengthEdit = makeField(this, {.name = QStringLiteral("Text3"),
                                  .accessibleName = tr("Length (HEX)"),
                                  .text = QString(),
                                  .maxLength = 3,
                                  .geometry = {164, 410, 110, 28}});
    lengthLabel->setBuddy(lengthEdit);
    widgets::HexEntry::install(lengthEdit);

    autoButton = makeButton(this, {.name = QStringLiteral("Command3"),
                                   .caption = tr("Auto"),
                                   .geometry = {290, 408, 90, 32}});
    connect(autoButton, &QPushButton::clicked, this, &EepromWindow::autoLength);

    coverBox = makeCheck(this, {.name = QStringLiteral("Check1"),
                                .caption = tr("Cover"),
                                .accessibleName = tr("Cover"),
                                .geometry = {28, 450, 120, 28}});

    readButton = makeButton(this, {.name = QStringLiteral("Command1_0"),
                                   .caption = tr("READ"),
                                   .geometry = {28, 490, 212, 44}});
    connect(readButton, &QPushButton::clicked, this, &EepromWindow::read);
    writeButton = makeButton(this, {.name = QStringLiteral("Command1_1"),
                                    .caption = tr("WRITE"),
                                    .geometry = {263, 490, 212, 44}});
    connect(writeButton, &QPushButton::clicked, this, &EepromWindow::write);
}

void EepromWindow::buildInput()
{
    inputFrame = makeFrame(this, {.name = QStringLiteral("Frame2"),
                                  .caption = tr("Input "),
                                  .geometry = {12, 548, 479, 178}});
    inputBox = makeBox(inputFrame, {.name = QStringLiteral("Text4"),
                                    .accessibleName = tr("Input"),
                                    .geometry = {10, 24, 459, 144}});
    // Hex entry only while the Input is hex text.
    widgets::HexEntry::install(inputBox, [this] { return inputHexBox->isChecked(); });

    // The condition given to HexEntry above captures this and looks up inputHexBox when it is
    // called, so this member has to be set before the Input takes its first key.
    inputHexBox = makeCheck(this, {.name = QStringLiteral("Check2"),
                                   .caption = tr("HEX"),
                                   .accessibleName = tr("Input HEX"),
                                   .geometry = {28, 734, 90, 28}});
    connect(inputHexBox, &QCheckBox::clicked, this, [this] { convertBox(inputBox, inputHexBox); });
    clearInputButton = makeButton(this, {.name = QStringLiteral("Command1_3"),
                                         .caption = tr("Clear Input"),
                                         .geometry = {343, 732, 148, 34}});
    connect(clearInputButton, &QPushButton::clicked, inputBox, &QPlainTextEdit::clear);

    exitButton = makeButton(this, {.name = QStringLiteral("Command2"),
                                   .caption = tr("Exit"),
                                   .geometry = {12, 774, 479, 50}});
    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSizeF(15.75);
    exitButton->setFont(narrow);
    // Goes through FunctionDialog::reject, so Exit pressed during an exchange is remembered and
    // carried out afterwards.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads count bytes at the address. Both fields are parsed before the exchange starts, so a
// refused field leaves the port unused and the Result box unchanged.
void EepromWindow::read()
{
    quint16 address = 0;
    quint8 count = 0;
    try {
        if (addressEdit->text().isEmpty() || lengthEdit->text().isEmpty())
            throw core::TextError::refused(tr("Incomplete input"));
        address = core::eepromAddress(addressEdit->text());
        count = core::eepromReadCount(lengthEdit->text());
    } catch (const core::TextError &e) {
        return refuse(e.message());
    }

    // The lambda can hold address and count by reference because exchanging() runs it to the end
    // before returning.
    exchanging([&] {
        const link::Answer answer = functionRequest(m_terminal, protocol::Command::ReadEeprom,
                                                    {.address = address, .count = count});
        // Leaves only the lambda, not read(): exchanging() still clears its flag and carries out a
        // close asked for meanwhile. Nothing is logged for a lost port.
        if (answer.portLost())
            return;
        // The data line is made by a callable, and the HEX tick is looked up when that runs, after
        // the answer has come. The line therefore matches the box's form at that time, not the
        // form at the press.
        appendOutcome(resultBox, answer.meaning(), [&] {
            return resultDataLine(answer.reply->data, resultHexBox->isChecked());
        });
    });
}

// The complete frame is built before the exchange begins, so whatever writeCommand refuses is
// reported without anything being sent.
void EepromWindow::write()
{
    QByteArray command;
    try {
        command = writeCommand();
    } catch (const core::TextError &e) {
        return refuse(e.message());
    }
    exchanging([&] {
        const link::Answer answer =
            functionRequest(m_terminal, protocol::Command::WriteEeprom, command);
        if (answer.portLost())
            return;
        // A write has no data to show, so only the outcome is logged.
        appendOutcome(resultBox, answer.meaning());
    });
}

// The checks run in a fixed order, and the first to fail decides the message: empty fields,
// address, length, sector fit, then the amount of Input. The Input is turned into bytes only after
// all of them have passed.
QByteArray EepromWindow::writeCommand()
{
    const QString input = boxBytes(inputBox);
    if (addressEdit->text().isEmpty() || lengthEdit->text().isEmpty() || input.isEmpty())
        throw core::TextError::refused(tr("Incomplete input"));
    const quint16 address = core::eepromAddress(addressEdit->text());
    const quint8 length = core::eepromWriteLength(lengthEdit->text());
    // A write has to stay within one 512-byte sector. For example, address 1F0 with length 20
    // (both hex) would cover 1F0 to 20F and run over the boundary at 200, whereas length 10 ends
    // at 1FF and stays inside.
    switch (core::eepromSectorFit(address, length)) {
    case core::SectorFit::CrossesSectors:
        // verbatim, misspelling included: people and tests find the box by it
        throw core::TextError::refused(tr("Addresses in 2 sectors.Writting fail!"));
    case core::SectorFit::PastEnd:
        throw core::TextError::refused(core::pastEndRefusal(address, length));
    case core::SectorFit::InOneSector:
        break;
    }
    // Read once, so that the count, its check and the conversion below treat the Input as the same
    // kind of text.
    const bool hex = inputHexBox->isChecked();
    core::checkInputCount(core::eepromInputBytes(input, hex), length, hex);
    const QByteArray bytes = hex ? core::parseHexBytes(input) : core::CodePage::encode(input);
    // The Length field's value is not passed on: it serves the checks above, and the frame gets
    // the bytes themselves. The check of the Input against the length is what ties the two
    // together.
    return protocol::frame(protocol::Command::WriteEeprom,
                           {.data = bytes, .address = address, .cover = coverBox->isChecked()});
}

// Counts the bytes the Input stands for, as hex or plain text according to its tick, and enters
// the count in the Length field in hex.
void EepromWindow::autoLength()
{
    try {
        const int count = core::countBytes(boxBytes(inputBox), inputHexBox->isChecked());
        // The field is read as hex, so 26 bytes are entered as 1A, not 26.
        const QString length = QString::number(count, 16).toUpper();
        // The field would cut a longer count to its first digits: 1388 would
        // show as 138, a different number.
        if (length.size() > lengthEdit->maxLength()) {
            // Only the field's width is tested: 4095 bytes give FFF and are entered, 4096 give
            // 1000 and are refused. The throw lands in this method's own catch, and the Length
            // field keeps its old text.
            throw core::TextError::refused(
                tr("The Input holds %1 bytes (%2 hex), more than the "
                   "Length field holds; a write carries at most FA (250) "
                   "bytes.")
                    .arg(count)
                    .arg(length));
        }
        lengthEdit->setText(length);
    } catch (const core::TextError &e) {
        refuse(e.message());
    }
}

void EepromWindow::convertResult()
{
    // The click has already flipped the tick, so this is the form to convert to, and the box still
    // holds the opposite one.
    const bool ticked = resultHexBox->isChecked();
    try {
        // The new lines are worked out in full before the box is touched; if the conversion
        // throws, setResultLines is not reached.
        setResultLines(resultBox, convertResultLines(resultLines(resultBox), ticked));
    } catch (const core::TextError &e) {
        // The box keeps its text, so the tick goes back to match it.
        resultHexBox->setChecked(!ticked);
        refuse(e.message() + tr(". The box is left as it was."));
    }
}

// Converts the whole box as one text, unlike convertResult, which has outcome words between its
// data lines.
void EepromWindow::convertBox(QPlainTextEdit *box, QCheckBox *check)
{
    const QString text = boxBytes(box);
    // An empty box has nothing to convert and suits either form, so the new tick stands.
    if (text.isEmpty())
        return;
    const bool ticked = check->isChecked();
    try {
        // Ticking turns the text AB into the hex of its bytes, 41 and 42; unticking turns such hex
        // back into text. As in convertResult, a throw comes before the box is changed.
        setBoxBytes(box, ticked ? core::textToHex(text, int(text.size())) : core::hexToText(text));
    } catch (const core::TextError &e) {
        // The box keeps its text, so the tick goes back to match it.
        check->setChecked(!ticked);
        refuse(e.message() + tr(". The box is left as it was."));
    }
}

} // namespace rfid::windows
