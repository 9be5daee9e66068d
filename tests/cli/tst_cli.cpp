#include "Bytes.h"
#include "ProgramRun.h"
#include "Pty.h"
#include "card/CardFormat.h"
#include "sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using rfid::sim::BlockData;
using rfid::sim::Bytes;
using rfid::sim::CardType;
using rfid::sim::PtySimulator;

// rfidtool-cli run as a script runs it: the real program against the
// simulated module on a pseudo-terminal; what the module received is checked
// byte for byte.

namespace {

QByteArray bytesOf(const std::optional<BlockData> &block)
{
    return block ? QByteArray(reinterpret_cast<const char *>(block->data()), 16) : QByteArray();
}

// A trailer: key A, access bytes, GPB 69, key B FF FF FF FF FF FF.
QByteArray trailer(const char *keyA, const char *access)
{
    return hex(keyA) + hex(access) + hex("69") + hex("FFFFFFFFFFFF");
}

// A trailer with both keys given.
QByteArray fullTrailer(const char *keyA, const char *access, const char *keyB)
{
    return hex(keyA) + hex(access) + hex("69") + hex(keyB);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "a, b and c".
QByteArray listed(QStringList items)
{
    const QString last = items.takeLast();
    return (items.isEmpty() ? last
                            : items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last)
        .toLatin1();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The frames the module got, in order: AB, then length L, which counts
// itself, the code and the parameters.
QByteArrayList framesOf(const QByteArray &wire)
{
    QByteArrayList frames;
    for (qsizetype i = 0; i + 1 < wire.size();) {
        const qsizetype size = 1 + quint8(wire[i + 1]);
        frames.append(wire.mid(i, size));
        i += size;
    }
    return frames;
}

// Key n (1 to 99) of a generated key file: A1 A2 A3 A4 A5 and n.
QByteArray listKey(int n)
{
    return hex("A1A2A3A4A5") + char(n);
}

// Keys 1 to count, one a line after a comment.
QByteArray keyFileOf(int count)
{
    QByteArray text = "# generated keys\n";
    for (int n = 1; n <= count; ++n)
        text += listKey(n).toHex().toUpper() + '\n';
    return text;
}

// The file's permission bits, as ls -l shows them.
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void refusalsSayWhy_data();
    void refusalsSayWhy();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void helpListsTheCommands();
    void helpListsTheCardFormats();
    void portError();
    void missingDevice_data();
    void missingDevice();
    void noReplyInTime();
    void timeOutIsMeasuredOnTheLine_data();
    void timeOutIsMeasuredOnTheLine();
    void eepromRanges_data();
    void eepromRanges();
    void dump_data();
    void dump();
    void restoreThenDump();
    void restoreRefusesABadTrailer();
    void restoreRefusesWhatIsNoCard();
    void sameOutputUnderFaults_data();
    void sameOutputUnderFaults();
    void modes_data();
    void modes();
    void interruptOutsideAMode();
    void backToBackReports();
    void longRepliesAtLowRates_data();
    void longRepliesAtLowRates();
    void keys_data();
    void keys();
    void keyOrder_data();
    void keyOrder();
    void keysSavedForNextTime();
    void progressOnATerminalOnly_data();
    void progressOnATerminalOnly();
    void ctrlCDuringALongSearch();
    void saveOfNoKeyLeavesTheFile();
    void dumpFormats_data();
    void dumpFormats();
    void restoreTrailerKeys_data();
    void restoreTrailerKeys();
    void mctFileWithAnUnreadSector();
    void hiddenKeyBIsDumpedAsUnknown_data();
    void hiddenKeyBIsDumpedAsUnknown();
    void restoreLeavesASector_data();
    void restoreLeavesASector();
    void restoreDryRun_data();
    void restoreDryRun();
    void restoreReadsBack_data();
    void restoreReadsBack();
    void restoreRerunFinishes();
    void viewDecodesAFile();
    void viewShowsASevenByteUid();

private:
    Run cli(const QStringList &args, int timeoutMs = 60000);
    QProcess *startCli(const QStringList &args);
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // The simulator's card, block after block.
    QByteArray cardBytes() const;
    bool waitForReceived(const QByteArray &tail, int ms = 3000);

    std::unique_ptr<PtySimulator> m_sim;
    QTemporaryDir m_dir;
};

void TestCli::init()
{
    m_sim = std::make_unique<PtySimulator>();
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
}

void TestCli::cleanup()
{
    m_sim.reset();
}

Run TestCli::cli(const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH),
            QStringList{QStringLiteral("--port"), QString::fromStdString(m_sim->slavePath())} +
                args);
    return finish(p, timeoutMs);
}

QByteArray TestCli::cardBytes() const
{
    QByteArray all;
    for (int b = 0; b < 256 && m_sim->block(b); ++b)
        all += bytesOf(m_sim->block(b));
    return all;
}

QProcess *TestCli::startCli(const QStringList &args)
{
    auto *p = new QProcess(this);
    p->start(QStringLiteral(RFIDTOOL_CLI_PATH),
             QStringList{QStringLiteral("--port"), QString::fromStdString(m_sim->slavePath())} +
                 args);
    return p;
}

bool TestCli::waitForReceived(const QByteArray &tail, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (received(*m_sim).endsWith(tail))
            return true;
        QTest::qWait(10);
    }
    return false;
}

// One command: its output, its exit status and every byte the module got.
void TestCli::commands_data()
{
    QTest::addColumn<QByteArray>("card"); // s50, s70, none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("card-type finds an S50")
        << QByteArray("s50") << words("card-type") << 0 << QByteArray("S50\n") << hex("AB0201");
    QTest::newRow("card-type finds an S70, as JSON")
        << QByteArray("s70") << words("--json card-type") << 0 << QByteArray("{\"card\":\"S70\"}\n")
        << hex("AB0201");
    QTest::newRow("card-type finds none")
        << QByteArray("none") << words("card-type") << 1 << QByteArray("none\n") << hex("AB0201");
    QTest::newRow("read-block 4 with the transport key")
        << QByteArray("s50") << words("read-block 4") << 0
        << QByteArray("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n")
        << hex("AB0A030400FFFFFFFFFFFF"
               "AB0210");
    QTest::newRow("read-block 0 as text") << QByteArray("s50") << words("read-block 0 --text") << 0
                                          << QByteArray("Jk,\xE2\x80\x98\xC5\x93\\x08\\x04"
                                                        "bcdefghi\n")
                                          << hex("AB0A030000FFFFFFFFFFFF"
                                                 "AB0210");
    QTest::newRow("read-block 12 with key B, which a transport card refuses")
        << QByteArray("s50") << words("read-block 12 --key-b --key A0A1A2A3A4A5") << 1
        << QByteArray()
        << hex("AB0A030C01A0A1A2A3A4A5"
               "AB0210");
    QTest::newRow("read-block without a card")
        << QByteArray("none") << words("read-block 1") << 1 << QByteArray()
        << hex("AB0A030100FFFFFFFFFFFF"
               "AB0210");
    QTest::newRow("write-block 5 in hex")
        << QByteArray("s50") << words("write-block 5 00112233445566778899AABBCCDDEEFF") << 0
        << QByteArray("Success\n")
        << hex("AB1A040500FFFFFFFFFFFF00112233445566778899AABBCCDDEEFF"
               "AB0210");
    QTest::newRow("write-block 5 as text, key given spaced")
        << QByteArray("s50")
        << QStringList{QStringLiteral("write-block"), QStringLiteral("5"),
                       QStringLiteral("Hi"),          QStringLiteral("--text"),
                       QStringLiteral("--key"),       QStringLiteral("FF FF FF FF FF FF")}
        << 0 << QByteArray("Success\n")
        << hex("AB1A040500FFFFFFFFFFFF4869"
               "0000000000000000000000000000"
               "AB0210");
    QTest::newRow("write-block 0 is refused by the card")
        << QByteArray("s50") << words("write-block 0 00000000000000000000000000000000") << 1
        << QByteArray()
        << hex("AB1A040000FFFFFFFFFFFF00000000000000000000000000000000"
               "AB0210");
    QTest::newRow("eeprom-read 0010 8") << QByteArray("s50") << words("eeprom-read 0010 8") << 0
                                        << QByteArray("0010  FF FF FF FF FF FF FF FF\n")
                                        << hex("AB0509001008"
                                               "AB0210");
    QTest::newRow("eeprom-read COUNT 10 is sixteen bytes, as hex")
        << QByteArray("s50") << words("eeprom-read 0010 10") << 0
        << QByteArray("0010  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\n")
        << hex("AB0509001010"
               "AB0210");
    QTest::newRow("eeprom-read COUNT with 0x")
        << QByteArray("s50") << words("eeprom-read 0x1F0 0x11") << 0
        << QByteArray("01F0  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\n0200  FF\n")
        << hex("AB050901F011"
               "AB0210");
    QTest::newRow("eeprom-write with cover")
        << QByteArray("s50") << words("eeprom-write 0x10 11223344 --cover") << 0
        << QByteArray("wrote 4 bytes at 0010 in 1 writes\n")
        << hex("AB090A01001011223344"
               "AB0210");
    QTest::newRow("send a raw CardTypeRequest") << QByteArray("s50") << words("send AB0201") << 0
                                                << QByteArray("AB 04 01 04 00\n") << hex("AB0201");
    QTest::newRow("send with a fixed wait")
        << QByteArray("s50")
        << QStringList{QStringLiteral("send"), QStringLiteral("AB 02 01"), QStringLiteral("--wait"),
                       QStringLiteral("300")}
        << 0 << QByteArray("AB 04 01 04 00\n") << hex("AB0201");
    QTest::newRow("send that gets no answer")
        << QByteArray("s50") << words("--timeout 200 send AB0207") << 4 << QByteArray("\n")
        << hex("AB0207");
}

void TestCli::commands()
{
    QFETCH(QByteArray, card);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, sent);

    if (card == "s70")
        m_sim->placeCard(CardType::S70);
    else if (card == "none")
        m_sim->removeCard();
    const Run run = cli(args);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    QCOMPARE(received(*m_sim).toHex(' '), sent.toHex(' '));
    if (status != 0 && status != 4)
        QVERIFY2(!run.err.isEmpty() || run.out == "none\n", "a refusal is explained");
}

// The module answers only "Fail to read" or "Failed"; the message names the
// likely reasons, and nothing is sent to find out which.
void TestCli::refusalsSayWhy_data()
{
    QTest::addColumn<QByteArray>("card"); // s50, none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("why");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("read-block 64: past an S50's last block")
        << QByteArray("s50") << words("read-block 64")
        << QByteArray("block 64: Fail to read. S50 cards end at block 63; if this is an S70: "
                      "wrong key, or the access bits deny it. Is a card on the module?\n")
        << hex("AB0A034000FFFFFFFFFFFF"
               "AB0210");
    QTest::newRow("read-block 12 with a key the card refuses")
        << QByteArray("s50") << words("read-block 12 --key-b --key A0A1A2A3A4A5")
        << QByteArray("block 12: Fail to read. Wrong key, or the access bits deny it. Is a card "
                      "on the module?\n")
        << hex("AB0A030C01A0A1A2A3A4A5"
               "AB0210");
    QTest::newRow("read-block without a card")
        << QByteArray("none") << words("read-block 1") << QByteArray("Is a card on the module?")
        << hex("AB0A030100FFFFFFFFFFFF"
               "AB0210");
    QTest::newRow("write-block 0: the maker's block")
        << QByteArray("s50") << words("write-block 0 00000000000000000000000000000000")
        << QByteArray("block 0: Failed. Block 0 holds the maker's data; cards refuse to write it.")
        << hex("AB1A040000FFFFFFFFFFFF00000000000000000000000000000000"
               "AB0210");
    QTest::newRow("eeprom-write over written bytes without --cover")
        << QByteArray("written") << words("eeprom-write 0010 11")
        << QByteArray("writing 0010-0010: Failed (EEPROM). Bytes there are already written: use "
                      "--cover to write over them.\n")
        << hex("AB060A000010"
               "11"
               "AB0210");
}

