#include "FunctionWindowUser.h"
#include "Pty.h"
#include "app/Indicator.h"
#include "app/MainWindow.h"
#include "windows/cardmap/AccessEditor.h"
#include "windows/cardmap/CardMapWindow.h"
#include "windows/functions/CardBlockWindow.h"
#include "windows/functions/CardListWindow.h"
#include "windows/functions/CardTypeWindow.h"
#include "windows/functions/EepromWindow.h"
#include "windows/functions/InformationWindow.h"
#include "windows/moduletest/ModuleTestWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using rfid::app::MainWindow;

// Screen readers and accessibility-driven automation find a control by its
// accessible name (Qt does not expose objectName to them), so every control of
// every window must have one, and it must be what a sighted user reads: the
// control's caption, or for a text box the caption of its label or frame.
class TestAccessible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyControlIsNamed_data();
    void everyControlIsNamed();

private:
    std::unique_ptr<QWidget> makeWindow(const QString &which);

    rfid::test::Pty m_pty;
    std::unique_ptr<MainWindow> m_terminal;
    rfid::test::ModalAnswerer m_boxes;
    QString m_openFailure; // why the last window's port did not open
};

namespace {

// What a user reads: no mnemonic ampersands, runs of spaces as one.
QString readable(QString caption)
{
    caption.remove(u'&');
    return caption.simplified();
}

const QComboBox *comboOf(const QWidget *widget)
{
    const auto *combo = qobject_cast<const QComboBox *>(widget->parentWidget());
    return combo && combo->lineEdit() == widget ? combo : nullptr;
}

bool isPartOfAnotherControl(const QWidget *widget, const QWidget *window)
{
    // Scroll bars and viewports of a text box, the pop-up list of a drop-down
    // list, the field of a spin box: the reader presents them as parts of
    // their owner. The typing field of a drop-down list is a control of its
    // own.
    if (comboOf(widget))
        return false;
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(up) || qobject_cast<const QComboBox *>(up) ||
            qobject_cast<const QAbstractSpinBox *>(up))
            return true;
    return false;
}

bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractScrollArea *>(widget) ||
           qobject_cast<const QGroupBox *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QLabel *>(widget) ||
           qobject_cast<const rfid::app::Indicator *>(widget);
}

bool isTextBox(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractScrollArea *>(widget);
}

const QLabel *labelOf(const QWidget *widget, const QWidget *window)
{
    const auto labels = window->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        if (label->buddy() == widget)
            return label;
    return nullptr;
}

// The caption a sighted user reads for the control; empty where it has none
// (a drop-down list, the port indicator). A drop-down list's typing field
// answers to the list's name.
QString captionOf(const QWidget *widget, const QWidget *window)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return readable(button->text());
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        return readable(frame->title());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return readable(label->text());
    if (const QComboBox *combo = comboOf(widget))
        return combo->accessibleName();
    if (isTextBox(widget)) {
        if (const QLabel *label = labelOf(widget, window))
            return readable(label->text());
        if (const auto *frame = qobject_cast<const QGroupBox *>(widget->parentWidget()))
            return readable(frame->title());
    }
    return {};
}

} // namespace

void TestAccessible::initTestCase()
{
    QString error;
    QVERIFY2(m_pty.open(&error), qPrintable(error));
    const QString device = m_pty.slavePath();
    m_terminal = std::make_unique<MainWindow>([device](int) { return device; });
}

