#pragma once

#include <QComboBox>

namespace rfid::app {

// An editable drop-down list whose typed text is never applied: only an item
// picked from the list, with the mouse or the arrow keys, raises picked().
// A text too long for it shows with its middle left out.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void picked(int index);
    // The list is about to drop down: the moment to bring its items up to date.
    void aboutToShowList();
};

} // namespace rfid::app