void TestCli::refusalsSayWhy()
{
    QFETCH(QByteArray, card);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, why);
    QFETCH(QByteArray, sent);

    if (card == "none")
        m_sim->removeCard();
    if (card == "written")
        m_sim->setEeprom(0x10, {0x00});
    const Run run = cli(args);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(why), run.err.constData());
    QCOMPARE(received(*m_sim).toHex(' '), sent.toHex(' '));
}

// Bad arguments: status 2, a message naming the argument, and not one byte
// sent.
void TestCli::refusedBeforeSending_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("block 256") << words("read-block 256") << QByteArray("BLOCK");
    QTest::newRow("block in hex") << words("read-block 0A") << QByteArray("BLOCK");
    QTest::newRow("key of five bytes")
        << words("read-block 4 --key FFFFFFFFFF") << QByteArray("--key");
    QTest::newRow("key with a letter past F")
        << words("read-block 4 --key FFFFFFFFFFFG") << QByteArray("--key");
    QTest::newRow("block data of 15 bytes")
        << words("write-block 4 00112233445566778899AABBCCDDEE")
        << QByteArray("DATA: 15 bytes given; a block holds exactly 16 (32 hex digits)");
    QTest::newRow("text of 17 characters")
        << words("write-block 4 abcdefghijklmnopq --text")
        << QByteArray("DATA: \"abcdefghijklmnopq\" has 17 characters; a block holds 16");
    QTest::newRow("text of 17 characters with percent signs is quoted as typed")
        << words("write-block 4 %2%3%2%3%2%3%2%3% --text")
        << QByteArray("DATA: \"%2%3%2%3%2%3%2%3%\" has 17 characters; a block holds 16");
    QTest::newRow("trailer that would lock sector 1")
        << words("write-block 7 FFFFFFFFFFFF000000000000FFFFFFFFFFFF") << QByteArray("DATA");
    QTest::newRow("EEPROM write past FFFF")
        << words("eeprom-write FFFE 112233") << QByteArray("DATA");
    QTest::newRow("EEPROM read past FFFF") << words("eeprom-read FFFF 2") << QByteArray("COUNT");
    QTest::newRow("EEPROM read of nothing") << words("eeprom-read 0 0") << QByteArray("COUNT");
    QTest::newRow("EEPROM read of 100 (hex) bytes past FFFF")
        << words("eeprom-read FF01 100") << QByteArray("COUNT: 100 (hex) is outside 1 to FF");
    QTest::newRow("EEPROM count that is not hex")
        << words("eeprom-read 0 1G") << QByteArray("COUNT");
    QTest::newRow("EEPROM address of five digits")
        << words("eeprom-read 10000 1") << QByteArray("ADDR");
    QTest::newRow("EEPROM write with DATA and -i")
        << words("eeprom-write 0 11 -i /dev/null") << QByteArray("DATA or -i");
    QTest::newRow("odd number of hex digits") << words("send AB020") << QByteArray("HEX");
    QTest::newRow("list of what") << words("list sort") << QByteArray("list");
    QTest::newRow("count of none") << words("serial-numbers --count 0") << QByteArray("--count");
    QTest::newRow("an option of another command")
        << words("card-type --key-b") << QByteArray("--key-b");
    QTest::newRow("a flag given a value")
        << words("read-block 4 --key-b=1") << QByteArray("--key-b takes no value");
    QTest::newRow("an option's value missing at the end")
        << words("serial-numbers --count") << QByteArray("--count needs a value");
    QTest::newRow("unknown command") << words("format") << QByteArray("format");
    QTest::newRow("missing argument") << words("read-block") << QByteArray("BLOCK");
    QTest::newRow("timeout of no time")
        << words("--timeout 0 card-type") << QByteArray("--timeout");
    QTest::newRow("restore of a file of the wrong size")
        << words("restore /dev/null") << QByteArray("FILE");
    QTest::newRow("keys file that is missing")
        << words("dump --keys /nonexistent/keys") << QByteArray("--keys");
    QTest::newRow("keys file that is missing, for keys")
        << words("keys --keys /nonexistent/keys") << QByteArray("--keys /nonexistent/keys");
    QTest::newRow("dump to a format of no card file")
        << words("dump -o /tmp/card.bmp --format bmp")
        << QByteArray("--format: \"bmp\" is not one of mfd, mct, eml and json");
    QTest::newRow("dump --format without -o")
        << words("dump --format mct") << QByteArray("--format needs -o FILE");
    QTest::newRow("view of a missing file")
        << words("view /nonexistent/card.mct") << QByteArray("FILE /nonexistent/card.mct: ");
    QTest::newRow("restore of a missing JSON file")
        << words("restore /nonexistent/card.json") << QByteArray("FILE /nonexistent/card.json: ");
}

void TestCli::refusedBeforeSending()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, named);

    const Run run = cli(args);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(named), run.err.constData());
    QCOMPARE(received(*m_sim), QByteArray());
}

// Each command's syntax (arguments, then its options; a flag without a value)
// and its help lines, which start in column 41 or, after a long syntax, on
// the next line.
void TestCli::helpListsTheCommands()
{
    const QByteArray commands =
        "  ports                                 the ports it can open, with their devices\n"
        "  card-type                             S50, S70 or none\n"
        "  serial-numbers [--count N]            each card presented, until N or Ctrl+C\n"
        "  list add|remove|check [--count N]     the module's card list, one result per card\n"
        "  read-block BLOCK [--key HEX] [--key-b] [--text]\n"
        "                                        one block as hex (--text: as text)\n"
        "  write-block BLOCK DATA [--key HEX] [--key-b] [--text]\n"
        "                                        DATA: 16 bytes in hex (--text: up to 16\n"
        "                                        characters, padded with 00)\n"
        "  keys [--keys FILE] [--save FILE]      which key A and key B of the list open\n"
        "                                        each sector; --save writes them as a key\n"
        "                                        file, readable by its owner only\n"
        "  dump [--keys FILE] [-o FILE] [--format mfd|mct|eml|json]\n"
        "                                        every readable block, sector by sector;\n"
        "                                        -o writes the card file (format by\n"
        "                                        --format, else -o's extension, else the\n"
        "                                        raw 1K/4K image)\n"
        "  restore FILE [--keys FILE] [--with-trailers] [--lock-for-good]\n"
        "    [--write-zero-sectors] [--dry-run] [--force] [--format F]\n"
        "                                        reads the card, prints the plan, writes the\n"
        "                                        blocks that differ and reads them back\n"
        "                                        (status 6 when the card shows otherwise);\n"
        "                                        never block 0, unread blocks or sectors of\n"
        "                                        zeros only (--write-zero-sectors writes\n"
        "                                        their data); trailers only with\n"
        "                                        --with-trailers and keys the tool knows,\n"
        "                                        bits that lock a sector for good only with\n"
        "                                        --lock-for-good; --dry-run writes nothing;\n"
        "                                        refuses a file that does not look like a\n"
        "                                        card (block 0's BCC, trailers' access bits)\n"
        "                                        unless --force\n"
        "  view FILE [--format F]                a card file decoded, without a module:\n"
        "                                        manufacturer block, access conditions in\n"
        "                                        words, value blocks\n"
        "  eeprom-read ADDR COUNT [-o FILE]      any range, in reads the module accepts\n"
        "  eeprom-write ADDR (DATA | -i FILE) [--cover]\n"
        "                                        in writes within one 512-byte sector\n"
        "  test [--skip-modes] [--repeat N] [--junit FILE]\n"
        "                                        the module's acceptance test: card type\n"
        "                                        (--card s50|s70|any), serial number and\n"
        "                                        list (--card-wait MS for a card), block\n"
        "                                        --block N (default 4; --key, --key-b),\n"
        "                                        EEPROM --eeprom ADDR LEN (default 01F0\n"
        "                                        10), EndFunction; puts back what it wrote;\n"
        "                                        answer times; modules in parallel with\n"
        "                                        --port more than once or --ports A,B,C\n"
        "  send HEX [--wait MS]                  raw bytes; what comes back, as hex\n";
    QProcess p;
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), {QStringLiteral("--help")});
    QVERIFY(finished(p, 5000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype from = out.indexOf("\nCommands:\n") + 11;
    const qsizetype to = out.indexOf("\nBLOCK is decimal");
    QVERIFY2(from > 10 && to > from, out.constData());
    QCOMPARE(out.sliced(from, to - from), commands);
    // The defaults that the options list states.
    QVERIFY2(out.contains("or a device path; default COM3;\n"), out.constData());
    QVERIFY2(out.contains("--baud RATE    line speed, default 9600 (8 data bits"), out.constData());
}

// A line per card format, then those that cannot mark unread blocks; every
// row of the card format table is there, in dump's syntax and in the
// message for a --format that names none.
void TestCli::helpListsTheCardFormats()
{
    const QByteArray formats =
        "Card files (--format NAME, else the file's extension, else mfd):\n"
        "  mfd   .mfd .bin .dump .raw  raw blocks in order, 1024 or 4096 bytes\n"
        "  mct   .mct                  MIFARE Classic Tool: +Sector: N headers, -- for\n"
        "                              unread bytes\n"
        "  eml   .eml                  a block per line in hex\n"
        "  json  .json                 the Proxmark3 client's layout\n"
        "mfd and eml cannot mark unread blocks: a dump with unread blocks goes to\n"
        "FILE.partial instead.\n";
    QProcess p;
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), {QStringLiteral("--help")});
    QVERIFY(finished(p, 5000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype from = out.indexOf("\nCard files");
    const qsizetype to = out.indexOf("\nExit status:");
    QVERIFY2(from >= 0 && to > from, out.constData());
    const QByteArray section = out.sliced(from + 1, to - from - 1);
    QCOMPARE(section, formats);

    const QList<QByteArray> lines = section.split('\n');
    QStringList names;
    QStringList unmarked;
    for (const rfid::card::CardFormat &format : rfid::card::cardFormats()) {
        names.append(QLatin1String(format.name));
        if (!format.marksUnreadBlocks)
            unmarked.append(QLatin1String(format.name));
        const QByteArray lead = "  " + QByteArray(format.name) + ' ';
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QByteArray &l) { return l.startsWith(lead); });
        QVERIFY2(line != lines.end(), format.name);
        for (const char *extension : format.extensions)
            QVERIFY2(line->contains(" ." + QByteArray(extension) + ' '), line->constData());
    }
    // The sentence after the table, its lines joined.
    qsizetype afterTable = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("  "))
            afterTable = i + 1;
    }
    const QByteArray sentence = lines.mid(afterTable).join(' ').simplified();
    QVERIFY2(sentence.startsWith(listed(unmarked) + " cannot mark unread blocks"),
             sentence.constData());
    QVERIFY2(out.contains("[--format " + names.join(u'|').toLatin1() + "]"), out.constData());

    const Run refused = cli(words("dump -o card.bmp --format bmp"));
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("is not one of " + listed(names) + '\n'),
             refused.err.constData());
}

void TestCli::portError()
{
    QProcess p;
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), words("--port /nonexistent/ttyUSB9 card-type"));
    QVERIFY(finished(p, 10000));
    QCOMPARE(p.exitCode(), 3);
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.contains("/nonexistent/ttyUSB9") && err.contains("No such file or directory"),
             err.constData());

    // COMn maps as in rfidtool.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RFIDTOOL_COM7"), QString::fromStdString(m_sim->slavePath()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), words("--port COM7 card-type"));
    QVERIFY(finished(p, 10000));
    QCOMPARE(p.readAllStandardOutput(), QByteArray("S50\n"));
    // Without --port it is COM3, rfidtool's default too.
    env.insert(QStringLiteral("RFIDTOOL_COM3"), QString::fromStdString(m_sim->slavePath()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), words("card-type"));
    QVERIFY(finished(p, 10000));
    QCOMPARE(p.readAllStandardOutput(), QByteArray("S50\n"));
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), words("ports"));
    QVERIFY(finished(p, 10000));
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QByteArray &line) {
        return line.simplified() == "COM7 " + QByteArray::fromStdString(m_sim->slavePath());
    }));
    // A system device that is a COM item's (COM1 is /dev/ttyS0) is not listed again.
    QVERIFY(std::none_of(lines.begin(), lines.end(),
                         [](const QByteArray &line) { return line.startsWith("ttyS0 "); }));
}

