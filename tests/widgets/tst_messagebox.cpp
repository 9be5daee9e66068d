/*
 * Opens message boxes through showMessage, which blocks until the box is closed, and openMessage,
 * which returns at once, and checks both against the same expectations. The properties of the box
 * are copied into a Seen while it is up, then OK is clicked and the copy is compared. For the
 * blocking form the copying is scheduled beforehand and runs inside the event loop of the box.
 */
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Holds values, since the box may be gone when they are compared. The defaults of icon and
// modality match no expected value, so a copy never filled in fails.
struct Seen
{
    QString title, text, informative, objectName, accessibleName;
    QMessageBox::Icon icon = QMessageBox::Information;
    QList<QMessageBox::StandardButton> buttons;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *parent = nullptr;
};

Seen seen(const QMessageBox &box)
{
    // Filled by position: the order here must follow the order of the members in Seen.
    Seen s{box.windowTitle(),
           box.text(),
           box.informativeText(),
           box.objectName(),
           box.accessibleName(),
           box.icon(),
           {},
           box.windowModality(),
           box.parentWidget()};
    for (QAbstractButton *b : box.buttons())
        s.buttons.append(box.standardButton(b));
    return s;
}

// The modal box once it is up, from the event loop it runs.
void whenModal(std::function<void(QMessageBox &)> action)
{
    // Tries again every 10 ms until the active modal widget is a message box. The action is
    // captured by value because the caller's copy is gone by the time the timer fires.
    QTimer::singleShot(10, [action] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            action(*box);
        else
            whenModal(action);
    });
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Both forms are the same box; only whether the call waits, and what the
    // box blocks while it is up, differ.
    void conventionTable_data()
    {
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<int>("modality");

        QTest::newRow("waiting box with a second paragraph")
            << true << u"Device /dev/ttyUSB0\nNo such file"_s << int(Qt::ApplicationModal);
        QTest::newRow("waiting box with one paragraph")
            << true << QString() << int(Qt::ApplicationModal);
        // Window modal blocks the parent window only, while the waiting form blocks the whole
        // application.
        QTest::newRow("box that does not wait")
            << false << u"Clear empties it."_s << int(Qt::WindowModal);
    }
    void conventionTable()
    {
        QFETCH(bool, waits);
        QFETCH(QString, informative);
        QFETCH(int, modality);

        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        Seen s;
        if (waits) {
            // Must be set up before showMessage, which does not return until the click on OK has
            // closed the box.
            whenModal([&](QMessageBox &box) {
                s = seen(box);
                box.button(QMessageBox::Ok)->click();
            });
            rfid::widgets::showMessage(
                &parent,
                {.title = u"Error"_s, .text = u"The port is gone."_s, .informative = informative});
        } else {
            rfid::widgets::openMessage(
                &parent,
                {.title = u"Error"_s, .text = u"The port is gone."_s, .informative = informative});
            // The call hands back no box here, so it is looked up as a child of the parent.
            const auto boxes = parent.findChildren<QMessageBox *>();
            QCOMPARE(boxes.size(), 1);
            QPointer<QMessageBox> box = boxes.first();
            QVERIFY(box->isVisible());
            s = seen(*box);
            box->button(QMessageBox::Ok)->click();
            // The closed box must delete itself; the QPointer turns null when that happens, which
            // may take a few rounds of the event loop.
            QTRY_VERIFY(box.isNull());
        }
        QCOMPARE(s.title, u"Error"_s);
        QCOMPARE(s.text, u"The port is gone."_s);
        QCOMPARE(s.informative, informative);
        QCOMPARE(s.icon, QMessageBox::NoIcon);
        QCOMPARE(s.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(s.objectName, u"MessageBox"_s);
        QCOMPARE(s.accessibleName, u"Error"_s);
        QCOMPARE(int(s.modality), modality);
        QCOMPARE(s.parent, &parent);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
