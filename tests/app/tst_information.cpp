#include "Modal.h"
#include "Pty.h"
#include "app/Form1.h"
#include "serial/SerialComponent.h"
#include "windows/Form6.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using rfid::app::Form1;
using rfid::windows::Form6;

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

Form6 *shownForm6()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *f = qobject_cast<Form6 *>(w); f && f->isVisible())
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
    Form1 form([path](int) { return path; });
    form.show();

    QTest::mouseClick(form.Command6, Qt::LeftButton);
    Form6 *first = shownForm6();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), u"Information"_qs);
    QCOMPARE(first->Label1->text(), u"@KORVANTIS  "_qs);
    QCOMPARE(first->Label2->text(), u"BETA V0.9"_qs);
    QVERIFY(first->Label3->text().startsWith(u"Please report bug to "));
    QVERIFY(first->Label4->text().endsWith(u':'));
    QVERIFY(!first->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // The main window stays usable: the port opens while the window is up.
    QTest::mouseClick(form.Command3, Qt::LeftButton);
    QVERIFY(form.MSComm1->portOpen());
    QTest::mouseClick(form.Command6, Qt::LeftButton);
    QCOMPARE(shownForm6(), first);
    QVERIFY(peer.received().isEmpty());

    // Exit unloads it; the next press loads it afresh.
    QPointer<Form6> gone(first);
    QTest::mouseClick(first->Command2, Qt::LeftButton);
    QTRY_VERIFY(!gone);
    QTest::mouseClick(form.Command6, Qt::LeftButton);
    QVERIFY(shownForm6());
}

void TestInformation::buyOpensTheProductPage()
{
    FakeBrowser browser;
    QDesktopServices::setUrlHandler(u"http"_qs, &browser, "open");
    Form6 form6;
    form6.show();
    QTest::mouseClick(form6.Command1, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(u"http"_qs);
    QCOMPARE(browser.opened.size(), 1);
    const QUrl page = browser.opened.first();
    QCOMPARE(page.scheme(), u"http"_qs);
    QVERIFY(page.host().endsWith(u".example"));
    QCOMPARE(page.path(), u"/korvantis/index.php"_qs);
    QCOMPARE(page.query(), u"main_page=product_info&cPath=96_299&products_id=2204"_qs);
    QVERIFY(form6.isVisible());
}

void TestInformation::buyWithoutABrowserShowsNothing()
{
    rfid::test::ModalAnswerer boxes;
    boxes.answerBoxes();
    Form6 form6;
    form6.show();
    QSignalSpy asked(&form6, &Form6::productPageRequested);
    QTest::mouseClick(form6.Command1, Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    QTest::qWait(100);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(form6.isVisible());
}

QTEST_MAIN(TestInformation)
#include "tst_information.moc"
