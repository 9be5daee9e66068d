#include "Bytes.h"
#include "NamedPipe.h"
#include "ProgramRun.h"
#include "Pty.h"
#include "sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using rfid::sim::BlockData;
using rfid::sim::CardType;
using rfid::sim::PtySimulator;
using rfid::test::ScriptedPeer;

// rfidtool-cli when things go wrong around it: files that are too big or
// cannot be written, a standard output that fails or goes away, signals, a
// card that cannot be read whole, an EndFunction that is refused. The real
// program against the simulated module or a scripted peer on a
// pseudo-terminal.

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TestCliFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filesAndOutputs_data();
    void filesAndOutputs();
    void failedSaveKeepsTheOldFile();
    void symbolicLinkAsOutputIsRefused_data();
    void symbolicLinkAsOutputIsRefused();
    void partialDumpIsNeverTakenForACard();
    void namedPipes_data();
    void namedPipes();
    void filesWithKeysAreTheOwnersAlone_data();
    void filesWithKeysAreTheOwnersAlone();
    void cardTextIsEscaped();
    void signalsEndTheMode_data();
    void signalsEndTheMode();
    void readerLeavingThePipeEndsTheMode();
    void signalCutsTheWaitShort();
    void endFunctionReplyIsChecked_data();
    void endFunctionReplyIsChecked();
    void floodingModeStaysBounded();
    void floodAfterSendIsShownCut();
    void floodFasterThanReadStaysBounded();

private:
    QProcess *start(const QString &port, const QStringList &args);
    Run cli(const QStringList &args, const QString &stdoutFile = {});
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    std::unique_ptr<PtySimulator> m_sim;
    QTemporaryDir m_dir;
};

void TestCliFaults::init()
{
    m_sim = std::make_unique<PtySimulator>();
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
}

void TestCliFaults::cleanup()
{
    m_sim.reset();
}

QProcess *TestCliFaults::start(const QString &port, const QStringList &args)
{
    auto *p = new QProcess(this);
    p->start(QStringLiteral(RFIDTOOL_CLI_PATH), QStringList{QStringLiteral("--port"), port} + args);
    return p;
}

Run TestCliFaults::cli(const QStringList &args, const QString &stdoutFile)
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile, QIODevice::Append);
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH),
            QStringList{QStringLiteral("--port"), QString::fromStdString(m_sim->slavePath())} +
                args);
    return finish(p);
}

// Files too big to be what they claim are refused before anything is sent;
// an output that cannot take the result fails the command with status 5,
// after EndFunction.
void TestCliFaults::filesAndOutputs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("problem"); // on standard error
    QTest::addColumn<QByteArray>("sent");    // every byte the module got

    QTest::newRow("restore of /dev/zero is refused unread")
        << words("restore /dev/zero") << QString() << 2
        << QByteArray("FILE /dev/zero: larger than 4352 bytes") << QByteArray();
    QTest::newRow("eeprom-write -i /dev/zero is refused unread")
        << words("eeprom-write 0000 -i /dev/zero") << QString() << 2
        << QByteArray("-i /dev/zero: larger than 65536 bytes") << QByteArray();
    QTest::newRow("--keys /dev/zero is refused unread")
        << words("dump --keys /dev/zero") << QString() << 2
        << QByteArray("--keys /dev/zero: larger than 8388608 bytes") << QByteArray();
    QTest::newRow("dump -o /dev/full") << words("dump -o /dev/full") << QString() << 5
                                       << QByteArray("-o /dev/full: ") << QByteArray();
    QTest::newRow("eeprom-read -o /dev/full")
        << words("eeprom-read 0000 10 -o /dev/full") << QString() << 5
        << QByteArray("-o /dev/full: ") << hex("AB05090000 10 AB0210");
    QTest::newRow("eeprom-read with standard output on /dev/full")
        << words("eeprom-read 0000 10") << QStringLiteral("/dev/full") << 5
        << QByteArray("standard output: No space left on device") << hex("AB05090000 10 AB0210");
    QTest::newRow("card-type with standard output on /dev/full")
        << words("card-type") << QStringLiteral("/dev/full") << 5
        << QByteArray("standard output: No space left on device") << hex("AB0201");
}

