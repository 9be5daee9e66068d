/*
 * Drives a ReceiveView in a real window, through its calls and through key, mouse and menu events,
 * and checks text, row layout, scrolling, selection, saving and accessibility. A test builds its
 * view with shownView, feeds it bytes, then reads back rowSpan, text or the scroll bar; cleanup
 * destroys the view after the test. The row checkers return an empty string for success and a
 * description otherwise, so one call can report the exact row at fault. Menus and message boxes
 * wait for an answer, so whatever will answer them has to be set up before the action that opens
 * them.
 */
#include "Modal.h"
#include "core/CodePage.h"
#include "widgets/PagedByteStore.h"
#include "widgets/ReceiveView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>

using rfid::widgets::ReceiveMode;
using rfid::widgets::ReceiveView;
using namespace Qt::StringLiterals;

namespace {

// Text as plain-mode bytes: every character its Windows-1252 byte.
void appendText(ReceiveView &view, QStringView text)
{
    // Going through the code page makes one byte of each character, so a test can state its input
    // as text and still use the same append as received data.
    view.append(rfid::core::CodePage::encode(text), ReceiveMode::Plain);
}

// Received bytes as the terminal shows them in hex mode: one unbroken line.
QString hexText(int bytes, int seed = 0)
{
    // A byte takes three characters, its two digits and a space, the last one included:
    // hexText(100) is 300 characters long. The factor 37 is odd, so the bytes run through all 256
    // values before they repeat; with seed 0 they begin 00 25 4A.
    QString out;
    for (int i = 0; i < bytes; ++i)
        out += QString::asprintf("%02X ", (i * 37 + seed) & 0xFF);
    return out;
}

// The text of the rows as laid out. A span stops before the line break that ends its row, so the
// strings hold no CR or LF, while the spaces at a soft wrap stay at the end of the upper row.
QStringList rowTexts(const ReceiveView &view)
{
    QStringList rows;
    for (int r = 0; r < view.rowCount(); ++r) {
        const ReceiveView::RowSpan span = view.rowSpan(r);
        rows << view.text(span.begin, span.end);
    }
    return rows;
}

// Offsets rather than strings, so that two layouts can be compared exactly: rows with equal text
// at different places do not pass as equal.
QList<std::pair<qsizetype, qsizetype>> spans(const ReceiveView &view)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    for (int r = 0; r < view.rowCount(); ++r)
        out.append({view.rowSpan(r).begin, view.rowSpan(r).end});
    return out;
}

// The rows, read in order with the line breaks between them, give back the
// text: nothing lost, nothing shown twice, no line break inside a row.
QString rowsCoverText(const ReceiveView &view)
{
    const QString text = view.text();
    // End of the row before. The next row may begin right there (a soft wrap) or after one line
    // break (a hard one).
    qsizetype previousEnd = 0;
    for (int r = 0; r < view.rowCount(); ++r) {
        const ReceiveView::RowSpan span = view.rowSpan(r);
        // An empty row, with end equal to begin, is valid: it stands for a blank line or for the
        // place after a final line break.
        if (span.begin < previousEnd || span.end < span.begin)
            return u"row %1 overlaps the one before"_s.arg(r);
        const QString gap = text.mid(previousEnd, span.begin - previousEnd);
        // CR LF has to be a single gap. Were it taken for two breaks, an extra empty row would lie
        // between the CR and the LF.
        if (r > 0 && !QStringList{u""_s, u"\r\n"_s, u"\r"_s, u"\n"_s}.contains(gap))
            return u"row %1 skips '%2'"_s.arg(r).arg(gap);
        const QString row = text.mid(span.begin, span.end - span.begin);
        if (row.contains(u'\r') || row.contains(u'\n'))
            return u"row %1 holds a line break"_s.arg(r);
        previousEnd = span.end;
    }
    // Text that ends in a line break needs an empty last row to get here. For "abc\r\n" the rows
    // are 0 to 3 and 5 to 5; without the second one the rows would end at 3 of 5.
    if (previousEnd != text.size())
        return u"the rows end at %1 of %2"_s.arg(previousEnd).arg(text.size());
    // An empty string means that no problem was found. Callers hand it to QVERIFY2, which prints
    // the text when it is not empty.
    return {};
}

// Measures with the view's own font, so the checks hold for whatever font the platform supplies
// and no pixel widths have to be written down.
qreal textWidth(const ReceiveView &view, const QString &text)
{
    return QFontMetricsF(view.font()).horizontalAdvance(text);
}

// Every row fits the viewport (a row's trailing spaces may hang over), and
// every wrapped row is full: the next row's first word would not have fitted
// (the view keeps a few pixels of margin, hence the slack).
constexpr qreal kSlack = 12;

// Judges the wrapping from outside, by measuring the row texts against the viewport. It works for
// the current width, so it has to be called again after a resize.
QString rowsFitWidth(const ReceiveView &view)
{
    const qreal width = view.viewport()->width();
    const QStringList rows = rowTexts(view);
    for (int r = 0; r < rows.size(); ++r) {
        const QString shown = QStringView(rows[r]).trimmed().toString();
        // A single character cannot be divided further, so it may be wider than the viewport
        // without being an error.
        if (shown.size() > 1 && textWidth(view, shown) > width)
            return u"row %1 '%2' is wider than %3"_s.arg(r).arg(rows[r]).arg(width);
        // Touching spans tell a soft wrap from a hard one, since a line break would leave a gap of
        // one or two characters. Rows that end at a line break may be as short as they like, and
        // so may the last row.
        const bool softWrapped =
            r + 1 < rows.size() && view.rowSpan(r).end == view.rowSpan(r + 1).begin;
        if (!softWrapped)
            continue;
        // The part up to the first space: a next row of "AB 02 " gives "AB". The upper row still
        // has its trailing space, so joining the two gives what the upper row would have shown had
        // the word stayed there.
        const QString nextWord = rows[r + 1].section(u' ', 0, 0);
        if (textWidth(view, rows[r] + nextWord) < width - kSlack)
            return u"row %1 '%2' was wrapped before '%3'"_s.arg(r).arg(rows[r], nextWord);
    }
    return {};
}

