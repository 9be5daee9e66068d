/*
 * Drives the EEPROM window by mouse and keyboard against a scripted peer and checks both ends: the
 * bytes that reach the peer, and what the text boxes, ticks and message boxes show. Data rows
 * describe the input as Fields; fill() puts them into the window and press() clicks READ or WRITE.
 * The test then reads the window while it is open, and the peer's bytes once it has closed.
 * Replies have to be scripted with expect() before the press that needs them. Closing the window
 * sends AB 02 10, so each expected stream ends with it.
 */
#include "Bytes.h"
#include "FunctionWindowUser.h"
#include "Pty.h"
#include "app/MainWindow.h"
#include "windows/functions/EepromWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

using rfid::test::enter;
using rfid::test::FunctionWindowUser;
using rfid::test::ScriptedPeer;
using rfid::test::typeKeys;
using rfid::windows::EepromWindow;

namespace {

constexpr auto kEepromWindow = rfid::core::Function::Eeprom;

// The second byte of a frame counts itself and what follows it, but not the AB: here 02 covers 02
// and 10.
const QByteArray kEndFunction = hex("AB0210");

enum class Press { Read, Write };

// What the user puts into the window before pressing READ or WRITE. Texts go
// through enter(): typed keys, or pasted when they start with '='.
struct Fields
{
    // The constructor below suppresses the implicit default one, which the metatype needs to make
    // an empty value.
    Fields() = default;
    // The defaults from cover_ on let a READ row give only address and length.
    Fields(QString address_, QString length_, bool cover_ = false, bool inputHex_ = false,
           QString input_ = {})
        : address(std::move(address_)), length(std::move(length_)), cover(cover_),
          inputHex(inputHex_), input(std::move(input_))
    {
    }

    QString address;
    QString length;
    bool cover = false;
    bool inputHex = false;
    QString input;
};

// The order matters: the HEX tick is set before the Input text goes in. Typed while ticked,
// "11223344" is four bytes; ticked afterwards, the same text would be converted character by
// character into eight bytes, 31 31 32 32 and so on.
void fill(EepromWindow *form, const Fields &fields)
{
    enter(form->addressEdit, fields.address);
    enter(form->lengthEdit, fields.length);
    // A click toggles, so the box is clicked only when its state differs from the wanted one.
    if (form->coverBox->isChecked() != fields.cover)
        QTest::mouseClick(form->coverBox, Qt::LeftButton);
    if (form->inputHexBox->isChecked() != fields.inputHex)
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
    enter(form->inputBox, fields.input);
}

void press(EepromWindow *form, Press which)
{
    QTest::mouseClick(which == Press::Read ? form->readButton : form->writeButton, Qt::LeftButton);
}

} // namespace

// Lets Fields travel through addColumn() and QFETCH. It specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Fields)

class TestEepromWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just each function, so no
    // scripted reply or message box carries over from one row to the next.
    void init();
    void cleanup();

    // A _data slot feeds the slot of the same name without the suffix.
    void frames_data();
    void frames();
    void replies();
    void refusals_data();
    void refusals();
    void hexBoxes();
    void lineBreakBytes_data();
    void lineBreakBytes();
    void autoLength();
    void startFieldsAndExit();

private:
    rfid::test::FunctionWindowFixture<ScriptedPeer> m_fixture;
};

void TestEepromWindow::init()
{
    m_fixture.init();
}

// Runs after a failed check too, so a row that stops early still gives up its fixture.
void TestEepromWindow::cleanup()
{
    m_fixture.cleanup();
}

