#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace rfid::windows {

// What rfidtool remembers between starts, in one INI file: by default
// $XDG_CONFIG_HOME/rfidtool/rfidtool.conf (~/.config when XDG_CONFIG_HOME is
// unset), as QSettings finds it from the organization and application names.
//
// Choices live here, and the Send Area's history: a key list stays in its
// key file and only the file's name is remembered, but a command sent from
// the Send Area may carry a card key, so the file is its owner's alone
// (0600), as keepPrivate() makes it.
//
// A value never written reads as the start without settings has it (none,
// false, empty); what cannot be applied any more is for the reader to judge.
class Settings
{
public:
    // Makes the settings file at fileName (and its folder) its owner's
    // alone, creating it empty if it is not there yet: QSettings replaces
    // the file keeping the mode it finds, so it stays 0600 from then on.
    static void keepPrivate(const QString &fileName);

    // The user's settings file.
    Settings();
    // The INI file at fileName, for a start that must not touch the user's.
    explicit Settings(const QString &fileName);
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    QString fileName() const;
    // Forgets everything, at once on disk. What changes later is written
    // soon after, from the event loop, and at the latest on destruction.
    void clear();

    // The port picked last, as the port list names it: "COM3", a system name
    // such as "ttyUSB0", or a device path. Empty when none was.
    QString port() const;
    void setPort(const QString &name);
    // The rate picked last, in baud; 0 when none was.
    int baudRate() const;
    void setBaudRate(int rate);
    // The Hex ticks under the Receive Area and the Send Area.
    bool receiveHex() const;
    void setReceiveHex(bool ticked);
    bool sendHex() const;
    void setSendHex(bool ticked);

    // A window's place and size, by its objectName: the frame's top left and
    // the size inside the frame, as QWidget::pos() and size() give them.
    std::optional<QRect> windowGeometry(const QString &windowName) const;
    void setWindowGeometry(const QString &windowName, const QRect &geometry);

    // The card map's splitter between the map and its side panel
    // (QSplitter::saveState()); empty when never saved.
    QByteArray cardMapSplitter() const;
    void setCardMapSplitter(const QByteArray &state);
    // The key file the card map's key list was loaded from or saved to last.
    QString keyFile() const;
    void setKeyFile(const QString &path);
    // The folders the file choosers of the card map and the trace opened in
    // last.
    enum class Folder { CardOpen, CardSave, Keys, TraceSave };
    QString folder(Folder use) const;
    void setFolder(Folder use, const QString &path);
    // The card files opened and the key files loaded or saved, newest first,
    // at most kRecentFiles of each, each path once.
    static constexpr int kRecentFiles = 10;
    QStringList recentCardFiles() const;
    void addRecentCardFile(const QString &path);
    void removeRecentCardFile(const QString &path);
    QStringList recentKeyFiles() const;
    void addRecentKeyFile(const QString &path);
    void removeRecentKeyFile(const QString &path);

    // The font size, in points, of the Receive Area, the trace's lines and
    // the card map; none when it was never changed (or set back by Ctrl+0).
    enum class TextArea { ReceiveArea, Trace, CardMap };
    std::optional<int> fontSize(TextArea area) const;
    void setFontSize(TextArea area, std::optional<int> points);

private:
    QStringList recentFiles(const QString &key) const;
    void addRecentFile(const QString &key, const QString &path);
    void removeRecentFile(const QString &key, const QString &path);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace rfid::windows
