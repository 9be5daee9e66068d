#include "windows/cardmap/CardMapWindow.h"

#include "card/CardError.h"
#include "card/KeyList.h"
#include "card/ValueBlock.h"
#include "core/FieldRules.h"
#include "core/FileError.h"
#include "core/HexText.h"
#include "core/OutputFile.h"
#include "core/TextError.h"
#include "link/CardWriter.h"
#include "serial/Port.h"
#include "windows/cardmap/AccessEditor.h"
#include "windows/cardmap/CardMapModel.h"
#include "windows/cardmap/CardMapView.h"
#include "windows/cardmap/CardSession.h"
#include "windows/cardmap/DifferingBytesDelegate.h"
#include "windows/functions/FunctionDispatcher.h"
#include "windows/shared/FontZoom.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/PortControl.h"
#include "windows/shared/PortLine.h"
#include "windows/shared/Settings.h"
#include "windows/shared/TerminalSide.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace rfid::windows {
namespace {

constexpr char kTitle[] = QT_TRANSLATE_NOOP("rfid::windows::CardMapWindow", "Card Map");

// "a, b or c": the card formats or extensions a file may take.
QString alternatives(QStringList items)
{
    const QString last = items.takeLast();
    if (items.isEmpty())
        return last;
    return QCoreApplication::translate("rfid::windows::CardMapWindow", "%1 or %2")
        .arg(items.join(QStringLiteral(", ")), last);
}

QPushButton *button(QWidget *parent, const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // The caption without its mnemonic mark.
    b->setAccessibleName(QString(caption).remove(u'&'));
    b->setAutoDefault(false);
    return b;
}

// A drop-down of recent files beside the button that opens one.
QToolButton *recentButton(QWidget *parent, const QString &accessibleName, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessibleName);
    b->setToolTip(accessibleName);
    b->setArrowType(Qt::DownArrow);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setMenu(new QMenu(b));
    b->setEnabled(false);
    return b;
}

QLineEdit *field(QWidget *parent, const QString &name, const QString &accessibleName)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setAccessibleName(accessibleName);
    return f;
}

// 32 hex digits, spaces anywhere; none when the text is anything else.
std::optional<QByteArray> blockHex(const QString &text)
{
    return core::hexDigitsOf(text, card::kBlockBytes);
}

// "Reading the S50: sector 3 of 15… 1234 keys tried, about 1 min 05 s
// left.": how far a read has come, the time left counted with one exchange a
// block for the sectors after progress.sector (as when they open with a key
// already found).
QString readingText(card::CardKind kind, const QList<card::Sector> &sectors,
                    const link::SearchProgress &progress)
{
    QString text = CardMapWindow::tr("Reading the %1: sector %2 of %3… %4 keys tried")
                       .arg(card::kindName(kind))
                       .arg(progress.sector)
                       .arg(sectors.size() - 1)
                       .arg(progress.keysTried);
    qint64 later = 0;
    for (qsizetype s = progress.sector + 1; s < sectors.size(); ++s)
        later += sectors[s].blocks;
    if (const qint64 msLeft = progress.msLeft(later); msLeft >= 0)
        text += CardMapWindow::tr(", about %1 left").arg(link::durationText(msLeft));
    return text + u'.';
}

QString defaultKeyText()
{
    return QString::fromUtf8(card::formatKeyList(
        card::defaultKeys(), {CardMapWindow::tr("Well-known transport and default keys")}));
}

// Why a read that stopped at sector left it and the sectors after it unread,
// as the map says it of each of them.
QString stopReason(CardSession &session, const link::SectorReader::Outcome &outcome, int sector)
{
    if (session.portLost())
        return CardMapWindow::tr("the device went away during the read");
    if (outcome.failure)
        return CardMapWindow::tr("the read failed at sector %1: %2")
            .arg(sector)
            .arg(outcome.failure->text(core::protocol::Command::ReadBlock));
    return CardMapWindow::tr("the read was cancelled before this sector");
}

constexpr char kCardOnModule[] =
    QT_TRANSLATE_NOOP("rfid::windows::CardMapWindow", "the card on the module");

// "No block differs", "1 block differs", "3 blocks differ".
QString differenceCount(qsizetype count)
{
    if (count == 0)
        return CardMapWindow::tr("No block differs");
    if (count == 1)
        return CardMapWindow::tr("1 block differs");
    return CardMapWindow::tr("%1 blocks differ").arg(count);
}

} // namespace

