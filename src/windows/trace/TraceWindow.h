#pragma once

#include "core/TraceLog.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QListView;
class QPushButton;

namespace rfid::windows {

class FontZoom;
class Settings;

// The protocol trace: every chunk written to the port and read from it while
// the window exists, one line each (time since the port opened, direction,
// bytes, the decoder's reading), from the terminal and from every function.
//
// Modeless, like the information window; while a function window is open it
// keeps listing (and, like every other window then, takes no input).
// New lines scroll into view while the list is at its end; a list scrolled
// up stays on the lines it shows, also when the oldest lines are dropped.
class TraceWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TraceWindow(QWidget *parent = nullptr) : TraceWindow(core::TraceLog::Limits{}, parent)
    {
    }
    explicit TraceWindow(core::TraceLog::Limits limits, QWidget *parent = nullptr);

    // Remembers the lines' font size (Ctrl+plus, Ctrl+minus, Ctrl+0) and the
    // folder Save As wrote to in settings, and applies what it remembered.
    // settings must outlive the window.
    void useSettings(Settings &settings);

    core::TraceLog &log() { return *m_log; }
    const core::TraceLog &log() const { return *m_log; }

    // The file Save As writes, or empty to cancel. By default a file dialog;
    // tests put their own answer here.
    using SaveFileChooser = std::function<QString(QWidget *parent)>;
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }

    // The selected lines, or every line when none is selected, to the
    // clipboard.
    void copy();
    // Asks for a file and writes every line to it, replacing it only once
    // all is written; a failure is said in a box naming the file and reason.
    void saveAs();
    // Writes every line to path, atomically. False, with the reason, if not.
    bool saveTo(const QString &path, QString *reason) const;
    // True while new lines scroll into view.
    bool isFollowingEnd() const;

    QListView *lineList;
    QLabel *countLabel;
    QPushButton *clearButton;
    QPushButton *copyButton;
    QPushButton *saveButton;
    QPushButton *closeButton;

private:
    QString askSaveFile();
    void rowsChanging();
    void rowsDropped(int count);
    void rowsCame();
    void showCount();

    core::TraceLog *m_log;
    SaveFileChooser m_chooseSaveFile;
    FontZoom *m_fontZoom = nullptr;
    Settings *m_settings = nullptr;
    bool m_follow = true;
    bool m_changing = false;
};

} // namespace rfid::windows
