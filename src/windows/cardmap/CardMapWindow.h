#pragma once

#include "card/CardFile.h"
#include "card/CardImage.h"
#include "card/WritePlan.h"
#include "link/CardWriter.h"
#include "windows/cardmap/CardMapView.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;

namespace rfid::windows {

class CardMapModel;
class CardSession;
class FontZoom;
class FunctionDispatcher;
class PortControl;
class PortLine;
class Settings;
class TerminalSide;

// The whole card at a glance: reads every sector of the card on the module
// with a list of keys and shows it block by block (CardMapModel), edits and
// writes blocks and trailers, and saves, opens and compares dump files.
//
// Modeless. While it reads or writes, the port is its own as a function's is
// (FunctionDispatcher::holdPort): the main window disables what would use
// the port, the terminal leaves the bytes to it, and EndFunction ends each
// read or write. It waits by frames, with the window usable: Cancel stops a
// read after the exchange under way.
class CardMapWindow : public QWidget
{
    Q_OBJECT

public:
    CardMapWindow(TerminalSide &terminal, FunctionDispatcher &dispatcher, PortControl &port,
                  QWidget *parent = nullptr);

    // The file an Open, Save As, Compare or key file button uses, or empty to
    // cancel. By default a file dialog; tests put their own answer here.
    enum class FileUse { OpenCard, SaveCard, OpenKeys, SaveKeys };
    using FileChooser = std::function<QString(QWidget *parent, FileUse use)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // The folder a file chooser for use opens in: the one chosen from last
    // time, or none (the working folder).
    QString startFolder(FileUse use) const;

    // Remembers in settings the splitter, the map's font size (Ctrl+plus,
    // Ctrl+minus, Ctrl+0), the key file, the folders chosen from and the
    // recent card and key files, and applies what it remembered: the key
    // list is loaded from the key file of last time. What cannot be applied
    // (a key file that is gone) is said in the status line. settings must
    // outlive the window.
    void useSettings(Settings &settings);

    CardMapModel &model() const { return *m_model; }
    bool isWorking() const { return m_working; }

    void readCard();
    void cancel();
    // The block selected in the map, -1 for none.
    int selectedBlock() const;
    void selectBlock(int block);
    void writeBlock();
    void writeValue();
    void editAccess();
    void openFile();
    // Opens the card file at path into the map; a box says why not.
    void openCardFile(const QString &path);
    void saveAs();
    void compareWithFile();
    void compareWithCard();
    // Selects the next (direction 1) or previous (-1) differing block.
    void stepToDifference(int direction);
    void writeToCard();
    void loadKeys();
    // Loads the key list from path; a box says why not.
    void loadKeysFrom(const QString &path);
    void saveKeys();
    void saveOpeningKeys();

    // The main window's port, rate and Open/Close, here too: the map covers
    // the main window.
    PortLine *portLine;
    // Between the map and the key list and block panel.
    QSplitter *splitter;
    CardMapView *mapView;
    QPushButton *readButton;
    QPushButton *cancelButton;
    QPushButton *openButton;
    // The card files opened or saved last (with settings only).
    QToolButton *recentCardsButton;
    QPushButton *saveButton;
    QPushButton *compareFileButton;
    QPushButton *compareCardButton;
    // Select the next or previous block that differs in the last comparison
    // (F3, Shift+F3).
    QPushButton *nextDifferenceButton;
    QPushButton *previousDifferenceButton;
    QPushButton *writeCardButton;
    QCheckBox *withTrailersBox;
    QPlainTextEdit *keyBox;
    QPushButton *loadKeysButton;
    // The key files loaded or saved last (with settings only).
    QToolButton *recentKeysButton;
    QPushButton *saveKeysButton;
    QPushButton *saveOpenersButton;
    QPushButton *defaultKeysButton;
    // How long the module takes to answer once a command has left the line.
    QSpinBox *answerTimeBox;
    QLabel *blockLabel;
    // What the selected block holds and its access conditions in words.
    QPlainTextEdit *blockDescription;
    QLineEdit *hexEdit;
    QLineEdit *textEdit;
    QPushButton *writeBlockButton;
    QLineEdit *valueEdit;
    QLineEdit *addressEdit;
    QPushButton *writeValueButton;
    QPushButton *accessButton;
    QProgressBar *progressBar;
    QLabel *statusLabel;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Where the splitter was is remembered as the window closes.
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildCardButtons();
    QWidget *buildKeys();
    QWidget *buildEditor();
    QPlainTextEdit *buildBlockDescription(QWidget *frame);
    void setWorking(bool working);
    void showStatus(const QString &text);
    void refuse(const QString &why);
    void blockChosen();
    void hexEdited();
    void textEdited();

