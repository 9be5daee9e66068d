#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace rfid::windows {

// The information window: the maker's mark, the version, where to report
// problems, and a button that opens the product page.
class InformationWindow : public QWidget
{
    Q_OBJECT

public:
    explicit InformationWindow(QWidget *parent = nullptr);

    // http://<maker's host>/korvantis/index.php?... from the build settings.
    static QUrl productPage();

    QLabel *makerLabel;
    QLabel *versionLabel;
    QLabel *supportLabel;
    QLabel *sourceCodeLabel;
    QPushButton *buyButton;
    QPushButton *exitButton;

signals:
    // After BUY has asked the desktop to open the page; ok is its answer.
    void productPageRequested(bool ok);
};

} // namespace rfid::windows
