/*
 * Types keys into line edits and text boxes fitted with HexEntry::install and compares the text
 * that results: digits in pairs with a space after each pair, other characters swallowed, a group
 * taken back by backspace. The filter injects key presses of its own, so the tests let the event
 * loop run before they judge the text. A test adds its fields to the window made by init(),
 * installs the filter, shows the window, types, and compares. Two tests also count key presses, to
 * prove that injection comes to an end.
 */
#include "widgets/HexEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using rfid::widgets::HexEntry;

namespace {

// Only the two field types used here may be passed: what is not a line edit is taken for a plain
// text edit without a check.
QString textOf(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    return qobject_cast<const QPlainTextEdit *>(field)->toPlainText();
}

// Selects [start, end) of the field; start == end just places the caret.
void select(QWidget *field, int start, int end)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setCursorPosition(start);
        // The caret ends at end with the anchor at start; a distance of 0 selects nothing.
        line->cursorForward(true, end - start);
        return;
    }
    auto *plain = qobject_cast<QPlainTextEdit *>(field);
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // textCursor() gives a copy, so the selection shows only once the cursor is set back.
    plain->setTextCursor(cursor);
}

// Types keys one at a time and lets the injected keys land after each, as a
// real keyboard interleaves them. \b is a backspace.
void type(QWidget *field, QStringView keys)
{
    // Each character is narrowed to one char for QTest, so keys must be ASCII.
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, char(c.unicode()));
        QCoreApplication::processEvents();
    }
}

// Counts the key presses that reach a widget, typed and injected, before any
// other filter can swallow them.
class PressCounter : public QObject
{
public:
    int presses = 0;

protected:
    // Only presses count, not releases, so one keyClick adds 1 and a higher number means injected
    // keys.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        // False hands the event on, so counting does not change what the field receives.
        return false;
    }
};

} // namespace

class TestHexEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineEdit_data();
    void lineEdit();
    void plainTextEdit();
    void activePredicate();
    void navigationKeysPass();
    void tabMovesFocus();
    void backspaceNotAtEndStops_data();
    void backspaceNotAtEndStops();

private:
    template<class Field> Field *addField();
    bool showWindow();

    QWidget *m_window = nullptr;
};

// Qt Test runs this before every test function and every data row, so no row sees the fields of
// another.
void TestHexEntry::init()
{
    m_window = new QWidget;
    new QVBoxLayout(m_window);
}

void TestHexEntry::cleanup()
{
    // The fields are children of the window and go with it.
    delete m_window;
    m_window = nullptr;
}

template<class Field> Field *TestHexEntry::addField()
{
    auto *field = new Field(m_window);
    m_window->layout()->addWidget(field);
    return field;
}

// Needs a field added beforehand: the first one in the layout gets the focus. False when the
// window does not become active in time.
bool TestHexEntry::showWindow()
{
    m_window->show();
    m_window->activateWindow();
    m_window->layout()->itemAt(0)->widget()->setFocus();
    return QTest::qWaitForWindowActive(m_window);
}

