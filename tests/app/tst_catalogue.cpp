/*
 * Checks the German translation catalogue against the program's sources. Qt Test runs initTestCase
 * once before the tests: it copies the catalogue, has lupdate refresh the copy and parses that
 * into m_messages, leaving the original untouched. The tests only read this shared list, so their
 * order does not matter. Each gathers its offending entries first and then fails once, naming them
 * all.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One message of a catalogue as lupdate leaves it.
struct Message
{
    QString context{};
    QString source{};
    QString translation{};
    QString type{}; // "unfinished", "vanished", "obsolete" or empty when done
};

// Collects the messages in file order. On malformed XML the loop ends early, error is set and the
// messages read so far are returned, so the caller must look at error first. language stays empty
// if there is no TS element.
QList<Message> readCatalogue(QIODevice &file, QString *language, QString *error)
{
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"TS") {
            *language = xml.attributes().value(QStringLiteral("language")).toString();
        } else if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            // Starts from a fresh value, so no source, translation or type of the message before
            // can remain. The context comes from the last name element read.
            message = {.context = context};
        } else if (xml.name() == u"source") {
            message.source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // The attribute has to be read first, because readElementText() moves the reader on to
            // the closing tag. That call also raises an XML error if the element has child
            // elements.
            message.type = xml.attributes().value(QStringLiteral("type")).toString();
            message.translation = xml.readElementText();
            // The translation follows the source within a message, so the entry is complete here;
            // a message without a translation element is not listed.
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

QString named(const Message &m)
{
    return u"%1: \"%2\""_qs.arg(m.context, m.source);
}

QSet<QString> placeholders(const QString &text)
{
    // Gathered into a set, the markers may change order or be repeated: "%1 of %2" and "%2 von %1"
    // both give %1 and %2.
    static const QRegularExpression marker(u"%(\\d+)"_qs);
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : marker.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// The letter after a single & (&& is a literal ampersand).
bool hasMnemonic(const QString &text)
{
    // "&Open" matches at its start. In "Save && Close" the first ampersand is followed by another
    // and the second is preceded by one, so neither counts, nor does the one in "A & B", which a
    // space follows.
    static const QRegularExpression mnemonic(u"(^|[^&])&[^&\\s]"_qs);
    return mnemonic.match(text).hasMatch();
}

} // namespace

// The German catalogue against the sources as they are now: lupdate reads
// them into a copy of the committed catalogue, so that a text added without
// a German entry shows as unfinished and an entry whose text has left the
// sources shows as vanished.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextHasItsTranslation();
    void noEntryOutlivesItsText();
    void translationsKeepTheirPlaceholders();
    void translationsKeepTheirMnemonics();

private:
    QList<Message> m_messages;
};

void TestCatalogue::initTestCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(u"rfidtool_de.ts"_qs);
    QVERIFY(QFile::copy(QStringLiteral(RFIDTOOL_CATALOGUE), copy));
    // QFile::copy() carries the permissions over, so a read-only catalogue would give a copy that
    // lupdate cannot update.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    QProcess lupdate;
    lupdate.start(QStringLiteral(RFIDTOOL_LUPDATE),
                  {u"-locations"_qs, u"none"_qs,
                   u"@"_qs + QStringLiteral(RFIDTOOL_TRANSLATED_SOURCES_LIST), u"-ts"_qs, copy});
    // This is also false when lupdate could not be started at all; the error string tells which.
    QVERIFY2(lupdate.waitForFinished(60000), qPrintable(lupdate.errorString()));
    const QByteArray said = lupdate.readAllStandardOutput() + lupdate.readAllStandardError();
    // The exit code means something only after a normal exit, so both are checked, and lupdate's
    // own output becomes the failure message.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             said.constData());

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString language;
    QString error;
    m_messages = readCatalogue(file, &language, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(language.startsWith(u"de"), qPrintable(language));
    // A few hundred texts: an empty list would mean lupdate read nothing.
    QVERIFY2(m_messages.size() > 100, qPrintable(QString::number(m_messages.size())));
}

void TestCatalogue::everyTextHasItsTranslation()
{
    QStringList untranslated;
    for (const Message &m : std::as_const(m_messages)) {
        // An entry marked unfinished counts even if it has a text, and so does one marked done
        // whose translation is empty. Entries that left the sources are noEntryOutlivesItsText()'s
        // concern.
        if (m.type == u"unfinished" || (m.type.isEmpty() && m.translation.isEmpty()))
            untranslated.append(named(m));
    }
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(u"%1 texts have no German entry (run the update_translations target "
                        "and translate them in translations/rfidtool_de.ts):\n"_qs.arg(
                            untranslated.size()) +
                        untranslated.join(u'\n')));
}

void TestCatalogue::noEntryOutlivesItsText()
{
    QStringList stale;
    for (const Message &m : std::as_const(m_messages)) {
        if (m.type == u"vanished" || m.type == u"obsolete")
            stale.append(named(m));
    }
    QVERIFY2(stale.isEmpty(), qPrintable(u"entries for texts no longer in the sources (run the "
                                         "update_translations target):\n"_qs +
                                         stale.join(u'\n')));
}

void TestCatalogue::translationsKeepTheirPlaceholders()
{
    QStringList changed;
    for (const Message &m : std::as_const(m_messages)) {
        // Only finished entries are compared; the others are already reported by the tests above.
        if (m.type.isEmpty() && placeholders(m.source) != placeholders(m.translation))
            changed.append(named(m) + u" -> \""_qs + m.translation + u'"');
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
}

// A keyboard user reaches a menu item or button by its mnemonic; a
// translation must not take it away.
void TestCatalogue::translationsKeepTheirMnemonics()
{
    QStringList lost;
    for (const Message &m : std::as_const(m_messages)) {
        // This works one way only: a translation may have a mnemonic where its source has none.
        if (m.type.isEmpty() && hasMnemonic(m.source) && !hasMnemonic(m.translation))
            lost.append(named(m) + u" -> \""_qs + m.translation + u'"');
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u'\n')));
}

// No widgets are used, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
