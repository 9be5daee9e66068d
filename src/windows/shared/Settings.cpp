/*
 * Keeps the program's remembered choices in a QSettings store, each under a fixed "group/name"
 * key. Both constructors pass the file through keepPrivate() before any value is set, so what is
 * written later lands in a file with owner-only rights. Getters treat the file as something a user
 * may have edited: a missing or unusable value comes back as empty, zero, false or none. The two
 * recent-file lists share one set of helpers that clean the list each time it is read.
 */
#include "windows/shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rfid::windows {
namespace {

QString geometryKey(const QString &windowName)
{
    return QStringLiteral("windows/%1/geometry").arg(windowName);
}

// The switch has no default label, so a compiler can warn when a new Folder value is given no key.
QString folderKey(Settings::Folder use)
{
    switch (use) {
    case Settings::Folder::CardOpen:
        return QStringLiteral("cardMap/openFolder");
    case Settings::Folder::CardSave:
        return QStringLiteral("cardMap/saveFolder");
    case Settings::Folder::Keys:
        return QStringLiteral("cardMap/keyFolder");
    case Settings::Folder::TraceSave:
        return QStringLiteral("trace/saveFolder");
    }
    return {};
}

QString fontSizeKey(Settings::TextArea area)
{
    switch (area) {
    case Settings::TextArea::ReceiveArea:
        return QStringLiteral("view/receiveAreaFontSize");
    case Settings::TextArea::Trace:
        return QStringLiteral("view/traceFontSize");
    case Settings::TextArea::CardMap:
        return QStringLiteral("view/cardMapFontSize");
    }
    return {};
}

// These keys are the names in users' existing files: changing one makes the value stored under the
// old name read as never set.
const QString kPort = QStringLiteral("port/name");
const QString kBaudRate = QStringLiteral("port/baudRate");
const QString kReceiveHex = QStringLiteral("terminal/receiveHex");
const QString kSendHex = QStringLiteral("terminal/sendHex");
const QString kCardMapSplitter = QStringLiteral("cardMap/splitter");
const QString kKeyFile = QStringLiteral("cardMap/keyFile");
const QString kRecentCardFiles = QStringLiteral("cardMap/recentCardFiles");
const QString kRecentKeyFiles = QStringLiteral("cardMap/recentKeyFiles");

} // namespace

Settings::Settings() : m_settings(std::make_unique<QSettings>())
{
    // QSettings comes first because it alone knows the default path.
    keepPrivate(m_settings->fileName());
}

Settings::Settings(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
    keepPrivate(fileName);
}

// The mode given to open() counts only when the file is created; fchmod() then brings an existing
// file, say one at 0644, down to 0600. Without O_TRUNC the settings already in it survive.
void Settings::keepPrivate(const QString &fileName)
{
    const QFileInfo info(fileName);
    // open() creates the file but no folders, so the path to it must exist first.
    QDir().mkpath(info.absolutePath());
    const QByteArray path = QFile::encodeName(fileName);
    // O_NOFOLLOW: a link planted in its place is not made the owner's.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // QSettings then says why it cannot write, where it writes
    ::fchmod(fd, 0600);
    ::close(fd);
}

// Defaulted here and not in the header, where QSettings is only declared: unique_ptr needs the
// complete type to delete it.
Settings::~Settings() = default;

QString Settings::fileName() const
{
    return m_settings->fileName();
}

void Settings::clear()
{
    m_settings->clear();
    // Without sync() the emptied state would reach the disk only later, from the event loop.
    m_settings->sync();
}

QString Settings::port() const
{
    return m_settings->value(kPort).toString();
}

void Settings::setPort(const QString &name)
{
    m_settings->setValue(kPort, name);
}

int Settings::baudRate() const
{
    // Text that is not a number also converts to 0, so it reads like a rate never picked.
    return m_settings->value(kBaudRate, 0).toInt();
}

void Settings::setBaudRate(int rate)
{
    m_settings->setValue(kBaudRate, rate);
}

bool Settings::receiveHex() const
{
    return m_settings->value(kReceiveHex, false).toBool();
}

