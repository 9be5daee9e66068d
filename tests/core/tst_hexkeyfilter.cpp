/*
 * Checks the key filter of a spaced hex field, first one call at a time and then in whole typed
 * sequences. The filter looks at the text as it is before the key, turns a key it swallows into 0,
 * asks an injector for further keys, and keeps a flag between calls that marks the next backspace
 * as an injected one. The single-call rows hold the separate steps of a chain; the typing rows run
 * the same chains through ModelHexField, whose flag ends clear only when the injected backspaces
 * pass the filter too.
 */
#include "ModelHexField.h"
#include "core/HexKeyFilter.h"

#include <QList>
#include <QTest>

using namespace rfid::core;
using rfid::testsupport::ModelHexField;

namespace {

constexpr qint16 kBs = 8;

// Records every injection, one entry per call.
class RecordingInjector : public KeyInjector
{
public:
    // Filled in call order. A call with an empty string still adds an entry, so one empty string
    // and no call at all are different results.
    QStringList calls;
    void inject(QStringView keys) override { calls << keys.toString(); }
};

} // namespace

class TestHexKeyFilter : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs a slot once for each row that the slot of the same name with _data fills in.
    void oneKey_data();
    void oneKey();
    void onlyHexDigitsSpaceAndBackspacePass();

    void typing_data();
    void typing();
};

// One call of the filter: the key tables of typing 1, 2, a; of a backspace at
// the end of 12 AB ; of a backspace at the end of the key field's initial text.
void TestHexKeyFilter::oneKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("skipBefore");
    // Keys travel as int and are narrowed to qint16 in the test. A keyAfter of 0 means the key was
    // swallowed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("keyAfter");
    QTest::addColumn<QStringList>("injected");
    QTest::addColumn<bool>("skipAfter");

    const QStringList none;
    QTest::newRow("1 typed into empty") << u""_qs << false << int('1') << int('1') << none << false;
    // The space is asked for while the text still shows one digit: the 2 lands first, then the
    // space, which gives 12 and a space.
    QTest::newRow("2 typed after lone digit")
        << u"1"_qs << false << int('2') << int('2') << QStringList{u" "_qs} << false;
    // The injected space meets a full pair and not a lone digit, so it brings no further space and
    // the chain ends.
    QTest::newRow("injected space after two digits")
        << u"12"_qs << false << int(' ') << int(' ') << none << false;
    QTest::newRow("a typed after group")
        << u"12 "_qs << false << int('a') << int('a') << none << false;

    // Length 6 divides by three, so the text ends in a group space. The key itself takes the space
    // and {BS}{BS} the two digits; the flag keeps the first of these from starting a group
    // deletion of its own.
    QTest::newRow("backspace after group space")
        << u"12 AB "_qs << false << 8 << 8 << QStringList{u"{BS}{BS}"_qs} << true;
    // The chain goes on here: the first injected backspace uses up the flag at 12 AB, and the
    // second finds 12 A, length 4, where the string injected is empty and nothing more follows.
    QTest::newRow("injected backspace, flag set") << u"12 AB"_qs << true << 8 << 8 << none << false;
    QTest::newRow("second injected backspace at lone digit")
        << u"12 A"_qs << false << 8 << 8 << QStringList{QString()} << false;

    // Length 17 ends in a pair without its space, so the key takes one digit and a single {BS} the
    // other.
    QTest::newRow("backspace at key field's initial text")
        << u"FF FF FF FF FF FF"_qs << false << 8 << 8 << QStringList{u"{BS}"_qs} << true;
    QTest::newRow("injected backspace in key field")
        << u"FF FF FF FF FF F"_qs << true << 8 << 8 << none << false;

    QTest::newRow("flag set wins over length rule")
        << u"12 AB "_qs << true << 8 << 8 << none << false;
    QTest::newRow("backspace in empty field") << u""_qs << false << 8 << 8 << none << false;
    QTest::newRow("backspace in empty field, flag set")
        << u""_qs << true << 8 << 8 << none << false;
    QTest::newRow("digit leaves flag set")
        << u"12 A"_qs << true << int('B') << int('B') << QStringList{u" "_qs} << true;
    QTest::newRow("swallowed key leaves flag set")
        << u"12 A"_qs << true << int('G') << 0 << none << true;
    QTest::newRow("carriage return swallowed") << u"1"_qs << false << 13 << 0 << none << false;
    QTest::newRow("ctrl+v swallowed") << u"1"_qs << false << 22 << 0 << none << false;
    // A typed space is a passing key like a digit, so the lone digit ends up with two spaces
    // behind it.
    QTest::newRow("space after lone digit")
        << u"1"_qs << false << int(' ') << int(' ') << QStringList{u" "_qs} << false;
    QTest::newRow("digit after two digits gets no space")
        << u"FF FF FF FF FF FF"_qs << false << int('7') << int('7') << none << false;
}

