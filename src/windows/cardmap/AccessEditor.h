#pragma once

#include "card/AccessConditions.h"
#include "card/Layout.h"

#include <QByteArray>
#include <QDialog>
#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace rfid::windows {

// Builds a sector trailer from choices: for each access group the datasheet's
// permissions (shown in words), key A and key B. The resulting access bits and
// the permissions they give are shown as the choices change. OK checks the
// trailer: a key that is not 12 hex digits is refused, and conditions that
// leave the access bits unwritable for good need a confirmation in a box that
// says so. The bits it builds are always consistent.
class AccessEditor : public QDialog
{
    Q_OBJECT

public:
    // trailer: the sector's trailer as read (its bits preselect the choices,
    // its GPB is kept); keyA and keyB: the keys known for the sector, if any.
    AccessEditor(const card::Sector &sector, const QByteArray &trailer,
                 const std::optional<QByteArray> &keyA, const std::optional<QByteArray> &keyB,
                 QWidget *parent = nullptr);

    // The trailer the choices make, once accepted.
    QByteArray trailer() const { return m_trailer; }
    std::array<card::AccessBits, 4> chosenBits() const;

    void accept() override;

    std::array<QComboBox *, 4> groupChoices; // 0-2 data blocks, 3 the trailer
    QLineEdit *keyAEdit;
    QLineEdit *keyBEdit;
    QLabel *resultLabel;

private:
    void showResult();
    QByteArray build(QString *why) const;

    card::Sector m_sector;
    QByteArray m_read;
    QByteArray m_trailer;
};

} // namespace rfid::windows
