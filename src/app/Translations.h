#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace rfid::app {

// The folders where rfidtool looks for its catalogues (rfidtool_<language>.qm):
// "translations" beside the program, where the build puts them, then
// share/rfidtool/translations of the prefix the program is installed in.
QStringList translationFolders();

// The windows' language. English is written in the sources and needs no
// catalogue; any other language is rfidtool's catalogue for it, with Qt's own
// (qtbase_<language>.qm from Qt's translations folder) for the texts of Qt's
// dialogs: the file chooser, the message boxes' buttons. Installed into the
// application while this object lives; windows made afterwards speak it.
class Translations
{
public:
    explicit Translations(QStringList folders);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // language is a --lang code (de, de_DE, en); empty for the languages the
    // system's locale names (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Returns
    // false when language names a language other than English that has no
    // catalogue: the windows then stay English. Replaces what an earlier call
    // installed.
    bool install(const QString &language);

    // The language whose catalogue is installed ("de"), or "en" for none.
    QString language() const;

private:
    void remove();

    QStringList m_folders;
    QTranslator m_own;
    QTranslator m_qt;
    bool m_ownInstalled = false;
    bool m_qtInstalled = false;
};

} // namespace rfid::app