void TestHexEntry::lineEdit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // 17 characters; with a maximum length of 18 there is room for just one more.
    const QString key = u"FF FF FF FF FF FF"_qs;
    QTest::newRow("typing from empty") << u""_qs << 32767 << u"12ab"_qs << u"12 ab "_qs;
    QTest::newRow("swallowed keys") << u""_qs << 32767 << u"1G\r/2"_qs << u"12 "_qs;
    // The typed space makes the text two characters long, as a full pair would, so the automatic
    // space follows it.
    QTest::newRow("space after lone digit") << u""_qs << 32767 << u"1 "_qs << u"1  "_qs;
    // The first backspace takes "AB ", the second "12 ", and the third finds an empty field.
    QTest::newRow("backspaces down to empty") << u"12 AB "_qs << 32767 << u"\b\b\b"_qs << QString();
    QTest::newRow("backspace in empty field arms nothing")
        << u""_qs << 32767 << u"\b1\b"_qs << QString();
    // One typed backspace removes both digits of the last group, 17 characters down to 15, and
    // leaves the space before them.
    QTest::newRow("key field backspace") << key << 18 << u"\b"_qs << u"FF FF FF FF FF "_qs;
    QTest::newRow("key field two backspaces and retype")
        << key << 18 << u"\b\b12"_qs << u"FF FF FF FF 12 "_qs;
    // The 7 is the 18th character, so the 8 no longer fits.
    QTest::newRow("key field digit at end fills it")
        << key << 18 << u"78"_qs << u"FF FF FF FF FF FF7"_qs;
    // "10" and its space fill the three characters, so the 5 is refused.
    QTest::newRow("length field takes one group") << u""_qs << 3 << u"105"_qs << u"10 "_qs;
    QTest::newRow("full field refuses digit and its space")
        << u"12 A"_qs << 4 << u"5"_qs << u"12 A"_qs;
}

void TestHexEntry::lineEdit()
{
    QFETCH(QString, start);
    QFETCH(int, maxLength);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    auto *field = addField<QLineEdit>();
    field->setMaxLength(maxLength);
    // setText() leaves the caret at the end, where the rows expect typing and backspaces to act.
    field->setText(start);
    QVERIFY(HexEntry::install(field));
    QVERIFY(showWindow());
    PressCounter counter;
    // Qt calls the filter installed last first, so the counter must come after HexEntry::install
    // to see keys the entry filter swallows.
    field->installEventFilter(&counter);

    type(field, keys);
    QTRY_COMPARE(field->text(), expected);
    // Injection has ended: no further keys arrive.
    const int presses = counter.presses;
    // The right text could be a passing state; ten more rounds of the event loop would bring out
    // keys still under way.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(counter.presses, presses);
    QCOMPARE(field->text(), expected);
    // This state is asked of the class, not of a field, so a leftover would carry over to the next
    // field.
    QVERIFY(!rfid::widgets::HexEntry::skipsNextBackspace());
}

void TestHexEntry::plainTextEdit()
{
    auto *field = addField<QPlainTextEdit>();
    QVERIFY(HexEntry::install(field));
    QVERIFY(showWindow());

    type(field, u"12ab");
    QTRY_COMPARE(field->toPlainText(), u"12 ab "_qs);
    type(field, u"\b");
    QTRY_COMPARE(field->toPlainText(), u"12 "_qs);
    // A text box would itself take Return as a new line and Tab as a tab character; neither may
    // arrive, nor the x.
    type(field, u"\r\tx3");
    QTRY_COMPARE(field->toPlainText(), u"12 3"_qs);
}

void TestHexEntry::activePredicate()
{
    auto *field = addField<QLineEdit>();
    bool active = false;
    // The predicate reads the local variable by reference, so changing active later switches the
    // filter without a second install.
    QVERIFY(HexEntry::install(field, [&active] { return active; }));
    QVERIFY(showWindow());
    QApplication::clipboard()->setText(u"Z"_qs);
    const auto paste = [field] {
        // A real keyboard gives Ctrl+V the character code 22 (SYN).
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_V, u"\x16"_qs, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };

    type(field, u"1G2");
    paste();
    // While the predicate is false the G stays, no space is added and the paste goes through.
    QTRY_COMPARE(field->text(), u"1G2Z"_qs);

    active = true;
    field->clear();
    type(field, u"1G2");
    paste();
    // Now the G and the pasted Z are both kept out.
    QTRY_COMPARE(field->text(), u"12 "_qs);
}