// Answers the context menu that opens next by triggering its action named
// actionText; reports what the menu offered, and
// what a screen reader hears for each item.
void answerContextMenu(const QString &actionText, QStringList *offered,
                       QStringList *accessibleNames = nullptr)
{
    // Returns at once and leaves a timer behind, because the menu opens later and may hold up the
    // code that opens it. Call this before sending the event. The lambda keeps the list pointers,
    // so the lists have to live until the menu has been answered.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the action is triggered: an action may open a box with its own event
        // loop, in which this timer would otherwise fire again. The timer is inside its own signal
        // here, so it is deleted later, not at once.
        poll->stop();
        poll->deleteLater();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The ampersand marks the shortcut letter and is not part of the visible name.
            const QString text = action->text().remove(u'&');
            offered->append(text + (action->isEnabled() ? u""_s : u" (disabled)"_s));
            if (text == actionText)
                chosen = action;
        }
        // Read while the menu is still open, and with separators left out, so that this list lines
        // up with the offered one.
        if (accessibleNames) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
            for (int i = 0; iface && i < iface->childCount(); ++i) {
                if (iface->child(i)->role() != QAccessible::Separator)
                    accessibleNames->append(iface->child(i)->text(QAccessible::Name));
            }
        }
        // A name that matches nothing, such as an empty string, leaves chosen null. The menu is
        // then listed and closed without doing anything.
        if (chosen)
            chosen->trigger();
        menu->close();
    });
    poll->start();
}

// The menu key: the platform turns it into a context menu event for the
// focused widget (QTest::keyClick would deliver only the key).
void pressMenuKey(QWidget *widget)
{
    // Position and reason imitate what a menu key press delivers. The event goes to the widget
    // itself, while a mouse request in these tests goes to its viewport.
    const QPoint center = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, center, widget->mapToGlobal(center));
    QApplication::sendEvent(widget, &event);
}

// Bytes a day of receiving might hold, without holding them: the byte at
// an offset is computed from it. Appended bytes are kept after them.
class SyntheticStore : public rfid::widgets::ByteStore
{
public:
    // Also the longest piece that bytesAt hands out from the computed part, so a reader has to ask
    // again at the next page.
    static constexpr qint64 kPage = 65536;

    explicit SyntheticStore(qint64 size) : m_synthetic(size), m_pattern(kPage, Qt::Uninitialized)
    {
        // One page is computed up front and then serves all offsets, so the content repeats every
        // 65536 bytes and bytesAt can return a view without allocating.
        for (qint64 i = 0; i < kPage; ++i)
            m_pattern[i] = byteAt(i);
    }
    // The first bytes are 00 83 06. The offset / 7 term keeps the sequence from repeating every
    // 256 bytes. Beyond the first page, reduce the offset modulo kPage before calling:
    // byteAt(65536) is 92, but the store holds 00 there, as at offset 0.
    static char byteAt(qint64 offset) { return char((offset * 131 + offset / 7) & 0xFF); }

    qint64 size() const override { return m_synthetic + m_tail.size(); }
    void append(QByteArrayView bytes) override { m_tail += bytes; }
    void clear() override
    {
        // Both parts go, so the size is 0 and the next appended byte gets offset 0.
        m_synthetic = 0;
        m_tail.clear();
    }
    // Gives the bytes from offset to the end of the page or of the tail, not all that remain. The
    // view points into m_pattern or m_tail, so an append or a clear may end its life. The offset
    // must not be beyond size().
    QByteArrayView bytesAt(qint64 offset) const override
    {
        // Appended bytes are numbered on from the computed ones: with a computed size of 100,
        // offset 102 is the third byte of the tail.
        if (offset >= m_synthetic)
            return QByteArrayView(m_tail).sliced(offset - m_synthetic);
        const qint64 within = offset % kPage;
        // The computed part need not end on a page boundary. With 750,000,000 bytes the last page
        // starts at 749,993,984 and has 6016 bytes; without the second limit the pattern would run
        // on over the appended bytes.
        return QByteArrayView(m_pattern).sliced(within,
                                                std::min(kPage - within, m_synthetic - offset));
    }

private:
    qint64 m_synthetic;
    QByteArray m_pattern;
    QByteArray m_tail;
};

// The same bytes from a medium that turns slow when asked: each piece then
// takes 3 ms to come, so that a save of a few MiB runs long enough to show
// its progress box.
class SlowStore : public SyntheticStore
{
public:
    using SyntheticStore::SyntheticStore;
    // Off at first, so that the view can be built and shown at full speed; a test turns it on just
    // before the save.
    void setSlow(bool slow) { m_slow = slow; }
    QByteArrayView bytesAt(qint64 offset) const override
    {
        // Blocks the calling thread, once per piece. A piece is at most one page, so reading 512
        // pages takes at least 1.5 seconds.
        if (m_slow)
            QThread::msleep(3);
        return SyntheticStore::bytesAt(offset);
    }

private:
    bool m_slow = false;
};

// The hex text of SyntheticStore's bytes, characters [from, to).
QString syntheticHex(qint64 from, qint64 to)
{
    // Whole tokens are built and then cut, so the range may begin or end inside one. For
    // characters 4 to 8 the loop makes "83 06 " from bytes 1 and 2, and mid(1, 4) gives "3 06".
    QString out;
    for (qint64 byte = from / 3; byte * 3 < to; ++byte)
        out +=
            QString::asprintf("%02X ", uchar(SyntheticStore::byteAt(byte % SyntheticStore::kPage)));
    return out.mid(from % 3, to - from);
}

// An earlier capture that a save must leave alone unless it succeeds.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening for writing empties an existing file. The file is closed when the function returns,
    // so the content is there for whoever opens it next.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

} // namespace

// Qt Test runs the private slots as tests, once for each row that the slot of the same name with
// _data has added. The slots share nothing but m_view and the clipboard, and a test that reads the
// clipboard puts its own content there first.
class TestReceiveView : public QObject
{
    Q_OBJECT

private:
    // Owns the view of the running test. References from shownView are valid until cleanup or the
    // next shownView call.
    std::unique_ptr<ReceiveView> m_view;

    // Sizes are in pixels, so the number of characters in a row depends on the font; tests compare
    // measured widths or rows, not fixed columns. The stored mode says how bytes already in the
    // given store are to be shown.
    ReceiveView &shownView(int width = 240, int height = 160,
                           std::unique_ptr<rfid::widgets::ByteStore> store = nullptr,
                           ReceiveMode storedMode = ReceiveMode::Plain)
    {
        m_view = std::make_unique<ReceiveView>(std::move(store), storedMode);
        m_view->resize(width, height);
        m_view->show();
        // Tests grab pixels, send mouse events and set the focus, all of which need a window that
        // is on screen. QVERIFY cannot be used here because it returns without a value, hence
        // qFatal, which ends the whole run.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qFatal("the view was not exposed");
        return *m_view;
    }

private slots:
    // Qt Test calls this after each test and each data row, also after a failed one, so no view or
    // window is left for the next.
    void cleanup() { m_view.reset(); }

