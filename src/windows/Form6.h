#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace rfid::windows {

// The information window: the maker's mark, the version, where to report
// problems, and a button that opens the product page.
class Form6 : public QWidget
{
    Q_OBJECT

public:
    explicit Form6(QWidget *parent = nullptr);

    // http://<maker's host>/korvantis/index.php?... from the build settings.
    static QUrl productPage();

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QPushButton *Command1;
    QPushButton *Command2;

signals:
    // After BUY has asked the desktop to open the page; ok is its answer.
    void productPageRequested(bool ok);
};

} // namespace rfid::windows
