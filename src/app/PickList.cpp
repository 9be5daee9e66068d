#include "PickList.h"

#include "widgets/ElidingLineEdit.h"

#include <QLineEdit>

namespace rfid::app {

PickList::PickList(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // A device path is wider than the list: its start and end stay in sight.
    setLineEdit(new widgets::ElidingLineEdit(this));
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // QComboBox selects the item whose text matches the edit field when
    // editing finishes (Enter or focus out) and reports it as activated;
    // typed text must change nothing here, so cut that link.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    connect(this, &QComboBox::activated, this, &PickList::picked);
}

void PickList::showPopup()
{
    emit aboutToShowList();
    QComboBox::showPopup();
}

} // namespace rfid::app