// A device that is not there: the main window's resolution and words
// (device, reason), then what to do.
void TestCli::missingDevice_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("err");

    const QString advice = u"See the ports with `rfidtool-cli ports`, or name the device with "
                           "--port PATH.\n"_qs;
    QTest::newRow("a system name") << u"ttyUSB9"_qs
                                   << u"rfidtool-cli: cannot open ttyUSB9\nDevice: /dev/ttyUSB9\n"
                                      "Reason: No such file or directory\n"_qs +
                                          advice;
    QTest::newRow("COM0 is no COM item") << u"COM0"_qs
                                         << u"rfidtool-cli: cannot open COM0\nDevice: /dev/COM0\n"
                                            "Reason: No such file or directory\n"_qs +
                                                advice;
    QTest::newRow("COM9 mapped to a missing device")
        << u"COM9"_qs
        << u"rfidtool-cli: cannot open COM9\nDevice: /nonexistent/COM9\n"
           "Reason: No such file or directory\nSee the ports with `rfidtool-cli ports`; map COM9 "
           "to a device with RFIDTOOL_COM9=PATH, or name the device with --port PATH.\n"_qs;
}

void TestCli::missingDevice()
{
    QFETCH(QString, port);
    QFETCH(QString, err);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"RFIDTOOL_COM9"_qs, u"/nonexistent/COM9"_qs);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH), {u"--port"_qs, port, u"card-type"_qs});
    QVERIFY(finished(p, 10000));
    QCOMPARE(p.exitCode(), 3);
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()), err);
}

void TestCli::noReplyInTime()
{
    auto options = m_sim->options();
    options.ignoreEvery = 1;
    m_sim->setOptions(options);
    QElapsedTimer timer;
    timer.start();
    const Run run = cli(words("--timeout 300 read-block 4"));
    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.contains("no reply to ReadBlock within 300 ms"), run.err.constData());
    // The ReadBlock and the EndFunction after it each waited once.
    QVERIFY2(timer.elapsed() < 2000, QByteArray::number(timer.elapsed()).constData());
    QVERIFY(received(*m_sim).endsWith(hex("AB0210")));
}

// --timeout MS is how long the command waits after its frame went out, seen
// in the trace's own stamps (time since the port opened), so the program's
// start-up does not blur it: the EndFunction follows the unanswered command
// no sooner than MS and not much later.
void TestCli::timeOutIsMeasuredOnTheLine_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("700 ms") << 700;
}

void TestCli::timeOutIsMeasuredOnTheLine()
{
    QFETCH(int, timeoutMs);
    auto options = m_sim->options();
    options.ignoreEvery = 1;
    m_sim->setOptions(options);
    const Run run = cli(words("--trace --timeout") + QStringList{QString::number(timeoutMs)} +
                        words("read-block 4"));
    QCOMPARE(run.status, 4);
    const QRegularExpression sent(u"^ *(\\d+) ms  ->  (AB 0A 03|AB 02 10) "_qs,
                                  QRegularExpression::MultilineOption);
    QList<qint64> at;
    for (auto it = sent.globalMatch(QString::fromLocal8Bit(run.err)); it.hasNext();)
        at << it.next().captured(1).toLongLong();
    QVERIFY2(at.size() == 2, run.err.constData());
    const qint64 waited = at[1] - at[0];
    QVERIFY2(waited >= timeoutMs, QByteArray::number(waited).constData());
    QVERIFY2(waited < timeoutMs + 250, QByteArray::number(waited).constData());
}

// Ranges across 512-byte sectors and past the size of one exchange: written
// in pieces that never cross a sector, read back whole.
void TestCli::eepromRanges_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("writes"); // data bytes of each WriteEeprom, in order
    QTest::addColumn<int>("reads");         // ReadEeprom frames

    QTest::newRow("01F0, 32 bytes: across the first sector boundary")
        << 0x01F0 << 32 << QList<int>{16, 16} << 1;
    QTest::newRow("0000, 512 bytes: one whole sector")
        << 0x0000 << 512 << QList<int>{250, 250, 12} << 3;
    QTest::newRow("0105, 1000 bytes: three sectors")
        << 0x0105 << 1000 << QList<int>{250, 1, 250, 250, 12, 237} << 4;
    QTest::newRow("FF00, 256 bytes: up to the last byte")
        << 0xFF00 << 256 << QList<int>{250, 6} << 2;
}

