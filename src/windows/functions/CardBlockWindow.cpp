#include "windows/functions/CardBlockWindow.h"

#include "card/AccessConditions.h"
#include "card/Layout.h"
#include "core/FieldRules.h"
#include "core/HexText.h"
#include "core/Protocol.h"
#include "widgets/HexEntry.h"
#include "windows/functions/ResultBox.h"
#include "windows/shared/Controls.h"
#include "windows/shared/LinkWaits.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/TerminalSide.h"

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
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
        }
        if (key->text().isEmpty())
            return false;
        const char16_t c = key->text().front().unicode();
        const bool passes = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') ||
                            (c >= u'a' && c <= u'f') || c == u' ';
        return !passes;
    }
};

} // namespace

CardBlockWindow::CardBlockWindow(TerminalSide &terminal, QWidget *parent)
    : FunctionDialog(parent), m_terminal(terminal)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(tr("Write/Read Card"));
    setFixedSize(417, 558); // in pixels: every control below has a fixed place in it

    buildResult();
    buildFields();
    buildKeyType();
    buildButtons();
}

void CardBlockWindow::buildResult()
{
    resultFrame = makeFrame(
        this,
        {.name = QStringLiteral("Frame2"), .caption = tr("Result"), .geometry = {12, 8, 296, 262}});
    resultBox = makeBox(resultFrame, {.name = QStringLiteral("Text4"),
                                      .accessibleName = tr("Result"),
                                      .geometry = {10, 24, 276, 226}});

    clearButton = makeButton(this, {.name = QStringLiteral("Command3"),
                                    .caption = tr("Clear"),
                                    .geometry = {320, 118, 85, 34}});
    connect(clearButton, &QPushButton::clicked, resultBox, &QPlainTextEdit::clear);
}

void CardBlockWindow::buildFields()
{
    blockLabel = makeLabel(this, {.name = QStringLiteral("Label1"),
                                  .caption = tr("Block Number (DEC)"),
                                  .geometry = {12, 286, 140, 26},
                                  .alignment = Qt::AlignLeft});
    // Three characters reach every block of an S70 card, 0 to 255.
    blockEdit = makeField(this, {.name = QStringLiteral("Text1"),
                                 .accessibleName = tr("Block Number (DEC)"),
                                 .text = QStringLiteral("00"),
                                 .maxLength = 3,
                                 .geometry = {156, 286, 56, 26}});
    blockEdit->installEventFilter(new BlockNumberKeys(blockEdit));
    // The label is the field's caption for screen readers (labelled-by).
    blockLabel->setBuddy(blockEdit);

    keyLabel = makeLabel(this, {.name = QStringLiteral("Label2"),
                                // The label's 48 pixels: a translation may abbreviate.
                                .caption = tr("Key", "the field's short label"),
                                .geometry = {12, 326, 48, 26},
                                .alignment = Qt::AlignRight});
    keyEdit = makeField(this, {.name = QStringLiteral("Text2"),
                               .accessibleName = tr("Key"),
                               .text = kFactoryKey,
                               // Room for a 13th digit (17 characters for six
                               // spaced bytes): a key typed too long is then
                               // refused by its count, never cut short unseen.
                               .maxLength = 20,
                               .geometry = {68, 326, 240, 26}});
    widgets::HexEntry::install(keyEdit);
    keyLabel->setBuddy(keyEdit);

    dataLabel = makeLabel(this, {.name = QStringLiteral("Label3"),
                                 .caption = tr("Data"),
                                 .geometry = {12, 366, 48, 26},
                                 .alignment = Qt::AlignRight});
    dataEdit = makeField(this, {.name = QStringLiteral("Text3"),
                                .accessibleName = tr("Data"),
                                .text = QString(),
                                .maxLength = card::kBlockBytes,
                                .geometry = {68, 366, 240, 26}});
    dataLabel->setBuddy(dataEdit);
}

void CardBlockWindow::buildKeyType()
{
    keyTypeFrame = makeFrame(this, {.name = QStringLiteral("Frame1"),
                                    .caption = tr("Key Type"),
                                    .geometry = {320, 280, 85, 112}});

    // A lies in the frame and B on the window, drawn inside the frame below A:
    // they share no container, so Qt does not group them and the click
    // handler keeps them exclusive. They stay auto-exclusive all the same: a
    // checkable button that is not is announced as a check box.
    keyAButton = new QRadioButton(QStringLiteral("A"), keyTypeFrame);
    keyAButton->setGeometry(16, 30, 56, 26);
    keyAButton->setChecked(true);
    keyBButton = new QRadioButton(QStringLiteral("B"), this);
    keyBButton->setGeometry(320 + 16, 280 + 66, 56, 26);
    keyAButton->setObjectName(QStringLiteral("KeyType_0"));
    keyBButton->setObjectName(QStringLiteral("KeyType_1"));
    for (QRadioButton *button : {keyAButton, keyBButton}) {
        button->setAccessibleName(button->text());
        connect(button, &QRadioButton::clicked, this, [this, button] { selectKeyType(button); });
    }
    keyBButton->raise();
}

void CardBlockWindow::buildButtons()
{
    readButton = makeButton(this, {.name = QStringLiteral("Command2_0"),
                                   .caption = tr("Read"),
                                   .geometry = {24, 414, 172, 44}});
    connect(readButton, &QPushButton::clicked, this, &CardBlockWindow::read);
    writeButton = makeButton(this, {.name = QStringLiteral("Command2_1"),
                                    .caption = tr("Write"),
                                    .geometry = {222, 414, 172, 44}});
    connect(writeButton, &QPushButton::clicked, this, &CardBlockWindow::write);

    exitButton = makeButton(this, {.name = QStringLiteral("Command1"),
                                   .caption = tr("Exit"),
                                   .geometry = {24, 482, 370, 52}});
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CardBlockWindow::selectKeyType(QRadioButton *clicked)
{
    // An option button stays selected when clicked again.
    const bool keyA = clicked == keyAButton;
    keyAButton->setChecked(keyA);
    keyBButton->setChecked(!keyA);
    m_keyType = keyA ? protocol::KeyType::A : protocol::KeyType::B;
}

void CardBlockWindow::read()
{
    quint8 block = 0;
    QByteArray key;
    try {
        block = core::blockNumber(blockEdit->text());
        key = core::keyBytes(keyEdit->text());
    } catch (const core::TextError &e) {
        return refuse(e.message());
    }

    exchanging([&] {
        const link::Answer answer =
            functionRequest(m_terminal, protocol::Command::ReadBlock,
                            {.block = block, .keyType = m_keyType, .key = key});
        if (answer.portLost())
            return;
        // The 16 data bytes as plain text; 00 bytes are not shown.
        appendOutcome(resultBox, answer.meaning(),
                      [&answer] { return formatAll(answer.reply->data, false); });
    });
}

void CardBlockWindow::write()
{
    quint8 block = 0;
    QByteArray key;
    QByteArray blockBytes;
    try {
        block = core::blockNumber(blockEdit->text());
        key = core::keyBytes(keyEdit->text());
        blockBytes = core::blockData(dataEdit->text());
        card::checkTrailerWrite(block, blockBytes);
    } catch (const core::TextError &e) {
        return refuse(e.message());
    }

    exchanging([&] {
        const link::Answer answer =
            functionRequest(m_terminal, protocol::Command::WriteBlock,
                            {.block = block, .keyType = m_keyType, .key = key, .data = blockBytes});
        if (answer.portLost())
            return;
        appendOutcome(resultBox, answer.meaning());
    });
}

} // namespace rfid::windows