void TestCliFaults::filesAndOutputs()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutFile);
    QFETCH(int, status);
    QFETCH(QByteArray, problem);
    QFETCH(QByteArray, sent);

    m_sim->placeCard(CardType::S50);
    const Run run = cli(args, stdoutFile);
    QVERIFY2(run.err.contains(problem), run.err.constData());
    QCOMPARE(run.status, status);
    if (args.first() == u"dump")
        QVERIFY(status == 2 ? received(*m_sim).isEmpty()
                            : received(*m_sim).endsWith(hex("AB0210")));
    else
        QCOMPARE(received(*m_sim), sent);
}

// An existing image and a dump that fails part way through writing (a file
// size limit, its signal ignored): the old file stays byte for byte, with no
// temporary file left beside it.
void TestCliFaults::failedSaveKeepsTheOldFile()
{
    m_sim->placeCard(CardType::S50);
    const QString image = path("card.mfd");
    const QByteArray old(1024, char(0x5A));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    QProcess p;
    p.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{600, 600};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH),
            QStringList{QStringLiteral("--port"), QString::fromStdString(m_sim->slavePath()),
                        QStringLiteral("dump"), QStringLiteral("-o"), image});
    const Run run = finish(p);
    QCOMPARE(run.status, 5);
    QVERIFY2(run.err.contains("-o " + image.toUtf8()), run.err.constData());
    QCOMPARE(fileBytes(image), old);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("card.mfd")});
    QVERIFY(received(*m_sim).endsWith(hex("AB0210")));
}

// -o naming a symbolic link to a file, or to a name not yet taken: the link
// is not followed into the file it names (which may be anyone's); the command
// fails before anything is sent, naming the link.
void TestCliFaults::symbolicLinkAsOutputIsRefused_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("dump -o a link to a file") << words("dump") << true;
    QTest::newRow("eeprom-read -o a link to a file") << words("eeprom-read 0000 10") << true;
    QTest::newRow("dump -o a link to nothing yet") << words("dump") << false;
}

void TestCliFaults::symbolicLinkAsOutputIsRefused()
{
    QFETCH(QStringList, command);
    QFETCH(bool, targetExists);
    m_sim->placeCard(CardType::S50);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("someone-elses.txt"));
    const QByteArray precious("precious\n");
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    const QString link = dir.filePath(QStringLiteral("card.mfd"));
    QVERIFY(QFile::link(target, link));
    const Run run = cli(command + QStringList{QStringLiteral("-o"), link});
    QCOMPARE(run.status, 5);
    QVERIFY2(run.err.contains("-o " + link.toUtf8() + ": is a symbolic link"), run.err.constData());
    if (targetExists)
        QCOMPARE(fileBytes(target), precious);
    else
        QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(received(*m_sim), QByteArray());
}

// A sector that no key opens: the image does not go to -o FILE (an old one
// stays), but to FILE.partial with a map of the blocks read, and restore
// refuses that file without sending anything.
void TestCliFaults::partialDumpIsNeverTakenForACard()
{
    m_sim->placeCard(CardType::S50);
    // Sector 5 (blocks 20-23): access bits that no key gets past.
    QVERIFY(m_sim->setBlock(23, blockOf(hex("FFFFFFFFFFFF000000 69 FFFFFFFFFFFF"))));
    QVERIFY(m_sim->setBlock(4, blockOf(hex("00112233445566778899AABBCCDDEEFF"))));
    const QString image = path("card.mfd");
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, char(0x5A)));
    }
    Run run = cli({QStringLiteral("dump"), QStringLiteral("-o"), image});
    QCOMPARE(run.status, 1);
    QCOMPARE(fileBytes(image), QByteArray(1024, char(0x5A)));
    const QByteArray partial = fileBytes(image + QStringLiteral(".partial"));
    QCOMPARE(partial.size(), 1024 + 64);
    QCOMPARE(partial.mid(4 * 16, 16), hex("00112233445566778899AABBCCDDEEFF"));
    QByteArray map(64, char(1));
    map.replace(20, 4, QByteArray(4, '\0'));
    QCOMPARE(partial.right(64), map);
    QVERIFY2(run.err.contains(".partial"), run.err.constData());
    QVERIFY2(run.out.contains("partial image written to"), run.out.constData());

    m_sim->clearReceived();
    run = cli(
        {QStringLiteral("restore"), image + QStringLiteral(".partial"), QStringLiteral("--force")});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("partial image of a dump that could not read 4 of 64 blocks"),
             run.err.constData());
    QVERIFY(received(*m_sim).isEmpty());
}

