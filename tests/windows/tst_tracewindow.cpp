#include "Modal.h"
#include "windows/trace/TraceWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using rfid::core::TraceLog;
using rfid::core::decoder::Direction;
using rfid::test::ModalAnswerer;
using rfid::windows::TraceWindow;

namespace {

// Entry n is the command 04 written at n ms, so a line tells which entry it
// is. (Bytes read one a millisecond would be one run of stray bytes.)
void recordCommands(TraceWindow &window, int from, int count)
{
    for (int n = from; n < from + count; ++n)
        window.log().record(n, Direction::ToModule, QByteArray::fromHex("04"));
}

QString lineAt(int ms)
{
    return QStringLiteral("%1 ms  ->  04  CheckListMode").arg(ms, 7);
}

// The entry shown in the list's top row.
QString topLine(const TraceWindow &window)
{
    return window.lineList->indexAt(QPoint(2, 2)).data().toString();
}

QString bottomLine(const TraceWindow &window)
{
    const QWidget *viewport = window.lineList->viewport();
    const QModelIndex last = window.log().index(window.log().rowCount() - 1);
    return viewport->rect().intersects(window.lineList->visualRect(last)) ? last.data().toString()
                                                                          : QString();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestTraceWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void followsNewLinesAtTheEnd();
    void scrolledUpStaysOnItsLines();
    void saysHowManyWereDropped();
    void copySelectedOrAll();
    void clearEmptiesTheList();
    void saveAsReplacesTheFile();
    void saveAsFailureNamesFileAndReason_data();
    void saveAsFailureNamesFileAndReason();
    void saveAsCancelledWritesNothing();
    void saveThatFailsPartWayKeepsTheOldFile();

private:
    TraceWindow *m_window = nullptr;
};

void TestTraceWindow::init()
{
    m_window = new TraceWindow(TraceLog::Limits{1'000, 1 << 20});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestTraceWindow::cleanup()
{
    delete m_window;
}

void TestTraceWindow::followsNewLinesAtTheEnd()
{
    recordCommands(*m_window, 0, 200);
    QTRY_COMPARE(m_window->log().rowCount(), 200);
    QTRY_COMPARE(bottomLine(*m_window), lineAt(199));
    QVERIFY(m_window->isFollowingEnd());
    for (int batch = 0; batch < 5; ++batch) {
        recordCommands(*m_window, 200 + batch * 30, 30);
        QTRY_COMPARE(bottomLine(*m_window), lineAt(229 + batch * 30));
    }
}

void TestTraceWindow::scrolledUpStaysOnItsLines()
{
    recordCommands(*m_window, 0, 600);
    QTRY_COMPARE(bottomLine(*m_window), lineAt(599));
    m_window->lineList->scrollTo(m_window->log().index(100), QAbstractItemView::PositionAtTop);
    QCOMPARE(topLine(*m_window), lineAt(100));
    QVERIFY(!m_window->isFollowingEnd());

    recordCommands(*m_window, 600, 300);
    QTRY_COMPARE(m_window->log().rowCount(), 900);
    // The list lays out the new rows at its next turn of the event loop.
    QTRY_COMPARE(topLine(*m_window), lineAt(100));

    // Up to the limit of 1,000 nothing goes.
    recordCommands(*m_window, 900, 100);
    QTRY_COMPARE(m_window->log().rowCount(), 1'000);
    QTRY_COMPARE(topLine(*m_window), lineAt(100));
    // Past it the oldest 400 go, entry 100 with them: the view shows the
    // oldest line left, not the one that moved up into its row.
    recordCommands(*m_window, 1'000, 400);
    QTRY_COMPARE(m_window->log().dropped(), 400);
    QTRY_COMPARE(topLine(*m_window), lineAt(400));
    QVERIFY(bottomLine(*m_window).isEmpty());

    // Back at the end, it follows again.
    m_window->lineList->scrollToBottom();
    recordCommands(*m_window, 1'400, 10);
    QTRY_COMPARE(bottomLine(*m_window), lineAt(1'409));
}

void TestTraceWindow::saysHowManyWereDropped()
{
    recordCommands(*m_window, 0, 1);
    QTRY_COMPARE(m_window->countLabel->text(), u"1 line"_qs);
    recordCommands(*m_window, 1, 1'233);
    QTRY_COMPARE(m_window->countLabel->text(),
                 u"1,000 lines; 234 older dropped (the trace keeps the last 1,000)"_qs);
}

void TestTraceWindow::copySelectedOrAll()
{
    recordCommands(*m_window, 0, 5);
    QTRY_COMPARE(m_window->log().rowCount(), 5);
    QTest::mouseClick(m_window->copyButton, Qt::LeftButton);
    QString all;
    for (int ms = 0; ms < 5; ++ms)
        all += lineAt(ms) + u'\n';
    QCOMPARE(QApplication::clipboard()->text(), all);

    // Rows selected bottom-up are copied top-down; Ctrl+C in the list copies.
    auto *selection = m_window->lineList->selectionModel();
    selection->select(m_window->log().index(3), QItemSelectionModel::Select);
    selection->select(m_window->log().index(1), QItemSelectionModel::Select);
    m_window->lineList->setFocus();
    QTest::keyClick(m_window->lineList, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), lineAt(1) + u'\n' + lineAt(3) + u'\n');
}

void TestTraceWindow::clearEmptiesTheList()
{
    recordCommands(*m_window, 0, 1'100);
    QTRY_COMPARE(m_window->log().dropped(), 100);
    QTest::mouseClick(m_window->clearButton, Qt::LeftButton);
    QCOMPARE(m_window->log().rowCount(), 0);
    QCOMPARE(m_window->countLabel->text(), u"0 lines"_qs);
    recordCommands(*m_window, 5'000, 1);
    QTRY_COMPARE(bottomLine(*m_window), lineAt(5'000));
}

void TestTraceWindow::saveAsReplacesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"trace.txt"_qs);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10'000, 'x'));
        // Readable by others, as an earlier save or another tool left it.
        QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther));
    }
    recordCommands(*m_window, 0, 3);
    // Queued lines are saved too, without waiting for the event loop.
    m_window->setSaveFileChooser([&](QWidget *) { return path; });
    QTest::mouseClick(m_window->saveButton, Qt::LeftButton);
    QCOMPARE(contentOf(path), (lineAt(0) + u'\n' + lineAt(1) + u'\n' + lineAt(2) + u'\n').toUtf8());
    // Only the file itself is left: the temporary one is gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"trace.txt"_qs});
    // It holds the keys sent: its owner's alone.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
}

// A save that fails part way (a file size limit, its signal ignored, as a
// disk that fills up): the old file stays byte for byte, with no temporary
// file beside it, and the reason is the system's.
void TestTraceWindow::saveThatFailsPartWayKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"trace.txt"_qs);
    const QByteArray old(10'000, 'x');
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    recordCommands(*m_window, 0, 200);
    m_window->log().flush();
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2'000, oldLimit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    QString reason;
    const bool saved = m_window->saveTo(path, &reason);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!saved);
    QVERIFY2(reason.contains(u"large"), qPrintable(reason));
    QCOMPARE(contentOf(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"trace.txt"_qs});
}

void TestTraceWindow::saveAsFailureNamesFileAndReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder that does not exist")
        << u"missing/trace.txt"_qs << u"No such file or directory"_qs;
    QTest::newRow("a name taken by a folder") << u"taken"_qs << u"Is a directory"_qs;
}

void TestTraceWindow::saveAsFailureNamesFileAndReason()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"taken"_qs));
    const QString path = dir.filePath(name);
    recordCommands(*m_window, 0, 3);
    m_window->setSaveFileChooser([&](QWidget *) { return path; });
    ModalAnswerer boxes;
    boxes.answerBoxes();
    QTest::mouseClick(m_window->saveButton, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{u"The trace was not saved to %1."_qs.arg(path)});
    QCOMPARE(boxes.titles(), QStringList{u"Error"_qs});
    QVERIFY2(boxes.boxes().first().informativeText.contains(reason),
             qPrintable(boxes.boxes().first().informativeText));
    // Nothing half-written is left behind, and the list keeps its lines.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"taken"_qs});
    QCOMPARE(m_window->log().rowCount(), 3);
}

void TestTraceWindow::saveAsCancelledWritesNothing()
{
    QTemporaryDir dir;
    recordCommands(*m_window, 0, 3);
    bool asked = false;
    m_window->setSaveFileChooser([&](QWidget *) {
        asked = true;
        return QString();
    });
    ModalAnswerer boxes;
    boxes.answerBoxes();
    QTest::mouseClick(m_window->saveButton, Qt::LeftButton);
    QVERIFY(asked);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_MAIN(TestTraceWindow)
#include "tst_tracewindow.moc"
