#pragma once

#include <QLineEdit>

namespace rfid::widgets {

// A line edit that, while it does not have the focus, shows a text too long
// for it with its middle left out ("/tmp/rfi…d/COM3"), so that both the start
// and the end of a device path stay in sight. text() stays whole; so does the
// text shown while editing.
class ElidingLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ElidingLineEdit(QWidget *parent = nullptr);

    // The text as painted now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;
};

} // namespace rfid::widgets