void TestEepromWindow::frames_data()
{
    // QFETCH looks columns up by these names and checks the type, so both must match in frames().
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<Press>("press");
    QTest::addColumn<QByteArray>("frame");

    // WRITE is AB, length, 0A, cover flag, two address bytes, data. Four data bytes make the
    // length 4 + 5 = 09, and cover gives 01. READ is AB 05 09, address, count, and has no cover
    // flag: the tick and the Input text leave no mark on its frame.
    const Fields example{u"0010"_qs, u"04"_qs, true, true, u"11223344"_qs};
    QTest::newRow("WRITE example") << example << Press::Write << hex("AB090A01001011223344");
    QTest::newRow("READ example") << example << Press::Read << hex("AB0509001004");
    QTest::newRow("plain AB without cover is 41 42")
        << Fields{u"0010"_qs, u"02"_qs, false, false, u"AB"_qs} << Press::Write
        << hex("AB070A0000104142");
    // Three characters in the box but four bytes on the line, so the length field has to say 4.
    QTest::newRow("plain line break is 0D 0A")
        << Fields{u"0100"_qs, u"4"_qs, false, false, u"a\nb"_qs} << Press::Write
        << hex("AB090A00010061"
               "0D0A"
               "62");
    QTest::newRow("plain spaces are data") << Fields{u"0100"_qs, u"2"_qs, false, false, u"  "_qs}
                                           << Press::Write << hex("AB070A0001002020");
    QTest::newRow("address pasted without its final space")
        << Fields{u"=00 10"_qs, u"04"_qs, true, true, u"11223344"_qs} << Press::Write
        << hex("AB090A01001011223344");
    // 01F0 + 10 - 1 = 01FF, still inside the sector. The length byte is 16 + 5 = 21, which is 15
    // in hex. One byte more is refused, as a row of refusals_data() shows.
    QTest::newRow("write ending on the sector's last byte")
        << Fields{u"01F0"_qs, u"10"_qs, false, false, u"0123456789abcdef"_qs} << Press::Write
        << hex("AB150A0001F0") + "0123456789abcdef";
    // FFFE + 2 - 1 = FFFF, the highest address two bytes can hold.
    QTest::newRow("write ending on FFFF") << Fields{u"FFFE"_qs, u"2"_qs, false, true, u"0102"_qs}
                                          << Press::Write << hex("AB070A00FFFE0102");
    QTest::newRow("upper half address is unsigned")
        << Fields{u"81F0"_qs, u"1"_qs, true, false, u"z"_qs} << Press::Write
        << hex("AB060A0181F07A");
    // A READ of zero bytes goes out as it stands, whereas a WRITE of length 00 is refused.
    QTest::newRow("READ length 00")
        << Fields{u"0000"_qs, u"0"_qs} << Press::Read << hex("AB0509000000");
}

void TestEepromWindow::frames()
{
    QFETCH(Fields, fields);
    // This local hides the helper function of the same name, hence the ::press call below.
    QFETCH(Press, press);
    QFETCH(QByteArray, frame);

    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        fill(form, fields);
        ::press(form, press);
        // Waits for the whole frame while the window is still open, so that it is seen to come
        // from the press and not from closing.
        QVERIFY(m_fixture.peer().waitForReceived(frame.size()));
        // No reply is scripted, and silence adds no line to the Result box. A failed check in here
        // leaves only the lambda; the lines after inWindow() still run.
        QCOMPARE(form->resultBox->toPlainText(), QString());
    });
    // Comparing the whole stream also proves that the press sent one frame and nothing else.
    QCOMPARE(m_fixture.peer().received(), frame + kEndFunction);
    QVERIFY(m_fixture.user().boxes().boxes().isEmpty());
}

// The peer answers in the order of the expect() calls, and the same command is scripted several
// times with different replies. The presses below must therefore keep this order: three READ,
// three WRITE, then one READ and one WRITE.
void TestEepromWindow::replies()
{
    const QByteArray read = hex("AB0509001004");
    const QByteArray write = hex("AB090A00001011223344");
    // The length 06 counts itself, the 09 and four data bytes; the 00 among them must not end the
    // text.
    m_fixture.peer().expect(read, hex("AB060941004243"));
    m_fixture.peer().expect(read, hex("AB02F6"));
    m_fixture.peer().expect(read, hex("AB0209")); // three bytes, not the failure
    m_fixture.peer().expect(write, hex("AB020A"));
    m_fixture.peer().expect(write, hex("AB02F5"));
    m_fixture.peer().expect(write, hex("AB020A00")); // the reply, then a stray byte
    m_fixture.peer().expect(read, hex("AB060941004243"));
    m_fixture.peer().expect(write, hex("AB020A"));

    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        fill(form, {u"0010"_qs, u"04"_qs, false, true, u"11223344"_qs});
        for (int i = 0; i < 3; ++i)
            press(form, Press::Read);
        // Six presses give five lines: the third READ is answered by AB 02 09, which adds neither
        // data nor "Fail to read". The stray 00 after the third WRITE's reply does not spoil its
        // "Success".
        for (int i = 0; i < 3; ++i)
            press(form, Press::Write);
        // A plain data line shows a 00 byte as its picture.
        QCOMPARE(form->resultBox->toPlainText(),
                 u"A\u2400BC\nFail to read\nSuccess\nFailed\nSuccess\n"_qs);

        QTest::mouseClick(form->clearResultButton, Qt::LeftButton); // Clear Result
        QCOMPARE(form->resultBox->toPlainText(), QString());
        // Ticking HEX over the empty box converts nothing, but later data
        // lines are hex text, 00 included, each ending in a space.
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        QVERIFY(form->resultHexBox->isChecked());
        press(form, Press::Read);
        QCOMPARE(form->resultBox->toPlainText(), u"41 00 42 43 \n"_qs);
        // Clearing the Result left the Input alone. It shows the eight typed digits grouped into
        // bytes, each followed by a space.
        QCOMPARE(form->inputBox->toPlainText(), u"11 22 33 44 "_qs);
        // An outcome appended while ticked stays a word when unticked, and
        // every data byte comes back, the 00 included.
        press(form, Press::Write);
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"A\u2400BC\nSuccess\n"_qs);
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        // The picture U+2400 turns back into the byte 00, so switching HEX back and forth loses
        // nothing.
        QCOMPARE(form->resultBox->toPlainText(), u"41 00 42 43 \nSuccess\n"_qs);
    });
}

