/*
 * Reads or writes one card block per button press. Both directions start with checkedBlockAndKey,
 * then build a frame from the block number, m_keyTypeCode and the key text, send it through an
 * Exchange made for that press, and turn the classed reply into a line in Text4. A refused field
 * ends the press with a message box before anything is sent. The key type buttons do no more than
 * keep m_keyTypeCode current for the next press.
 */
#include "Form4.h"

#include "Controls.h"
#include "Exchange.h"
#include "Host.h"
#include "MessageBox.h"
#include "ResultBox.h"
#include "core/FieldRules.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "widgets/HexEntry.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace rfid::windows {
namespace {

namespace protocol = core::protocol;

// Six bytes as hex text take 17 characters, which fits the key field's limit of 18.
const QString kFactoryKey = QStringLiteral("FF FF FF FF FF FF");

// Key presses of the block number field: hex digits, the space and the
// backspace type; every other character is swallowed. There is no case change
// and no separator. Keys that type no character (arrows, Delete, Tab) move the
// caret or the focus and pass.
class BlockNumberKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, returning false lets the field have it. Text that arrives
    // without a key press, such as a paste from the context menu, does not pass here, so
    // checkedBlockAndKey still has to check the content.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // These keys can carry a control character as their text, which the character test below
        // would swallow, so they are let through by key code first.
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
        }
        // Must come before front(), which may not be called on an empty string.
        if (key->text().isEmpty())
            return false;
        // Enter carries a carriage return, so it is swallowed as well and does not reach the
        // dialog from this field.
        const char16_t c = key->text().front().unicode();
        const bool passes = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') ||
                            (c >= u'a' && c <= u'f') || c == u' ';
        return !passes;
    }
};

// Vertical centring is added here; callers pass the horizontal alignment alone.
QLabel *makeLabel(QWidget *parent, const QString &caption, const QString &name,
                  const QRect &geometry, Qt::Alignment alignment)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

QLineEdit *makeField(QWidget *parent, const QString &text, const QString &name,
                     const QString &accessibleName, int maxLength, const QRect &geometry)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->setMaxLength(maxLength);
    field->setGeometry(geometry);
    return field;
}

} // namespace

Form4::Form4(Host &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Write/Read Card"));
    setFixedSize(417, 558); // 6255 x 8370 twips

    // No tab order is set in this class, so Tab follows the order in which the builders create the
    // controls. Moving a call moves its controls in that order.
    buildResult();
    buildFields();
    buildKeyType();
    buildButtons();

    // Load: key A.
    m_keyTypeCode = protocol::kKeyA.toString();
}

