#pragma once

#include "core/FrameReader.h"
#include "core/Function.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace rfid::windows {

class TerminalSide;

// The window of the four reporting functions (Card SN, Add2List, ReMovList,
// IfInList). The module is already in the function's mode when it opens; a
// 50 ms poll reads what the module reports and lists it. Reports are cut at
// the line's quiet gaps, measured from the bytes' arrival times
// (core::ReportReader), so a report read in two polls counts once and two
// reports read in one poll count twice.
class CardListWindow : public QDialog
{
    Q_OBJECT

public:
    // function is the reporting function whose mode the module is in.
    CardListWindow(TerminalSide &terminal, core::Function function, QWidget *parent = nullptr);

    // One tick: reads what is waiting, then lists every result of the
    // reports that the line's quiet gap has closed.
    void poll();
    // Closing judges the report still open.
    void done(int result) override;

    // The list keeps the newest kMaxLines results; older ones go in batches
    // of kTrimLines, and a first line says how many have gone, so that a
    // device reporting without end cannot fill the memory.
    static constexpr int kMaxLines = 10'000;
    static constexpr int kTrimLines = 1'000;
    // Lines dropped since the window opened or Clear.
    qint64 droppedLines() const { return m_droppedLines; }

    QLabel *promptLabel;
    QGroupBox *serialNumberFrame;
    QPlainTextEdit *listBox;
    QPushButton *clearButton;
    QPushButton *exitButton;
    QTimer *pollTimer;

private:
    void show(const QList<core::protocol::Report> &reports);
    void clearList();

    TerminalSide &m_terminal;
    core::Function m_function;
    core::protocol::ReportReader m_reports;
    qint64 m_droppedLines = 0;
};

} // namespace rfid::windows
