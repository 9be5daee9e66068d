/*
 * Lets the user choose a sector's four access conditions and two keys, and turns them into trailer
 * bytes. The constructor decodes the trailer that was read to preselect the choices, and a changed
 * choice runs showResult(), which only describes what is chosen. The bytes to keep are made on OK:
 * accept() calls build(), refuses a bad key, asks about conditions that cannot be undone, and only
 * then stores the trailer and closes the dialog.
 */
#include "windows/cardmap/AccessEditor.h"

#include "card/CardError.h"
#include "card/KeyList.h"
#include "core/HexText.h"
#include "core/TextError.h"
#include "windows/shared/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace rfid::windows {
namespace {

QString blocksText(const card::Sector &sector, int group)
{
    // The list must not be empty and must run in order, since only its ends are named. In a
    // 16-block sector a group covers five blocks, so the first group of the sector starting at
    // block 128 reads "Blocks 128-132".
    const QList<int> blocks = card::blocksOfGroup(sector, group);
    if (blocks.size() == 1)
        return AccessEditor::tr("Block %1").arg(blocks.first());
    return AccessEditor::tr("Blocks %1-%2").arg(blocks.first()).arg(blocks.last());
}

QString keyText(const std::optional<QByteArray> &key)
{
    // An unknown key leaves its field empty rather than filled with zeros that could pass for a
    // key.
    return key ? core::compactHex(*key) : QString();
}

} // namespace