// A named pipe with nobody at its other end would block an ordinary open
// for ever. Every file the command reads (FILE, --keys, -i) or writes (-o)
// is given a moment for a program to come, then refused before anything is
// sent; with a program there, the pipe is read or written as a file is.
void TestCliFaults::namedPipes_data()
{
    QTest::addColumn<QStringList>("args"); // PIPE: the pipe's path
    QTest::addColumn<QString>("partner");  // at the pipe's other end: none, writer, reader
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("problem"); // on standard error; empty: none
    QTest::addColumn<QByteArray>("out");     // on standard output, or what the reader got

    const QByteArray noWriter = "a named pipe that no program writes to";
    const QByteArray noReader = "a named pipe that no program reads from";
    QTest::newRow("view of a pipe nobody writes to")
        << words("view PIPE --format mct") << u"none"_qs << 2 << "FILE PIPE: " + noWriter
        << QByteArray();
    QTest::newRow("restore of a raw image from a pipe nobody writes to")
        << words("restore PIPE") << u"none"_qs << 2 << "FILE PIPE: " + noWriter << QByteArray();
    QTest::newRow("dump with --keys from a pipe nobody writes to")
        << words("dump --keys PIPE") << u"none"_qs << 2 << "--keys PIPE: " + noWriter
        << QByteArray();
    QTest::newRow("eeprom-write -i from a pipe nobody writes to")
        << words("eeprom-write 0000 -i PIPE") << u"none"_qs << 2 << "-i PIPE: " + noWriter
        << QByteArray();
    QTest::newRow("dump -o a pipe nobody reads")
        << words("dump -o PIPE") << u"none"_qs << 5 << "-o PIPE: " + noReader << QByteArray();
    QTest::newRow("eeprom-read -o a pipe nobody reads")
        << words("eeprom-read 0000 10 -o PIPE") << u"none"_qs << 5 << "-o PIPE: " + noReader
        << QByteArray();
    QTest::newRow("view of a pipe a program writes a card file to")
        << words("view PIPE --format mct") << u"writer"_qs << 0 << QByteArray()
        << QByteArray(": S50, 64 blocks, 64 read\n");
    QTest::newRow("eeprom-read -o a pipe a program reads")
        << words("eeprom-read 0000 4 -o PIPE") << u"reader"_qs << 0 << QByteArray()
        << hex("FFFFFFFF");
}

void TestCliFaults::namedPipes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, partner);
    QFETCH(int, status);
    QFETCH(QByteArray, problem);
    QFETCH(QByteArray, out);

    m_sim->placeCard(CardType::S50);
    const QString pipe = path("pipe");
    QFile::remove(pipe);
    QFile::remove(path("got"));
    QVERIFY(rfid::test::makeNamedPipe(pipe));
    args.replaceInStrings(u"PIPE"_qs, pipe);
    problem.replace("PIPE", pipe.toUtf8());
    QByteArray mct;
    for (int sector = 0; sector < 16; ++sector)
        mct += "+Sector: " + QByteArray::number(sector) + '\n' +
               QByteArray(32, '0').append('\n').repeated(3) + "FFFFFFFFFFFFFF078069FFFFFFFFFFFF\n";
    QFile source(path("source.mct"));
    QVERIFY(source.open(QIODevice::WriteOnly) && source.write(mct) == mct.size());
    source.close();
    QProcess other;
    if (partner == u"writer")
        other.start(u"sh"_qs, {u"-c"_qs, u"cat \"$0\" > \"$1\""_qs, source.fileName(), pipe});
    else if (partner == u"reader")
        other.start(u"sh"_qs, {u"-c"_qs, u"cat \"$0\" > \"$1\""_qs, pipe, path("got")});
    if (partner != u"none")
        QVERIFY(other.waitForStarted());

    const Run run = finish(*start(QString::fromStdString(m_sim->slavePath()), args), 15000);
    if (partner != u"none")
        QVERIFY(finished(other, 5000));
    QCOMPARE(run.status, status);
    QVERIFY2(problem.isEmpty() ? run.err.isEmpty() : run.err.contains(problem),
             run.err.constData());
    if (partner == u"reader")
        QCOMPARE(fileBytes(path("got")), out);
    else
        QVERIFY2(run.out.contains(out), run.out.constData());
    if (status != 0)
        QCOMPARE(received(*m_sim), QByteArray());
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
}

