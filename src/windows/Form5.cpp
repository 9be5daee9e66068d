/*
 * Reads and writes the module's EEPROM by address and length. The four Command1 buttons meet in
 * command1Click; a write first goes through writeCommand, which checks the fields and builds the
 * frame, and both directions then use one Exchange per press and report in Text1. Check2 tells
 * whether the Input box is taken as hex or plain text, and Check3 how data read is shown. Clicking
 * either one also converts what its box already holds, through convertBox.
 */
#include "Form5.h"

#include "Controls.h"
#include "Exchange.h"
#include "Host.h"
#include "MessageBox.h"
#include "ResultBox.h"
#include "core/FieldRules.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "core/TextError.h"
#include "widgets/HexEntry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace rfid::windows {
namespace {

namespace protocol = core::protocol;

QCheckBox *makeCheck(QWidget *parent, const QString &caption, const QString &name,
                     const QString &accessibleName, const QRect &geometry)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    check->setAccessibleName(accessibleName);
    // Only the box and its caption take a click: no dead area beside them.
    check->setGeometry(geometry);
    // The smaller width wins: a size hint of 70 against a given 120 makes the box 70 wide, while a
    // hint of 150 is held at 120 so it cannot grow over its neighbours.
    check->resize(qMin(geometry.width(), check->sizeHint().width()), geometry.height());
    return check;
}

QPlainTextEdit *makeBox(QGroupBox *frame, const QString &name, const QString &accessibleName)
{
    auto *box = new QPlainTextEdit(frame);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Measured from the frame, so the frame needs its geometry before this is called. A frame of
    // 479 x 300 gives a box of 459 x 266, which leaves 10 at the left, right and bottom and 24 at
    // the top for the title.
    box->setGeometry(10, 24, frame->width() - 20, frame->height() - 34);
    return box;
}

} // namespace

Form5::Form5(Host &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Form5"));
    setFixedSize(503, 836); // 7545 x 12540 twips

    buildResult();
    buildFields();
    buildInput();

    // Has to follow all three builders, since each creates some of these buttons: buildResult
    // makes index 2, buildFields 0 and 1, buildInput 3.
    for (int i = 0; i < int(Command1.size()); ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { command1Click(i); });
}

