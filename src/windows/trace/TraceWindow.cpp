/*
 * Shows the rows of a trace log in a list and lets the user clear, copy or save them. The log is
 * the list's model, and its signals drive the scrolling: the first about-to-change signal of a
 * flush records whether the list was at its end, a removal then shifts the view if it was not, and
 * the insertion closes the flush and scrolls down if it was. Copying and saving take their text
 * from the log, not from what the list paints. Settings are optional: until useSettings is called,
 * nothing is remembered.
 */
#include "windows/trace/TraceWindow.h"

#include "core/FileError.h"
#include "core/OutputFile.h"
#include "windows/shared/FontZoom.h"
#include "windows/shared/MessageBox.h"
#include "windows/shared/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace rfid::windows {
namespace {

// With uniform item sizes the list asks only the first row for its size, so
// every row is made as wide as the longest line a row shows: the horizontal
// scroll bar then reaches the end of any line.
class TraceLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width of a zero stands for any character because the list uses a fixed-pitch font.
        // It is taken from the option's metrics, so it grows and shrinks with the font of the
        // view.
        const int widest =
            option.fontMetrics.horizontalAdvance(u'0') * int(core::TraceLog::kShownChars + 4);
        size.setWidth(std::max(size.width(), widest));
        return size;
    }
};

} // namespace

// The log is created in the initializer list because the list view and the connections below need
// it; as a child of the window it is destroyed with it.
TraceWindow::TraceWindow(core::TraceLog::Limits limits, QWidget *parent)
    : QWidget(parent, Qt::Window), m_log(new core::TraceLog(limits, this))
{
    setObjectName(QStringLiteral("TraceWindow"));
    setWindowTitle(tr("Protocol trace"));
    resize(1000, 360);

    lineList = new QListView(this);
    lineList->setObjectName(QStringLiteral("traceList"));
    lineList->setAccessibleName(tr("Protocol trace"));
    lineList->setModel(m_log);
    // Every row is one line of one font: the view lays out only what shows,
    // however many rows there are.
    lineList->setUniformItemSizes(true);
    // A view does not take ownership of its delegate, so the list is also made its parent.
    lineList->setItemDelegate(new TraceLineDelegate(lineList));
    lineList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lineList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lineList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this mode one scroll bar step is one row, which rowsDropped() relies on when it
    // subtracts a row count from the bar's value.
    lineList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lineList->setTextElideMode(Qt::ElideNone);
    m_fontZoom = new FontZoom(this, {lineList});

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("traceCount"));
    clearButton = new QPushButton(tr("Clear"), this);
    clearButton->setObjectName(QStringLiteral("traceClear"));
    copyButton = new QPushButton(tr("Copy"), this);
    copyButton->setObjectName(QStringLiteral("traceCopy"));
    saveButton = new QPushButton(tr("Save As…"), this);
    saveButton->setObjectName(QStringLiteral("traceSaveAs"));
    saveButton->setAccessibleName(tr("Save As"));
    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("traceClose"));
    // saveButton is left out: its caption ends in an ellipsis, so it got an accessible name of its
    // own above.
    for (QPushButton *button : {clearButton, copyButton, closeButton})
        button->setAccessibleName(button->text());
    for (QPushButton *button : {clearButton, copyButton, saveButton, closeButton})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(countLabel, 1);
    buttons->addWidget(clearButton);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lineList, 1);
    layout->addLayout(buttons);

    connect(clearButton, &QPushButton::clicked, m_log, &core::TraceLog::clear);
    connect(copyButton, &QPushButton::clicked, this, &TraceWindow::copy);
    connect(saveButton, &QPushButton::clicked, this, &TraceWindow::saveAs);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The shortcut acts only while the list or a child of it has the focus.
    auto *copyKey = new QShortcut(QKeySequence::Copy, lineList, nullptr, nullptr,
                                  Qt::WidgetWithChildrenShortcut);
    connect(copyKey, &QShortcut::activated, this, &TraceWindow::copy);

    // A flush removes the oldest rows, then inserts the new ones.
    connect(m_log, &core::TraceLog::rowsAboutToBeRemoved, this, &TraceWindow::rowsChanging);
    connect(m_log, &core::TraceLog::rowsAboutToBeInserted, this, &TraceWindow::rowsChanging);
    connect(m_log, &core::TraceLog::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                // Only a removal at the top shifts the rows in view. With first at 0 the count is
                // last + 1: rows 0 to 4 are 5 rows.
                if (first == 0)
                    rowsDropped(last + 1);
            });
    connect(m_log, &core::TraceLog::rowsInserted, this, &TraceWindow::rowsCame);
    connect(m_log, &core::TraceLog::changed, this, &TraceWindow::showCount);
    // Fills the label for the log as it is now; later updates come with the log's changed signal.
    showCount();
}