void TestEepromWindow::refusals_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<Press>("press");
    // Only a telling part is given where the message quotes the bad value, so the rest of the
    // wording can change without breaking the row.
    QTest::addColumn<QString>("named"); // the box's text, or a part of it

    const QString incomplete = u"Incomplete input"_qs;
    const QString crossing = u"Addresses in 2 sectors.Writting fail!"_qs;
    const QString sixteen = u"0123456789abcdef"_qs;

    QTest::newRow("READ with empty length")
        << Fields{u"0010"_qs, QString()} << Press::Read << incomplete;
    QTest::newRow("READ with empty address")
        << Fields{QString(), u"04"_qs} << Press::Read << incomplete;
    QTest::newRow("WRITE with empty Input")
        << Fields{u"0010"_qs, u"04"_qs} << Press::Write << incomplete;
    // Two faults at once: the Input is empty, and 01F0 + 11 - 1 = 0200 lies in the next sector.
    // The empty field has to be reported first.
    QTest::newRow("empty Input and a crossing range")
        << Fields{u"01F0"_qs, u"11"_qs} << Press::Write << incomplete;
    // Seventeen characters match the length 11, so the crossing into 0200 is the only fault left.
    QTest::newRow("write one byte into the next sector")
        << Fields{u"01F0"_qs, u"11"_qs, false, false, sixteen + u"g"_qs} << Press::Write
        << crossing;
    // FFF1 + 10 - 1 = 10000, one past the last address; the message names that sum.
    QTest::newRow("write past FFFF")
        << Fields{u"FFF1"_qs, u"10"_qs, false, false, sixteen} << Press::Write << u"10000"_qs;
    QTest::newRow("READ address of one byte")
        << Fields{u"12"_qs, u"01"_qs} << Press::Read << u"1 value"_qs;
    QTest::newRow("WRITE address of three bytes pasted")
        << Fields{u"=1 2 3"_qs, u"01"_qs, false, false, u"a"_qs} << Press::Write << u"3 values"_qs;
    QTest::newRow("READ length 100 pasted")
        << Fields{u"0010"_qs, u"=100"_qs} << Press::Read << u"\"100\""_qs;
    // With the five bytes of overhead FB would need a length byte of 100, which does not fit. FA,
    // giving FF, is the most a frame can carry.
    QTest::newRow("WRITE length FB")
        << Fields{u"0010"_qs, u"FB"_qs, false, false, u"a"_qs} << Press::Write << u"FB"_qs;
    QTest::newRow("WRITE length 00") << Fields{u"0010"_qs, u"00"_qs, false, false, u"a"_qs}
                                     << Press::Write << u"writes nothing"_qs;
    // The length is read as hex: 0A means ten bytes, against four in the Input.
    QTest::newRow("length 0A over four hex values")
        << Fields{u"0010"_qs, u"0A"_qs, false, true, u"11223344"_qs} << Press::Write
        << u"4 hex values but the length is 0A"_qs;
    QTest::newRow("plain Input longer than the length")
        << Fields{u"0010"_qs, u"02"_qs, false, false, u"abc"_qs} << Press::Write
        << u"3 characters"_qs;
    // Spaces are not an empty field: the message counts zero values instead of saying "Incomplete
    // input".
    QTest::newRow("hex Input of spaces only")
        << Fields{u"0010"_qs, u"01"_qs, false, true, u"=   "_qs} << Press::Write
        << u"0 hex values"_qs;
    QTest::newRow("hex Input value of three digits pasted")
        << Fields{u"0010"_qs, u"02"_qs, false, true, u"=11 123"_qs} << Press::Write
        << u"\"123\""_qs;
    QTest::newRow("Input character without a single-byte code")
        << Fields{u"0010"_qs, u"01"_qs, false, false, u"\u4E2D"_qs} << Press::Write
        << u"'\u4E2D'"_qs;
}