AccessEditor::AccessEditor(const card::Sector &sector, const QByteArray &trailer,
                           const std::optional<QByteArray> &keyA,
                           const std::optional<QByteArray> &keyB, QWidget *parent)
    : QDialog(parent), m_sector(sector), m_read(trailer)
{
    setObjectName(QStringLiteral("accessEditor"));
    setWindowTitle(tr("Access conditions of sector %1").arg(sector.number));
    auto *form = new QFormLayout;
    const card::SectorAccess access = card::decodeAccess(trailer);
    for (int group = 0; group < 4; ++group) {
        auto *choice = new QComboBox(this);
        // The codes are added in the order 0 to 7, so an item's index equals its code. The
        // setCurrentIndex() call below relies on that, while chosenBits() reads the code stored
        // with the item.
        for (int code = 0; code < 8; ++code) {
            const card::AccessBits bits = card::AccessBits::fromCode(code);
            // The same three bits mean different things for the trailer and for data blocks, so
            // group 3 takes its words from another table.
            const QString words = group == 3
                                      ? card::trailerPermissionsText(card::trailerPermissions(bits))
                                      : card::dataPermissionsText(card::dataPermissions(bits));
            QString item = QStringLiteral("%1: %2").arg(bits.text(), words);
            if (group == 3 && card::accessBitsLockedForGood(bits))
                item += tr(" (access bits locked for good)");
            choice->addItem(item, code);
        }
        choice->setCurrentIndex(access.groups[size_t(group)].code());
        const QString label =
            group == 3 ? tr("Trailer (block %1)").arg(sector.trailer()) : blocksText(sector, group);
        choice->setAccessibleName(label);
        form->addRow(label, choice);
        groupChoices[size_t(group)] = choice;
        // Connected after the items and the selection are in place. showResult() reads all four
        // choices and writes to resultLabel, which do not exist yet during this loop, so an
        // earlier signal would go through unset pointers.
        connect(choice, &QComboBox::currentIndexChanged, this, &AccessEditor::showResult);
    }
    keyAEdit = new QLineEdit(keyText(keyA), this);
    keyAEdit->setAccessibleName(tr("Key A"));
    // Room for more than a key, so that a digit too many is refused when
    // the trailer is built rather than dropped as it is typed.
    keyAEdit->setMaxLength(24);
    form->addRow(tr("Key A"), keyAEdit);
    keyBEdit = new QLineEdit(keyText(keyB), this);
    keyBEdit->setAccessibleName(tr("Key B"));
    keyBEdit->setMaxLength(24);
    form->addRow(tr("Key B"), keyBEdit);

    resultLabel = new QLabel(this);
    resultLabel->setWordWrap(true);
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // This reaches the override below, so OK closes the dialog only when accept() gets as far as
    // QDialog::accept().
    connect(buttons, &QDialogButtonBox::accepted, this, &AccessEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AccessEditor::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(resultLabel);
    layout->addWidget(buttons);
    // No signal has called showResult() so far; this fills in the first text, now that the label
    // and all choices exist.
    showResult();
}

std::array<card::AccessBits, 4> AccessEditor::chosenBits() const
{
    std::array<card::AccessBits, 4> bits;
    for (size_t group = 0; group < 4; ++group)
        bits[group] = card::AccessBits::fromCode(groupChoices[group]->currentData().toInt());
    return bits;
}

void AccessEditor::showResult()
{
    const auto bits = chosenBits();
    // A key B that can be read out serves as data and cannot open the sector. The trailer's choice
    // therefore changes what the data groups allow as well, and the whole text is rebuilt on each
    // change. The lists show the permissions before this narrowing, so their words can differ from
    // the result.
    const bool keyBReadable = card::keyBReadable(bits[3]);
    QStringList lines;
    lines.append(tr("Access bits %1").arg(core::spacedHex(card::encodeAccess(bits))));
    for (int group = 0; group < 3; ++group)
        lines.append(QStringLiteral("%1: %2").arg(
            blocksText(m_sector, group),
            card::dataPermissionsText(card::effectiveDataPermissions(
                card::dataPermissions(bits[size_t(group)]), keyBReadable))));
    lines.append(tr("Trailer: %1")
                     .arg(card::trailerPermissionsText(card::effectiveTrailerPermissions(
                         card::trailerPermissions(bits[3]), keyBReadable))));
    if (card::accessBitsLockedForGood(bits[3]))
        lines.append(tr("These access bits can never be written again."));
    resultLabel->setText(lines.join(u'\n'));
}

// Returns the finished trailer, or an empty array with the reason in *why. The caller tells
// failure by the empty array, and why must not be null.
QByteArray AccessEditor::build(QString *why) const
{
    QByteArray keyA;
    QByteArray keyB;
    try {
        // Both keys are parsed before the trailer is touched. The second argument names the field
        // for the parser.
        keyA = card::parseKeyList(keyAEdit->text().toLatin1(), QStringLiteral("Key A")).first();
        keyB = card::parseKeyList(keyBEdit->text().toLatin1(), QStringLiteral("Key B")).first();
    } catch (const card::CardError &e) {
        *why = e.message();
        return {};
    }
    // Starts from the trailer as read, so that what is not chosen here is carried over. The keys
    // then go over their own bytes: key A at 0 to 5, key B at 10 to 15, with the access bits and
    // GPB between them.
    QByteArray trailer = card::withAccess(m_read, chosenBits());
    trailer.replace(card::kKeyAOffset, card::kKeyBytes, keyA);
    trailer.replace(card::kKeyBOffset, card::kKeyBytes, keyB);
    try {
        // Checks the assembled bytes as a whole, after the last change to them; a refusal arrives
        // as an exception and becomes the reason text.
        card::checkTrailerWrite(quint8(m_sector.trailer()), trailer);
    } catch (const core::TextError &e) {
        *why = e.message();
        return {};
    }
    return trailer;
}

void AccessEditor::accept()
{
    QString why;
    const QByteArray trailer = build(&why);
    // Returning without QDialog::accept() keeps the dialog open with the user's entries, so a
    // mistyped key can be corrected.
    if (trailer.isEmpty()) {
        showMessage(this, {.title = tr("Error"), .text = why});
        return;
    }
    // Asked after build() has succeeded, so nobody is made to confirm a trailer that would be
    // refused anyway. No is the default button, so a stray Enter does not confirm.
    if (card::accessBitsLockedForGood(chosenBits()[3])) {
        const auto answer = QMessageBox::question(
            this, tr("Access bits locked for good"),
            tr("With trailer conditions %1 no key can ever write the access bits of "
               "sector %2 again: its conditions become final. Write them all the "
               "same?")
                .arg(chosenBits()[3].text())
                .arg(m_sector.number),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Stored only past both checks, so a refused or declined trailer never reaches trailer().
    m_trailer = trailer;
    QDialog::accept();
}

} // namespace rfid::windows