    void appendKeepsExactText_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::newRow("hex chunks join without a gap")
            << QStringList{u"AB 02 "_s, u"FC "_s, u"41 00 42 "_s};
        // The CR has already been laid out as a complete break when the LF arrives, and the LF
        // must then join it.
        QTest::newRow("CR LF split over two chunks") << QStringList{u"abc\r"_s, u"\ndef"_s};
        QTest::newRow("mixed line breaks") << QStringList{u"one\r\ntwo\rthree\nfour"_s};
        QTest::newRow("empty chunks add nothing") << QStringList{u""_s, u"x"_s, u""_s};
        QTest::newRow("control and Windows-1252 characters")
            << QStringList{u"\x01\x1b\t\x7f"_s, u"\u20ac\u0081\u00ff"_s};
    }
    void appendKeepsExactText()
    {
        QFETCH(QStringList, chunks);
        ReceiveView &view = shownView();
        for (const QString &chunk : chunks)
            appendText(view, chunk);
        // Line breaks and control characters have to come back as they were sent, not normalised,
        // because the text is also what is copied and saved.
        QCOMPARE(view.text(), chunks.join(QString()));
        QCOMPARE(view.length(), chunks.join(QString()).size());
        const QString problem = rowsCoverText(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void clearEmptiesAndStartsOver()
    {
        ReceiveView &view = shownView();
        appendText(view, hexText(2000));
        // Puts the view away from its initial state, scrolled and with a selection, so that clear
        // has something to reset.
        view.scrollToRow(10);
        view.selectAll();
        // Created after selectAll, so the count covers the change made by clear and nothing
        // earlier.
        QSignalSpy selection(&view, &ReceiveView::selectionChanged);
        view.clear();
        QCOMPARE(view.text(), QString());
        // Even empty text has one row, so row 0 exists at any time and firstVisibleRow has
        // something to refer to.
        QCOMPARE(view.rowCount(), 1);
        QCOMPARE(view.firstVisibleRow(), 0);
        QVERIFY(!view.hasSelection());
        QCOMPARE(selection.count(), 1);
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
        appendText(view, u"after\r\n"_s);
        QCOMPARE(rowTexts(view), (QStringList{u"after"_s, u""_s}));
    }

    void lineBreaksStartRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("CR LF, LF and CR")
            << u"a\r\nb\nc\rd"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("break at the end opens an empty row")
            << u"abc\r\n"_s << QStringList{u"abc"_s, u""_s};
        // Two breaks make three rows: one before, one between and one after them.
        QTest::newRow("blank lines") << u"\r\n\r\n"_s << QStringList{u""_s, u""_s, u""_s};
        // The second CR belongs to the LF behind it, so there are two breaks here, not three, and
        // one empty row between a and b.
        QTest::newRow("CR then CR LF") << u"a\r\r\nb"_s << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("LF then CR is two breaks")
            << u"a\n\rb"_s << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("empty text has one row") << QString() << QStringList{u""_s};
    }
    void lineBreaksStartRows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        ReceiveView &view = shownView();
        view.clear();
        appendText(view, text);
        QCOMPARE(rowTexts(view), rows);
        // Arriving one character at a time, as a slow line delivers it.
        view.clear();
        // Appending in single characters separates every CR from its LF. The CR opens a row at
        // once, and the LF must be added to the break without opening a second one.
        for (QChar c : text)
            appendText(view, QStringView(&c, 1));
        QCOMPARE(rowTexts(view), rows);
    }

    void hexTextWrapsBetweenTokens()
    {
        ReceiveView &view = shownView(200, 160);
        appendText(view, hexText(600));
        // Accepts a row only if it consists of complete tokens, each with its space. A row that
        // began with the second digit of a token, or with a space, would fail.
        static const QRegularExpression wholeTokens(u"^([0-9A-F]{2} )+$"_s);
        // Several widths, so that the character that overflows falls at the
        // start of a token for some and inside a token for others.
        for (int width = 150; width <= 260; width += 5) {
            view.resize(width, 160);
            // Makes sure that the text really wraps at this width; with a few rows the checks
            // below would prove little.
            QVERIFY(view.rowCount() > 20);
            QString problem = rowsCoverText(view);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            problem = rowsFitWidth(view);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            for (const QString &row : rowTexts(view))
                QVERIFY2(wholeTokens.match(row).hasMatch(), qPrintable(row));
        }
    }

    void unbrokenRunBreaksAnywhere()
    {
        // Narrow enough for 500 wide letters to take many rows. The run has no space, so the
        // wrapping has to fall back on breaking between two letters.
        ReceiveView &view = shownView(120, 160);
        const QString run(500, u'W');
        appendText(view, u"ab "_s + run + u" cd"_s);
        const QStringList rows = rowTexts(view);
        QVERIFY(rows.size() > 5);
        QCOMPARE(rows.first(), u"ab "_s); // the run starts on a row of its own
        // What is left of the run does not keep the last row to itself: the space and the short
        // word follow it there.
        QVERIFY2(rows.last().endsWith(u"W cd"_s), qPrintable(rows.last()));
        QString problem = rowsCoverText(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = rowsFitWidth(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Rows inside the run must be full: one more W would not have fitted. The first row ends
        // before the run and the last ones may be short, so the loop leaves out the first and the
        // last two.
        for (int r = 1; r + 2 < rows.size(); ++r)
            QVERIFY2(textWidth(view, rows[r] + u'W') > view.viewport()->width() - kSlack,
                     qPrintable(rows[r]));
    }

    // Wrapping only the new text must give the same rows as wrapping all of
    // it, also across the first character that is not Latin-1 (the euro sign,
    // byte 80 in Windows-1252), from which the text is kept as UTF-16.
    void appendingWrapsLikeWholeText()
    {
        QString text;
        // Each round mixes what can go wrong at a chunk border: hex tokens, a run that grows from
        // 0 to 39 letters, a CR LF pair put together from two literals, and words. The euro sign
        // comes in the middle, so there is plenty of text before and after the switch to UTF-16.
        for (int i = 0; i < 40; ++i)
            text += hexText(37, i) + u"reply\r\n"_s + QString(i, u'x') + u"\r"_s +
                    u"\nsome words of a line that wraps\n"_s + (i == 20 ? u"\u20ac"_s : QString());
        ReceiveView &view = shownView(180, 160);
        // The reference: same size, same text, but laid out from one append. The sizes must match,
        // because the rows depend on the width.
        ReceiveView whole;
        whole.resize(view.size());
        whole.show();
        appendText(whole, text);
        // A fixed seed gives the same chunks in each run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (qsizetype at = 0; at < text.size();) {
            // The upper bound is exclusive, so chunks have 1 to 59 characters, cut to what is left
            // at the end. At least one character is taken each time, so the loop ends.
            const qsizetype n = std::min<qsizetype>(random.bounded(1, 60), text.size() - at);
            appendText(view, QStringView(text).mid(at, n));
            at += n;
        }
        QCOMPARE(view.text(), text);
        // Compared before the spans because a differing count makes a much shorter failure message
        // than two long lists.
        QCOMPARE(view.rowCount(), whole.rowCount());
        QCOMPARE(spans(view), spans(whole));
        const QString problem = rowsCoverText(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void resizeRewrapsAndKeepsTopInView()
    {
        ReceiveView &view = shownView(300, 160);
        appendText(view, hexText(3000));
        const int wideRows = view.rowCount();
        view.scrollToRow(40);
        // Remembered as a character offset, since row numbers mean something else after the
        // rewrap.
        const qsizetype topOffset = view.rowSpan(40).begin;
        view.resize(160, 160);
        QVERIFY(view.rowCount() > wideRows);
        const ReceiveView::RowSpan top = view.rowSpan(view.firstVisibleRow());
        // The row now on top has to contain the character that was at the top left before. It need
        // not begin with it, because the narrower rows break at other places.
        QVERIFY(top.begin <= topOffset && topOffset < top.end);
        QString problem = rowsFitWidth(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = rowsCoverText(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void appendFollowsTheEndInView()
    {
        ReceiveView &view = shownView();
        QScrollBar *bar = view.verticalScrollBar();
        for (int i = 0; i < 40; ++i) {
            // The stray digit has no space after it, so the next chunk continues its token: "4"
            // and then "01 " become "401 ". The last row therefore has to be wrapped again, not
            // just added to.
            appendText(view, hexText(37, i) + u"4"_s); // ends inside a token
            QCOMPARE(view.firstVisibleRow(), bar->maximum());
        }
        QVERIFY(bar->maximum() > 20);
        // The last row is in view and the caret has stayed at the start.
        QCOMPARE(view.firstVisibleRow() + bar->pageStep(), view.rowCount());
        QCOMPARE(view.cursorPosition(), 0);
        QVERIFY(!view.hasSelection());
    }

    void appendLeavesScrolledOrSelectedViewAlone_data()
    {
        QTest::addColumn<int>("topRow"); // -1: the last page
        QTest::addColumn<bool>("select");
        QTest::newRow("scrolled to the top") << 0 << false;
        QTest::newRow("scrolled to the middle") << 30 << false;
        QTest::newRow("a selection in the middle") << 30 << true;
        QTest::newRow("a selection with the end in view") << -1 << true;
    }
    void appendLeavesScrolledOrSelectedViewAlone()
    {
        QFETCH(int, topRow);
        QFETCH(bool, select);
        ReceiveView &view = shownView();
        // The text ends in half a token, "4", which the first append completes to "42". Each
        // append thus changes the last existing row as well as adding new ones.
        appendText(view, hexText(1500) + u"41 4"_s);
        QScrollBar *bar = view.verticalScrollBar();
        view.scrollToRow(topRow < 0 ? bar->maximum() : topRow);
        // Replaces the -1 of the last data row with the real row number, which the checks below
        // need.
        topRow = view.firstVisibleRow();
        const int maximum = bar->maximum();
        // The first argument is the anchor and the second the caret. With 50 and 20 the selection
        // runs from 20 to 50 with the caret at its start; with 20 and 20 there is a caret and no
        // selection.
        view.setSelection(select ? 50 : 20, 20);
        const auto visible = spans(view).mid(topRow, 5);
        QSignalSpy selection(&view, &ReceiveView::selectionChanged);

        for (int i = 0; i < 20; ++i)
            appendText(view, u"2 "_s + hexText(100) + u"4"_s);

        QCOMPARE(view.firstVisibleRow(), topRow);
        QCOMPARE(bar->value(), topRow);
        // Shows that the text really grew by more rows, so that staying in place means something.
        QVERIFY(bar->maximum() > maximum);
        QCOMPARE(view.selectionStart(), 20);
        QCOMPARE(view.selectionEnd(), select ? 50 : 20);
        QCOMPARE(view.cursorPosition(), 20);
        QCOMPARE(selection.count(), 0);
        // The rows in view still start where they did.
        const auto after = spans(view).mid(topRow, visible.size());
        // Only the starts are compared: when the end is in view, the last row may become longer as
        // its half token is completed.
        for (int i = 0; i < visible.size(); ++i)
            QCOMPARE(after[i].first, visible[i].first);
    }

    void scrollingBackToTheEndFollowsAgain()
    {
        ReceiveView &view = shownView();
        QScrollBar *bar = view.verticalScrollBar();
        appendText(view, hexText(1500));
        QCOMPARE(view.firstVisibleRow(), bar->maximum());
        // The keys below act on the view as the user's keyboard would, so it takes the focus
        // first.
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_PageUp);
        // One page up is enough to stop following: the view now has to stay on this row while text
        // arrives.
        const int readingAt = view.firstVisibleRow();
        QVERIFY(readingAt < bar->maximum());
        appendText(view, hexText(300));
        QCOMPARE(view.firstVisibleRow(), readingAt);

        QTest::keyClick(&view, Qt::Key_End);
        appendText(view, hexText(300));
        QCOMPARE(view.firstVisibleRow(), bar->maximum());
        QCOMPARE(view.firstVisibleRow() + bar->pageStep(), view.rowCount());

        // Letting go of a selection at the end follows again too.
        view.setSelection(10, 20);
        appendText(view, hexText(300));
        QVERIFY(view.firstVisibleRow() < bar->maximum());
        view.scrollToRow(bar->maximum());
        // Anchor and caret in the same place drop the selection. Following needs both conditions,
        // the end in view and no selection, so the line above scrolls to the end first.
        view.setSelection(20, 20);
        appendText(view, hexText(300));
        QCOMPARE(view.firstVisibleRow(), bar->maximum());
    }

    void selectionAndCopy()
    {
        ReceiveView &view = shownView();
        appendText(view, u"AB 02 FC\r\nline two\r\n"_s);
        // Selected backwards, caret before anchor; start and end still come out in order.
        // Characters 3 to 7 of "AB 02 FC" are "02 F".
        view.setSelection(7, 3);
        QCOMPARE(view.selectionStart(), 3);
        QCOMPARE(view.selectionEnd(), 7);
        QCOMPARE(view.selectedText(), u"02 F"_s);
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"02 F"_s);

        view.setFocus();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.selectedText(), view.text());
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"AB 02 FC\r\nline two\r\n"_s);

        view.setSelection(200, -5); // clamped to the text
        QCOMPARE(view.selectionStart(), 0);
        QCOMPARE(view.selectionEnd(), view.length());
    }

    void selectionIsPainted()
    {
        ReceiveView &view = shownView();
        appendText(view, hexText(200));
        const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
        // Counts pixels of exactly the highlight colour. The conversion to RGB32 makes all pixels
        // opaque, as the palette value is, so the two can be compared as plain numbers.
        auto highlighted = [&] {
            const QImage image =
                view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixel(x, y) == highlight;
            return count;
        };
        // Zero without a selection shows that nothing else in the view uses this colour, so the
        // count below can come only from the selection.
        QCOMPARE(highlighted(), 0);
        view.selectAll();
        QVERIFY(highlighted() > 1000);
    }

    void mouseSelects()
    {
        ReceiveView &view = shownView(200, 160);
        appendText(view, hexText(300));
        QWidget *viewport = view.viewport();
        // One pixel right and two down puts the point inside the character's left half, so the
        // mouse hits the position before the character and not the one after it.
        const QPoint start = view.characterRect(0).topLeft().toPoint() + QPoint(1, 2);
        // One token into the third row, so the drag crosses two wraps and ends away from a row
        // start.
        const qsizetype target = view.rowSpan(2).begin + 3;
        const QPoint end = view.characterRect(target).topLeft().toPoint() + QPoint(1, 2);

        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        QCOMPARE(view.selectionStart(), 0);
        QCOMPARE(view.selectionEnd(), target);

        const qsizetype further = view.rowSpan(4).begin;
        // Shift keeps the anchor of the drag, character 0, and moves just the other end. Without
        // it the click would begin anew.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                          view.characterRect(further).topLeft().toPoint() + QPoint(1, 2));
        QCOMPARE(view.selectedText(), view.text().left(further));

        // A double click picks the token under the mouse.
        const QPoint onToken = view.characterRect(7).center().toPoint();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, onToken);
        QCOMPARE(view.selectedText(), view.text().mid(6, 2));
    }

    void contextMenuOffersEveryAction()
    {
        ReceiveView &view = shownView();
        appendText(view, u"AB 02 FC "_s);
        const QPoint inside(20, 10);
        QContextMenuEvent atMouse(QContextMenuEvent::Mouse, inside,
                                  view.viewport()->mapToGlobal(inside));

        QStringList offered;
        QStringList names;
        // Set up before the event is sent, since sendEvent may not return until the menu is
        // closed.
        answerContextMenu(u"Select All"_s, &offered, &names);
        QApplication::sendEvent(view.viewport(), &atMouse);
        // Keeps the event loop running until the result is there, so the test works whether the
        // menu has already been answered at this point or not.
        QTRY_COMPARE(view.selectedText(), view.text());
        // The list is taken before the action runs, so Copy is still disabled here: nothing was
        // selected when the menu opened.
        QCOMPARE(offered, (QStringList{u"Copy (disabled)"_s, u"Select All"_s, u"Save As\u2026"_s,
                                       u"Clear"_s}));
        QCOMPARE(names, (QStringList{u"Copy"_s, u"Select All"_s, u"Save As\u2026"_s, u"Clear"_s}));

        view.setSelection(3, 5);
        // The answerer appends to the list, so the items of the previous menu have to go first.
        offered.clear();
        answerContextMenu(u"Copy"_s, &offered);
        QApplication::sendEvent(view.viewport(), &atMouse);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"02"_s);
        QCOMPARE(offered,
                 (QStringList{u"Copy"_s, u"Select All"_s, u"Save As\u2026"_s, u"Clear"_s}));

        // The menu key opens the same menu.
        view.clear();
        view.setFocus();
        offered.clear();
        // An empty name chooses nothing: the menu is listed and closed. With no text in the view
        // all four actions have to be disabled.
        answerContextMenu(QString(), &offered);
        pressMenuKey(&view);
        QTRY_COMPARE(offered, (QStringList{u"Copy (disabled)"_s, u"Select All (disabled)"_s,
                                           u"Save As\u2026 (disabled)"_s, u"Clear (disabled)"_s}));
    }

    void clearInTheMenuAsksTheOwner()
    {
        ReceiveView &view = shownView();
        appendText(view, hexText(100));
        QSignalSpy asked(&view, &ReceiveView::clearRequested);
        // The test plays the owner here. The menu item reports a request through the signal, and
        // it is this connection that turns it into a clear.
        connect(&view, &ReceiveView::clearRequested, &view, &ReceiveView::clear);
        QStringList offered;
        answerContextMenu(u"Clear"_s, &offered);
        view.setFocus();
        pressMenuKey(&view);
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(view.text(), QString());
    }

    void saveAsWritesTheTextAsBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("hex text stays hex text")
            << u"AB 02 FC 41 00 "_s << QByteArray("AB 02 FC 41 00 ");
        // The euro sign goes out as byte 80 and U+0081 as byte 81, so text that arrived in plain
        // mode is saved as the bytes it came from, not as UTF-8.
        QTest::newRow("plain text gives back the bytes received")
            << u"A\r\n\u20ac\u0081\u00ff\x01"_s << QByteArray("A\r\n\x80\x81\xff\x01");
    }
    void saveAsWritesTheTextAsBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"capture.txt"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than either new content, so bytes left over from the old file would show in the
        // comparison.
        old.write("an older, longer capture that the save replaces");
        old.close();

        ReceiveView &view = shownView();
        appendText(view, text);
        int asked = 0;
        // Takes the place of the file dialog. The lambda refers to local variables, which is fine
        // as long as the save runs within this test. Returning no target means no save, so a wrong
        // parent shows up as unchanged file content.
        view.setSaveFileChooser([&](QWidget *parent) -> std::optional<ReceiveView::SaveTarget> {
            ++asked;
            if (parent != &view)
                return std::nullopt;
            return ReceiveView::SaveTarget{path, ReceiveView::SaveFormat::Text};
        });
        QStringList offered;
        answerContextMenu(u"Save As\u2026"_s, &offered);
        view.setFocus();
        pressMenuKey(&view);
        QTRY_COMPARE(asked, 1);
        QCOMPARE(fileBytes(path), bytes);
        // The capture is the sole file in the folder, so nothing temporary is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"capture.txt"_s});
    }

    void saveAsFailureSaysWhyAndKeepsTheText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // The %1 is filled in with the temporary folder at run time, so this row tries to save
        // onto the folder itself.
        QTest::newRow("a directory") << u"%1"_s << u"directory"_s;
        QTest::newRow("a folder that does not exist")
            << u"%1/missing/capture.txt"_s << u"No such file or directory"_s;
        QTest::newRow("a folder that is a file")
            << u"%1/file/capture.txt"_s << u"Not a directory"_s;
    }
    void saveAsFailureSaysWhyAndKeepsTheText()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        path = path.arg(dir.path());
        // Gives the third data row a file where its path needs a folder. It exists for the other
        // rows too, which is why the listing at the end expects just this name.
        QFile file(dir.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ReceiveView &view = shownView();
        appendText(view, u"AB 02 FC "_s);
        view.setSaveFileChooser([&](QWidget *) { return ReceiveView::SaveTarget{path}; });

        // The error box is modal and would block saveAs, so the answerer has to be in place first.
        // It closes the box and keeps what was shown.
        rfid::test::ModalAnswerer answerer;
        answerer.answerBoxes();
        view.saveAs();
        QCOMPARE(answerer.boxes().size(), 1);
        const rfid::test::BoxSeen box = answerer.boxes().first();
        QCOMPARE(box.title, u"Error"_s);
        QCOMPARE(box.buttons, QStringList{u"OK"_s});
        QVERIFY(!box.hasIcon);
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
        QVERIFY2(box.informativeText.contains(reason, Qt::CaseInsensitive),
                 qPrintable(box.informativeText));
        QVERIFY(box.informativeText.size() > 40); // a reason, not just the closing line
        QCOMPARE(view.text(), u"AB 02 FC "_s);
        // A failed save must not leave a new file or a temporary one behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"file"_s});
    }

    void typingChangesNothing()
    {
        ReceiveView &view = shownView();
        appendText(view, u"AB 02\r\n"_s);
        // Known content that serves two checks: Ctrl+V must not put it into the view, and Ctrl+X
        // must not replace it with the selected "AB".
        QGuiApplication::clipboard()->setText(u"pasted"_s);
        view.setFocus();
        view.setSelection(0, 2);
        QTest::keyClicks(&view, u"xyz"_s);
        for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Space})
            QTest::keyClick(&view, key);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(view.text(), u"AB 02\r\n"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"pasted"_s);
    }

    void keysScroll()
    {
        ReceiveView &view = shownView();
        appendText(view, hexText(2000));
        QScrollBar *bar = view.verticalScrollBar();
        // Page Down from the top has to find a full page below it. In a shorter text it would stop
        // at the end and the exact row numbers below would not hold.
        QVERIFY(bar->maximum() > 2 * bar->pageStep());
        QCOMPARE(view.firstVisibleRow(), bar->maximum()); // followed the text
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.firstVisibleRow(), 0);
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.firstVisibleRow(), bar->pageStep());
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.firstVisibleRow(), bar->pageStep() + 1);
        // Up takes back the single row, so Page Up lands on row 0 exactly.
        QTest::keyClick(&view, Qt::Key_Up);
        QTest::keyClick(&view, Qt::Key_PageUp);
        QCOMPARE(view.firstVisibleRow(), 0);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.firstVisibleRow(), bar->maximum());
        // The last row is in view at the bottom.
        QCOMPARE(bar->maximum(), view.rowCount() - bar->pageStep());
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.firstVisibleRow(), 0);
    }

    void selectionAndCopyAcrossPages()
    {
        // A budget of 2 KiB: most of these bytes are in the temporary file.
        ReceiveView &view =
            shownView(240, 160, std::make_unique<rfid::widgets::PagedByteStore>(2048));
        QString expected;
        QByteArray bytes;
        // Zero bytes are spread through the data because plain mode shows no character for them.
        // In plain pieces the character offset therefore falls behind the byte offset.
        for (int i = 0; i < 6000; ++i)
            bytes += char(i % 251 == 0 ? 0 : (i * 7) & 0xFF);
        for (qsizetype at = 0; at < bytes.size(); at += 1000) {
            const QByteArray piece = bytes.mid(at, 1000);
            // Pieces take turns, hex first, so the text changes three times from three characters
            // per byte to at most one. Finding a character then needs the start of its piece, not
            // a single factor.
            const bool hex = (at / 1000) % 2 == 0;
            view.append(piece, hex ? ReceiveMode::Hex : ReceiveMode::Plain);
            for (const char b : piece) {
                if (hex)
                    expected += QString::asprintf("%02X ", uchar(b));
                else if (b != 0)
                    expected += rfid::core::CodePage::toChar(uchar(b));
            }
        }
        QCOMPARE(view.length(), expected.size());
        // Starts inside a token, at the second digit of byte 233, and ends in the last piece,
        // which is plain. The selection thus crosses all six pieces; its length is the size less
        // 700 and 900.
        view.setSelection(700, expected.size() - 900);
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.mid(700, expected.size() - 1600));
        QCOMPARE(view.text(), expected);
        const QString problem = rowsCoverText(view);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void temporaryFileFailureIsSaidOnceAndLosesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(u"missing"_s);
        // The folder for the temporary file does not exist, so the bytes beyond the budget cannot
        // be moved out of memory.
        ReceiveView &view =
            shownView(240, 160, std::make_unique<rfid::widgets::PagedByteStore>(2048, missing));
        QByteArray sent;
        // 20,000 bytes in 40 appends against a budget of 2048, so the failure has many chances to
        // be reported again.
        for (int i = 0; i < 40; ++i) {
            const QByteArray piece(500, char(i));
            view.append(piece, ReceiveMode::Hex);
            sent += piece;
        }
        // The box does not hold up the appends, so it is looked for afterwards among the visible
        // windows.
        QList<QMessageBox *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                boxes << box;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->windowTitle(), u"Error"_s);
        QVERIFY2(boxes.first()->informativeText().contains(missing),
                 qPrintable(boxes.first()->informativeText()));
        boxes.first()->accept();
        // The bytes that could not be moved out are still there: 60,000 characters, the last piece
        // being 39, which is 27 in hex.
        QCOMPARE(view.length(), 3 * sent.size());
        QCOMPARE(view.text(view.length() - 6, view.length()), u"27 27 "_s);
        QCOMPARE(view.text(0, 6), u"00 00 "_s);
    }

    // A save that fails part way (a file size limit, its signal ignored, as
    // a disk that fills up): the old file stays byte for byte, no temporary
    // file is left beside it, and the reason is the system's.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("bytes");
        QTest::newRow("bytes") << true;
        QTest::newRow("text") << false;
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(bool, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"capture.bin"_s);
        const QByteArray old(3000, 'o');
        QVERIFY(writeFile(path, old));
        ReceiveView &view =
            shownView(240, 160, std::make_unique<rfid::widgets::PagedByteStore>(2048));
        // Filled before the limit is set, because the limit holds for the whole process and would
        // also stop the store's own temporary file.
        view.append(QByteArray(9000, 'n'), ReceiveMode::Plain);
        rlimit oldLimit{};
        ::getrlimit(RLIMIT_FSIZE, &oldLimit);
        // By default this signal ends the process. When it is ignored, the write fails with an
        // error that the save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Above the 3000 bytes of the old file and below the 9000 of the new one, so the save
        // starts well and fails on the way. The hard limit stays, which allows the old limit to be
        // put back.
        const rlimit limit{5000, oldLimit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString reason;
        const bool saved = view.saveTo(
            {path, bytes ? ReceiveView::SaveFormat::Bytes : ReceiveView::SaveFormat::Text},
            &reason);
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        // Limit and signal are restored before the first check: a failing check leaves the
        // function at once, and the tests after it would run under the limit.
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved);
        QVERIFY2(reason.contains(u"large"), qPrintable(reason));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"capture.bin"_s});
    }

    // Cancel in the progress box of a long save: the old file stays byte for
    // byte, no temporary file is left beside it, and no other box comes (a
    // cancel is not a failure).
    void cancelledSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("bytes");
        QTest::newRow("bytes") << true;
        QTest::newRow("text") << false;
    }
    void cancelledSaveKeepsTheOldFile()
    {
        QFETCH(bool, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"capture.bin"_s);
        const QByteArray old(3000, 'o');
        QVERIFY(writeFile(path, old));
        // 32 MiB as bytes and 96 MiB as hex text, none of it held in memory.
        auto store = std::make_unique<SlowStore>(512 * SyntheticStore::kPage);
        // The view takes over the store in the next line; this plain pointer is kept for setSlow
        // and is valid while the view lives.
        SlowStore *slowStore = store.get();
        ReceiveView &view = shownView(240, 160, std::move(store), ReceiveMode::Hex);
        slowStore->setSlow(true);
        view.setSaveFileChooser([&](QWidget *) {
            return ReceiveView::SaveTarget{path, bytes ? ReceiveView::SaveFormat::Bytes
                                                       : ReceiveView::SaveFormat::Text};
        });
        QList<QWidget *> progressBoxes;
        QStringList otherBoxes;
        QTimer poll;
        poll.setInterval(10);
        // Runs while saveAs is at work, from the events handled during the save, and so plays the
        // user who presses Cancel.
        connect(&poll, &QTimer::timeout, &view, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *progress = qobject_cast<QProgressDialog *>(w)) {
                    // The same box is seen again at later ticks until it is gone; it is counted
                    // and cancelled once.
                    if (!progressBoxes.contains(progress)) {
                        progressBoxes << progress;
                        progress->cancel();
                    }
                } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    // Noted for the check below and closed, so that an unexpected box fails the
                    // test and does not hang it.
                    otherBoxes << box->text();
                    box->accept();
                }
            }
        });
        poll.start();
        view.saveAs();
        poll.stop();
        QCOMPARE(progressBoxes.size(), 1);
        QCOMPARE(otherBoxes, QStringList());
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"capture.bin"_s});
    }

    void saveAsWritesTheReceivedBytes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"capture.bin"_s);
        ReceiveView &view =
            shownView(240, 160, std::make_unique<rfid::widgets::PagedByteStore>(2048));
        QByteArray sent;
        // Every fifth byte is zero. Plain mode shows no character for it, so a file made from the
        // shown text would be shorter than what was sent.
        for (int i = 0; i < 9000; ++i)
            sent += char(i % 5 == 0 ? 0 : i & 0xFF);
        // One part in each mode: the saved bytes must not depend on how they were displayed.
        view.append(sent.first(4000), ReceiveMode::Plain);
        view.append(sent.sliced(4000), ReceiveMode::Hex);
        view.setSaveFileChooser([&](QWidget *) {
            return ReceiveView::SaveTarget{path, ReceiveView::SaveFormat::Bytes};
        });
        view.saveAs();
        QCOMPARE(fileBytes(path), sent);
    }

    // More than 2^31 characters (750 million bytes as hex text), from a store
    // that computes them: scrolling, the scroll bar, selection, copy and the
    // accessible text keep working, and every offset is right.
    void textOverTwoBillionCharacters()
    {
        constexpr qint64 kBytes = 750'000'000;
        ReceiveView &view =
            shownView(316, 256, std::make_unique<SyntheticStore>(kBytes), ReceiveMode::Hex);
        const qint64 n = view.length();
        QCOMPARE(n, 3 * kBytes);
        QVERIFY(n > std::numeric_limits<int>::max());
        QScrollBar *bar = view.verticalScrollBar();
        // 2.25 billion characters in more than 40 million rows is at most 56 characters a row,
        // which shows that the text is wrapped at this width.
        QVERIFY(view.rowCount() > 40'000'000);
        QVERIFY(bar->maximum() < view.rowCount()); // the bar moves in proportion

        // The middle, by the scroll bar, and the end, by the keyboard.
        bar->setValue(bar->maximum() / 2);
        const qint64 middle = view.firstVisibleRow();
        // One step of the bar may stand for many rows, so the middle is met only roughly; a
        // thousandth of the rows is allowed.
        QVERIFY(std::abs(middle - view.rowCount() / 2) < view.rowCount() / 1000);
        const ReceiveView::RowSpan top = view.rowSpan(middle);
        QCOMPARE(top.begin % 3, 0);
        // The expected text is computed from the offset alone, so a row shifted by even one byte
        // would differ.
        QCOMPARE(view.text(top.begin, top.end), syntheticHex(top.begin, top.end));
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.firstVisibleRow() + bar->pageStep(), view.rowCount());
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(view.rowSpan(view.rowCount() - 1).end, n);
        // The keyboard moves by exactly one row, although a step of the bar is too coarse to
        // express that.
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.firstVisibleRow() + bar->pageStep(), view.rowCount() - 1);
        QTest::keyClick(&view, Qt::Key_Down);
        const QImage shot = view.viewport()->grab().toImage();
        QVERIFY(!shot.isNull());

        // A drag over the last rows selects what is under the mouse.
        QWidget *viewport = view.viewport();
        const qint64 from = view.rowSpan(view.rowCount() - 3).begin;
        const QPoint start = view.characterRect(from).topLeft().toPoint() + QPoint(1, 2);
        // The start of the last token but one, so the drag ends short of the end of the text.
        const QPoint end = view.characterRect(n - 6).topLeft().toPoint() + QPoint(1, 2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        QCOMPARE(view.selectionStart(), from);
        QCOMPARE(view.selectionEnd(), n - 6);
        QCOMPARE(view.selectedText(), syntheticHex(from, n - 6));

        // The accessible text is a window of INT_MAX characters around the caret.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&view);
        QAccessibleTextInterface *text = iface->textInterface();
        QCOMPARE(text->characterCount(), std::numeric_limits<int>::max());
        const int caret = text->cursorPosition();
        // The window ends with the text here, so it begins at 2,250,000,000 less 2,147,483,647,
        // which is 102,516,353. Adding that to an accessible offset gives the offset in the view.
        QCOMPARE(qint64(caret) + (n - std::numeric_limits<int>::max()), view.cursorPosition());
        QCOMPARE(text->text(caret, caret + 6), view.text(n - 6, n));
        int s = -1;
        int e = -1;
        // Two before the caret is n - 8 in the view, a position that int cannot hold; the reported
        // range stays within the window.
        QCOMPARE(text->textAtOffset(caret - 2, QAccessible::CharBoundary, &s, &e),
                 syntheticHex(n - 8, n - 7));
        QCOMPARE(std::pair(s, e), std::pair(caret - 2, caret - 1));
        text->setSelection(0, caret - 3, caret - 1);
        QCOMPARE(view.selectionStart(), n - 9);
        QCOMPARE(view.selectionEnd(), n - 7);

        // Select All works; copying 2.25 billion characters does not, and says why.
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.selectionEnd() - view.selectionStart(), n);
        // Known content, so that the last clipboard check can tell a refused copy from one that
        // emptied or partly filled the clipboard.
        QGuiApplication::clipboard()->setText(u"before"_s);
        rfid::test::ModalAnswerer answerer;
        answerer.answerBoxes();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(answerer.boxes().size(), 1);
        const rfid::test::BoxSeen box = answerer.boxes().first();
        // The box names the size in the user's number format and offers saving as the way to get
        // the text out.
        QVERIFY2(box.text.contains(QLocale().toString(n)), qPrintable(box.text));
        QVERIFY(box.buttons.contains(u"Save As\u2026"_s));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);

        // New bytes still land at the end.
        view.setSelection(0, 0);
        QTest::keyClick(&view, Qt::Key_End);
        view.append(QByteArray("\xAB\x02\xFC"), ReceiveMode::Hex);
        QCOMPARE(view.text(n, view.length()), u"AB 02 FC "_s);
        QCOMPARE(view.firstVisibleRow() + bar->pageStep(), view.rowCount());
    }

    void accessibleText()
    {
        ReceiveView &view = shownView(400, 160);
        view.setAccessibleName(u"Receive Area"_s);
        // Asked for while the view is still empty; the same interface then has to report text that
        // arrives later.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().readOnly);
        QVERIFY(iface->state().multiLine);
        QCOMPARE(iface->text(QAccessible::Name), u"Receive Area"_s);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 0);

        appendText(view, u"AB 02\r\nline two"_s);
        // "AB 02" with its CR LF is 7 characters and "line two" is 8, so both characters of the
        // line break count.
        QCOMPARE(text->characterCount(), 15);
        QCOMPARE(text->text(0, 15), view.text());
        QCOMPARE(iface->text(QAccessible::Value), view.text());

        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(9, QAccessible::LineBoundary, &start, &end), u"line two"_s);
        QCOMPARE(std::pair(start, end), std::pair(7, 15));
        // A line includes the break that ends it, while a word, in the next check, comes without
        // the space after it.
        QCOMPARE(text->textAtOffset(1, QAccessible::LineBoundary, &start, &end), u"AB 02\r\n"_s);
        QCOMPARE(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), u"AB"_s);
        QCOMPARE(text->textAfterOffset(1, QAccessible::LineBoundary, &start, &end), u"line two"_s);
        // The character before offset 9 is the one at 8, so the range reported is 8 to 9.
        QCOMPARE(text->textBeforeOffset(9, QAccessible::CharBoundary, &start, &end), u"i"_s);
        QCOMPARE(std::pair(start, end), std::pair(8, 9));

        QCOMPARE(text->selectionCount(), 0);
        // The first argument is the number of the selection. The view has one at most, so it is 0.
        text->setSelection(0, 3, 5);
        QCOMPARE(view.selectedText(), u"02"_s);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(3, 5));

        // A point on a character leads back to that character.
        const QRect onL = text->characterRect(7);
        QVERIFY(onL.width() > 0 && onL.height() > 0);
        // One pixel inside the left edge and at half height, clear of the neighbouring characters
        // and rows, so the answer has to be 7 exactly.
        QCOMPARE(text->offsetAtPoint(onL.topLeft() + QPoint(1, onL.height() / 2)), 7);
    }
};

// Makes a main function with a QApplication, which widgets need, and runs the slots. The class is
// defined in a source file, so its generated meta-object code is included after it.
QTEST_MAIN(TestReceiveView)
#include "tst_receiveview.moc"