void TestCli::eepromRanges()
{
    QFETCH(int, address);
    QFETCH(int, count);
    QFETCH(QList<int>, writes);
    QFETCH(int, reads);

    QByteArray data(count, '\0');
    for (char &c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString in = m_dir.filePath(QStringLiteral("in.bin"));
    const QString back = m_dir.filePath(QStringLiteral("back.bin"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const QString addr = QString::number(address, 16);

    Run run = cli({QStringLiteral("eeprom-write"), addr, QStringLiteral("-i"), in,
                   QStringLiteral("--cover")});
    QCOMPARE(run.status, 0);
    // Walk the frames the module got: each WriteEeprom lies in one sector.
    const QByteArray got = received(*m_sim);
    QList<int> sizes;
    int at = address;
    for (qsizetype i = 0; i + 1 < got.size(); i += quint8(got[i + 1]) + 1) {
        QCOMPARE(quint8(got[i]), quint8(0xAB));
        if (got[i + 2] != 0x0A)
            continue;
        const int frameAddress = quint8(got[i + 4]) << 8 | quint8(got[i + 5]);
        const int n = quint8(got[i + 1]) - 5;
        QCOMPARE(frameAddress, at);
        QCOMPARE(frameAddress / 512, (frameAddress + n - 1) / 512);
        sizes.append(n);
        at += n;
    }
    QCOMPARE(sizes, writes);
    const auto stored = m_sim->eeprom(address, count);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(stored.data()), count), data);

    m_sim->clearReceived();
    run = cli({QStringLiteral("eeprom-read"), addr, QString::number(count, 16),
               QStringLiteral("-o"), back});
    QCOMPARE(run.status, 0);
    QFile readBack(back);
    QVERIFY(readBack.open(QIODevice::ReadOnly));
    QCOMPARE(readBack.readAll(), data);
    QCOMPARE(received(*m_sim).count(hex("AB0509")), reads);
}

// A whole card: one sector under a key other than the transport key, one
// sector locked by access bits that disagree with their copies.
void TestCli::dump_data()
{
    QTest::addColumn<bool>("s70");
    QTest::addColumn<int>("keyedSector");
    QTest::addColumn<int>("keyedFirst"); // its first block
    QTest::addColumn<int>("keyedBlocks");
    QTest::addColumn<int>("lockedSector");
    QTest::addColumn<int>("lockedFirst");
    QTest::addColumn<int>("lockedBlocks");
    QTest::addColumn<QByteArray>("keys"); // --keys file; empty: the default keys
    QTest::addColumn<int>("baud");        // the simulated module keeps its line time

    QTest::newRow("S50 at 9600, default keys: sector 2 under D3F7D3F7D3F7, sector 5 locked")
        << false << 2 << 8 << 4 << 5 << 20 << 4 << QByteArray() << 9600;
    QTest::newRow("S50 at 115200, default keys: sector 2 under D3F7D3F7D3F7, sector 5 locked")
        << false << 2 << 8 << 4 << 5 << 20 << 4 << QByteArray() << 115200;
    QTest::newRow("S70 at 9600, --keys: sector 33 (16 blocks) under a key of the file, sector 35 "
                  "locked")
        << true << 33 << 144 << 16 << 35 << 176 << 16
        << QByteArray("# keys of the site\nFFFFFFFFFFFF\n\n0123456789AB  # sector 33\n") << 9600;
}

void TestCli::dump()
{
    QFETCH(bool, s70);
    QFETCH(int, keyedSector);
    QFETCH(int, keyedFirst);
    QFETCH(int, keyedBlocks);
    QFETCH(int, lockedSector);
    QFETCH(int, lockedFirst);
    QFETCH(int, lockedBlocks);
    QFETCH(QByteArray, keys);
    QFETCH(int, baud);

    const QByteArray keyA = keys.isEmpty() ? hex("D3F7D3F7D3F7") : hex("0123456789AB");
    m_sim->placeCard(s70 ? CardType::S70 : CardType::S50);
    const int blocks = s70 ? 256 : 64;
    QByteArray expected;
    for (int b = 0; b < blocks; ++b) {
        QByteArray data = bytesOf(m_sim->block(b));
        const bool trailerBlock = (b < 128 ? b % 4 == 3 : b % 16 == 15);
        if (!trailerBlock && b != 0) {
            data = QByteArray(16, '\0');
            for (int i = 0; i < 16; ++i)
                data[i] = char(b + i);
            QVERIFY(m_sim->setBlock(b, blockOf(data)));
        }
        // Trailers read back with key A as zeros; the image holds the key
        // that opened the sector instead.
        if (trailerBlock)
            data.replace(0, 6, hex("FFFFFFFFFFFF"));
        expected += data;
    }
    const int keyedTrailer = keyedFirst + keyedBlocks - 1;
    QVERIFY(m_sim->setBlock(keyedTrailer, blockOf(trailer(keyA.toHex().constData(), "FF0780"))));
    expected.replace(keyedTrailer * 16, 16, trailer(keyA.toHex().constData(), "FF0780"));
    const int lockedTrailer = lockedFirst + lockedBlocks - 1;
    QVERIFY(m_sim->setBlock(lockedTrailer, blockOf(trailer("FFFFFFFFFFFF", "000000"))));
    expected.replace(lockedFirst * 16, lockedBlocks * 16, QByteArray(lockedBlocks * 16, '\0'));

    QStringList args{QStringLiteral("--baud"), QString::number(baud), QStringLiteral("dump"),
                     QStringLiteral("-o"), path("card.mfd")};
    if (!keys.isEmpty()) {
        QFile keyFile(path("keys"));
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(keys);
        keyFile.close();
        args << QStringLiteral("--keys") << keyFile.fileName();
    }
    const Run run = cli(args);
    QCOMPARE(run.status, 1); // the locked sector could not be read
    // A card not read whole goes to FILE.partial: the image, then one byte
    // per block, 01 for read.
    QVERIFY(!QFile::exists(path("card.mfd")));
    QFile image(path("card.mfd.partial"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    QByteArray got = image.readAll();
    QCOMPARE(got.size(), blocks * 17);
    QByteArray readMap(blocks, char(1));
    readMap.replace(lockedFirst, lockedBlocks, QByteArray(lockedBlocks, '\0'));
    QCOMPARE(got.sliced(blocks * 16), readMap);
    got.truncate(blocks * 16);
    for (int b = 0; b < blocks; ++b)
        QVERIFY2(got.mid(b * 16, 16) == expected.mid(b * 16, 16),
                 qPrintable(QStringLiteral("block %1: %2, expected %3")
                                .arg(b)
                                .arg(QString::fromLatin1(got.mid(b * 16, 16).toHex(' ')),
                                     QString::fromLatin1(expected.mid(b * 16, 16).toHex(' ')))));
    // Every block of the locked sector is listed on standard error.
    for (int b = lockedFirst; b < lockedFirst + lockedBlocks; ++b)
        QVERIFY2(
            run.err.contains(
                QStringLiteral("block %1 (sector %2) not read").arg(b).arg(lockedSector).toUtf8()),
            run.err.constData());
    QCOMPARE(run.err.count("not read"), lockedBlocks);
    // The key that opened each sector.
    QVERIFY2(run.out.contains(QStringLiteral("sector %1: key A %2\n")
                                  .arg(keyedSector, 2)
                                  .arg(QString::fromLatin1(keyA.toHex().toUpper()))
                                  .toUtf8()),
             run.out.constData());
    QVERIFY(run.out.contains(QStringLiteral("sector %1: no key\n").arg(lockedSector, 2).toUtf8()));
    QVERIFY(run.out.contains("sector  0: key A FFFFFFFFFFFF\n"));
    QVERIFY(received(*m_sim).endsWith(hex("AB0210")));
}

// A module that answers late, in two pieces or after noise gives the same
// output as one that answers at once.
void TestCli::sameOutputUnderFaults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("image"); // also compare the file written to -o

    QTest::newRow("read-block") << words("read-block 4") << false;
    QTest::newRow("eeprom-read") << words("eeprom-read 0010 20") << false;
    QTest::newRow("dump") << QStringList{QStringLiteral("dump"), QStringLiteral("-o"),
                                         QStringLiteral("card.mfd")}
                          << true;
}

void TestCli::sameOutputUnderFaults()
{
    QFETCH(QStringList, args);
    QFETCH(bool, image);

    m_sim->placeCard(CardType::S50);
    QVERIFY(m_sim->setBlock(4, blockOf(QByteArray("written to four!"))));
    Bytes eeprom;
    for (int i = 0; i < 0x20; ++i)
        eeprom.push_back(std::uint8_t(0xAB - i)); // AB and other head bytes among the data
    m_sim->setEeprom(0x0010, eeprom);
    if (image)
        args.last() = path("clean.mfd");
    const Run clean = cli(args);
    QCOMPARE(clean.status, 0);

    struct Fault
    {
        const char *name;
        rfid::sim::FaultOptions options;
    };
    rfid::sim::FaultOptions split;
    split.splitReplies = true;
    rfid::sim::FaultOptions noise;
    noise.noiseInterval = 40;
    rfid::sim::FaultOptions late;
    late.replyDelay = 150;
    for (const Fault &fault : {Fault{"split", split}, Fault{"noise", noise}, Fault{"late", late}}) {
        m_sim->setOptions(fault.options);
        if (image)
            args.last() = path(fault.name);
        const Run faulty = cli(args);
        QVERIFY2(faulty.status == 0, qPrintable(QString::fromLatin1(fault.name) + u": "_qs +
                                                QString::fromUtf8(faulty.err)));
        QCOMPARE(QByteArray(faulty.out).replace(path(fault.name).toUtf8(), "FILE"),
                 QByteArray(clean.out).replace(path("clean.mfd").toUtf8(), "FILE"));
        if (image) {
            QFile a(path("clean.mfd"));
            QFile b(path(fault.name));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QCOMPARE(b.readAll(), a.readAll());
        }
    }
}

// An image written with restore reads back the same with dump; trailers go
// back only with --with-trailers.
void TestCli::restoreThenDump()
{
    const QString original = path("original.mfd");
    QCOMPARE(cli({QStringLiteral("dump"), QStringLiteral("-o"), original}).status, 0);
    QFile file(original);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray image = file.readAll();
    file.close();
    QCOMPARE(image.size(), 1024);
    for (int b = 1; b < 64; ++b) {
        if (b % 4 == 3)
            continue;
        for (int i = 0; i < 16; ++i)
            image[b * 16 + i] = char(QRandomGenerator::global()->bounded(256));
    }
    // Block 0 of another card (UID 01 02 03 04, BCC 04): it must not be written.
    const QByteArray otherBlock0 = hex("0102030404") + QByteArray(11, 'X');
    image.replace(0, 16, otherBlock0);
    // Sector 3 gets key A A0A1A2A3A4A5 (one of the default keys).
    image.replace(15 * 16, 16, trailer("A0A1A2A3A4A5", "FF0780"));
    const QString edited = path("edited.mfd");
    QFile out(edited);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(image);
    out.close();

    const Run restore = cli({QStringLiteral("restore"), edited, QStringLiteral("--with-trailers")});
    QCOMPARE(restore.status, 0);
    // The 47 data blocks and sector 3's trailer; the other trailers are on
    // the card already.
    QVERIFY2(restore.out.contains("S50: 48 blocks written, 0 not written"),
             restore.out.constData());
    QCOMPARE(bytesOf(m_sim->block(15)).first(6), hex("A0A1A2A3A4A5"));
    QVERIFY(bytesOf(m_sim->block(0)) != otherBlock0);

    const QString again = path("again.mfd");
    const Run dump = cli({QStringLiteral("dump"), QStringLiteral("-o"), again});
    QCOMPARE(dump.status, 0);
    QVERIFY(dump.out.contains("sector  3: key A A0A1A2A3A4A5\n"));
    QFile back(again);
    QVERIFY(back.open(QIODevice::ReadOnly));
    const QByteArray got = back.readAll();
    QCOMPARE(got.mid(16), image.mid(16));
    QCOMPARE(got.first(16), bytesOf(m_sim->block(0)));
}

void TestCli::restoreRefusesABadTrailer()
{
    // Data blocks that differ from a new card's zeros, so that --force has
    // something to write.
    QByteArray image(1024, '\x11');
    image.replace(0, 16, QByteArray(16, '\0'));
    for (int b = 3; b < 64; b += 4)
        image.replace(b * 16, 16, trailer("FFFFFFFFFFFF", "FF0780"));
    image.replace(7 * 16, 16, trailer("FFFFFFFFFFFF", "FF0781"));
    QFile file(path("bad.mfd"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();

    Run run = cli({QStringLiteral("restore"), file.fileName(), QStringLiteral("--with-trailers")});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("Block 7 is the trailer of sector 1"), run.err.constData());
    QCOMPARE(received(*m_sim), QByteArray());

    // Without --with-trailers the trailers are not written, but such a trailer
    // says the file is no card's image: written only when the user insists.
    run = cli({QStringLiteral("restore"), file.fileName()});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("the access bits of 1 trailer disagree with their inverted copies "
                              "(block 7)"),
             run.err.constData());
    QCOMPARE(received(*m_sim), QByteArray());
    run = cli({QStringLiteral("restore"), file.fileName(), QStringLiteral("--force")});
    QCOMPARE(run.status, 0);
    QCOMPARE(received(*m_sim).count(hex("AB1A04")), 47);
    QCOMPARE(bytesOf(m_sim->block(7)).mid(6, 3), hex("FF0780"));
}

// A text file of the size of an S50 image is no card's: refused, saying
// which checks failed, and nothing is sent unless the user insists.
void TestCli::restoreRefusesWhatIsNoCard()
{
    QByteArray text;
    while (text.size() < 1024)
        text += "# rfidtool\n\nrfidtool tests and demonstrates an RFID reader/writer module.\n";
    text.truncate(1024);
    QFile file(path("README.md"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    Run run = cli({QStringLiteral("restore"), file.fileName()});
    QCOMPARE(run.status, 2);
    // "# rf": BCC 23^20^72^66 = 17, byte 4 'i' = 69.
    QVERIFY2(run.err.contains("block 0's check byte (BCC, byte 4) is 69, but its UID 23 20 72 66 "
                              "gives 17"),
             run.err.constData());
    QVERIFY2(run.err.contains("the access bits of 16 trailers disagree"), run.err.constData());
    QVERIFY2(run.err.contains("--force"), run.err.constData());
    QCOMPARE(received(*m_sim), QByteArray());

    run = cli({QStringLiteral("restore"), file.fileName(), QStringLiteral("--force")});
    QCOMPARE(run.status, 0);
    QCOMPARE(received(*m_sim).count(hex("AB1A04")), 47);
}

// A reporting mode: one result per card presented; ended by --count or by
// Ctrl+C, and in both cases by EndFunction.
void TestCli::modes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("modeByte");
    QTest::addColumn<int>("taps");
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("status");

    // Entering serial-number mode with a card on the module reports it once.
    QTest::newRow("serial-numbers until Ctrl+C")
        << words("serial-numbers") << hex("02") << 1 << true
        << QByteArray("4A 6B 2C 91\n4A 6B 2C 91\n") << 0;
    QTest::newRow("serial-numbers --count 2 as JSON")
        << words("--json serial-numbers --count 2") << hex("02") << 1 << false
        << QByteArray("{\"serial\":\"4A6B2C91\"}\n{\"serial\":\"4A6B2C91\"}\n") << 0;
    QTest::newRow("list add, twice: the second is refused")
        << words("list add --count 2") << hex("03") << 2 << false
        << QByteArray("added\nnot added (already listed, or the list is full)\n") << 1;
    QTest::newRow("list check until Ctrl+C")
        << words("list check") << hex("04") << 1 << true << QByteArray("not in the list\n") << 0;
    QTest::newRow("list remove --count 1")
        << words("list remove --count 1") << hex("05") << 1 << false
        << QByteArray("not removed (not listed)\n") << 1;
}

void TestCli::modes()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, modeByte);
    QFETCH(int, taps);
    QFETCH(bool, interrupt);
    QFETCH(QByteArray, out);
    QFETCH(int, status);

    QProcess *p = startCli(args);
    QVERIFY(p->waitForStarted());
    QVERIFY(waitForReceived(modeByte));
    QTRY_VERIFY(m_sim->mode() != rfid::sim::Mode::Idle);
    // A card lying on the module when serial-number mode starts is reported
    // at once; each tap is one more presentation, made once the last report
    // is out (two within the quiet gap would be one run-together report).
    int lines = modeByte == hex("02") ? 1 : 0;
    QTRY_COMPARE(p->peek(1 << 16).count('\n'), lines);
    for (int i = 0; i < taps; ++i) {
        QVERIFY(m_sim->tap());
        ++lines;
        QTRY_COMPARE(p->peek(1 << 16).count('\n'), lines);
    }
    if (interrupt) {
        QTRY_COMPARE(p->peek(1 << 16), out);
        QVERIFY(p->processId() > 0);
        ::kill(pid_t(p->processId()), SIGINT);
    }
    QVERIFY(finished(*p, 5000));
    QCOMPARE(p->exitCode(), status);
    QCOMPARE(p->readAllStandardOutput(), out);
    QCOMPARE(received(*m_sim), modeByte + hex("AB0210"));
    QCOMPARE(m_sim->mode(), rfid::sim::Mode::Idle);
}

// Ctrl+C in the middle of a dump: the function is ended all the same.
void TestCli::interruptOutsideAMode()
{
    QProcess *p = startCli(words("dump"));
    QVERIFY(p->waitForStarted());
    QTRY_VERIFY(received(*m_sim).contains(hex("AB0A03")));
    QVERIFY(p->processId() > 0);
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(finished(*p, 5000));
    QCOMPARE(p->exitCode(), 130);
    QVERIFY(waitForReceived(hex("AB0210")));
}

// A module that reports every 40 ms never leaves the line quiet for the 50 ms
// gap: each report still stands alone, and every one is the card's UID.
void TestCli::backToBackReports()
{
    m_sim->setAutoTap(40);
    const Run run = cli(words("serial-numbers --count 40"), 30000);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("4A 6B 2C 91\n").repeated(40));
    QVERIFY2(!run.err.contains("unrecognised report"), run.err.constData());
}

// At 1200 baud the longest EEPROM reply alone takes over 2 s on the line: the
// default wait is derived from the command, not a fixed second.
void TestCli::longRepliesAtLowRates_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("eeprom-read 100 FD") << words("--baud 1200 eeprom-read 100 FD");
    QTest::newRow("eeprom-write of 250 bytes") << words("--baud 1200 eeprom-write 200 --cover");
}

void TestCli::longRepliesAtLowRates()
{
    QFETCH(QStringList, args);
    const QString in = path("in.bin");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray data(250, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    file.write(data);
    file.close();
    if (args.contains(u"eeprom-write"_qs))
        args << QStringLiteral("-i") << in;
    const Run run = cli(args, 30000);
    QVERIFY2(run.status == 0, run.err.constData());
    if (args.contains(u"eeprom-write"_qs)) {
        const auto stored = m_sim->eeprom(0x200, 250);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(stored.data()), 250), data);
        QCOMPARE(received(*m_sim).count(hex("AB FF 0A")), 1);
    } else {
        QCOMPARE(received(*m_sim).count(hex("AB 05 09 01 00 FD")), 1);
    }
}