void TestHexEntry::navigationKeysPass()
{
    auto *field = addField<QLineEdit>();
    field->setText(u"12 A"_qs);
    QVERIFY(HexEntry::install(field));
    QVERIFY(showWindow());

    QTest::keyClick(field, Qt::Key_Home);
    QCOMPARE(field->cursorPosition(), 0);
    QTest::keyClick(field, Qt::Key_Right);
    QCOMPARE(field->cursorPosition(), 1);
    QTest::keyClick(field, Qt::Key_End);
    QCOMPARE(field->cursorPosition(), 4);
    QTest::keyClick(field, Qt::Key_Left);
    // Left has put the caret at 3, before the A. Delete carries a character code too, yet must not
    // be swallowed as text.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Delete, u"\x7f"_qs, Qt::NoModifier);
    QCOMPARE(field->text(), u"12 "_qs);

    // The automatic space follows the length of the whole text, not the caret.
    field->setText(u"12 A"_qs);
    QTest::keyClick(field, Qt::Key_Home);
    type(field, u"5");
    // With the 5 the text is five characters long, the length at which a second pair is full, so
    // the space is injected at the caret, behind the 5.
    QTRY_COMPARE(field->text(), u"5 12 A"_qs);

    // Ctrl+A selects all, in a line edit and in a text box such as the Send
    // Area; a real keyboard gives it the character code 01 (SOH).
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_A, u"\x01"_qs, Qt::ControlModifier);
    QCOMPARE(field->selectedText(), u"5 12 A"_qs);
    auto *box = addField<QPlainTextEdit>();
    box->setPlainText(u"AB 02 01"_qs);
    QVERIFY(HexEntry::install(box));
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_A, u"\x01"_qs, Qt::ControlModifier);
    QCOMPARE(box->textCursor().selectedText(), u"AB 02 01"_qs);
}

void TestHexEntry::tabMovesFocus()
{
    auto *first = addField<QLineEdit>();
    auto *second = addField<QLineEdit>();
    QVERIFY(HexEntry::install(first));
    QVERIFY(showWindow());
    QTRY_VERIFY(first->hasFocus());

    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_VERIFY(second->hasFocus());
    // The Tab has to move the focus without leaving a character behind.
    QCOMPARE(first->text(), QString());
}

// Backspaces that do not remove exactly the last character: no key may be
// injected, or the field would be fed backspaces without end.
void TestHexEntry::backspaceNotAtEndStops_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<int>("selectStart");
    QTest::addColumn<int>("selectEnd");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line, caret at start") << false << 0 << 0 << u"12 AB "_qs;
    QTest::newRow("line, first group selected") << false << 0 << 3 << u"AB "_qs;
    // The deletion reaches the end of the text but takes three characters, not one.
    QTest::newRow("line, last group selected") << false << 3 << 6 << u"12 "_qs;
    QTest::newRow("line, all selected") << false << 0 << 6 << QString();
    QTest::newRow("multi-line, caret at start") << true << 0 << 0 << u"12 AB "_qs;
    QTest::newRow("multi-line, first group selected") << true << 0 << 3 << u"AB "_qs;
}

void TestHexEntry::backspaceNotAtEndStops()
{
    QFETCH(bool, multiLine);
    QFETCH(int, selectStart);
    QFETCH(int, selectEnd);
    QFETCH(QString, expected);

    QWidget *field = multiLine ? static_cast<QWidget *>(addField<QPlainTextEdit>())
                               : static_cast<QWidget *>(addField<QLineEdit>());
    QVERIFY(HexEntry::install(field));
    QVERIFY(showWindow());
    // Typed before the counter is installed, so that only the backspace below is counted.
    type(field, u"12AB");
    QTRY_COMPARE(textOf(field), u"12 AB "_qs);
    select(field, selectStart, selectEnd);
    PressCounter counter;
    field->installEventFilter(&counter);

    type(field, u"\b");
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // The one press is the typed backspace itself.
    QCOMPARE(counter.presses, 1);
    QCOMPARE(textOf(field), expected);
    QVERIFY(!rfid::widgets::HexEntry::skipsNextBackspace());
}

QTEST_MAIN(TestHexEntry)
#include "tst_hexentry.moc"