void TraceWindow::useSettings(Settings &settings)
{
    m_settings = &settings;
    if (const std::optional<int> points = settings.fontSize(Settings::TextArea::Trace))
        m_fontZoom->setPointSize(*points);
    // Connected after the remembered size was applied, so applying it cannot write it back. When
    // built is true nothing is stored as a size, and the next window starts with the built-in one.
    connect(m_fontZoom, &FontZoom::pointSizeChosen, this, [this](int points, bool built) {
        m_settings->setFontSize(Settings::TextArea::Trace,
                                built ? std::nullopt : std::optional<int>(points));
    });
}

bool TraceWindow::isFollowingEnd() const
{
    const QScrollBar *bar = lineList->verticalScrollBar();
    // A list that fits its view has value 0 and maximum 0, so it counts as being at its end and
    // starts to follow once it overflows.
    return bar->value() >= bar->maximum();
}

void TraceWindow::rowsChanging()
{
    // Whether to follow is decided once, before the flush changes anything.
    if (m_changing)
        return;
    m_changing = true;
    // m_changing stays set until rowsCame(), so an insertion that follows a removal keeps the
    // answer taken before the removal moved the scroll bar.
    m_follow = isFollowingEnd();
}

void TraceWindow::rowsDropped(int count)
{
    if (m_follow)
        return;
    // One scroll step is one row: keep the same lines in view.
    QScrollBar *bar = lineList->verticalScrollBar();
    // With value 50 and 10 rows dropped the bar goes to 40, where the same lines now are. With
    // value 3 it stops at 0, as the lines that were at the top of the view are gone.
    bar->setValue(std::max(0, bar->value() - count));
}

void TraceWindow::rowsCame()
{
    // Ends the flush, so that the next one looks at the scroll position afresh.
    m_changing = false;
    if (m_follow)
        lineList->scrollToBottom();
}

void TraceWindow::showCount()
{
    const QLocale locale;
    QString text = m_log->rowCount() == 1 ? tr("1 line")
                                          : tr("%1 lines").arg(locale.toString(m_log->rowCount()));
    if (m_log->dropped() > 0)
        text += tr("; %1 older dropped (the trace keeps the last %2)")
                    .arg(locale.toString(m_log->dropped()),
                         locale.toString(qint64(m_log->limits().entries)));
    countLabel->setText(text);
}

void TraceWindow::copy()
{
    QList<int> rows;
    for (const QModelIndex &index : lineList->selectionModel()->selectedIndexes())
        rows.append(index.row());
    // The selection model gives indexes in the order of its ranges, not of the rows. Sorting makes
    // a selection of row 7 and then row 2 come out in trace order.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(rows.isEmpty() ? m_log->text() : m_log->text(rows));
}

QString TraceWindow::askSaveFile()
{
    // m_settings is null until useSettings() was called; the dialog is then offered the bare file
    // name.
    const QString folder = m_settings ? m_settings->folder(Settings::Folder::TraceSave) : QString();
    const QString name = QStringLiteral("trace.txt");
    return QFileDialog::getSaveFileName(this, tr("Save Protocol Trace"),
                                        folder.isEmpty() ? name : QDir(folder).filePath(name),
                                        tr("Text (*.txt);;All files (*)"));
}

void TraceWindow::saveAs()
{
    // Lines still waiting in the log become rows before the user is asked. The text itself is read
    // in saveTo(), after the file was chosen.
    m_log->flush();
    const QString path = m_chooseSaveFile ? m_chooseSaveFile(this) : askSaveFile();
    if (path.isEmpty())
        return;
    // The folder is remembered before writing, so it is kept even if the save fails; a cancelled
    // choice leaves the old one.
    if (m_settings)
        m_settings->setFolder(Settings::Folder::TraceSave, QFileInfo(path).absolutePath());
    QString reason;
    if (saveTo(path, &reason))
        return;
    showMessage(this,
                {.title = tr("Error"),
                 .text = tr("The trace was not saved to %1.").arg(QDir::toNativeSeparators(path)),
                 .informative = reason});
}

bool TraceWindow::saveTo(const QString &path, QString *reason) const
{
    // The trace holds every key sent: the file is its owner's alone (0600),
    // and an old file stays whole until the new one is.
    try {
        core::OutputFile file(QString(), path);
        file.writeAll(m_log->text().toUtf8());
    } catch (const core::FileError &e) {
        // A caller that needs only the result may pass null for reason.
        if (reason)
            *reason = e.message();
        return false;
    }
    return true;
}

} // namespace rfid::windows