// Which keys of the list open each sector: key A and key B found apart, by
// reading the trailer; a key B that the access bits let be read is no key.
void TestCli::keys_data()
{
    QTest::addColumn<bool>("s70");
    QTest::addColumn<QByteArray>("keyFile"); // empty: the default keys
    QTest::addColumn<bool>("json");
    QTest::addColumn<QByteArrayList>("lines"); // each on standard output

    // Sector 2 (trailer 11) has key A D3F7D3F7D3F7 and, under trailer bits
    // 011, key B B0B1B2B3B4B5 (both of the default list); sector 5 (S50) or
    // 35 (S70) has keys of no list.
    // A transport trailer (FF 07 80) lets key B be read: key B is data there,
    // said as such, not "none".
    QTest::newRow("S50, default keys")
        << false << QByteArray() << false
        << QByteArrayList{"sector  0: key A FFFFFFFFFFFF, key B readable: FFFFFFFFFFFF (data, no "
                          "key)\n",
                          "sector  2: key A D3F7D3F7D3F7, key B B0B1B2B3B4B5\n",
                          "sector  5: key A none, key B none\n",
                          "S50: 16 sectors, 15 opened by a key A, 1 by a key B, 1 by none; key B "
                          "readable as data in 14; 8 keys in the list,"};
    QTest::newRow("S70, --keys, as JSON")
        << true << QByteArray("# site\nFFFFFFFFFFFF\nD3F7D3F7D3F7\n0123456789AB\n") << true
        << QByteArrayList{"{\"keyA\":\"D3F7D3F7D3F7\",\"keyB\":null,\"sector\":2}\n",
                          "{\"keyA\":\"0123456789AB\",\"keyB\":null,\"keyBReadable\":"
                          "\"FFFFFFFFFFFF\",\"sector\":36}\n",
                          "{\"keyA\":null,\"keyB\":null,\"sector\":35}\n",
                          "\"openedByKeyA\":39,\"openedByKeyB\":0,\"openedByNone\":1,"
                          "\"sectors\":40}"};
}

void TestCli::keys()
{
    QFETCH(bool, s70);
    QFETCH(QByteArray, keyFile);
    QFETCH(bool, json);
    QFETCH(QByteArrayList, lines);

    m_sim->placeCard(s70 ? CardType::S70 : CardType::S50);
    QVERIFY(m_sim->setBlock(11, blockOf(fullTrailer("D3F7D3F7D3F7", "7F0788", "B0B1B2B3B4B5"))));
    QVERIFY(m_sim->setBlock(s70 ? 191 : 23,
                            blockOf(fullTrailer("112233445566", "7F0788", "665544332211"))));
    if (s70) // sector 36, blocks 192-207
        QVERIFY(m_sim->setBlock(207, blockOf(trailer("0123456789AB", "FF0780"))));
    QStringList args{QStringLiteral("--baud"), QStringLiteral("115200")};
    if (json)
        args << QStringLiteral("--json");
    args << QStringLiteral("keys");
    if (!keyFile.isEmpty()) {
        QVERIFY(writeFile(path("keys.txt"), keyFile));
        args << QStringLiteral("--keys") << path("keys.txt");
    }
    const Run run = cli(args);
    QCOMPARE(run.status, 1); // a sector no key opens
    for (const QByteArray &line : lines)
        QVERIFY2(run.out.contains(line), run.out.constData());
    QVERIFY(received(*m_sim).endsWith(hex("AB0210")));
}

// The order of the search: the key that opened the previous sector, then
// every key found on the card so far, then the list; key A first, key B
// only where it is needed. A list of 20 keys; sectors 0 to 14 open with key
// 15 of the list as key A, sector 15 with key 19. The count each row expects
// is the least that order allows, worked out by hand, and the module got
// exactly that many frames.
void TestCli::keyOrder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("keyA");   // every trailer's key A; empty: keys 15 and 19
    QTest::addColumn<QByteArray>("access"); // every trailer's access bytes 6-8
    QTest::addColumn<QByteArray>("keyB");   // every trailer's key B
    QTest::addColumn<int>("exchanges");
    QTest::addColumn<int>("keyBTries"); // ReadBlock frames with key B: tries and blocks read
    QTest::addColumn<QByteArrayList>("lines");

    // FF 07 80: data blocks 000, trailer 001 (key B readable: data).
    // Sector 0: keys 1-14 fail, key 15 opens, 3 data blocks: 15 + 3.
    // Sectors 1-14: key 15 (the previous sector's) at once: 1 + 3 each.
    // Sector 15: key 15 (previous), B0B1B2B3B4B5 (key B read as data in
    // sector 0: a key found), keys 1-14 and 16-18 fail, key 19 opens, 3 data
    // blocks: 1 + 1 + 14 + 3 + 1 + 3.
    // With the CardTypeRequest and EndFunction: 1 + 18 + 14 * 4 + 23 + 1.
    QTest::newRow("dump, key B readable: key B is never tried")
        << words("dump") << QByteArray() << hex("FF0780") << hex("B0B1B2B3B4B5")
        << 1 + 18 + 14 * 4 + 23 + 1 << 0
        << QByteArrayList{"sector  0: key A A1A2A3A4A50F\n", "sector 15: key A A1A2A3A4A513\n",
                          "S50: 64 blocks, 64 read, 0 not read; 99 exchanges\n"};
    // keys: the same search for key A, no data blocks read, and no key B
    // searched, as the trailer key A reads shows it to be data:
    // 1 + 15 + 14 * 1 + 20 + 1.
    QTest::newRow("keys, key B readable: key B is not searched")
        << words("keys") << QByteArray() << hex("FF0780") << hex("B0B1B2B3B4B5")
        << 1 + 15 + 14 + 20 + 1 << 0
        << QByteArrayList{"sector  0: key A A1A2A3A4A50F, key B readable: B0B1B2B3B4B5 (data, no "
                          "key)\n",
                          "sector 15: key A A1A2A3A4A513, key B readable: B0B1B2B3B4B5 (data, no "
                          "key)\n",
                          "key B readable as data in 16; 20 keys in the list, 49 tries; 51 "
                          "exchanges\n"};
    // 7F 07 88: trailer 011, key B (key 17) is a key; data blocks 000.
    // Sector 0: key A as above, 15; key B: key 15 (found), keys 1-14 and 16
    // fail, key 17 opens: 1 + 14 + 1 + 1.
    // Sectors 1-14: key A 15 at once; key B: key 15 fails, key 17 (found)
    // opens: 1 + 2 each.
    // Sector 15: key A: key 15 (previous), key 17 (found), keys 1-14, 16 and
    // 18 fail, key 19 opens: 1 + 1 + 14 + 1 + 1 + 1; key B: key 15, then key
    // 17: 2.
    QTest::newRow("keys, key B a key: both searched, the keys found first")
        << words("keys") << QByteArray() << hex("7F0788") << listKey(17)
        << 1 + (15 + 17) + 14 * 3 + (19 + 2) + 1 << 17 + 14 * 2 + 2
        << QByteArrayList{"sector  0: key A A1A2A3A4A50F, key B A1A2A3A4A511\n",
                          "sector 15: key A A1A2A3A4A513, key B A1A2A3A4A511\n",
                          "S50: 16 sectors, 16 opened by a key A, 16 by a key B, 0 by none; key B "
                          "readable as data in 0; 20 keys in the list, 95 tries; 97 exchanges\n"};
    // The same keys, dumped: key A reads every block, key B is never tried.
    // Sector 15: key 15, key 17 (read nowhere, so not found: dump never
    // looked for it), keys 1-14, 16-18, then 19: as in the first row.
    QTest::newRow("dump, key B a key that no block needs")
        << words("dump") << QByteArray() << hex("7F0788") << listKey(17) << 1 + 18 + 14 * 4 + 22 + 1
        << 0 << QByteArrayList{"S50: 64 blocks, 64 read, 0 not read; 98 exchanges\n"};
    // 5F 05 AA: block 1 of each sector (group 1) 011, read with key B only;
    // groups 0 and 2 000; trailer 011. Key A opens the trailer and reads
    // blocks 0 and 2; key B is searched on block 1, which it then reads.
    // Sector 0: key A 15; blocks 0 and 2: 2; key B on block 1: key 15
    // (found), keys 1-14, 16, then 17: 17.
    // Sectors 1-14: key A at once, blocks 0 and 2, key B: key 15 then 17:
    // 1 + 2 + 2 each.
    // Sector 15: key A as in the keys row, 19; 2 blocks; key B: 2.
    QTest::newRow("dump, a data block only key B may read")
        << words("dump") << QByteArray() << hex("5F05AA") << listKey(17)
        << 1 + (15 + 2 + 17) + 14 * 5 + (19 + 2 + 2) + 1 << 17 + 14 * 2 + 2
        << QByteArrayList{"S50: 64 blocks, 64 read, 0 not read; 129 exchanges\n"};
    // Key A of no list, key B (key 17) a key: every candidate is tried as
    // key A before any as key B.
    // Sector 0: keys 1-20 fail as key A; as key B keys 1-16 fail, 17 opens;
    // 3 data blocks (000) read with it: 20 + 17 + 3.
    // Sectors 1-15: as key A, key 17 (previous) and the 19 others of the
    // list fail; as key B, key 17 opens at once; 3 blocks: 20 + 1 + 3 each.
    QTest::newRow("dump, a card only key B opens")
        << words("dump") << hex("112233445566") << hex("7F0788") << listKey(17)
        << 1 + (20 + 17 + 3) + 15 * (20 + 1 + 3) + 1 << 17 + 15 + 16 * 3
        << QByteArrayList{"sector  0: key B A1A2A3A4A511\n", "sector 15: key B A1A2A3A4A511\n",
                          "S50: 64 blocks, 64 read, 0 not read; 402 exchanges\n"};
}

void TestCli::keyOrder()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, keyA);
    QFETCH(QByteArray, access);
    QFETCH(QByteArray, keyB);
    QFETCH(int, exchanges);
    QFETCH(int, keyBTries);
    QFETCH(QByteArrayList, lines);

    m_sim->placeCard(CardType::S50);
    for (int sector = 0; sector < 16; ++sector) {
        const QByteArray sectorKeyA = keyA.isEmpty() ? listKey(sector < 15 ? 15 : 19) : keyA;
        QVERIFY(m_sim->setBlock(sector * 4 + 3, blockOf(sectorKeyA + access + hex("69") + keyB)));
        for (int b = sector * 4 + (sector == 0 ? 1 : 0); b < sector * 4 + 3; ++b)
            QVERIFY(m_sim->setBlock(b, blockOf(QByteArray(16, char(b)))));
    }
    QVERIFY(writeFile(path("20.keys"), keyFileOf(20)));
    const Run run = cli(QStringList{QStringLiteral("--baud"), QStringLiteral("115200")} + args +
                        QStringList{QStringLiteral("--keys"), path("20.keys")});
    QVERIFY2(run.status == 0, run.err.constData());
    for (const QByteArray &line : lines)
        QVERIFY2(run.out.contains(line), (line + "\nnot in:\n" + run.out).constData());
    const QByteArrayList frames = framesOf(received(*m_sim));
    QCOMPARE(frames.size(), exchanges);
    const auto withKeyB = [](const QByteArray &f) {
        return f.startsWith(hex("AB0A03")) && f[4] == 1;
    };
    QCOMPARE(int(std::count_if(frames.begin(), frames.end(), withKeyB)), keyBTries);
    QCOMPARE(frames.last(), hex("AB0210"));
    if (args.first() == u"dump") { // every block read and listed as on the card
        for (int b = 1; b < 64; ++b) {
            if (b % 4 != 3)
                QVERIFY(run.out.contains(
                    QStringLiteral("  block %1  %2\n")
                        .arg(b, 3)
                        .arg(QString::fromLatin1(QByteArray(16, char(b)).toHex(' ').toUpper()))
                        .toUtf8()));
        }
    }
}

