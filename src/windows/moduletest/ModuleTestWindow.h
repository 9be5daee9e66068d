#pragma once

#include "station/ModuleTest.h"
#include "station/TestReport.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace rfid::windows {

class AnswerHistogram;
class FunctionDispatcher;
class TerminalSide;

// The module test (station::ModuleTest) on the terminal's port: the options
// a tester sets (the CLI's defaults), the steps as they finish with their
// verdict, time and reason, a PASS/FAIL banner, the answer times per command
// (AnswerHistogram), and the report saved as JSON.
//
// Modeless. While it runs, the port is its own as the card map's is
// (FunctionDispatcher::holdPort), and the engine runs on this thread over a
// link whose waits run a local event loop, so the window stays usable:
// Cancel stops the run after the step under way, and what was written is
// still put back. The port stays with the main window's thread: its
// receive and trace connections live there, and moving it for one run would
// cut them. The engine's prompts (tap or present the card) show in the
// window, never in a box that would hold the run.
class ModuleTestWindow : public QWidget
{
    Q_OBJECT

public:
    ModuleTestWindow(TerminalSide &terminal, FunctionDispatcher &dispatcher,
                     QWidget *parent = nullptr);

    // The file Save report writes, or empty to cancel. By default a file
    // dialog; tests put their own answer here.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    bool isRunning() const { return m_test != nullptr; }
    // The report of the last run; none before the first.
    const std::optional<station::TestReport> &report() const { return m_report; }

    // The options as the controls set them; none, after a box saying why,
    // when one is out of range.
    std::optional<station::TestOptions> options();

    void run();
    void cancel();
    void saveReport();

    // The report as the JSON that Save report writes: the module, its
    // verdict, every step and the answer times, in rfidtool-cli test's
    // terms.
    static QByteArray reportJson(const station::TestReport &report, const QString &device,
                                 qint32 baud);
    // The report as a JUnit XML file, one testcase per step, as rfidtool-cli
    // test --junit writes it.
    static QByteArray reportJUnit(const station::TestReport &report, const QString &device,
                                  qint32 baud);

    QComboBox *cardBox;
    QCheckBox *skipModesBox;
    QSpinBox *blockBox;
    QComboBox *keyTypeBox;
    QLineEdit *keyEdit;
    QLineEdit *eepromAddressEdit;
    QSpinBox *eepromLengthBox;
    QSpinBox *repeatBox;
    // How long a mode waits for the card to be tapped or presented.
    QSpinBox *cardWaitBox;
    // How long the module takes to answer once a command has left the line:
    // each reply is waited for this long plus its line time and 100 ms.
    QSpinBox *answerTimeBox;
    QPushButton *runButton;
    QPushButton *cancelButton;
    QPushButton *saveButton;
    QLabel *bannerLabel;
    // What the banner's verdict rests on: the failed step, or the count.
    QLabel *verdictLabel;
    // The engine's request to tap or present the card, while it waits.
    QLabel *promptLabel;
    QTreeWidget *stepList;
    AnswerHistogram *histogram;
    QLabel *statusLabel;

    enum Column { StepColumn, VerdictColumn, TimeColumn, ReasonColumn };

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildOptions();
    QWidget *buildButtons();
    QWidget *buildBanner();
    void setRunning(bool running);
    void setBanner(const QString &word, const QString &why, const QColor &color);
    void setPrompt(const QString &engineText);
    void addStep(const station::StepResult &step);
    void showReport(const station::TestReport &report);
    void refuse(const QString &why);

    TerminalSide &m_terminal;
    FunctionDispatcher &m_dispatcher;
    FileChooser m_chooseFile;
    station::ModuleTest *m_test = nullptr;
    std::optional<station::TestReport> m_report;
    QString m_device;
    qint32 m_baud = 0;
    bool m_closeAsked = false;
};

} // namespace rfid::windows