void Form5::buildResult()
{
    Frame1 = new QGroupBox(QStringLiteral("Result"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAccessibleName(QStringLiteral("Result"));
    Frame1->setGeometry(12, 8, 479, 300);
    Text1 = makeBox(Frame1, QStringLiteral("Text1"), QStringLiteral("Result"));

    Check3 = makeCheck(this, QStringLiteral("HEX"), QStringLiteral("Check3"),
                       QStringLiteral("Result HEX"), {28, 318, 90, 28});
    // Connected to clicked rather than toggled, so that convertBox can put the tick back with
    // setChecked without starting another conversion.
    connect(Check3, &QCheckBox::clicked, this, [this] { convertBox(Text1, Check3); });
    Command1[2] = makeButton(this, QStringLiteral("Clear Result"), QStringLiteral("Command1_2"),
                             {343, 316, 148, 34});
}

void Form5::buildFields()
{
    Label1 = new QLabel(QStringLiteral("Address   (HEX)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(28, 370, 130, 28);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("Address (HEX)"));
    // The label is the field's caption for screen readers (labelled-by).
    Label1->setBuddy(Text2);
    // Six characters have room for the two address bytes in hex with a space after each.
    Text2->setMaxLength(6);
    Text2->setGeometry(164, 370, 110, 28);
    widgets::HexEntry::install(Text2);

    Label2 = new QLabel(QStringLiteral("Length  (HEX)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(28, 410, 130, 28);
    Text3 = new QLineEdit(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setAccessibleName(QStringLiteral("Length (HEX)"));
    Label2->setBuddy(Text3);
    Text3->setMaxLength(3);
    Text3->setGeometry(164, 410, 110, 28);
    widgets::HexEntry::install(Text3);

    Command3 =
        makeButton(this, QStringLiteral("Auto"), QStringLiteral("Command3"), {290, 408, 90, 32});
    connect(Command3, &QPushButton::clicked, this, &Form5::autoLength);

    Check1 = makeCheck(this, QStringLiteral("Cover"), QStringLiteral("Check1"),
                       QStringLiteral("Cover"), {28, 450, 120, 28});

    Command1[0] =
        makeButton(this, QStringLiteral("READ"), QStringLiteral("Command1_0"), {28, 490, 212, 44});
    Command1[1] = makeButton(this, QStringLiteral("WRITE"), QStringLiteral("Command1_1"),
                             {263, 490, 212, 44});
}

void Form5::buildInput()
{
    Frame2 = new QGroupBox(QStringLiteral("Input "), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setAccessibleName(QStringLiteral("Input"));
    Frame2->setGeometry(12, 548, 479, 178);
    Text4 = makeBox(Frame2, QStringLiteral("Text4"), QStringLiteral("Input"));
    // Hex entry only while the Input is hex text.
    widgets::HexEntry::install(Text4, [this] { return Check2->isChecked(); });

    // The condition given to HexEntry above reads Check2, so this box must exist before the
    // condition is first asked.
    Check2 = makeCheck(this, QStringLiteral("HEX"), QStringLiteral("Check2"),
                       QStringLiteral("Input HEX"), {28, 734, 90, 28});
    connect(Check2, &QCheckBox::clicked, this, [this] { convertBox(Text4, Check2); });
    Command1[3] = makeButton(this, QStringLiteral("Clear Input"), QStringLiteral("Command1_3"),
                             {343, 732, 148, 34});

    Command2 =
        makeButton(this, QStringLiteral("Exit"), QStringLiteral("Command2"), {12, 774, 479, 50});
    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSizeF(15.75);
    Command2->setFont(narrow);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void Form5::command1Click(int index)
{
    switch (index) {
    case 0:
        read();
        break;
    case 1:
        write();
        break;
    case 2:
        Text1->clear();
        break;
    case 3:
        Text4->clear();
        break;
    default:
        break;
    }
}

void Form5::refuse(const QString &why)
{
    showMessage(this, why, QStringLiteral("Error"));
}

// Each check ends the read with its own message. The checked values are not used further: the
// frame is built from the texts of the two fields.
void Form5::read()
{
    // Comes first so that a blank field is reported as incomplete rather than as a bad number. A
    // field holding only spaces is not empty and goes on to the checks below.
    if (Text2->text().isEmpty() || Text3->text().isEmpty())
        return refuse(QStringLiteral("Incomplete input"));
    if (const auto address = core::eepromAddress(Text2->text()); !address)
        return refuse(address.error);
    if (const auto count = core::eepromReadCount(Text3->text()); !count)
        return refuse(count.error);

    m_commandText = protocol::readEeprom(Text2->text(), Text3->text());
    Exchange exchange(m_host);
    exchange.send(m_commandText);
    if (exchange.portLost())
        return;
    const QByteArray reply = exchange.drain();
    // As sliced() must not reach past the end, Data has to mean a reply of at least
    // kReplyHeadBytes bytes.
    switch (protocol::readEepromReply(Exchange::replyText(reply))) {
    case protocol::ReadReply::Data:
        // The tick is looked at when the reply is in, not when READ was pressed.
        appendLine(Text1, Exchange::formatAll(reply.sliced(protocol::kReplyHeadBytes),
                                              Check3->isChecked()));
        break;
    case protocol::ReadReply::Failed:
        appendLine(Text1, QStringLiteral("Fail to read"));
        break;
    // Neither a line nor a message follows.
    case protocol::ReadReply::None:
        break;
    }
}

void Form5::write()
{
    const QString command = writeCommand();
    // Empty means that writeCommand has already told the user why, so nothing more is said here.
    if (command.isEmpty())
        return;
    // Stored only after the checks have passed, so a refused write leaves the last frame text in
    // place.
    m_commandText = command;
    Exchange exchange(m_host);
    exchange.send(m_commandText);
    if (exchange.portLost())
        return;
    m_replyText = Exchange::replyText(exchange.readOnce());
    switch (protocol::writeEepromReply(m_replyText)) {
    case protocol::WriteReply::Success:
        appendLine(Text1, QStringLiteral("Success"));
        break;
    case protocol::WriteReply::Failed:
        appendLine(Text1, QStringLiteral("Failed"));
        break;
    case protocol::WriteReply::None:
        break;
    }
}

// Returns the complete frame text, or an empty string after exactly one message. The order
// matters: presence first, then the two numbers, then their fit, then the input, because each
// later step uses values the earlier ones have checked.
QString Form5::writeCommand()
{
    const QString input = boxText(Text4);
    if (Text2->text().isEmpty() || Text3->text().isEmpty() || input.isEmpty()) {
        refuse(QStringLiteral("Incomplete input"));
        return {};
    }
    const core::Checked<quint16> address = core::eepromAddress(Text2->text());
    const core::Checked<quint8> length = core::eepromWriteLength(Text3->text());
    // Both numbers are converted before either is judged; if both are bad, the address's message
    // is the one shown.
    if (!address || !length) {
        refuse(!address ? address.error : length.error);
        return {};
    }
    // There is no default, so a compiler that warns about unhandled enum values will point here if
    // SectorFit grows. A value without a case would go on as if it fitted.
    switch (core::eepromSectorFit(*address, *length)) {
    case core::SectorFit::CrossesSectors:
        refuse(QStringLiteral("Addresses in 2 sectors.Writting fail!"));
        return {};
    case core::SectorFit::PastEnd:
        refuse(core::pastEndRefusal(*address, *length));
        return {};
    case core::SectorFit::InOneSector:
        break;
    }
    // Read once, so that counting, comparing and converting the input all follow the same form.
    const bool hex = Check2->isChecked();
    // Counting comes before the conversion below, so input that cannot be counted is refused
    // before any frame is built.
    const core::Checked<int> inputBytes = core::eepromInputBytes(input, hex);
    if (!inputBytes) {
        refuse(inputBytes.error);
        return {};
    }
    if (const auto mismatch = core::inputCountRefusal(*inputBytes, *length, hex)) {
        refuse(*mismatch);
        return {};
    }
    // The address always ends in a space, so it cannot run into the data.
    const QString dataText = hex ? input : core::TextToHex(input, int(input.size()));
    // Trimming and then adding one space gives the same text whether or not the field ends in a
    // space: "01 20" and "01 20 " both become "01 20 ". The length comes from the checked number,
    // not from the text in Text3.
    return protocol::writeEeprom(protocol::writeEepromLength(*length), Check1->isChecked(),
                                 Text2->text().trimmed() + u' ', dataText);
}

// Fills Length from the Input box, as upper-case hex without padding: a count of 26 becomes "1A"
// and a count of 10 becomes "A".
void Form5::autoLength()
{
    try {
        // If this throws, setText is not reached and the Length field keeps its content.
        const int count = core::CountBytes(boxText(Text4), Check2->isChecked());
        Text3->setText(QString::number(count, 16).toUpper());
    } catch (const core::TextError &e) {
        refuse(e.message());
    }
}

// Runs after the click has changed the tick, so the tick names the form wanted and the text is
// still in the other one.
void Form5::convertBox(QPlainTextEdit *box, QCheckBox *check)
{
    const QString text = boxText(box);
    // With nothing to convert, the new tick stays and applies to what is entered or appended next.
    if (text.isEmpty())
        return;
    const bool ticked = check->isChecked();
    // The conversion is finished before setBoxText is called, so a TextError thrown by it leaves
    // the box untouched.
    try {
        setBoxText(box, ticked ? core::TextToHex(text, int(text.size())) : core::HexToText(text));
    } catch (const core::TextError &e) {
        // The box keeps its text, so the tick goes back to match it.
        check->setChecked(!ticked);
        refuse(e.message() + QStringLiteral(". The box is left as it was."));
    }
}

} // namespace rfid::windows