void TestEepromWindow::refusals()
{
    QFETCH(Fields, fields);
    QFETCH(Press, press);
    QFETCH(QString, named);

    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        fill(form, fields);
        ::press(form, press);
        QCOMPARE(form->resultBox->toPlainText(), QString());
    });
    const auto &boxes = m_fixture.user().boxes().boxes();
    // Checked before the box is indexed; a failure returns here, so boxes[0] is never read from an
    // empty list.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, u"Error"_qs);
    QVERIFY2(boxes[0].text.contains(named), qPrintable(boxes[0].text));
    QVERIFY(!boxes[0].hasIcon);
    QCOMPARE(boxes[0].buttons, QStringList{u"OK"_qs});
    // Nothing went out before the window closed.
    QCOMPARE(m_fixture.peer().received(), kEndFunction);
}

void TestEepromWindow::hexBoxes()
{
    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        // Result HEX converts each data line by its own bytes; an outcome
        // word stays a word.
        typeKeys(form->resultBox, u"AB\nSuccess\n");
        // The line "AB" becomes its character codes 41 and 42, each followed by a space.
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"41 42 \nSuccess\n"_qs);
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"AB\nSuccess\n"_qs);

        // Input HEX: the text converts, and the hex entry filter works only
        // while the box is ticked.
        typeKeys(form->inputBox, u"A\u00A0B");
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        // The no-break space counts as the single byte A0, not as an ordinary space, 20.
        QCOMPARE(form->inputBox->toPlainText(), u"41 A0 42 "_qs);
        // The filter drops the x, and the 4 and the 3 around it join into one byte.
        typeKeys(form->inputBox, u"4x3");
        QCOMPARE(form->inputBox->toPlainText(), u"41 A0 42 43 "_qs);
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        // toPlainText() would turn the no-break space into an ordinary one, so the raw text is
        // compared to show that A0 survived.
        QCOMPARE(form->inputBox->document()->toRawText(), u"A\u00A0BC"_qs);
        typeKeys(form->inputBox, u"x");
        QCOMPARE(form->inputBox->document()->toRawText(), u"A\u00A0BCx"_qs);

        // Over an empty box only the tick changes.
        QTest::mouseClick(form->clearInputButton, Qt::LeftButton); // Clear Input
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QVERIFY(form->inputHexBox->isChecked());
        QCOMPARE(form->inputBox->toPlainText(), QString());
        typeKeys(form->inputBox, u"1x2");
        QCOMPARE(form->inputBox->toPlainText(), u"12 "_qs);

        // A conversion that cannot be made leaves box and tick as they were.
        enter(form->inputBox, u"=11 1FF");
        // 1FF has three digits and is no byte. The refused click must also put the tick back, or
        // the tick would no longer match the text.
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QVERIFY(form->inputHexBox->isChecked());
        QCOMPARE(form->inputBox->toPlainText(), u"11 1FF"_qs);
        QTest::mouseClick(form->clearInputButton, Qt::LeftButton);
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QVERIFY(!form->inputHexBox->isChecked());
        typeKeys(form->inputBox, u"a\u4E2D");
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        // The same refusal in the other direction: U+4E2D has no single-byte code, so the text
        // stays plain and the box unticked.
        QVERIFY(!form->inputHexBox->isChecked());
        QCOMPARE(form->inputBox->toPlainText(), u"a\u4E2D"_qs);
    });
    const auto &boxes = m_fixture.user().boxes().boxes();
    // One box for each refused conversion, in the order of the clicks; the conversions that worked
    // raised none.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].title, u"Error"_qs);
    QVERIFY2(boxes[0].text.contains(u"1FF"_qs), qPrintable(boxes[0].text));
    QCOMPARE(boxes[1].title, u"Error"_qs);
    QVERIFY2(boxes[1].text.contains(u"'\u4E2D'"_qs), qPrintable(boxes[1].text));
    QCOMPARE(m_fixture.peer().received(), kEndFunction);
}