// keys --save writes what opened each sector as a key file, its owner's
// alone; given back with --keys it opens the same sectors with the same keys,
// in fewer exchanges.
void TestCli::keysSavedForNextTime()
{
    m_sim->placeCard(CardType::S50);
    QVERIFY(m_sim->setBlock(11, blockOf(fullTrailer("D3F7D3F7D3F7", "7F0788", "B0B1B2B3B4B5"))));
    QVERIFY(m_sim->setBlock(23, blockOf(fullTrailer("112233445566", "7F0788", "665544332211"))));
    // A file others could read is replaced by one they cannot.
    const QString saved = path("opened.keys");
    QVERIFY(writeFile(saved, "old\n"));
    QVERIFY(::chmod(QFile::encodeName(saved).constData(), 0644) == 0);
    const Run first = cli(words("--baud 115200 keys --save") + QStringList{saved});
    QCOMPARE(first.status, 1); // sector 5 opens with no key of the list
    QVERIFY2(first.out.contains("; 3 keys saved to " + saved.toUtf8() + "\n"),
             first.out.constData());
    QCOMPARE(modeOf(saved), 0600);
    const QByteArray text = fileBytes(saved);
    for (const char *line : {"# sector 0: key A FFFFFFFFFFFF\n", "# sector 2: key A D3F7D3F7D3F7\n",
                             "# sector 2: key B B0B1B2B3B4B5\n",
                             "\nFFFFFFFFFFFF\nD3F7D3F7D3F7\n"
                             "B0B1B2B3B4B5\n"})
        QVERIFY2(text.contains(line), text.constData());
    QVERIFY2(!text.contains("# sector 5"), text.constData());

    m_sim->clearReceived();
    const Run again = cli(words("--baud 115200 keys --keys") + QStringList{saved});
    QCOMPARE(again.status, 1);
    const QByteArray sectors = first.out.left(first.out.lastIndexOf("sector 15:"));
    QCOMPARE(again.out.left(again.out.lastIndexOf("sector 15:")), sectors);
    QVERIFY2(again.out.contains("3 keys in the list"), again.out.constData());

    // Refused before anything is sent when there is nowhere to write.
    m_sim->clearReceived();
    const Run nowhere = cli(words("keys --save /nonexistent/folder/k.keys"));
    QCOMPARE(nowhere.status, 2);
    QVERIFY2(
        nowhere.err.contains("--save /nonexistent/folder/k.keys: the folder /nonexistent/folder "
                             "does not exist"),
        nowhere.err.constData());
    QCOMPARE(received(*m_sim), QByteArray());
}

// The search's progress goes to standard error when it is a terminal: one
// line written over itself with a carriage return, cleared at the end; a
// pipe gets none of it, and standard output gets results only either way.
void TestCli::progressOnATerminalOnly_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("keys, standard error a terminal") << true << words("keys");
    QTest::newRow("keys, standard error a pipe") << false << words("keys");
    QTest::newRow("dump, standard error a terminal") << true << words("dump");
}

void TestCli::progressOnATerminalOnly()
{
    QFETCH(bool, terminal);
    QFETCH(QStringList, args);

    // Sector 1 opens with key 60 of the list: at 9600 baud, about two
    // seconds of search.
    QVERIFY(m_sim->setBlock(7, blockOf(trailer(listKey(60).toHex().constData(), "FF0780"))));
    QByteArray keys = keyFileOf(60) + "FFFFFFFFFFFF\n";
    QVERIFY(writeFile(path("keys"), keys));
    rfid::test::Pty pty;
    QString error;
    QVERIFY2(!terminal || pty.open(&error), qPrintable(error));
    QProcess p;
    if (terminal)
        p.setStandardErrorFile(pty.slavePath());
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH),
            QStringList{QStringLiteral("--port"), QString::fromStdString(m_sim->slavePath())} +
                args + QStringList{QStringLiteral("--keys"), path("keys")});
    // The terminal is read as the program writes, so that it never waits
    // for room.
    QByteArray onTerminal;
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while (terminal && (n = ::read(pty.masterFd(), buffer, sizeof buffer)) > 0)
            onTerminal.append(buffer, n);
    };
    if (terminal)
        ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);
    QDeadlineTimer deadline(60000);
    while (!finished(p, 20) && !deadline.hasExpired())
        drain();
    drain();
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = terminal ? onTerminal : p.readAllStandardError();
    QVERIFY(out.contains("sector  1: key A A1A2A3A4A53C"));
    QVERIFY2(!out.contains(" tried,") && !out.contains('\r'), out.constData());
    if (!terminal) {
        QCOMPARE(err, QByteArray());
        return;
    }
    const QByteArray name = args.first().toLatin1();
    // Lines such as "\rkeys: sector 1 of 15, 40 keys tried, about 2 s left":
    // several, the count going up.
    const QRegularExpression line(QStringLiteral("\r%1: sector (\\d+) of 15, (\\d+) keys? tried, "
                                                 "about \\d+ s left \\(Ctrl\\+C stops\\)")
                                      .arg(QString::fromLatin1(name)));
    QList<int> tried;
    for (auto it = line.globalMatch(QString::fromLatin1(err)); it.hasNext();)
        tried << it.next().captured(2).toInt();
    QVERIFY2(tried.size() >= 3, err.constData());
    QVERIFY2(std::is_sorted(tried.begin(), tried.end()) && tried.last() > tried.first(),
             err.constData());
    QVERIFY2(!err.contains('\n'), err.constData()); // never a line of its own
    // Cleared at the end: spaces over the last line, the cursor back at its
    // start.
    const qsizetype cleared = err.lastIndexOf('\r', err.size() - 2);
    QVERIFY2(err.endsWith('\r') && err.mid(cleared + 1).chopped(1).trimmed().isEmpty(),
             err.right(200).constData());
}

// Ctrl+C in the middle of a long search: the search stops after the
// exchange under way, the sectors found so far are printed (and saved), the
// function is ended, and the status is 130.
void TestCli::ctrlCDuringALongSearch()
{
    // Sector 0 opens with key 1; sector 1 with no key of 2,000.
    QVERIFY(m_sim->setBlock(3, blockOf(trailer(listKey(1).toHex().constData(), "FF0780"))));
    QVERIFY(m_sim->setBlock(7, blockOf(trailer("112233445566", "FF0780"))));
    QByteArray many;
    for (int n = 0; n < 2000; ++n)
        many += QByteArray::number(0xC00000000000LL + n, 16).toUpper() + '\n';
    QVERIFY(writeFile(path("keys"), keyFileOf(1) + many));
    const QString saved = path("so-far.keys");
    QProcess *p = startCli(QStringList{QStringLiteral("keys"), QStringLiteral("--keys"),
                                       path("keys"), QStringLiteral("--save"), saved});
    QVERIFY(p->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(p->peek(1 << 16).contains("sector  0: "), 10000);
    // Well into sector 1's search.
    QTRY_VERIFY(framesOf(received(*m_sim)).size() > 30);
    ::kill(pid_t(p->processId()), SIGINT);
    QVERIFY(finished(*p, 5000));
    QCOMPARE(p->exitCode(), 130);
    const QByteArray out = p->readAllStandardOutput();
    QVERIFY2(out.startsWith("sector  0: key A A1A2A3A4A501, key B readable: FFFFFFFFFFFF (data, "
                            "no key)\n"),
             out.constData());
    QVERIFY2(out.contains("\nS50: stopped in sector 1 of 15; of sectors 0 to 0, 1 opened by a key "
                          "A, 0 by a key B, 0 by none;"),
             out.constData());
    QVERIFY2(out.contains("; 1 key saved to " + saved.toUtf8() + '\n'), out.constData());
    QVERIFY(p->readAllStandardError().contains("rfidtool-cli: interrupted"));
    QVERIFY(fileBytes(saved).contains("# sector 0: key A A1A2A3A4A501\nA1A2A3A4A501\n"));
    QVERIFY(waitForReceived(hex("AB0210")));
    // Stopped promptly: nowhere near the 4,000 tries of sector 1.
    QVERIFY(framesOf(received(*m_sim)).size() < 200);
}

// A search that finds no key leaves a --save file as it was: it may be the
// very list searched, and an empty file in its place would lose it.
void TestCli::saveOfNoKeyLeavesTheFile()
{
    const QByteArray list = "# the site's keys\n123456789ABC\n";
    QVERIFY(writeFile(path("site.keys"), list));
    const Run run = cli({QStringLiteral("keys"), QStringLiteral("--keys"), path("site.keys"),
                         QStringLiteral("--save"), path("site.keys")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains("; no key found: " + path("site.keys").toUtf8() + " not written\n"),
             run.out.constData());
    QCOMPARE(fileBytes(path("site.keys")), list);
}

// dump writes each format; .mct and JSON mark what it could not read, raw
// and .eml go to FILE.partial; restore takes each back, unread blocks left as
// they are on the card; view shows them.
void TestCli::dumpFormats_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("locked");     // sector 5 readable by no key
    QTest::addColumn<QString>("file");    // the file written
    QTest::addColumn<QByteArray>("mark"); // in it, where sector 5 is; empty: not checked

    QTest::newRow(".mct by extension, sector 5 unread")
        << words("dump -o card.mct") << true << "card.mct"
        << QByteArray("+Sector: 5\n*No keys found or dead sector\n+Sector: 6\n");
    QTest::newRow("JSON by --format, sector 5 unread")
        << words("dump -o card.dat --format json") << true << "card.dat" << QByteArray("\"5\": {}");
    QTest::newRow(".eml by extension, sector 5 unread: partial")
        << words("dump -o card.eml") << true << "card.eml.partial" << QByteArray();
    QTest::newRow(".eml by extension, whole card")
        << words("dump -o card.eml") << false << "card.eml" << QByteArray();
    QTest::newRow(".bin by --format mfd, whole card")
        << words("dump -o card.bin --format mfd") << false << "card.bin" << QByteArray();
}

void TestCli::dumpFormats()
{
    QFETCH(QStringList, args);
    QFETCH(bool, locked);
    QFETCH(QString, file);
    QFETCH(QByteArray, mark);

    m_sim->placeCard(CardType::S50);
    QByteArray source[64];
    for (int b = 1; b < 64; ++b) {
        source[b] = bytesOf(m_sim->block(b));
        if (b % 4 == 3)
            continue;
        for (int i = 0; i < 16; ++i)
            source[b][i] = char(b * 3 + i);
        if (b == 9) // -100 at address 7
            source[b] = hex("9CFFFFFF 63000000 9CFFFFFF 07F807F8");
        QVERIFY(m_sim->setBlock(b, blockOf(source[b])));
    }
    if (locked)
        QVERIFY(
            m_sim->setBlock(23, blockOf(fullTrailer("112233445566", "7F0788", "665544332211"))));
    args.replace(args.indexOf(QStringLiteral("-o")) + 1,
                 path(args.at(args.indexOf(QStringLiteral("-o")) + 1).toLatin1()));
    const Run dump = cli(QStringList{QStringLiteral("--baud"), QStringLiteral("115200")} + args);
    QCOMPARE(dump.status, locked ? 1 : 0);
    const QByteArray written = fileBytes(path(file.toLatin1()));
    QVERIFY2(!written.isEmpty(), dump.err.constData());
    QVERIFY2(written.contains(mark), written.constData());
    if (file.endsWith(u".partial")) {
        QVERIFY(!QFile::exists(path(file.chopped(8).toLatin1())));
        QCOMPARE(written.size(), 1024 + 64);
    }

    // view and restore take the format as dump did: by extension or --format.
    QStringList format;
    if (const qsizetype at = args.indexOf(QStringLiteral("--format")); at >= 0)
        format = args.mid(at, 2);
    const Run view = cli(QStringList{QStringLiteral("view"), path(file.toLatin1())} + format);
    QCOMPARE(view.status, 0);
    QVERIFY2(view.out.contains("value block: -100, address 7"), view.out.constData());
    QCOMPARE(view.out.contains("  block  20  (not read: no key in the list opened this sector)\n"),
             locked);
    if (file.endsWith(u".partial"))
        return; // restore refuses it, as tst_clifaults shows

    m_sim->placeCard(CardType::S50);
    m_sim->clearReceived();
    const Run restore = cli(QStringList{QStringLiteral("--baud"), QStringLiteral("115200"),
                                        QStringLiteral("restore"), path(file.toLatin1())} +
                            format);
    QCOMPARE(restore.status, 0);
    QVERIFY2(restore.out.contains(locked ? "S50: 44 blocks written, 0 not written"
                                         : "S50: 47 blocks written, 0 not written"),
             restore.out.constData());
    QCOMPARE(restore.out.contains("; 3 blocks left as they are, not read when the file was made"),
             locked);
    for (int b = 1; b < 64; ++b) {
        if (b % 4 == 3)
            continue;
        const QByteArray expected = locked && b >= 20 && b < 24 ? QByteArray(16, '\0') : source[b];
        QVERIFY2(bytesOf(m_sim->block(b)) == expected, qPrintable(QString::number(b)));
    }
    // Written blocks only: 44 or 47 WriteBlock frames.
    QCOMPARE(received(*m_sim).count(hex("AB1A04")), locked ? 44 : 47);
}

// A trailer goes back with the key A the file holds; where it holds none (a
// card reads key A back as zeros), with the key A that opens the sector, or
// not at all.
void TestCli::restoreTrailerKeys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: dump of the card makes it
    QTest::addColumn<QByteArray>("onCard");  // sector 1's trailer before; empty: transport
    QTest::addColumn<QStringList>("args");   // after --with-trailers
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("after"); // sector 1's trailer after
    QTest::addColumn<QByteArray>("problem");

    const QByteArray data = "00112233445566778899AABBCCDDEEFF\n";
    QTest::newRow(".mct without key A, transport card: key A stays FFFFFFFFFFFF")
        << "card.mct"
        << "+Sector: 1\n" + data + data + data + "------------7F078869B0B1B2B3B4B5\n"
        << QByteArray() << QStringList() << 0
        << fullTrailer("FFFFFFFFFFFF", "7F0788", "B0B1B2B3B4B5") << QByteArray();
    QTest::newRow(".mct with key A: written as the file says")
        << "card.mct"
        << "+Sector: 1\n" + data + data + data + "A0A1A2A3A4A5FF078069B0B1B2B3B4B5\n"
        << QByteArray() << QStringList() << 0
        << fullTrailer("A0A1A2A3A4A5", "FF0780", "B0B1B2B3B4B5") << QByteArray();
    QByteArray raw;
    for (int b = 0; b < 64; ++b)
        raw += b % 4 == 3 ? fullTrailer("000000000000", "FF0780", "FFFFFFFFFFFF")
                          : QByteArray(16, '\0');
    raw.replace(0, 16, hex("4A6B2C919C0804006263646566676869"));
    for (int b = 4; b < 7; ++b)
        raw.replace(b * 16, 16, hex("00112233445566778899AABBCCDDEEFF"));
    raw.replace(7 * 16, 16, fullTrailer("000000000000", "7F0788", "B0B1B2B3B4B5"));
    QTest::newRow("raw image with key A as zeros")
        << "card.mfd" << raw << QByteArray() << QStringList() << 0
        << fullTrailer("FFFFFFFFFFFF", "7F0788", "B0B1B2B3B4B5") << QByteArray();
    QTest::newRow(".mct without key A, a sector only key B opens: refused")
        << "card.mct"
        << "+Sector: 1\n" + data + data + data + "------------7F078869B0B1B2B3B4B5\n"
        << fullTrailer("112233445566", "7F0788", "B0B1B2B3B4B5") << QStringList() << 1
        << fullTrailer("112233445566", "7F0788", "B0B1B2B3B4B5")
        << QByteArray("sector 1's trailer not written: its key A is not known");
    // Key B hidden (trailer 011): dump reads it back as zeros.
    const QByteArray hiddenKeyB = fullTrailer("A0A1A2A3A4A5", "7F0788", "B0B1B2B3B4B5");
    QTest::newRow("the hidden-key-B card's own dump, key B not in the list: key B stays, said")
        << "hidden.mfd" << QByteArray() << hiddenKeyB << words("--keys keys.txt") << 1 << hiddenKeyB
        << QByteArray("sector 1's trailer not written: its key B is not known (a card reads it "
                      "back as zeros and no key that opened the sector gave it); give the key "
                      "with --keys or in the key list");
    QTest::newRow("the hidden-key-B card's own dump, key B in the list: identical, not written")
        << "hidden.mfd" << QByteArray() << hiddenKeyB << QStringList() << 0 << hiddenKeyB
        << QByteArray();
    const QByteArray lock =
        "+Sector: 1\n" + data + data + data + "A0A1A2A3A4A5778788 69B0B1B2B3B4B5\n";
    QTest::newRow("bits that lock the sector for good, without --lock-for-good: nothing written")
        << "lock.mct" << QByteArray(lock).replace(' ', "") << QByteArray() << QStringList() << 1
        << fullTrailer("FFFFFFFFFFFF", "FF0780", "FFFFFFFFFFFF")
        << QByteArray("sector 1's trailer has access bits 77 87 88 (trailer 111): once written "
                      "they can never be changed again; give --lock-for-good to write them. "
                      "Nothing was written.");
    QTest::newRow("bits that lock the sector for good, with --lock-for-good: written")
        << "lock.mct" << QByteArray(lock).replace(' ', "") << QByteArray()
        << words("--lock-for-good") << 0 << fullTrailer("A0A1A2A3A4A5", "778788", "B0B1B2B3B4B5")
        << QByteArray();
}

