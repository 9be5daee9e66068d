#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <utility>

namespace rfid::app {
namespace {

bool isEnglish(const QLocale &locale)
{
    return locale.language() == QLocale::English;
}

// QLocale turns a code it does not know into the C locale; "C" and "POSIX"
// themselves are English here.
bool isKnownLanguage(const QString &code, const QLocale &locale)
{
    return locale.language() != QLocale::C || code.compare(u"C", Qt::CaseInsensitive) == 0 ||
           code.compare(u"POSIX", Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList translationFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder + QStringLiteral("/translations"),
            QDir::cleanPath(programFolder + QStringLiteral("/../share/rfidtool/translations"))};
}

Translations::Translations(QStringList folders) : m_folders(std::move(folders)) {}

Translations::~Translations()
{
    remove();
}

void Translations::remove()
{
    if (m_ownInstalled)
        QCoreApplication::removeTranslator(&m_own);
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qt);
    m_ownInstalled = m_qtInstalled = false;
}

bool Translations::install(const QString &language)
{
    remove();
    const QLocale locale = language.isEmpty() ? QLocale::system() : QLocale(language);
    if (!language.isEmpty() && !isKnownLanguage(language, locale))
        return false;
    // For the system's locale, the first of its languages that has a
    // catalogue wins; English first means no catalogue at all.
    for (const QString &name : locale.uiLanguages()) {
        const QLocale candidate(name);
        if (isEnglish(candidate) || candidate.language() == QLocale::C)
            return true;
        for (const QString &folder : std::as_const(m_folders)) {
            if (m_own.load(candidate, QStringLiteral("rfidtool"), QStringLiteral("_"), folder)) {
                m_ownInstalled = QCoreApplication::installTranslator(&m_own);
                // Qt ships no translation for some languages: its dialogs
                // then stay English, which is no reason to fail.
                if (m_qt.load(candidate, QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                    m_qtInstalled = QCoreApplication::installTranslator(&m_qt);
                return true;
            }
        }
    }
    return language.isEmpty() || isEnglish(locale);
}

QString Translations::language() const
{
    if (!m_ownInstalled)
        return QStringLiteral("en");
    return QLocale(m_own.language()).name().section(u'_', 0, 0);
}

} // namespace rfid::app