void TestEepromWindow::lineBreakBytes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("shown"); // the plain text of the Input
    QTest::addColumn<QString>("line");  // the plain Result line

    // In the Input a CR LF pair is a line break of the box; a lone CR or LF
    // shows as its control picture, so that it stays one byte. A Result line
    // shows every CR and LF as its picture: one read, one line.
    QTest::newRow("lone LF") << QByteArray("A\nB") << u"A\u240AB"_qs << u"A\u240AB"_qs;
    QTest::newRow("lone CR") << QByteArray("A\rB") << u"A\u240DB"_qs << u"A\u240DB"_qs;
    QTest::newRow("CR LF") << QByteArray("A\r\nB") << u"A\nB"_qs << u"A\u240D\u240AB"_qs;
    // LF before CR is not a pair, so both stay single bytes with their own pictures.
    QTest::newRow("LF CR") << QByteArray("\n\r") << u"\u240A\u240D"_qs << u"\u240A\u240D"_qs;
    // The first CR stands alone; only the second pairs with the LF.
    QTest::newRow("CR, then CR LF")
        << QByteArray("A\r\r\nB") << u"A\u240D\nB"_qs << u"A\u240D\u240D\u240AB"_qs;
    QTest::newRow("LF first, CR last")
        << QByteArray("\nA\r") << u"\u240AA\u240D"_qs << u"\u240AA\u240D"_qs;
}

void TestEepromWindow::lineBreakBytes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, shown);
    QFETCH(QString, line);
    // The window's own hex format: upper case, with a space after the last byte too. A, LF, B
    // gives "41 0A 42 ".
    const QString dataHex = QString::fromLatin1(data.toHex(' ').toUpper()) + u' ';
    // Held as a char so that adding it to a QByteArray appends one raw byte.
    const char count = char(data.size());
    // For A, LF, B the count is 3, so WRITE is AB 08 0A 00 00 10 41 0A 42.
    m_fixture.peer().expect(hex("AB") + char(count + 5) + hex("0A000010") + data, hex("AB020A"));
    // The READ reply carries its data after two counted bytes: for a count of 3 it is AB 05 09 41
    // 0A 42.
    m_fixture.peer().expect(hex("AB05090010") + count,
                            hex("AB") + char(count + 2) + hex("09") + data);

    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        // Hex text holding 0D or 0A, turned into plain text and back.
        fill(form, {u"0010"_qs, QString(), false, true, u"="_qs + dataHex});
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QCOMPARE(form->inputBox->toPlainText(), shown);
        QTest::mouseClick(form->autoButton, Qt::LeftButton);
        // Auto counts bytes, not visible characters: "A", a line break and "B" come to 4.
        QCOMPARE(form->lengthEdit->text(), QString::number(count, 16).toUpper());
        // Pressed while the Input is plain text, so the bytes sent have to be recovered from
        // pictures and line breaks.
        press(form, Press::Write);
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QCOMPARE(form->inputBox->toPlainText(), dataHex);

        // A plain READ of the same bytes: one line, and the same bytes again
        // when it turns into hex and back.
        press(form, Press::Read);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\n"_qs + line + u'\n');
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        // Only the data line converts; the outcome of the WRITE above it stays a word.
        QCOMPARE(form->resultBox->toPlainText(), u"Success\n"_qs + dataHex + u'\n');
        QTest::mouseClick(form->resultHexBox, Qt::LeftButton);
        QCOMPARE(form->resultBox->toPlainText(), u"Success\n"_qs + line + u'\n');
    });
    QCOMPARE(m_fixture.peer().received(), hex("AB") + char(count + 5) + hex("0A000010") + data +
                                              hex("AB05090010") + count + kEndFunction);
    QVERIFY(m_fixture.user().boxes().boxes().isEmpty());
}