    // A closed port: asks whether to open it and does; true when it is open.
    bool offerToOpenPort();
    // Holds the port, runs work, ends the function with EndFunction and gives
    // the port back. False when the port is closed or held: a box says so.
    bool withPort(const std::function<void(CardSession &)> &work);
    // The key list in the box; none, after a box saying why, when it is bad.
    std::optional<QList<QByteArray>> keyList();
    // Reads the card into image; false when there is no card, the read was
    // cancelled or the device went away (the status line says which).
    bool readInto(CardSession &session, const QList<QByteArray> &keys, card::CardImage &image,
                  bool showing);
    // Writes bytes to block with the key that opened its sector, reads it back
    // into the map.
    void writeOpened(int block, const QByteArray &bytes);
    // Reads the card as it is before writing image and plans the write (by
    // the rule rfidtool-cli restore uses); asks before trailer bits that can
    // never be changed again. None, with the status saying why, when nothing
    // is to be written.
    std::optional<card::WritePlan> planWrite(link::CardWriter &writer, const card::CardImage &image,
                                             card::WriteOptions options);
    // Shows the plan and asks; false (the status says why) when there is
    // nothing to write or the user says no.
    bool confirmPlan(const card::WritePlan &plan, card::CardKind kind);
    // The status after a write, and a box for every block read back
    // otherwise than written.
    void reportWrite(const card::WritePlan &plan, const link::CardWriter::Result &result,
                     bool portLost);
    // The chooser's answer; its folder is remembered for the next choice.
    QString chooseFile(FileUse use);
    // The format path's extension names; none, after a box listing every
    // format's extensions, when it names none.
    const card::CardFormat *formatOfFile(const QString &path);
    QString askFile(FileUse use);
    // With settings: path becomes a recent key file and, when it is the key
    // list the window holds now, the key file loaded at the next start.
    void rememberKeyFile(const QString &path, bool isTheList);
    // Reads the key file at path into the key list; false, with why, when it
    // cannot be read.
    bool readKeyFile(const QString &path, QString *why);
    // Whether path is there; if not, the status line says so and it leaves
    // the recent files.
    bool recentFileIsThere(const QString &path, void (Settings::*forget)(const QString &));
    // A recent file that is gone when chosen is said in the status line and
    // forgotten; one that is there is opened.
    void fillRecentMenu(QToolButton *button, const QStringList &files,
                        void (CardMapWindow::*open)(const QString &),
                        void (Settings::*forget)(const QString &));
    void showRecentFiles();
    std::optional<card::CardImage> readFile(const QString &path);

    TerminalSide &m_terminal;
    FunctionDispatcher &m_dispatcher;
    PortControl &m_portControl;
    CardMapModel *m_model;
    FileChooser m_chooseFile;
    FontZoom *m_fontZoom = nullptr;
    Settings *m_settings = nullptr;
    bool m_working = false;
    bool m_cancelled = false;
    bool m_closeAsked = false;
    bool m_syncing = false;
    // What the map shows, as a comparison names it: "the card on the
    // module" or a file's path.
    QString m_shownName = tr("the map");
};

} // namespace rfid::windows