CardMapWindow::CardMapWindow(TerminalSide &terminal, FunctionDispatcher &dispatcher,
                             PortControl &port, QWidget *parent)
    : QWidget(parent), m_terminal(terminal), m_dispatcher(dispatcher), m_portControl(port),
      m_model(new CardMapModel(this))
{
    setObjectName(QStringLiteral("cardMapWindow"));
    setWindowTitle(tr(kTitle));
    setAccessibleName(tr(kTitle));
    resize(1180, 700);

    mapView = new CardMapView;
    mapView->setObjectName(QStringLiteral("mapView"));
    mapView->setAccessibleName(tr("Card map"));
    mapView->setModel(m_model);
    mapView->setUniformRowHeights(true);
    mapView->setAlternatingRowColors(false);
    mapView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mapView->setSelectionMode(QAbstractItemView::SingleSelection);
    mapView->expandAll();
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mapView->setFont(mono);
    mapView->setItemDelegateForColumn(CardMapModel::HexColumn, new DifferingBytesDelegate(mapView));
    connect(m_model, &QAbstractItemModel::modelReset, mapView, &QTreeView::expandAll);
    connect(m_model, &QAbstractItemModel::rowsInserted, mapView, &QTreeView::expandAll);
    connect(mapView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CardMapWindow::blockChosen);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(tr("Progress"));
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    statusLabel = new QLabel(tr("Put a card on the module and click Read card."), this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *sidePanel = new QWidget(this);
    sidePanel->setObjectName(QStringLiteral("sidePanel"));
    auto *side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(buildKeys());
    side->addWidget(buildEditor());
    // The frame's caption names the map for a screen reader.
    auto *mapFrame = new QGroupBox(tr("Card map"), this);
    mapFrame->setObjectName(QStringLiteral("mapFrame"));
    mapFrame->setAccessibleName(tr("Card map"));
    auto *mapLayout = new QVBoxLayout(mapFrame);
    mapLayout->addWidget(mapView);
    // The map takes what the window grows by; the panel keeps its width
    // unless the handle is moved.
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("mapSplitter"));
    splitter->addWidget(mapFrame);
    splitter->addWidget(sidePanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    m_fontZoom = new FontZoom(this, {mapView});
    // The columns fit their cells again at the new size of the text.
    connect(m_fontZoom, &FontZoom::pointSizeChanged, mapView, &CardMapView::fitColumns);
    portLine = new PortLine(port, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(portLine);
    layout->addWidget(buildCardButtons());
    layout->addWidget(splitter, 1);
    layout->addWidget(progressBar);
    layout->addWidget(statusLabel);
    setWorking(false);
}

QWidget *CardMapWindow::buildCardButtons()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    readButton = button(row, tr("&Read card"), QStringLiteral("readButton"));
    cancelButton = button(row, tr("Cancel"), QStringLiteral("cancelButton"));
    openButton = button(row, tr("&Open file…"), QStringLiteral("openButton"));
    recentCardsButton =
        recentButton(row, tr("Recent card files"), QStringLiteral("recentCardsButton"));
    saveButton = button(row, tr("&Save as…"), QStringLiteral("saveButton"));
    compareFileButton = button(row, tr("Compare with &file…"), QStringLiteral("compareFileButton"));
    compareCardButton = button(row, tr("Compare with c&ard"), QStringLiteral("compareCardButton"));
    writeCardButton = button(row, tr("&Write all to card"), QStringLiteral("writeCardButton"));
    nextDifferenceButton =
        button(row, tr("Ne&xt difference"), QStringLiteral("nextDifferenceButton"));
    nextDifferenceButton->setShortcut(QKeySequence(Qt::Key_F3));
    previousDifferenceButton =
        button(row, tr("Previo&us difference"), QStringLiteral("previousDifferenceButton"));
    previousDifferenceButton->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    withTrailersBox = new QCheckBox(tr("with &trailers"), row);
    withTrailersBox->setObjectName(QStringLiteral("withTrailersBox"));
    withTrailersBox->setAccessibleName(tr("with trailers"));
    for (QWidget *w : std::initializer_list<QWidget *>{
             readButton, cancelButton, openButton, recentCardsButton, saveButton, compareFileButton,
             compareCardButton, nextDifferenceButton, previousDifferenceButton, writeCardButton,
             withTrailersBox})
        layout->addWidget(w);
    layout->addStretch(1);
    connect(readButton, &QPushButton::clicked, this, &CardMapWindow::readCard);
    connect(cancelButton, &QPushButton::clicked, this, &CardMapWindow::cancel);
    connect(openButton, &QPushButton::clicked, this, &CardMapWindow::openFile);
    connect(saveButton, &QPushButton::clicked, this, &CardMapWindow::saveAs);
    connect(compareFileButton, &QPushButton::clicked, this, &CardMapWindow::compareWithFile);
    connect(compareCardButton, &QPushButton::clicked, this, &CardMapWindow::compareWithCard);
    connect(nextDifferenceButton, &QPushButton::clicked, this, [this] { stepToDifference(1); });
    connect(previousDifferenceButton, &QPushButton::clicked, this,
            [this] { stepToDifference(-1); });
    connect(writeCardButton, &QPushButton::clicked, this, &CardMapWindow::writeToCard);
    return row;
}

QWidget *CardMapWindow::buildKeys()
{
    auto *frame = new QGroupBox(tr("Key list"), this);
    frame->setObjectName(QStringLiteral("keyFrame"));
    frame->setAccessibleName(tr("Key list"));
    keyBox = new QPlainTextEdit(frame);
    keyBox->setObjectName(QStringLiteral("keyBox"));
    keyBox->setAccessibleName(tr("Key list"));
    keyBox->setAccessibleDescription(tr("One key of 12 hex digits per line; # starts a comment"));
    keyBox->setFont(mapView->font());
    keyBox->setPlainText(defaultKeyText());
    loadKeysButton = button(frame, tr("&Load…"), QStringLiteral("loadKeysButton"));
    recentKeysButton =
        recentButton(frame, tr("Recent key files"), QStringLiteral("recentKeysButton"));
    saveKeysButton = button(frame, tr("Sa&ve…"), QStringLiteral("saveKeysButton"));
    saveOpenersButton =
        button(frame, tr("Save &opening keys…"), QStringLiteral("saveOpenersButton"));
    defaultKeysButton = button(frame, tr("&Default keys"), QStringLiteral("defaultKeysButton"));
    auto *buttons = new QHBoxLayout;
    for (QWidget *b : std::initializer_list<QWidget *>{loadKeysButton, recentKeysButton,
                                                       saveKeysButton, defaultKeysButton})
        buttons->addWidget(b);
    answerTimeBox = new QSpinBox(frame);
    answerTimeBox->setObjectName(QStringLiteral("answerTimeBox"));
    answerTimeBox->setAccessibleName(tr("Module answer time"));
    answerTimeBox->setRange(0, 10000);
    answerTimeBox->setSuffix(QStringLiteral(" ms"));
    answerTimeBox->setValue(link::WaitPolicy::kDefaultAnswerTimeMs);
    answerTimeBox->setToolTip(tr("How long the module takes to answer a command once "
                                 "it has left the line; each reply is waited for "
                                 "this long plus its line time and 100 ms."));
    auto *answerLabel = new QLabel(tr("Module &answer time:"), frame);
    answerLabel->setBuddy(answerTimeBox);
    auto *answerRow = new QHBoxLayout;
    answerRow->addWidget(answerLabel);
    answerRow->addWidget(answerTimeBox);
    answerRow->addStretch(1);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(keyBox);
    layout->addLayout(buttons);
    layout->addWidget(saveOpenersButton);
    layout->addLayout(answerRow);
    connect(loadKeysButton, &QPushButton::clicked, this, &CardMapWindow::loadKeys);
    connect(saveKeysButton, &QPushButton::clicked, this, &CardMapWindow::saveKeys);
    connect(saveOpenersButton, &QPushButton::clicked, this, &CardMapWindow::saveOpeningKeys);
    connect(defaultKeysButton, &QPushButton::clicked, this,
            [this] { keyBox->setPlainText(defaultKeyText()); });
    frame->setMinimumWidth(330);
    return frame;
}

QWidget *CardMapWindow::buildEditor()
{
    auto *frame = new QGroupBox(tr("Block"), this);
    frame->setObjectName(QStringLiteral("editFrame"));
    frame->setAccessibleName(tr("Block"));
    blockLabel = new QLabel(tr("Choose a block in the map."), frame);
    blockLabel->setObjectName(QStringLiteral("blockLabel"));
    blockDescription = buildBlockDescription(frame);
    hexEdit = field(frame, QStringLiteral("hexEdit"), tr("Hex"));
    hexEdit->setFont(mapView->font());
    textEdit = field(frame, QStringLiteral("textEdit"), tr("Text"));
    textEdit->setMaxLength(card::kBlockBytes);
    writeBlockButton = button(frame, tr("Write &block"), QStringLiteral("writeBlockButton"));
    valueEdit = field(frame, QStringLiteral("valueEdit"), tr("Value"));
    addressEdit = field(frame, QStringLiteral("addressEdit"), tr("Address"));
    writeValueButton = button(frame, tr("Write &value"), QStringLiteral("writeValueButton"));
    accessButton = button(frame, tr("A&ccess conditions…"), QStringLiteral("accessButton"));
    auto *form = new QFormLayout;
    form->addRow(tr("Hex"), hexEdit);
    form->addRow(tr("Text"), textEdit);
    form->addRow(writeBlockButton);
    form->addRow(tr("Value"), valueEdit);
    form->addRow(tr("Address"), addressEdit);
    form->addRow(writeValueButton);
    form->addRow(accessButton);
    // The description goes below the buttons, in what room is left: however
    // long it is, the buttons keep their place.
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(blockLabel);
    layout->addLayout(form);
    layout->addWidget(blockDescription, 1);
    connect(hexEdit, &QLineEdit::textEdited, this, &CardMapWindow::hexEdited);
    connect(textEdit, &QLineEdit::textEdited, this, &CardMapWindow::textEdited);
    connect(writeBlockButton, &QPushButton::clicked, this, &CardMapWindow::writeBlock);
    connect(writeValueButton, &QPushButton::clicked, this, &CardMapWindow::writeValue);
    connect(accessButton, &QPushButton::clicked, this, &CardMapWindow::editAccess);
    frame->setMinimumWidth(330);
    return frame;
}

QPlainTextEdit *CardMapWindow::buildBlockDescription(QWidget *frame)
{
    auto *box = new QPlainTextEdit(frame);
    box->setObjectName(QStringLiteral("blockDescription"));
    box->setAccessibleName(tr("Block"));
    box->setAccessibleDescription(tr("What the block holds and its access conditions"));
    box->setReadOnly(true);
    box->setMinimumHeight(60);
    // The map's own selection follows every change of the model: the panel
    // shows what the map shows of the block, never an older read.
    connect(m_model, &CardMapModel::sectorShown, this, [this](int sector) {
        const int block = selectedBlock();
        if (block >= 0 && card::sectorOfBlock(block).number == sector)
            blockChosen();
    });
    return box;
}

void CardMapWindow::setWorking(bool working)
{
    m_working = working;
    for (QWidget *w : std::initializer_list<QWidget *>{
             readButton, openButton, saveButton, compareFileButton, compareCardButton,
             nextDifferenceButton, previousDifferenceButton, writeCardButton, withTrailersBox,
             keyBox, loadKeysButton, defaultKeysButton, writeBlockButton, writeValueButton,
             accessButton})
        w->setEnabled(!working);
    showRecentFiles();
    cancelButton->setEnabled(working);
}

void CardMapWindow::showStatus(const QString &text)
{
    statusLabel->setText(text);
}

void CardMapWindow::refuse(const QString &why)
{
    showMessage(this, {.title = tr(kTitle), .text = why});
}

void CardMapWindow::closeEvent(QCloseEvent *event)
{
    // The read or write under way ends first, with EndFunction; the window
    // closes after it.
    if (m_working) {
        m_cancelled = true;
        m_closeAsked = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void CardMapWindow::hideEvent(QHideEvent *event)
{
    if (m_settings && !event->spontaneous())
        m_settings->setCardMapSplitter(splitter->saveState());
    QWidget::hideEvent(event);
}

bool CardMapWindow::offerToOpenPort()
{
    const auto answer = QMessageBox::question(
        this, tr(kTitle),
        tr("The port is closed. Open %1 (%2) at %3 baud?")
            .arg(m_portControl.portText(), m_portControl.portDevice(), m_portControl.rateText()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    // Opened meanwhile (from the main window, or by --open): Open/Close
    // would close it again.
    if (m_terminal.port().isOpen())
        return true;
    // A port that does not open says why in a COM ERROR box over this window.
    return m_portControl.openOrClosePort(this);
}

bool CardMapWindow::withPort(const std::function<void(CardSession &)> &work)
{
    if (!m_terminal.port().isOpen() && !offerToOpenPort())
        return false;
    if (!m_dispatcher.holdPort()) {
        refuse(tr("A function is using the port."));
        return false;
    }
    m_cancelled = false;
    setWorking(true);
    CardSession session(m_terminal, answerTimeBox->value());
    work(session);
    if (!session.portLost())
        session.end();
    m_dispatcher.releasePort();
    setWorking(false);
    if (m_closeAsked) {
        m_closeAsked = false;
        close();
    }
    return true;
}

std::optional<QList<QByteArray>> CardMapWindow::keyList()
{
    try {
        return card::parseKeyList(keyBox->toPlainText().toUtf8(), QStringLiteral("The key list"));
    } catch (const card::CardError &e) {
        refuse(e.message());
        return std::nullopt;
    }
}

bool CardMapWindow::readInto(CardSession &session, const QList<QByteArray> &keys,
                             card::CardImage &image, bool showing)
{
    QString why;
    showStatus(tr("Reading the card type…"));
    const std::optional<card::CardKind> kind = session.cardType(&why);
    if (!kind) {
        showStatus(session.portLost() ? tr("The device went away.") : why);
        return false;
    }
    image = card::CardImage(*kind);
    if (showing)
        m_model->setImage(image);
    card::CardImage &target = showing ? m_model->editImage() : image;
    link::SectorReader reader(session.link(), keys);
    reader.stop = [this] { return m_cancelled; };
    const QList<card::Sector> sectors = target.sectors();
    progressBar->setRange(0, int(sectors.size()));
    progressBar->setValue(0);
    QElapsedTimer sinceShown;
    reader.progress = [&](const link::SearchProgress &p) {
        // Ten times a second at most: the label's layout costs more than an
        // exchange at 115200 baud.
        if (sinceShown.isValid() && sinceShown.elapsed() < 100)
            return;
        sinceShown.start();
        showStatus(readingText(*kind, sectors, p));
    };
    for (const card::Sector &sector : sectors) {
        showStatus(readingText(*kind, sectors,
                               {.sector = sector.number, .keysTried = reader.keysTried()}));
        const link::SectorReader::Outcome outcome = reader.read(target, sector);
        if (outcome.stopped) {
            if (showing)
                m_model->setStoppedBefore(sector.number,
                                          stopReason(session, outcome, sector.number));
            if (session.portLost())
                showStatus(tr("The device went away during the read."));
            else if (outcome.failure)
                showStatus(tr("The read stopped at sector %1: %2. Sectors %1 to %3 "
                              "were not read.")
                               .arg(sector.number)
                               .arg(outcome.failure->text(core::protocol::Command::ReadBlock))
                               .arg(sectors.size() - 1));
            else
                showStatus(tr("Cancelled: sectors %1 to %2 were not read.")
                               .arg(sector.number)
                               .arg(sectors.size() - 1));
            return false;
        }
        if (showing)
            m_model->refreshSector(sector.number);
        progressBar->setValue(sector.number + 1);
    }
    if (showing)
        image = target;
    return true;
}

void CardMapWindow::readCard()
{
    const auto keys = keyList();
    if (!keys)
        return;
    m_shownName = tr(kCardOnModule);
    withPort([&](CardSession &session) {
        card::CardImage image;
        if (!readInto(session, *keys, image, true))
            return;
        showStatus(tr("%1: %2 of %3 blocks read in %4 exchanges.")
                       .arg(card::kindName(image.kind()))
                       .arg(image.readCount())
                       .arg(image.blockCount())
                       .arg(session.exchanges() + 1));
    });
}

void CardMapWindow::stepToDifference(int direction)
{
    const QList<card::BlockDifference> &differences = m_model->differences();
    if (differences.isEmpty())
        return;
    const int from = selectedBlock();
    // The next (or previous) differing block after the selected one, round
    // the card's end.
    const auto at = [&](qsizetype i) { return differences.at(i).block; };
    qsizetype chosen = direction > 0 ? 0 : differences.size() - 1;
    for (qsizetype k = 0; k < differences.size(); ++k) {
        const qsizetype i = direction > 0 ? k : differences.size() - 1 - k;
        if (direction > 0 ? at(i) > from : (from < 0 || at(i) < from)) {
            chosen = i;
            break;
        }
    }
    selectBlock(at(chosen));
    mapView->scrollTo(m_model->blockIndex(at(chosen)));
    showStatus(tr("Difference %1 of %2: block %3.")
                   .arg(chosen + 1)
                   .arg(differences.size())
                   .arg(at(chosen)));
}

void CardMapWindow::cancel()
{
    if (!m_working)
        return;
    m_cancelled = true;
    showStatus(tr("Cancelling…"));
}

int CardMapWindow::selectedBlock() const
{
    return m_model->blockOf(mapView->currentIndex());
}

void CardMapWindow::selectBlock(int block)
{
    mapView->setCurrentIndex(m_model->blockIndex(block));
}

void CardMapWindow::blockChosen()
{
    const int block = selectedBlock();
    m_syncing = true;
    hexEdit->clear();
    textEdit->clear();
    valueEdit->clear();
    addressEdit->clear();
    m_syncing = false;
    if (block < 0) {
        blockLabel->setText(tr("Choose a block in the map."));
        blockDescription->clear();
        return;
    }
    const card::CardImage &image = m_model->image();
    blockLabel->setText(
        tr("Block %1 (sector %2)").arg(block).arg(card::sectorOfBlock(block).number));
    blockDescription->setPlainText(
        (CardMapModel::blockDescription(image, block) + m_model->comparisonLines(block))
            .join(u'\n'));
    if (!image.isRead(block))
        return;
    const QByteArray bytes = image.block(block);
    hexEdit->setText(core::spacedHex(bytes));
    hexEdit->setCursorPosition(0); // the first bytes in sight
    hexEdited();
    if (const auto value = card::decodeValueBlock(bytes)) {
        valueEdit->setText(QString::number(value->value));
        addressEdit->setText(QString::number(value->address));
    }
}

void CardMapWindow::hexEdited()
{
    if (m_syncing)
        return;
    const auto bytes = blockHex(hexEdit->text());
    if (!bytes)
        return;
    QString text;
    for (const char c : *bytes)
        text += (c >= 0x20 && c < 0x7F) ? QChar(QLatin1Char(c)) : QChar(u'.');
    m_syncing = true;
    textEdit->setText(text);
    m_syncing = false;
}

void CardMapWindow::textEdited()
{
    if (m_syncing)
        return;
    try {
        const QByteArray bytes = core::blockData(textEdit->text());
        m_syncing = true;
        hexEdit->setText(core::spacedHex(bytes));
        m_syncing = false;
    } catch (const core::TextError &) {
        // A character with no single-byte code: the hex stays as it was and
        // Write block says why.
    }
}

void CardMapWindow::writeOpened(int block, const QByteArray &bytes)
{
    const int sector = card::sectorOfBlock(block).number;
    const auto opener = m_model->image().opener(sector);
    if (!opener) {
        refuse(tr("No key opened sector %1 in the last read of this card: read the "
                  "card first.")
                   .arg(sector));
        return;
    }
    // A trailer written with new keys is opened by the new key of the same
    // type from now on.
    card::SectorKey after = *opener;
    if (card::isTrailer(block))
        after.key =
            bytes.mid(opener->type == card::KeyType::A ? card::kKeyAOffset : card::kKeyBOffset,
                      card::kKeyBytes);
    withPort([&](CardSession &session) {
        if (!session.writeBlock(block, *opener, bytes)) {
            showStatus(session.portLost()
                           ? tr("The device went away.")
                           : tr("Block %1 was not written: the module says it failed "
                                "with %2.")
                                 .arg(block)
                                 .arg(opener->text()));
            return;
        }
        card::CardImage &image = m_model->editImage();
        if (card::isTrailer(block)) {
            image.setOpener(sector, after);
            image.setKey(sector, card::KeyType::A, bytes.mid(card::kKeyAOffset, card::kKeyBytes));
            image.setKey(sector, card::KeyType::B, bytes.mid(card::kKeyBOffset, card::kKeyBytes));
        }
        const auto back = session.readBlock(block, after);
        if (!back) {
            image.setUnread(block, card::UnreadReason::AccessDenied);
            showStatus(
                tr("Block %1 written; the new access bits deny reading it back.").arg(block));
        } else {
            const bool keyA = after.type == card::KeyType::A;
            image.setBlock(block, card::isTrailer(block)
                                      ? card::trailerForImage(*back, keyA ? &after.key : nullptr,
                                                              keyA ? nullptr : &after.key)
                                      : *back);
            showStatus(
                tr("Block %1 written with %2 and read back.").arg(block).arg(opener->text()));
        }
        m_model->refreshSector(sector);
    });
    blockChosen();
}

void CardMapWindow::writeBlock()
{
    const int block = selectedBlock();
    if (block < 0)
        return refuse(tr("Choose a block in the map first."));
    if (block == 0)
        return refuse(tr("Block 0 is the manufacturer's: it is never written."));
    if (card::isTrailer(block))
        return refuse(tr("Block %1 is a sector trailer: write it through Access "
                         "conditions.")
                          .arg(block));
    const auto bytes = blockHex(hexEdit->text());
    if (!bytes)
        return refuse(tr("The block needs 16 bytes: 32 hex digits."));
    writeOpened(block, *bytes);
}

void CardMapWindow::writeValue()
{
    const int block = selectedBlock();
    if (block < 0)
        return refuse(tr("Choose a block in the map first."));
    if (block == 0 || card::isTrailer(block))
        return refuse(tr("Block %1 cannot hold a value: choose a data block.").arg(block));
    bool valueOk = false;
    bool addressOk = false;
    const qint64 value = valueEdit->text().trimmed().toLongLong(&valueOk);
    const int address = addressEdit->text().trimmed().toInt(&addressOk);
    if (!valueOk || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return refuse(tr("The value must be a whole number from -2147483648 to "
                         "2147483647."));
    if (!addressOk || address < 0 || address > 255)
        return refuse(tr("The address must be a number from 0 to 255."));
    writeOpened(block, card::encodeValueBlock({qint32(value), quint8(address)}));
}

void CardMapWindow::editAccess()
{
    const int block = selectedBlock();
    if (block < 0)
        return refuse(tr("Choose a block of the sector in the map first."));
    const card::Sector sector = card::sectorOfBlock(block);
    const card::CardImage &image = m_model->image();
    if (!image.isRead(sector.trailer()) || !image.opener(sector.number))
        return refuse(tr("The trailer of sector %1 was not read from the card: read "
                         "the card first.")
                          .arg(sector.number));
    AccessEditor editor(sector, image.block(sector.trailer()),
                        image.key(sector.number, card::KeyType::A),
                        image.key(sector.number, card::KeyType::B), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    writeOpened(sector.trailer(), editor.trailer());
}

namespace {

Settings::Folder folderOf(CardMapWindow::FileUse use)
{
    switch (use) {
    case CardMapWindow::FileUse::OpenCard:
        return Settings::Folder::CardOpen;
    case CardMapWindow::FileUse::SaveCard:
        return Settings::Folder::CardSave;
    case CardMapWindow::FileUse::OpenKeys:
    case CardMapWindow::FileUse::SaveKeys:
        return Settings::Folder::Keys;
    }
    return Settings::Folder::CardOpen;
}

} // namespace

QString CardMapWindow::startFolder(FileUse use) const
{
    return m_settings ? m_settings->folder(folderOf(use)) : QString();
}

QString CardMapWindow::chooseFile(FileUse use)
{
    const QString path = m_chooseFile ? m_chooseFile(this, use) : askFile(use);
    if (!path.isEmpty() && m_settings)
        m_settings->setFolder(folderOf(use), QFileInfo(path).absolutePath());
    return path;
}

QString CardMapWindow::askFile(FileUse use)
{
    QStringList patterns;
    for (const QString &extension : card::formatExtensions())
        patterns.append(u'*' + extension);
    const QString cards = tr("Card dumps (%1);;All files (*)").arg(patterns.join(u' '));
    const QString keys = tr("Key files (*.keys *.dic *.txt);;All files (*)");
    const QString folder = startFolder(use);
    switch (use) {
    case FileUse::OpenCard:
        return QFileDialog::getOpenFileName(this, tr("Open a card dump"), folder, cards);
    case FileUse::SaveCard:
        return QFileDialog::getSaveFileName(this, tr("Save the card"), folder, cards);
    case FileUse::OpenKeys:
        return QFileDialog::getOpenFileName(this, tr("Load keys"), folder, keys);
    case FileUse::SaveKeys:
        return QFileDialog::getSaveFileName(this, tr("Save keys"), folder, keys);
    }
    return {};
}

const card::CardFormat *CardMapWindow::formatOfFile(const QString &path)
{
    const card::CardFormat *format = card::formatOfPath(path);
    if (!format)
        refuse(
            tr("%1: the name must end in %2.").arg(path, alternatives(card::formatExtensions())));
    return format;
}

void CardMapWindow::useSettings(Settings &settings)
{
    m_settings = &settings;
    if (const QByteArray state = settings.cardMapSplitter(); !state.isEmpty())
        splitter->restoreState(state);
    if (const std::optional<int> points = settings.fontSize(Settings::TextArea::CardMap))
        m_fontZoom->setPointSize(*points);
    connect(m_fontZoom, &FontZoom::pointSizeChosen, this, [this](int points, bool built) {
        m_settings->setFontSize(Settings::TextArea::CardMap,
                                built ? std::nullopt : std::optional<int>(points));
    });
    showRecentFiles();
    const QString keyFile = settings.keyFile();
    if (keyFile.isEmpty())
        return;
    // Said in the status line, not in a box: the window has only just opened.
    QString why;
    if (!QFileInfo::exists(keyFile))
        showStatus(tr("The key file %1 of last time is not there any more: the list "
                      "holds the default keys.")
                       .arg(QDir::toNativeSeparators(keyFile)));
    else if (!readKeyFile(keyFile, &why))
        showStatus(tr("The key file of last time was not loaded: %1 The list holds "
                      "the default keys.")
                       .arg(why));
}

void CardMapWindow::showRecentFiles()
{
    fillRecentMenu(recentCardsButton, m_settings ? m_settings->recentCardFiles() : QStringList(),
                   &CardMapWindow::openCardFile, &Settings::removeRecentCardFile);
    fillRecentMenu(recentKeysButton, m_settings ? m_settings->recentKeyFiles() : QStringList(),
                   &CardMapWindow::loadKeysFrom, &Settings::removeRecentKeyFile);
}

void CardMapWindow::fillRecentMenu(QToolButton *button, const QStringList &files,
                                   void (CardMapWindow::*open)(const QString &),
                                   void (Settings::*forget)(const QString &))
{
    // The action chosen may be the one running now: it goes once it is done.
    QMenu *menu = button->menu();
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // &1 to &9, then &0: a key for each of the ten.
        const QString text =
            QStringLiteral("&%1 %2")
                .arg((i + 1) % 10)
                .arg(QDir::toNativeSeparators(path).replace(u'&', QStringLiteral("&&")));
        connect(menu->addAction(text), &QAction::triggered, this, [this, open, forget, path] {
            if (recentFileIsThere(path, forget))
                (this->*open)(path);
        });
    }
    button->setEnabled(!files.isEmpty() && !m_working);
}

bool CardMapWindow::recentFileIsThere(const QString &path,
                                      void (Settings::*forget)(const QString &))
{
    if (QFileInfo::exists(path))
        return true;
    showStatus(tr("%1 is not there any more; it is taken off the recent files.")
                   .arg(QDir::toNativeSeparators(path)));
    if (m_settings)
        (m_settings->*forget)(path);
    showRecentFiles();
    return false;
}

std::optional<card::CardImage> CardMapWindow::readFile(const QString &path)
{
    const card::CardFormat *format = formatOfFile(path);
    if (!format)
        return std::nullopt;
    try {
        return card::openCardFile(path, *format);
    } catch (const card::CardError &e) {
        refuse(e.message());
        return std::nullopt;
    }
}

void CardMapWindow::openFile()
{
    const QString path = chooseFile(FileUse::OpenCard);
    if (!path.isEmpty())
        openCardFile(path);
}

void CardMapWindow::openCardFile(const QString &path)
{
    const auto image = readFile(path);
    if (!image)
        return;
    if (m_settings) {
        m_settings->addRecentCardFile(QFileInfo(path).absoluteFilePath());
        showRecentFiles();
    }
    m_model->setImage(*image);
    m_shownName = path;
    showStatus(tr("%1: an %2 image, %3 of %4 blocks read.")
                   .arg(path, card::kindName(image->kind()))
                   .arg(image->readCount())
                   .arg(image->blockCount()));
}

void CardMapWindow::saveAs()
{
    const QString path = chooseFile(FileUse::SaveCard);
    if (path.isEmpty())
        return;
    const card::CardFormat *format = formatOfFile(path);
    if (!format)
        return;
    const card::CardImage &image = m_model->image();
    try {
        if (!image.isComplete() && !format->marksUnreadBlocks) {
            // Never a complete-looking file for a card with unread blocks.
            // The CLI's writer: whole or not at all, the owner's alone.
            const QString partial = path + QStringLiteral(".partial");
            try {
                core::OutputFile(QString(), partial).writeAll(card::partialImageBytes(image));
            } catch (const core::FileError &e) {
                return refuse(e.message());
            }
            QStringList marking;
            for (const card::CardFormat &other : card::cardFormats()) {
                if (other.marksUnreadBlocks)
                    marking.append(card::extensionsOf(other).first());
            }
            refuse(tr("%1 blocks were not read, and a .%2 file cannot mark them: %3 was not "
                      "written. The blocks read are in %4 (rfidtool-cli restore refuses it); "
                      "save as %5 to keep them marked.")
                       .arg(image.blockCount() - image.readCount())
                       .arg(QLatin1String(format->name), path, partial, alternatives(marking)));
            return;
        }
        card::writeCardFile(path, image, *format);
    } catch (const card::CardError &e) {
        return refuse(e.message());
    }
    if (m_settings) {
        m_settings->addRecentCardFile(QFileInfo(path).absoluteFilePath());
        showRecentFiles();
    }
    showStatus(tr("Saved as %1.").arg(path));
}

void CardMapWindow::compareWithFile()
{
    const QString path = chooseFile(FileUse::OpenCard);
    if (path.isEmpty())
        return;
    const auto other = readFile(path);
    if (!other)
        return;
    try {
        const auto differences = card::compareImages(m_model->image(), *other);
        m_model->setDifferences(differences, *other, m_shownName, path);
        showStatus(tr("%1 from %2.").arg(differenceCount(differences.size()), path));
    } catch (const card::CardError &e) {
        refuse(e.message());
    }
}

void CardMapWindow::compareWithCard()
{
    const auto keys = keyList();
    if (!keys)
        return;
    withPort([&](CardSession &session) {
        card::CardImage onCard;
        if (!readInto(session, *keys, onCard, false))
            return;
        try {
            const auto differences = card::compareImages(m_model->image(), onCard);
            m_model->setDifferences(differences, onCard, m_shownName, tr(kCardOnModule));
            showStatus(
                tr("%1 from %2.").arg(differenceCount(differences.size()), tr(kCardOnModule)));
        } catch (const card::CardError &e) {
            showStatus(e.message());
        }
    });
}

namespace {

QString spaced(const QByteArray &bytes)
{
    return bytes.isEmpty() ? CardMapWindow::tr("(not read)") : core::spacedHex(bytes);
}

// The plan, block by block, for the confirmation's details: what is written
// with its bytes before and after, and every block left alone for a reason
// other than being identical or block 0.
QString planDetails(const card::WritePlan &plan)
{
    QStringList lines;
    for (const card::WriteStep &step : plan.steps()) {
        if (step.action == card::WriteStep::Action::Write) {
            lines.append(step.trailer ? CardMapWindow::tr("Block %1 (trailer of sector %2): %3")
                                            .arg(step.block)
                                            .arg(step.sector)
                                            .arg(card::changeText(*step.trailer))
                                      : CardMapWindow::tr("Block %1:").arg(step.block));
            lines.append(CardMapWindow::tr("  now   %1").arg(spaced(step.before)));
            lines.append(CardMapWindow::tr("  after %1").arg(spaced(step.after)));
        } else if (step.reason != card::SkipReason::Identical &&
                   step.reason != card::SkipReason::ManufacturerBlock &&
                   step.reason != card::SkipReason::TrailerNotAsked) {
            lines.append(
                CardMapWindow::tr("Block %1 left as it is: %2").arg(step.block).arg(step.why));
        }
    }
    return lines.join(u'\n');
}

// Why each trailer with a key the tool does not know stays as it is on the
// card: a person must hear of these, not find them in the details.
QStringList unknownKeyNotes(const card::WritePlan &plan)
{
    QStringList notes;
    for (const card::WriteStep &step : plan.steps()) {
        if (step.reason == card::SkipReason::UnknownKey)
            notes.append(step.why);
    }
    return notes;
}

QString sectorList(const QList<card::WriteStep> &steps)
{
    QStringList sectors;
    for (const card::WriteStep &step : steps)
        sectors.append(QString::number(step.sector));
    return sectors.join(QStringLiteral(", "));
}

QList<card::WriteStep> lockingTrailers(const card::WritePlan &plan)
{
    QList<card::WriteStep> out;
    for (const card::WriteStep &step : plan.refusals()) {
        if (step.reason == card::SkipReason::LocksForGood)
            out.append(step);
    }
    return out;
}

} // namespace

std::optional<card::WritePlan> CardMapWindow::planWrite(link::CardWriter &writer,
                                                        const card::CardImage &image,
                                                        card::WriteOptions options)
{
    const QList<card::Sector> sectors = image.sectors();
    progressBar->setRange(0, int(sectors.size()));
    progressBar->setValue(0);
    writer.sectorRead = [&](const card::Sector &sector, const link::SectorReader::Outcome &) {
        progressBar->setValue(sector.number + 1);
        showStatus(tr("Reading the card before writing: sector %1 of %2…")
                       .arg(sector.number)
                       .arg(sectors.size() - 1));
    };
    const link::CardWriter::Reading reading = writer.readCard(image, options);
    writer.sectorRead = {};
    if (reading.stopped) {
        showStatus(reading.failure
                       ? tr("Nothing was written: the card could not be "
                            "read before writing: %1.")
                             .arg(reading.failure->text(core::protocol::Command::ReadBlock))
                       : tr("Cancelled: nothing was written."));
        return std::nullopt;
    }
    card::WritePlan plan(image, reading.card, options);
    const QList<card::WriteStep> locking = lockingTrailers(plan);
    if (!locking.isEmpty()) {
        const auto answer = QMessageBox::question(
            this, tr("Access bits locked for good"),
            tr("The trailers of sectors %1 have access bits that can never be "
               "changed again once written: those sectors' conditions become "
               "final. Write them all the same?")
                .arg(sectorList(locking)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            showStatus(tr("Nothing was written: the trailers of sectors %1 would "
                          "lock their sectors for good.")
                           .arg(sectorList(locking)));
            return std::nullopt;
        }
        options.lockForGood = true;
        plan = card::WritePlan(image, reading.card, options);
    }
    if (const QList<card::WriteStep> refused = plan.refusals(); !refused.isEmpty()) {
        showStatus(tr("Nothing was written: %1.").arg(refused.first().why));
        return std::nullopt;
    }
    return plan;
}

bool CardMapWindow::confirmPlan(const card::WritePlan &plan, card::CardKind kind)
{
    const int writes = plan.count(card::WriteStep::Action::Write);
    if (writes == 0) {
        showStatus(tr("Nothing to write: %1.").arg(plan.summary()));
        return false;
    }
    QMessageBox box(
        QMessageBox::Question, tr(kTitle),
        writes == 1
            ? tr("Write 1 block to the %1 on the module?").arg(card::kindName(kind))
            : tr("Write %1 blocks to the %2 on the module?").arg(writes).arg(card::kindName(kind)),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    QStringList informative{plan.summary() + u'.'};
    for (const QString &note : unknownKeyNotes(plan))
        informative.append(note.left(1).toUpper() + note.mid(1) + u'.');
    box.setInformativeText(informative.join(u'\n'));
    box.setDetailedText(planDetails(plan));
    if (box.exec() == QMessageBox::Yes)
        return true;
    showStatus(tr("Nothing was written."));
    return false;
}

void CardMapWindow::reportWrite(const card::WritePlan &plan, const link::CardWriter::Result &result,
                                bool portLost)
{
    QString text = result.written == 1 ? tr("1 block written and read back")
                                       : tr("%1 blocks written and read back").arg(result.written);
    if (!result.refused.isEmpty()) {
        QStringList blocks;
        for (int block : result.refused)
            blocks.append(QString::number(block));
        text += tr("; not written with any key: blocks %1").arg(blocks.join(u", "));
    }
    if (result.stopped)
        text += portLost ? tr("; then the device went away")
                : result.failure
                    ? tr("; then the write stopped: %1").arg(result.failure->text(result.command))
                    : tr("; then cancelled");
    for (const QString &note : unknownKeyNotes(plan))
        text += QStringLiteral("; ") + note;
    showStatus(text + u'.');
    if (result.differs.isEmpty())
        return;
    QStringList differs;
    for (const link::WrittenDiffers &d : result.differs) {
        differs.append(tr("Block %1 was written, but the card reads back otherwise "
                          "(%2).\nWritten:   %3\nRead back: %4")
                           .arg(d.block)
                           .arg(d.why, spaced(d.written), spaced(d.readBack)));
    }
    refuse(differs.join(QStringLiteral("\n\n")));
}

void CardMapWindow::writeToCard()
{
    const auto keys = keyList();
    if (!keys)
        return;
    const card::CardImage image = m_model->image();
    const card::WriteOptions options{.withTrailers = withTrailersBox->isChecked()};
    withPort([&](CardSession &session) {
        QString why;
        const auto kind = session.cardType(&why);
        if (!kind)
            return showStatus(session.portLost() ? tr("The device went away.") : why);
        if (*kind != image.kind())
            return showStatus(tr("This is an %1 image, but an %2 card is on the module.")
                                  .arg(card::kindName(image.kind()), card::kindName(*kind)));
        // One rule for what is written, shared with rfidtool-cli restore:
        // the card is read first, only what changes is written, and every
        // block written is read back.
        link::CardWriter writer(session.link(), link::keysToTry(*keys));
        writer.stop = [this] { return m_cancelled; };
        const std::optional<card::WritePlan> plan = planWrite(writer, image, options);
        if (!plan || !confirmPlan(*plan, *kind))
            return;
        const int writes = plan->count(card::WriteStep::Action::Write);
        int done = 0;
        progressBar->setRange(0, writes);
        progressBar->setValue(0);
        writer.stepDone = [&](const card::WriteStep &step, const link::StepOutcome &) {
            progressBar->setValue(++done);
            showStatus(tr("Written block %1 (%2 of %3)…").arg(step.block).arg(done).arg(writes));
        };
        const link::CardWriter::Result result = writer.write(*plan);
        reportWrite(*plan, result, session.portLost());
    });
}

void CardMapWindow::loadKeys()
{
    const QString path = chooseFile(FileUse::OpenKeys);
    if (!path.isEmpty())
        loadKeysFrom(path);
}

void CardMapWindow::loadKeysFrom(const QString &path)
{
    QString why;
    if (!readKeyFile(path, &why))
        refuse(why);
}

bool CardMapWindow::readKeyFile(const QString &path, QString *why)
{
    try {
        int duplicates = 0;
        const QList<QByteArray> keys = card::readKeyFile(path, &duplicates);
        keyBox->setPlainText(
            QString::fromUtf8(card::formatKeyList(keys, {tr("Keys from %1").arg(path)})));
        showStatus(duplicates == 0 ? tr("%1 keys loaded from %2.").arg(keys.size()).arg(path)
                                   : tr("%1 keys loaded from %2; %3 given again were dropped.")
                                         .arg(keys.size())
                                         .arg(path)
                                         .arg(duplicates));
    } catch (const card::CardError &e) {
        *why = e.message();
        return false;
    }
    rememberKeyFile(path, true);
    return true;
}

void CardMapWindow::rememberKeyFile(const QString &path, bool isTheList)
{
    if (!m_settings)
        return;
    const QString whole = QFileInfo(path).absoluteFilePath();
    if (isTheList)
        m_settings->setKeyFile(whole);
    m_settings->addRecentKeyFile(whole);
    showRecentFiles();
}

void CardMapWindow::saveKeys()
{
    const auto keys = keyList();
    if (!keys)
        return;
    const QString path = chooseFile(FileUse::SaveKeys);
    if (path.isEmpty())
        return;
    try {
        card::writeKeyFile(path, *keys);
        showStatus(tr("%1 keys saved to %2.").arg(keys->size()).arg(path));
        rememberKeyFile(path, true);
    } catch (const card::CardError &e) {
        refuse(e.message());
    }
}

void CardMapWindow::saveOpeningKeys()
{
    const card::CardImage &image = m_model->image();
    QList<QByteArray> keys;
    QStringList comments;
    for (int sector = 0; sector < image.sectorCount(); ++sector) {
        const auto opener = image.opener(sector);
        if (!opener)
            continue;
        comments.append(tr("sector %1: %2").arg(sector).arg(opener->text()));
        if (!keys.contains(opener->key))
            keys.append(opener->key);
    }
    if (keys.isEmpty())
        return refuse(tr("No key has opened a sector yet: read the card first."));
    const QString path = chooseFile(FileUse::SaveKeys);
    if (path.isEmpty())
        return;
    try {
        card::writeKeyFile(path, keys, comments);
        showStatus(
            tr("The keys that opened %1 sectors saved to %2.").arg(comments.size()).arg(path));
        // A key file to load later, not the list the window holds.
        rememberKeyFile(path, false);
    } catch (const card::CardError &e) {
        refuse(e.message());
    }
}

} // namespace rfid::windows