void TestEepromWindow::autoLength()
{
    m_fixture.inWindow<EepromWindow>(kEepromWindow, [&](EepromWindow *form) {
        // Enters the text, presses Auto and returns what the length field then shows, in hex.
        const auto autoFor = [form](QStringView input) {
            enter(form->inputBox, input);
            QTest::mouseClick(form->autoButton, Qt::LeftButton);
            return form->lengthEdit->text();
        };
        QCOMPARE(autoFor(u"hello"), u"5"_qs);
        // Sixteen characters, shown as hex 10.
        QCOMPARE(autoFor(u"0123456789abcdef"), u"10"_qs);
        QCOMPARE(autoFor(u"a\nb"), u"4"_qs); // the line break is CR LF
        QCOMPARE(autoFor(u""), u"0"_qs);
        // The whole count or a box, never a count cut to the field's three
        // digits (1388 is not 138).
        const auto autoForPasted = [&](qsizetype characters) {
            QTest::mouseClick(form->clearInputButton, Qt::LeftButton);
            return autoFor(u"="_qs + QString(characters, u'x'));
        };
        // 4095 is the largest count that three hex digits can show, and it raises no box.
        QCOMPARE(autoForPasted(0xFFF), u"FFF"_qs);
        QVERIFY(m_fixture.user().boxes().boxes().isEmpty());
        // 5000 characters are too many to show. The field keeps the FFF of the call before, so
        // these two calls must stay in this order.
        QCOMPARE(autoForPasted(0x1388), u"FFF"_qs);
        QCOMPARE(m_fixture.user().boxes().boxes().size(), 1);
        QVERIFY2(m_fixture.user().boxes().texts().first().contains(u"1388"),
                 qPrintable(m_fixture.user().boxes().texts().first()));
        // Typing goes on in the window once the box has gone.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::mouseClick(form->clearInputButton, Qt::LeftButton);
        // The box was emptied first, so ticking HEX converts nothing, and the ten digits typed
        // next count as five bytes.
        QTest::mouseClick(form->inputHexBox, Qt::LeftButton);
        QCOMPARE(autoFor(u"1122334455"), u"5"_qs);
        QCOMPARE(form->inputBox->toPlainText(), u"11 22 33 44 55 "_qs);
    });
    QCOMPARE(m_fixture.user().boxes().titles(), QStringList{u"Error"_qs});
    QCOMPARE(m_fixture.peer().received(), kEndFunction);
}

void TestEepromWindow::startFieldsAndExit()
{
    // Set only at the end of the lambda. A check that fails in there leaves it false, and the test
    // then fails below as well.
    bool exited = false;
    const bool opened = m_fixture.user().inWindow(kEepromWindow, [&](QDialog *window) {
        auto *form = qobject_cast<EepromWindow *>(window);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), u"Form5"_qs);
        // On a screen it fits, 503 x 836 pixels and nothing around it.
        QCOMPARE(form->size(), QSize(503, 836));
        QVERIFY(!form->findChild<QScrollArea *>());
        for (QLineEdit *field : {form->addressEdit, form->lengthEdit})
            QCOMPARE(field->text(), QString());
        // Two groups of two digits, each with its space, as in "00 10 ".
        QCOMPARE(form->addressEdit->maxLength(), 6);
        QCOMPARE(form->lengthEdit->maxLength(), 3);
        for (QCheckBox *check : {form->coverBox, form->inputHexBox, form->resultHexBox})
            QVERIFY(!check->isChecked());
        QCOMPARE(form->addressLabel->text(), u"Address   (HEX)"_qs);
        QCOMPARE(form->lengthLabel->text(), u"Length  (HEX)"_qs);
        QCOMPARE(form->inputFrame->title(), u"Input "_qs);
        QCOMPARE(form->exitButton->font().family(), u"Arial Narrow"_qs);
        QCOMPARE(form->exitButton->font().pointSizeF(), 15.75);
        // The length field takes one group.
        typeKeys(form->lengthEdit, u"105");
        // "10" and its space fill the three characters, so the 5 has no room.
        QCOMPARE(form->lengthEdit->text(), u"10 "_qs);
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
        exited = !form->isVisible();
    });
    QVERIFY(opened);
    QVERIFY(exited);
    // Exit has to end the function as well as hide the window, or the dispatcher would still count
    // as busy.
    QVERIFY(!m_fixture.user().mainWindow().dispatcher().isBusy());
    QCOMPARE(m_fixture.peer().received(), kEndFunction);
}

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestEepromWindow)
#include "tst_eepromwindow.moc"