void TestHexKeyFilter::oneKey()
{
    QFETCH(QString, text);
    QFETCH(bool, skipBefore);
    QFETCH(int, key);
    QFETCH(int, keyAfter);
    QFETCH(QStringList, injected);
    QFETCH(bool, skipAfter);

    bool skip = skipBefore;
    // The copy shows that the filter leaves the text alone; applying the key is the field's part.
    const QString before = text;
    qint16 code = qint16(key);
    RecordingInjector injector;
    hexKeyFilter(text, code, injector, skip);

    QCOMPARE(code, qint16(keyAfter));
    QCOMPARE(injector.calls, injected);
    QCOMPARE(skip, skipAfter);
    QCOMPARE(text, before);
}

// Every 16-bit code but the backspace: it passes exactly when it is one of
// these characters; nothing passing or swallowed touches the flag, and only
// a passing key after a lone digit brings a space.
void TestHexKeyFilter::onlyHexDigitsSpaceAndBackspacePass()
{
    const QString passing = u"0123456789ABCDEFabcdef "_qs;
    // The counter is an int because a qint16 cannot exceed 32767, so the condition would stay
    // true.
    for (int value = -32768; value <= 32767; ++value) {
        if (value == kBs)
            continue;
        const qint16 key = qint16(value);
        const bool passes = value >= 0 && passing.contains(QChar(char16_t(value)));
        for (const QString &text : {u"1"_qs, u"12"_qs}) {
            // The flag starts set, so that a key that wrongly cleared it would show.
            bool skip = true;
            qint16 code = key;
            RecordingInjector injector;
            hexKeyFilter(text, code, injector, skip);
            const QStringList injected =
                passes && text.size() == 1 ? QStringList{u" "_qs} : QStringList();
            if (code != (passes ? key : 0) || injector.calls != injected || !skip)
                QFAIL(qPrintable(u"key %1 after \"%2\": key %3, injected [%4], flag %5"_qs.arg(
                    QString::number(value), text, QString::number(code), injector.calls.join(u'|'),
                    QString::number(skip))));
        }
    }
}

// Whole sequences through a model field: \b is a backspace.
void TestHexKeyFilter::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("skipBefore");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1 2 a") << u""_qs << -1 << false << u"12a"_qs << u"12 a"_qs;
    QTest::newRow("1 2 A B") << u""_qs << -1 << false << u"12AB"_qs << u"12 AB "_qs;
    QTest::newRow("0 1 0 2") << u""_qs << -1 << false << u"0102"_qs << u"01 02 "_qs;
    QTest::newRow("lower case stays") << u""_qs << -1 << false << u"fe"_qs << u"fe "_qs;
    QTest::newRow("1 then space") << u""_qs << -1 << false << u"1 "_qs << u"1  "_qs;
    // Swallowed keys leave the text at 1, so the 2 still completes the pair and brings its space.
    QTest::newRow("swallowed keys between digits")
        << u""_qs << -1 << false << u"1G\r\n\x16-z2"_qs << u"12 "_qs;

    QTest::newRow("backspace removes group and space")
        << u"12 AB "_qs << -1 << false << u"\b"_qs << u"12 "_qs;
    QTest::newRow("backspace removes lone digit")
        << u"12 A"_qs << -1 << false << u"\b"_qs << u"12 "_qs;
    // The first two presses take a group each, and the third meets an empty field.
    QTest::newRow("backspaces down to empty")
        << u"12 AB "_qs << -1 << false << u"\b\b\b"_qs << QString();
    QTest::newRow("backspace in empty field") << u""_qs << -1 << false << u"\b"_qs << QString();
    QTest::newRow("backspace with flag set removes one")
        << u"12 AB "_qs << -1 << true << u"\b"_qs << u"12 AB"_qs;

    const QString key = u"FF FF FF FF FF FF"_qs;
    QTest::newRow("key field backspace") << key << 18 << false << u"\b"_qs << u"FF FF FF FF FF "_qs;
    QTest::newRow("key field backspace and retype")
        << key << 18 << false << u"\b12"_qs << u"FF FF FF FF FF 12 "_qs;
    // The 7 brings 17 characters to the limit of 18, so the 8 finds no room.
    QTest::newRow("key field digit at end fills it")
        << key << 18 << false << u"78"_qs << u"FF FF FF FF FF FF7"_qs;
    // The digits 1 and 0 and the injected space fill all three places, so the 5 is dropped.
    QTest::newRow("length field takes one group") << u""_qs << 3 << false << u"105"_qs << u"10 "_qs;
}

void TestHexKeyFilter::typing()
{
    QFETCH(QString, start);
    QFETCH(int, maxLength);
    QFETCH(bool, skipBefore);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    ModelHexField field;
    field.text = start;
    field.maxLength = maxLength;
    field.skipNextBackspace = skipBefore;
    field.type(QStringView(keys));

    QVERIFY(!field.ranAway());
    QCOMPARE(field.text, expected);
    // A flag left set would make the next typed backspace remove one character instead of a group.
    QVERIFY(!field.skipNextBackspace);
}

// The tests need no application object. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_APPLESS_MAIN(TestHexKeyFilter)
#include "tst_hexkeyfilter.moc"
