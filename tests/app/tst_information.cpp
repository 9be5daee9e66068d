/*
 * Tests InformationWindow both as the main window opens it and on its own. The first test runs a
 * MainWindow over a ScriptedPeer and follows the window through its life: made by a button press,
 * found again by a second press while the port is open, gone after Exit, made anew by a third
 * press. The other two press the buy button with and without a URL handler for http. That handler
 * is process-wide state in QDesktopServices, so the tests set or remove it around the click.
 */
#include "FunctionWindowUser.h"
#include "Modal.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "serial/Port.h"
#include "windows/functions/InformationWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using rfid::app::MainWindow;
using rfid::windows::InformationWindow;

// Stands in for the desktop's browser: records the pages it is asked to open.
class FakeBrowser : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl &url) { opened << url; }

public:
    QList<QUrl> opened;
};

namespace {

// Finds the window by type among the visible top-level widgets, since the test gets no pointer to
// it from the main window. Gives null when none is on screen; a hidden one does not count.
InformationWindow *shownForm6()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *f = qobject_cast<InformationWindow *>(w); f && f->isVisible())
            return f;
    }
    return nullptr;
}

} // namespace

class TestInformation : public QObject
{
    Q_OBJECT

private slots:
    void opensModelessOnceWithPortClosedOrOpen();
    void buyOpensTheProductPage();
    void buyWithoutABrowserShowsNothing();
};

void TestInformation::opensModelessOnceWithPortClosedOrOpen()
{
    rfid::test::ScriptedPeer peer;
    QString error;
    QVERIFY(peer.start(&error));
    const QString path = peer.slavePath();
    MainWindow form([path](int) { return path; });
    form.show();

    QTest::mouseClick(form.informationButton, Qt::LeftButton);
    InformationWindow *first = shownForm6();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), u"Information"_qs);
    QCOMPARE(first->makerLabel->text(), u"@KORVANTIS  "_qs);
    QCOMPARE(first->versionLabel->text(), u"BETA V0.9"_qs);
    QVERIFY(first->supportLabel->text().startsWith(u"Please report bug to "));
    QVERIFY(first->sourceCodeLabel->text().endsWith(u':'));
    QVERIFY(!first->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // The main window stays usable: the port opens while the window is up.
    rfid::test::ModalAnswerer boxes;
    const QString failed = rfid::test::openPort(form, boxes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QTest::mouseClick(form.informationButton, Qt::LeftButton);
    QCOMPARE(shownForm6(), first);
    QVERIFY(peer.received().isEmpty());

    // Exit unloads it; the next press loads it afresh.
    QPointer<InformationWindow> gone(first);
    QTest::mouseClick(first->exitButton, Qt::LeftButton);
    // Waits through the event loop, as the deletion need not happen inside the click. From here on
    // first dangles, so the last check asks only for a visible window and compares no pointers.
    QTRY_VERIFY(!gone);
    QTest::mouseClick(form.informationButton, Qt::LeftButton);
    QVERIFY(shownForm6());
}

void TestInformation::buyOpensTheProductPage()
{
    FakeBrowser browser;
    // Qt calls the handler by its name "open", which is why it has to be a slot taking a QUrl.
    QDesktopServices::setUrlHandler(u"http"_qs, &browser, "open");
    InformationWindow infoWindow;
    infoWindow.show();
    QTest::mouseClick(infoWindow.buyButton, Qt::LeftButton);
    // Removed before the checks: a failing check returns at once and would leave the handler
    // registered for a browser that is gone.
    QDesktopServices::unsetUrlHandler(u"http"_qs);
    QCOMPARE(browser.opened.size(), 1);
    const QUrl page = browser.opened.first();
    QCOMPARE(page.scheme(), u"http"_qs);
    QVERIFY(page.host().endsWith(u".example"));
    QCOMPARE(page.path(), u"/korvantis/index.php"_qs);
    QCOMPARE(page.query(), u"main_page=product_info&cPath=96_299&products_id=2204"_qs);
    QVERIFY(infoWindow.isVisible());
}

void TestInformation::buyWithoutABrowserShowsNothing()
{
    rfid::test::ModalAnswerer boxes;
    boxes.answerBoxes();
    InformationWindow infoWindow;
    infoWindow.show();
    QSignalSpy asked(&infoWindow, &InformationWindow::productPageRequested);
    // No handler for http: the page goes to the platform, which stands in for
    // a desktop without a browser (the offscreen platform opens no address).
    QDesktopServices::unsetUrlHandler(u"http"_qs);
    QTest::mouseClick(infoWindow.buyButton, Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    // The signal's first argument tells whether the page opened; here it has to be false.
    QVERIFY2(!asked.first().at(0).toBool(),
             "the page opened: this is not a desktop without a browser");
    // Gives a late message box time to appear before the list is checked.
    QTest::qWait(100);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(infoWindow.isVisible());
}

QTEST_MAIN(TestInformation)
#include "tst_information.moc"