void TestCli::restoreTrailerKeys()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, onCard);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, problem);

    m_sim->placeCard(CardType::S50);
    const QStringList fast{QStringLiteral("--baud"), QStringLiteral("115200")};
    if (content.isEmpty()) {
        // As a user sets the card up and dumps it.
        QCOMPARE(cli(fast + QStringList{QStringLiteral("write-block"), QStringLiteral("7"),
                                        QString::fromLatin1(onCard.toHex().toUpper())})
                     .status,
                 0);
        for (int b = 4; b < 7; ++b)
            QVERIFY(m_sim->setBlock(b, blockOf(hex("00112233445566778899AABBCCDDEEFF"))));
        QCOMPARE(cli(fast + QStringList{QStringLiteral("dump"), QStringLiteral("-o"),
                                        path(file.toLatin1())})
                     .status,
                 0);
    } else {
        if (!onCard.isEmpty())
            QVERIFY(m_sim->setBlock(7, blockOf(onCard)));
        QVERIFY(writeFile(path(file.toLatin1()), content));
    }
    // A key list without B0B1B2B3B4B5.
    QVERIFY(writeFile(path("keys.txt"), "FFFFFFFFFFFF\nA0A1A2A3A4A5\n"));
    args.replaceInStrings(QStringLiteral("keys.txt"), path("keys.txt"));
    m_sim->clearReceived();
    const Run run = cli(fast +
                        QStringList{QStringLiteral("restore"), path(file.toLatin1()),
                                    QStringLiteral("--with-trailers")} +
                        args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(problem), run.err.constData());
    QCOMPARE(problem.isEmpty(), run.err.isEmpty());
    QCOMPARE(bytesOf(m_sim->block(7)).toHex(' '), after.toHex(' '));
    const bool nothing = run.err.contains("Nothing was written");
    QCOMPARE(bytesOf(m_sim->block(5)),
             nothing ? QByteArray(16, '\0') : hex("00112233445566778899AABBCCDDEEFF"));
    if (nothing)
        QCOMPARE(received(*m_sim).count(hex("AB1A04")), 0);
}

// What restore leaves alone, and says: a raw image's sector of zeros only
// (one its maker could not read; --write-zero-sectors writes its data
// blocks, never its trailer), and a sector no key opens on the card.
void TestCli::restoreLeavesASector_data()
{
    QTest::addColumn<bool>("zeros");  // sector 2 is zeros only in the file
    QTest::addColumn<bool>("locked"); // sector 2 of the card opens with no key of the list
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("written"); // sector 2's data blocks written
    QTest::addColumn<QByteArray>("problem");

    const QByteArray zeros = "sector 2 is zeros only in the file: unread when the file was made";
    QTest::newRow("sector 2 of zeros only in the file is left as it is")
        << true << false << words("--with-trailers") << 0 << false << zeros;
    QTest::newRow("--write-zero-sectors writes its data blocks, not its trailer")
        << true << false << words("--with-trailers --write-zero-sectors") << 0 << true << zeros;
    QTest::newRow("a sector no key opens on the card is left as it is: status 1")
        << false << true << QStringList() << 1 << false
        << QByteArray("sector 2 not read from the card: no key in the list opened this sector");
}

void TestCli::restoreLeavesASector()
{
    QFETCH(bool, zeros);
    QFETCH(bool, locked);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(bool, written);
    QFETCH(QByteArray, problem);

    const QStringList fast{QStringLiteral("--baud"), QStringLiteral("115200")};
    for (int b = 8; b < 11; ++b)
        QVERIFY(m_sim->setBlock(b, blockOf(QByteArray(16, char(b)))));
    QCOMPARE(
        cli(fast + QStringList{QStringLiteral("dump"), QStringLiteral("-o"), path("restored.mfd")})
            .status,
        0);
    QByteArray image = fileBytes(path("restored.mfd"));
    image.replace(8 * 16, zeros ? 64 : 48, QByteArray(zeros ? 64 : 48, zeros ? '\0' : 'z'));
    image.replace(4 * 16, 16, QByteArray(16, 'x'));
    QVERIFY(writeFile(path("restored.mfd"), image));
    if (locked)
        QVERIFY(
            m_sim->setBlock(11, blockOf(fullTrailer("112233445566", "FF0780", "665544332211"))));
    const QByteArray sector2 = cardBytes().mid(8 * 16, 64);

    const Run run = cli(fast + QStringList{QStringLiteral("restore"), path("restored.mfd")} + args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(problem), run.err.constData());
    QCOMPARE(run.err.count("sector 2"), 1);
    QCOMPARE(bytesOf(m_sim->block(4)), QByteArray(16, 'x'));
    QCOMPARE(cardBytes().mid(8 * 16, 48), written ? QByteArray(48, '\0') : sector2.first(48));
    QCOMPARE(bytesOf(m_sim->block(11)), sector2.last(16));
}

// --dry-run reads the card, lists exactly the blocks that differ and
// writes nothing.
void TestCli::restoreDryRun_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("as text") << false;
    QTest::newRow("as JSON") << true;
}

void TestCli::restoreDryRun()
{
    QFETCH(bool, json);

    const QStringList fast{QStringLiteral("--baud"), QStringLiteral("115200")};
    QCOMPARE(
        cli(fast + QStringList{QStringLiteral("dump"), QStringLiteral("-o"), path("restored.mfd")})
            .status,
        0);
    const QByteArray before = cardBytes();
    QByteArray image = fileBytes(path("restored.mfd"));
    image[5 * 16 + 3] = 'x';
    image[33 * 16] = 'y';
    image.replace(15 * 16, 6, hex("A0A1A2A3A4A5"));                // sector 3's key A
    image.replace(0, 16, hex("0102030404") + QByteArray(11, 'X')); // block 0: never
    QVERIFY(writeFile(path("restored.mfd"), image));
    m_sim->clearReceived();

    const Run run =
        cli(fast + (json ? words("--json") : QStringList()) +
            QStringList{QStringLiteral("restore"), path("restored.mfd"),
                        QStringLiteral("--with-trailers"), QStringLiteral("--dry-run")});
    QCOMPARE(run.status, 0);
    QCOMPARE(cardBytes(), before);
    QCOMPARE(received(*m_sim).count(hex("AB1A04")), 0);
    QList<int> listed;
    for (const QByteArray &line : run.out.split('\n')) {
        if (json) {
            const QJsonObject step = QJsonDocument::fromJson(line).object();
            if (step.value(u"plan").toString() == u"write")
                listed.append(step.value(u"block").toInt());
        } else if (const QRegularExpressionMatch m =
                       QRegularExpression(u"^plan: block +(\\d+) \\(sector \\d+\\): "_qs)
                           .match(QString::fromUtf8(line));
                   m.hasMatch()) {
            listed.append(m.captured(1).toInt());
        }
    }
    QCOMPARE(listed, QList<int>({5, 15, 33}));
    QVERIFY2(run.out.contains(json ? "\"planned\":3" : "plan: 3 blocks to write (1 trailer)"),
             run.out.constData());
}