// Dumps, partial images and EEPROM bytes hold keys and card data: the files
// written are their owner's alone, also where they replace one that others
// could read; under the usual umask they would be 0644.
void TestCliFaults::filesWithKeysAreTheOwnersAlone_data()
{
    QTest::addColumn<QStringList>("args"); // FILE: the -o path
    QTest::addColumn<bool>("existing");    // FILE already there, mode 0644
    QTest::addColumn<bool>("locked");      // sector 5 readable by no key
    QTest::addColumn<QString>("written");  // the file that must be 0600

    QTest::newRow("dump -o a new raw image")
        << words("dump -o FILE") << false << false << u"card.mfd"_qs;
    QTest::newRow("dump -o over a raw image others could read")
        << words("dump -o FILE") << true << false << u"card.mfd"_qs;
    QTest::newRow("dump -o a card with unread blocks: the partial image")
        << words("dump -o FILE") << false << true << u"card.mfd.partial"_qs;
    QTest::newRow("dump -o a JSON file")
        << words("dump -o FILE --format json") << false << false << u"card.mfd"_qs;
    QTest::newRow("eeprom-read -o over a file others could read")
        << words("eeprom-read 0000 10 -o FILE") << true << false << u"card.mfd"_qs;
}

void TestCliFaults::filesWithKeysAreTheOwnersAlone()
{
    QFETCH(QStringList, args);
    QFETCH(bool, existing);
    QFETCH(bool, locked);
    QFETCH(QString, written);

    m_sim->placeCard(CardType::S50);
    if (locked)
        QVERIFY(m_sim->setBlock(23, blockOf(hex("FFFFFFFFFFFF000000 69 FFFFFFFFFFFF"))));
    const QString file = path("card.mfd");
    if (existing) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    args.replaceInStrings(u"FILE"_qs, file);
    QProcess p;
    p.setChildProcessModifier([] { ::umask(022); });
    p.start(QStringLiteral(RFIDTOOL_CLI_PATH),
            QStringList{QStringLiteral("--port"), QString::fromStdString(m_sim->slavePath())} +
                args);
    const Run run = finish(p);
    QCOMPARE(run.status, locked ? 1 : 0);
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(m_dir.filePath(written)).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(st.st_size > 3);
}

// Bytes on a card that a terminal would obey (OSC to set the title, ended
// by BEL; a backspace) come out as escapes; JSON keeps them as they are.
void TestCliFaults::cardTextIsEscaped()
{
    m_sim->placeCard(CardType::S50);
    QVERIFY(m_sim->setBlock(4, blockOf(QByteArray("\x1B]0;owned\x07"
                                                  "a\\b\x08") +
                                       QByteArray(3, '\0'))));
    Run run = cli(words("read-block 4 --text"));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("\\x1B]0;owned\\x07a\\\\b\\x08\n"));
    run = cli(words("--json read-block 4 --text"));
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("\"text\":\"\\u001b]0;owned\\u0007a\\\\b\\b\""), run.out.constData());

    // A card file's bad line is quoted in the message the same way.
    QFile crafted(path("crafted.mct"));
    QVERIFY(crafted.open(QIODevice::WriteOnly));
    crafted.write("+Sector: 0\n\x1B]0;owned\x07\n" + QByteArray(32, '0').append('\n').repeated(3));
    crafted.close();
    run = cli({QStringLiteral("view"), crafted.fileName()});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("\"\\x1B]0;owned\\x07\""), run.err.constData());
    QVERIFY2(!run.err.contains('\x1B') && !run.err.contains('\x07'), run.err.constData());
}