void Settings::setReceiveHex(bool ticked)
{
    m_settings->setValue(kReceiveHex, ticked);
}

bool Settings::sendHex() const
{
    return m_settings->value(kSendHex, false).toBool();
}

void Settings::setSendHex(bool ticked)
{
    m_settings->setValue(kSendHex, ticked);
}

std::optional<QRect> Settings::windowGeometry(const QString &windowName) const
{
    // The INI format writes a QRect as @Rect(x y w h) and reads it back as one; other plain text
    // comes back as a string, which the type check turns away. A width or height of zero or less
    // makes the rect empty.
    const QVariant value = m_settings->value(geometryKey(windowName));
    // An edited file may hold anything there: only a rect with a size counts.
    if (value.typeId() != QMetaType::QRect || value.toRect().isEmpty())
        return std::nullopt;
    return value.toRect();
}

void Settings::setWindowGeometry(const QString &windowName, const QRect &geometry)
{
    m_settings->setValue(geometryKey(windowName), geometry);
}

QByteArray Settings::cardMapSplitter() const
{
    return m_settings->value(kCardMapSplitter).toByteArray();
}

void Settings::setCardMapSplitter(const QByteArray &state)
{
    m_settings->setValue(kCardMapSplitter, state);
}

QString Settings::keyFile() const
{
    return m_settings->value(kKeyFile).toString();
}

void Settings::setKeyFile(const QString &path)
{
    m_settings->setValue(kKeyFile, path);
}

QString Settings::folder(Folder use) const
{
    return m_settings->value(folderKey(use)).toString();
}

void Settings::setFolder(Folder use, const QString &path)
{
    m_settings->setValue(folderKey(use), path);
}

QStringList Settings::recentCardFiles() const
{
    return recentFiles(kRecentCardFiles);
}

void Settings::addRecentCardFile(const QString &path)
{
    addRecentFile(kRecentCardFiles, path);
}

void Settings::removeRecentCardFile(const QString &path)
{
    removeRecentFile(kRecentCardFiles, path);
}

QStringList Settings::recentKeyFiles() const
{
    return recentFiles(kRecentKeyFiles);
}

void Settings::addRecentKeyFile(const QString &path)
{
    addRecentFile(kRecentKeyFiles, path);
}

void Settings::removeRecentKeyFile(const QString &path)
{
    removeRecentFile(kRecentKeyFiles, path);
}

// Blank entries and repeats go before the cut to kRecentFiles, so they take no place from real
// paths. Of repeated paths the first, and so the newest, stays.
QStringList Settings::recentFiles(const QString &key) const
{
    QStringList files = m_settings->value(key).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kRecentFiles);
}

void Settings::addRecentFile(const QString &key, const QString &path)
{
    QStringList files = recentFiles(key);
    // Removing the path first makes a repeated use a move to the front: a, b, c with c added gives
    // c, a, b. With ten paths held, a new one pushes out the last.
    files.removeAll(path);
    files.prepend(path);
    m_settings->setValue(key, files.mid(0, kRecentFiles));
}

void Settings::removeRecentFile(const QString &key, const QString &path)
{
    QStringList files = recentFiles(key);
    // Paths are compared as exact text, so another spelling of the same file stays. The cleaned
    // list is stored even when nothing matched.
    files.removeAll(path);
    m_settings->setValue(key, files);
}

std::optional<int> Settings::fontSize(TextArea area) const
{
    // ok turns false for a missing value as well as for text that is no number, so "12" gives 12
    // while "big", "0" and "-3" give none.
    bool ok = false;
    const int points = m_settings->value(fontSizeKey(area)).toInt(&ok);
    if (!ok || points <= 0)
        return std::nullopt;
    return points;
}

// No size removes the key instead of storing a marker, so fontSize() reads the area as never
// changed.
void Settings::setFontSize(TextArea area, std::optional<int> points)
{
    if (points)
        m_settings->setValue(fontSizeKey(area), *points);
    else
        m_settings->remove(fontSizeKey(area));
}

} // namespace rfid::windows