// Every written block is read back: a module that acknowledges a write and
// keeps the old bytes makes restore fail with status 6, naming the block and
// both byte strings.
void TestCli::restoreReadsBack_data()
{
    QTest::addColumn<bool>("trailer"); // only sector 2's key A changes, with --with-trailers
    QTest::addColumn<int>("dropWrites");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("problem");

    QTest::newRow("every write kept: status 0") << false << 0 << 0 << QByteArray();
    QTest::newRow("a trailer written and proven by its new key: status 0")
        << true << 0 << 0 << QByteArray();
    QTest::newRow("a trailer write lost: its new key A opens nothing, status 6")
        << true << 1 << 6
        << QByteArray("block 11 (sector 2) written, but the card reads back otherwise (the key A "
                      "A0A1A2A3A4A5 written does not open the sector): written "
                      "000000000000FF078069FFFFFFFFFFFF, read back nothing");
    QTest::newRow("the second write lost: status 6, block 6 named")
        << false << 2 << 6
        << QByteArray("block 6 (sector 1) written, but the card reads back otherwise (read back "
                      "with key A FFFFFFFFFFFF): written 62626262626262626262626262626262, read "
                      "back 00000000000000000000000000000000");
}

void TestCli::restoreReadsBack()
{
    QFETCH(bool, trailer);
    QFETCH(int, dropWrites);
    QFETCH(int, status);
    QFETCH(QByteArray, problem);

    QByteArray image = cardBytes();
    const QByteArray transport = image.mid(11 * 16, 16);
    if (trailer) {
        image.replace(11 * 16, 6, hex("A0A1A2A3A4A5"));
    } else {
        image.replace(4 * 16, 16, QByteArray(16, 'a'));
        image.replace(6 * 16, 16, QByteArray(16, 'b'));
        image.replace(8 * 16, 16, QByteArray(16, 'c'));
    }
    QVERIFY(writeFile(path("restored.mfd"), image));
    rfid::sim::FaultOptions faults;
    faults.dropWrites = dropWrites;
    m_sim->setOptions(faults);
    const Run run = cli(QStringList{QStringLiteral("--baud"), QStringLiteral("115200"),
                                    QStringLiteral("restore"), path("restored.mfd")} +
                        (trailer ? words("--with-trailers") : QStringList()));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(problem), run.err.constData());
    QCOMPARE(problem.isEmpty(), run.err.isEmpty());
    if (trailer) {
        QCOMPARE(bytesOf(m_sim->block(11)), status == 0 ? image.mid(11 * 16, 16) : transport);
        return;
    }
    QCOMPARE(bytesOf(m_sim->block(4)), QByteArray(16, 'a'));
    QCOMPARE(bytesOf(m_sim->block(8)), QByteArray(16, 'c'));
}

// A restore --with-trailers cut short after it gave sector 1 the file's
// keys (none of them in the key list): run again, it opens the sector with
// the file's keys and finishes.
void TestCli::restoreRerunFinishes()
{
    const QByteArray newTrailer = fullTrailer("112233445566", "7F0788", "665544332211");
    QByteArray image = cardBytes();
    image.replace(5 * 16, 16, QByteArray(16, 'a'));
    image.replace(7 * 16, 16, newTrailer);
    image.replace(9 * 16, 16, QByteArray(16, 'b'));
    QVERIFY(writeFile(path("restored.mfd"), image));
    // Where the first run stopped: sector 1 done, sector 2 not yet.
    QVERIFY(m_sim->setBlock(5, blockOf(QByteArray(16, 'a'))));
    QVERIFY(m_sim->setBlock(7, blockOf(newTrailer)));
    m_sim->clearReceived();

    const Run run =
        cli({QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("restore"),
             path("restored.mfd"), QStringLiteral("--with-trailers")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("plan: 1 block to write;"), run.out.constData());
    QCOMPARE(cardBytes(), image);
    QCOMPARE(received(*m_sim).count(hex("AB1A04")), 1);
}

// A file as MIFARE Classic Tool saves one: CR LF, a sector it could not read
// as "*No keys found or dead sector". view shows that sector unread; restore
// writes every other sector's data and leaves that one as it is on the card.
void TestCli::mctFileWithAnUnreadSector()
{
    const QByteArray data = "00112233445566778899AABBCCDDEEFF\r\n";
    QByteArray file;
    for (int sector = 0; sector < 16; ++sector) {
        file += "+Sector: " + QByteArray::number(sector) + "\r\n";
        if (sector == 3) {
            file += "*No keys found or dead sector\r\n";
            continue;
        }
        file += (sector == 0 ? QByteArray("4A6B2C919C0804006263646566676869\r\n") : data) + data +
                data + "FFFFFFFFFFFFFF078069FFFFFFFFFFFF\r\n";
    }
    QVERIFY(writeFile(path("mct.mct"), file));
    const Run view = cli({QStringLiteral("view"), path("mct.mct")});
    QCOMPARE(view.status, 0);
    QVERIFY2(view.out.contains(": S50, 64 blocks, 60 read\n"), view.out.constData());
    QVERIFY2(view.out.contains("sector  3: key A unknown, key B unknown\n"
                               "  block  12  (not read: no key in the list opened this sector)\n"),
             view.out.constData());

    const QByteArray onCard = hex("0102030405060708090A0B0C0D0E0F10");
    for (int block = 12; block < 15; ++block)
        QVERIFY(m_sim->setBlock(block, blockOf(onCard)));
    const Run restore = cli({QStringLiteral("--baud"), QStringLiteral("115200"),
                             QStringLiteral("restore"), path("mct.mct")});
    QCOMPARE(restore.status, 0);
    QVERIFY2(restore.out.contains("S50: 44 blocks written, 0 not written") &&
                 restore.out.contains("; 3 blocks left as they are, not read when the file "
                                      "was made"),
             restore.out.constData());
    for (int block = 12; block < 15; ++block)
        QCOMPARE(bytesOf(m_sim->block(block)), onCard);
    QCOMPARE(bytesOf(m_sim->block(16)), hex("00112233445566778899AABBCCDDEEFF"));
    for (int block = 12; block < 16; ++block)
        QVERIFY(!received(*m_sim).contains(hex("AB1A04") + char(block)));
}

// Trailer bits 011 keep key B from being read: the card gives zeros for it,
// which are not its key. The dump says it does not know it: dashes in .mct,
// no KeyB in JSON; view says the same of the file.
void TestCli::hiddenKeyBIsDumpedAsUnknown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("written"); // what the file holds for sector 1's trailer
    QTest::newRow(".mct") << "card.mct" << QByteArray("\nA0A1A2A3A4A57F078869------------\n");
    QTest::newRow("JSON") << "card.json"
                          << QByteArray(
                                 "\"1\": {\n            \"KeyA\": \"A0A1A2A3A4A5\",\n"
                                 "            \"AccessConditions\": \"7F078869\"\n        }");
}

void TestCli::hiddenKeyBIsDumpedAsUnknown()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, written);
    m_sim->placeCard(CardType::S50);
    const Run set = cli(words("write-block 7 A0A1A2A3A4A57F078869B0B1B2B3B4B5"));
    QCOMPARE(set.status, 0);
    const Run dump = cli({QStringLiteral("--baud"), QStringLiteral("115200"),
                          QStringLiteral("dump"), QStringLiteral("-o"), path(file.toLatin1())});
    QCOMPARE(dump.status, 0);
    const QByteArray content = fileBytes(path(file.toLatin1()));
    QVERIFY2(content.contains(written), content.constData());
    const Run view = cli({QStringLiteral("view"), path(file.toLatin1())});
    QVERIFY2(view.out.contains("sector  1: key A A0A1A2A3A4A5, key B unknown\n"),
             view.out.constData());
}

// view decodes a file written by hand, with no module: the manufacturer
// block and its BCC, access conditions in words per block, value blocks,
// inconsistent bits, unread sectors.
void TestCli::viewDecodesAFile()
{
    const QByteArray file = "+Sector: 0\n"
                            "4A6B2C919D0804006263646566676869\n" // BCC 9D, the UID gives 9C
                            "E803000017FCFFFFE803000004FB04FB\n"
                            "00000000000000000000000000000000\n"
                            "------------7F078869B0B1B2B3B4B5\n"
                            "+Sector: 1\n"
                            "00000000000000000000000000000000\n"
                            "00000000000000000000000000000000\n"
                            "00000000000000000000000000000000\n"
                            "A0A1A2A3A4A500F87F69------------\n"
                            "+Sector: 2\n"
                            "00000000000000000000000000000000\n"
                            "00000000000000000000000000000000\n"
                            "00000000000000000000000000000000\n"
                            "FFFFFFFFFFFFFF078169FFFFFFFFFFFF\n";
    QVERIFY(writeFile(path("card.mct"), file));
    const Run run = cli({QStringLiteral("view"), path("card.mct")});
    QCOMPARE(run.status, 0);
    const QByteArrayList expected{
        ": S50, 64 blocks, 12 read\n",
        "sector  0: key A unknown, key B B0B1B2B3B4B5\n",
        "manufacturer: UID 4A 6B 2C 91, BCC 9D (wrong: the UID gives 9C), SAK 08, ATQA 04 00; "
        "(000) read key A|B, write key A|B, increment key A|B, decrement/transfer/restore key "
        "A|B\n",
        "value block: 1000, address 4; (000) read key A|B",
        // 7F 07 88: trailer 011, key B is a key.
        "(011) key A: read never, write key B; access bits: read key A|B, write key B; key B: read "
        "never, write key B\n",
        // 00 F8 7F: data 111, trailer 110, key B unknown.
        "sector  1: key A A0A1A2A3A4A5, key B unknown\n",
        "data; (111) read never, write never, increment never, decrement/transfer/restore never\n",
        "(110) key A: read never, write never; access bits: read key A|B, write never; key B: "
        "read never, write never; the access bits can never be written again\n",
        "sector  2: key A FFFFFFFFFFFF, key B FFFFFFFFFFFF; its access bits disagree with their "
        "inverted copies\n",
        "data; access bits inconsistent: the sector is locked for good\n",
        "  block  12  (not read: no key in the list opened this sector)\n",
    };
    for (const QByteArray &line : expected)
        QVERIFY2(run.out.contains(line), (line + "\nnot in:\n" + run.out).constData());
    QVERIFY2(run.err.contains("block 0's check byte (BCC, byte 4) is 9D"), run.err.constData());
    QVERIFY2(run.err.contains("the access bits of 1 trailer disagree"), run.err.constData());
    QCOMPARE(received(*m_sim), QByteArray());

    const Run json = cli({QStringLiteral("--json"), QStringLiteral("view"), path("card.mct")});
    QVERIFY2(json.out.contains("{\"access\":\"read key A|B, write key A|B, increment key A|B, "
                               "decrement/transfer/restore key A|B\",\"accessBits\":\"000\","
                               "\"address\":4,\"block\":1,\"data\":"
                               "\"E803000017FCFFFFE803000004FB04FB\",\"value\":1000}"),
             json.out.constData());
}

// A Proxmark3 dump of a card with a 7-byte UID: block 0 holds no BCC, so
// view shows the UID whole and finds nothing wrong with it.
void TestCli::viewShowsASevenByteUid()
{
    QVERIFY(writeFile(path("uid7.json"), R"({
  "Card": { "UID": "04A1B2C311E5F6", "ATQA": "4400", "SAK": "08" },
  "blocks": { "0": "04A1B2C311E5F60844000102030405FF" }
})"));
    const Run run = cli({QStringLiteral("view"), path("uid7.json")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("manufacturer: UID 04 A1 B2 C3 11 E5 F6 (7 bytes, no BCC), SAK 08, "
                              "ATQA 44 00;"),
             run.out.constData());
    QCOMPARE(run.err, QByteArray());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