// The terminal closing (SIGHUP) and a reader that left (SIGPIPE) end a
// reporting mode as Ctrl+C does: EndFunction, and the mode's own status.
void TestCliFaults::signalsEndTheMode_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGPIPE") << int(SIGPIPE);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestCliFaults::signalsEndTheMode()
{
    QFETCH(int, signal);
    m_sim->placeCard(CardType::S50);
    QProcess *p = start(QString::fromStdString(m_sim->slavePath()), words("serial-numbers"));
    QVERIFY(p->waitForStarted());
    QTRY_COMPARE(p->peek(1 << 16), QByteArray("4A 6B 2C 91\n"));
    ::kill(pid_t(p->processId()), signal);
    QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(5000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(received(*m_sim), hex("02 AB0210"));
}

// `serial-numbers | head -1`: once head has its line and leaves, the next
// result cannot be written; the command ends the function and exits as on
// Ctrl+C instead of dying of SIGPIPE.
void TestCliFaults::readerLeavingThePipeEndsTheMode()
{
    m_sim->placeCard(CardType::S50);
    QProcess shell;
    shell.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" --port \"$1\" serial-numbers | head -1; "
                                "exit ${PIPESTATUS[0]}"),
                 QStringLiteral(RFIDTOOL_CLI_PATH), QString::fromStdString(m_sim->slavePath())});
    QVERIFY(shell.waitForStarted());
    QTRY_COMPARE(shell.peek(1 << 16), QByteArray("4A 6B 2C 91\n"));
    // head has left once its line is out; the next card has nowhere to go.
    QTest::qWait(200);
    QVERIFY(m_sim->tap());
    const Run run = finish(shell, 10000);
    QCOMPARE(run.status, 0);
    QCOMPARE(received(*m_sim), hex("02 AB0210"));
    QCOMPARE(m_sim->mode(), rfid::sim::Mode::Idle);
}

// Ctrl+C while a reply is awaited cuts the wait short: EndFunction goes out
// at once, before the late reply, and its own wait takes that reply in its
// stride.
void TestCliFaults::signalCutsTheWaitShort()
{
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    peer.expect(hex("AB0201"), hex("AB04010400"));
    // The first block read is answered 250 ms late (the peer reads nothing
    // meanwhile).
    peer.expect(hex("AB0A03 03 00 FFFFFFFFFFFF"),
                {{250, hex("AB120300112233445566778899AABBCCDDEEFF")}});
    peer.expect(hex("AB0210"), hex("AB0210"));
    QProcess *p = start(peer.slavePath(), words("--trace --timeout 30000 dump"));
    QVERIFY(p->waitForStarted());
    // Not waitForReceived(): it wakes only once the peer's answer is out.
    QTRY_VERIFY(peer.received().size() >= 3 + 11);
    const QByteArray before = peer.received();
    QCOMPARE(before, hex("AB0201 AB0A03 03 00 FFFFFFFFFFFF"));
    ::kill(pid_t(p->processId()), SIGINT);
    const Run run = finish(*p, 5000);
    QCOMPARE(run.status, 130);
    QCOMPARE(peer.received(), before + hex("AB0210"));
    // EndFunction left before the late reply came, and that reply did not
    // pass for EndFunction's.
    const qsizetype end = run.err.indexOf("->  AB 02 10");
    const qsizetype late = run.err.indexOf("<-  AB 12 03 00 11");
    QVERIFY2(end >= 0 && late > end, run.err.constData());
    QVERIFY2(run.err.indexOf("<-  AB 02 10  EndFunction done") > late, run.err.constData());
}

// EndFunction's reply: AB 02 10 or nothing is fine; its failure code or
// another frame is said, and a command that otherwise worked exits 1.
void TestCliFaults::endFunctionReplyIsChecked_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("problem");

    QTest::newRow("AB 02 10") << hex("AB0210") << 0 << QByteArray();
    QTest::newRow("no reply") << QByteArray() << 0 << QByteArray();
    QTest::newRow("its failure code")
        << hex("AB02EF") << 1
        << QByteArray("rfidtool-cli: EndFunction: answered by AB 02 EF, not AB 02 10");
    QTest::newRow("another frame")
        << hex("AB04010400") << 1
        << QByteArray("rfidtool-cli: EndFunction: answered by AB 04 01 04 00, not AB 02 10");
}

void TestCliFaults::endFunctionReplyIsChecked()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, problem);

    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    peer.expect(hex("AB0A03 04 00 FFFFFFFFFFFF"), hex("AB120300112233445566778899AABBCCDDEEFF"));
    if (reply.isEmpty())
        peer.expect(hex("AB0210"), QList<ScriptedPeer::TimedWrite>{});
    else
        peer.expect(hex("AB0210"), reply);
    QProcess *p = start(peer.slavePath(), words("--timeout 300 read-block 4"));
    const Run run = finish(*p, 10000);
    QCOMPARE(run.out, QByteArray("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\n"));
    QCOMPARE(run.status, status);
    if (problem.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(run.err.startsWith(problem), run.err.constData());
}