void Form4::buildResult()
{
    Frame2 = new QGroupBox(QStringLiteral("Result"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setAccessibleName(QStringLiteral("Result"));
    Frame2->setGeometry(12, 8, 296, 262);

    Text4 = new QPlainTextEdit(Frame2);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setAccessibleName(QStringLiteral("Result"));
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text4->setGeometry(10, 24, 276, 226);

    Command3 =
        makeButton(this, QStringLiteral("Clear"), QStringLiteral("Command3"), {320, 118, 85, 34});
    connect(Command3, &QPushButton::clicked, Text4, &QPlainTextEdit::clear);
}

void Form4::buildFields()
{
    Label1 = makeLabel(this, QStringLiteral("Block Number (DEC)"), QStringLiteral("Label1"),
                       {12, 286, 140, 26}, Qt::AlignLeft);
    // Three characters reach every block of an S70 card, 0 to 255.
    Text1 = makeField(this, QStringLiteral("00"), QStringLiteral("Text1"),
                      QStringLiteral("Block Number (DEC)"), 3, {156, 286, 56, 26});
    // The field owns its filter, so the two are destroyed together.
    Text1->installEventFilter(new BlockNumberKeys(Text1));
    // The label is the field's caption for screen readers (labelled-by).
    Label1->setBuddy(Text1);

    Label2 = makeLabel(this, QStringLiteral("Key"), QStringLiteral("Label2"), {12, 326, 48, 26},
                       Qt::AlignRight);
    Text2 = makeField(this, kFactoryKey, QStringLiteral("Text2"), QStringLiteral("Key"), 18,
                      {68, 326, 240, 26});
    widgets::HexEntry::install(Text2);
    Label2->setBuddy(Text2);

    Label3 = makeLabel(this, QStringLiteral("Data"), QStringLiteral("Label3"), {12, 366, 48, 26},
                       Qt::AlignRight);
    // Takes ordinary text, so no HexEntry is installed; write() has core::blockData turn it into
    // bytes.
    Text3 = makeField(this, QString(), QStringLiteral("Text3"), QStringLiteral("Data"), 16,
                      {68, 366, 240, 26});
    Label3->setBuddy(Text3);
}

void Form4::buildKeyType()
{
    Frame1 = new QGroupBox(QStringLiteral("Key Type"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAccessibleName(QStringLiteral("Key Type"));
    Frame1->setGeometry(320, 280, 85, 112);

    // A lies in the frame and B on the window, drawn inside the frame below A:
    // they share no container, so the click handler alone keeps them
    // exclusive.
    KeyType[0] = new QRadioButton(QStringLiteral("A"), Frame1);
    KeyType[0]->setGeometry(16, 30, 56, 26);
    // Has to agree with the key A code the constructor stores, because keyTypeClick runs on clicks
    // and not on setChecked.
    KeyType[0]->setChecked(true);
    KeyType[1] = new QRadioButton(QStringLiteral("B"), this);
    // Window coordinates: the frame's corner (320, 280) plus an offset of (16, 66) gives (336,
    // 346), 36 below A.
    KeyType[1]->setGeometry(320 + 16, 280 + 66, 56, 26);
    for (int i = 0; i < 2; ++i) {
        KeyType[i]->setObjectName(QStringLiteral("KeyType_%1").arg(i));
        KeyType[i]->setAccessibleName(KeyType[i]->text());
        // With this off, Qt lets a click uncheck a button that was checked, which is why
        // keyTypeClick checks it again.
        KeyType[i]->setAutoExclusive(false);
        connect(KeyType[i], &QRadioButton::clicked, this, [this, i] { keyTypeClick(i); });
    }
    // B and Frame1 are overlapping siblings, so B must be on top to be seen and to take its
    // clicks.
    KeyType[1]->raise();
}

void Form4::buildButtons()
{
    Command2[0] =
        makeButton(this, QStringLiteral("Read"), QStringLiteral("Command2_0"), {24, 414, 172, 44});
    Command2[1] = makeButton(this, QStringLiteral("Write"), QStringLiteral("Command2_1"),
                             {222, 414, 172, 44});
    for (int i = 0; i < 2; ++i)
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { command2Click(i); });

    Command1 =
        makeButton(this, QStringLiteral("Exit"), QStringLiteral("Command1"), {24, 482, 370, 52});
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void Form4::keyTypeClick(int index)
{
    // An option button stays selected when clicked again.
    KeyType[index]->setChecked(true);
    // For index 1, (1 + 1) % 2 is 0: B was just checked, so A gets the opposite and is unchecked,
    // and the code becomes that of key B. setChecked does not emit clicked, so this handler is not
    // entered again.
    KeyType[(index + 1) % 2]->setChecked(!KeyType[index]->isChecked());
    m_keyTypeCode = (index == 0 ? protocol::kKeyA : protocol::kKeyB).toString();
}

void Form4::command2Click(int index)
{
    if (index == 0)
        read();
    else if (index == 1)
        write();
}

// Returns void, which lets write() refuse and leave in one statement.
void Form4::refuse(const QString &why)
{
    showMessage(this, why, QStringLiteral("Error"));
}

// The block is checked before the key, so when both are bad the user sees the block's message
// alone.
std::optional<quint8> Form4::checkedBlockAndKey()
{
    const core::Checked<quint8> block = core::blockNumber(Text1->text());
    if (!block) {
        refuse(block.error);
        return std::nullopt;
    }
    // Only the verdict matters here: the converted bytes are dropped, and the frame is built from
    // the key text in Text2.
    const core::Checked<QByteArray> key = core::keyBytes(Text2->text());
    if (!key) {
        refuse(key.error);
        return std::nullopt;
    }
    return *block;
}

void Form4::read()
{
    const std::optional<quint8> block = checkedBlockAndKey();
    // Tests whether there is a value, not the value itself, so block 0 goes on.
    if (!block)
        return;

    m_commandText = protocol::readBlock(core::blockToken(*block), m_keyTypeCode, Text2->text());
    Exchange exchange(m_host);
    exchange.send(m_commandText);
    if (exchange.portLost())
        return;
    const QByteArray reply = exchange.drain();
    // The raw bytes are kept because formatAll needs them; the text form serves the classing
    // alone. sliced() requires at least kReplyHeadBytes bytes, so readBlockReply may answer Data
    // only for replies that long.
    switch (protocol::readBlockReply(Exchange::replyText(reply))) {
    case protocol::ReadReply::Data:
        // The 16 data bytes as plain text; 00 bytes are not shown.
        appendLine(Text4, Exchange::formatAll(reply.sliced(protocol::kReplyHeadBytes), false));
        break;
    case protocol::ReadReply::Failed:
        appendLine(Text4, QStringLiteral("Fail to read"));
        break;
    // Adds no line, so the Result box stays as it was.
    case protocol::ReadReply::None:
        break;
    }
}

// Checks run in the order block, key, data, then the two together. The first refusal ends the
// press, so one message appears at most.
void Form4::write()
{
    const std::optional<quint8> block = checkedBlockAndKey();
    if (!block)
        return;
    const core::Checked<QByteArray> blockBytes = core::blockData(Text3->text());
    if (!blockBytes)
        return refuse(blockBytes.error);
    // Needs the checked number and the converted bytes, so it cannot move up. A returned text
    // stops the write before m_commandText changes.
    if (const auto refusal = core::trailerWriteRefusal(*block, *blockBytes))
        return refuse(*refusal);

    // Built from the checked bytes rather than from Text3, and trimmed so that no white space at
    // either end gets into the frame.
    const QString dataText = core::FormatBytes(*blockBytes, true).trimmed();
    m_commandText =
        protocol::writeBlock(core::blockToken(*block), m_keyTypeCode, Text2->text(), dataText);
    Exchange exchange(m_host);
    exchange.send(m_commandText);
    if (exchange.portLost())
        return;
    m_replyText = Exchange::replyText(exchange.readOnce());
    switch (protocol::writeBlockReply(m_replyText)) {
    case protocol::WriteReply::Success:
        appendLine(Text4, QStringLiteral("Success"));
        break;
    case protocol::WriteReply::Failed:
        appendLine(Text4, QStringLiteral("Failed"));
        break;
    case protocol::WriteReply::None:
        break;
    }
}

} // namespace rfid::windows