std::unique_ptr<QWidget> TestAccessible::makeWindow(const QString &which)
{
    const QString device = m_pty.slavePath();
    if (which == u"Form1")
        return std::make_unique<MainWindow>([device](int) { return device; });
    if (which == u"Form1 open" || which == u"Form1 closed again") {
        auto form = std::make_unique<MainWindow>([device](int) { return device; });
        m_openFailure = rfid::test::openPort(*form, m_boxes);
        if (which == u"Form1 closed again")
            form->openButton->click();
        return form;
    }
    if (which == u"Form2")
        return std::make_unique<rfid::windows::CardTypeWindow>();
    if (which == u"Form3")
        return std::make_unique<rfid::windows::CardListWindow>(
            *m_terminal, rfid::core::Function::CardSerialNumbers);
    if (which == u"Form4")
        return std::make_unique<rfid::windows::CardBlockWindow>(*m_terminal);
    if (which == u"Form5")
        return std::make_unique<rfid::windows::EepromWindow>(*m_terminal);
    if (which == u"Form6")
        return std::make_unique<rfid::windows::InformationWindow>();
    if (which == u"Card map")
        return std::make_unique<rfid::windows::CardMapWindow>(*m_terminal, m_terminal->dispatcher(),
                                                              *m_terminal);
    if (which == u"Module test")
        return std::make_unique<rfid::windows::ModuleTestWindow>(*m_terminal,
                                                                 m_terminal->dispatcher());
    if (which == u"Access conditions")
        return std::make_unique<rfid::windows::AccessEditor>(
            rfid::card::sectorOfBlock(4), QByteArray::fromHex("FFFFFFFFFFFFFF078069FFFFFFFFFFFF"),
            QByteArray::fromHex("FFFFFFFFFFFF"), std::nullopt);
    return {};
}

void TestAccessible::everyControlIsNamed_data()
{
    QTest::addColumn<QString>("which");
    // The port button's caption changes with the port state; its name must
    // follow it.
    for (const char *which :
         {"Form1", "Form1 open", "Form1 closed again", "Form2", "Form3", "Form4", "Form5", "Form6",
          "Card map", "Module test", "Access conditions"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

void TestAccessible::everyControlIsNamed()
{
    QFETCH(QString, which);
    const std::unique_ptr<QWidget> window = makeWindow(which);
    QVERIFY(window);
    if (which == u"Form1 open")
        QVERIFY2(static_cast<MainWindow *>(window.get())->port().isOpen(),
                 qPrintable(m_openFailure));
    window->show();

    int controls = 0;
    QStringList problems;
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!isControl(widget) || isPartOfAnotherControl(widget, window.get()))
            continue;
        ++controls;
        const QString id = QStringLiteral("%1 (%2)").arg(
            widget->objectName(), QLatin1StringView(widget->metaObject()->className()));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        if (!face) {
            problems << id + u": no accessible interface"_qs;
            continue;
        }
        const QString name = face->text(QAccessible::Name).simplified();
        const QString caption = captionOf(widget, window.get());
        if (name.isEmpty())
            problems << id + u": no accessible name"_qs;
        // On Linux Qt names a drop-down list by its current item and ignores
        // the accessible name; other platforms' readers announce that name.
        else if (qobject_cast<const QComboBox *>(widget) && widget->accessibleName().isEmpty())
            problems << id + u": a drop-down list with no accessible name"_qs;
        else if (isTextBox(widget) && caption.isEmpty())
            problems << id + u": a text box with neither a label (buddy) nor a frame"_qs;
        // A caption that a window shows twice ("HEX" above and below) may be
        // qualified in front, as "Result HEX", so the two can be told apart.
        else if (!caption.isEmpty() && name != caption && !name.endsWith(u' ' + caption))
            problems << id + QStringLiteral(": named \"%1\", caption \"%2\"").arg(name, caption);
        // An option button must be announced as one, with its selection.
        if (const auto *option = qobject_cast<const QRadioButton *>(widget)) {
            if (face->role() != QAccessible::RadioButton)
                problems << id + QStringLiteral(": an option button announced with role %1")
                                     .arg(int(face->role()));
            else if (face->state().checked != option->isChecked())
                problems << id + u": announced selection differs from the button's"_qs;
        }
    }
    QVERIFY2(controls > 0, "the walk found no controls");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n  "_qs).prepend(u"\n  "_qs)));
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