// A device that sends 03 (Add Success) without a pause in list add mode: no
// module reports like that, so none of it is printed as a result, and only
// a result after a pause is; bytes that are no result are shown cut, not as
// one endless line.
void TestCliFaults::floodingModeStaysBounded()
{
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    peer.expect(hex("AB0210"), hex("AB0210"));
    QProcess *p = start(peer.slavePath(), words("list add"));
    QVERIFY(p->waitForStarted());
    QVERIFY(peer.waitForReceived(1));
    // 10,000 result bytes with no pause are no module's reports.
    for (int i = 0; i < 10; ++i)
        peer.send(QByteArray(1000, char(0x03)));
    QTest::qWait(200);
    // One result after a pause is.
    peer.send(hex("03"));
    QTRY_COMPARE_WITH_TIMEOUT(p->peek(1 << 20), QByteArray("added\n"), 10000);
    QTest::qWait(200);
    peer.send(QByteArray(5000, char(0xEE)));
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += p->readAllStandardError()).contains("EE EE"), 5000);
    ::kill(pid_t(p->processId()), SIGINT);
    const Run run = finish(*p, 5000);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("added\n"));
    err += run.err;
    // Each run of refused reports is said once, and counted.
    QCOMPARE(err.count("unrecognised report: 03 03"), 1);
    QCOMPARE(err.count("unrecognised report: EE EE"), 1);
    QVERIFY2(err.contains("more unrecognised reports"), err.left(600).constData());
    for (const QByteArray &line : err.split('\n'))
        QVERIFY2(line.size() < 1000, line.left(200).constData());
    QVERIFY(peer.received().endsWith(hex("AB0210")));
}

// A raw send answered by 200 KiB: 64 KiB are shown, the rest counted.
void TestCliFaults::floodAfterSendIsShownCut()
{
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    peer.expect(hex("5A"), QByteArray(200 * 1024, char(0x5A)));
    QProcess *p = start(peer.slavePath(), words("send 5A --wait 1000"));
    const Run run = finish(*p, 10000);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.endsWith("5A 5A \xE2\x80\xA6 139264 more bytes\n"),
             run.out.right(100).constData());
    QCOMPARE(run.out.count("5A"), 64 * 1024);
}

QTEST_GUILESS_MAIN(TestCliFaults)
namespace {

// A line of /proc/PID/status ("VmRSS:", "VmHWM:") in kB; -1 when missing.
qint64 statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// A device flooding the line in a reporting mode: the process stays bounded
// (what waits in the port is capped, and the oldest excess dropped, when the
// command reads slower than the line brings), and Ctrl+C still ends the mode.
void TestCliFaults::floodFasterThanReadStaysBounded()
{
    ScriptedPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    peer.expect(hex("AB0210"), hex("AB0210"));
    auto *p = new QProcess(this);
    p->setStandardOutputFile(QProcess::nullDevice()); // the peer blocks on a full line, not on us
    p->start(QStringLiteral(RFIDTOOL_CLI_PATH),
             QStringList{QStringLiteral("--port"), peer.slavePath()} + words("list add"));
    QVERIFY(p->waitForStarted());
    QTRY_VERIFY(!peer.received().isEmpty()); // the mode byte is out
    const qint64 pid = p->processId();
    const qint64 idleKb = statusKb(pid, "VmRSS:");
    // EE is no result of this mode: were it one (03 is "added"), a piece of
    // the flood between two pauses of a loaded machine would be a report.
    const QByteArray mib(1 << 20, char(0xEE));
    for (int i = 0; i < 64; ++i)
        peer.send(mib);
    const qint64 peakKb = statusKb(pid, "VmHWM:");
    ::kill(pid_t(pid), SIGINT);
    const Run run = finish(*p, 10000);
    QCOMPARE(run.status, 0);
    // None of it is a result: a run of noise is said once, however long.
    QVERIFY2(run.err.count("unrecognised report") <= 2, run.err.left(300).constData());
    QVERIFY(peer.received().endsWith(hex("AB0210")));
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's quarantine keeps freed memory resident
    QVERIFY(idleKb > 0 && peakKb > 0);
    QVERIFY2(
        peakKb - idleKb < 64 * 1024, // unbounded, 64 MiB grew it by 230 MB
        qPrintable(QStringLiteral("grew by %1 kB from %2 kB").arg(peakKb - idleKb).arg(idleKb)));
#else
    Q_UNUSED(idleKb);
    Q_UNUSED(peakKb);
#endif
}

#include "tst_clifaults.moc"
