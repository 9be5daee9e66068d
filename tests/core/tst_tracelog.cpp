#include "NamedPipe.h"
#include "core/TraceFile.h"
#include "core/TraceLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using rfid::core::TraceFile;
using rfid::core::TraceLog;
using rfid::core::decoder::Direction;

// A chunk the port handed over: its time, kind and bytes.
using Chunks = QList<std::tuple<qint64, int, QByteArray>>;
Q_DECLARE_METATYPE(Chunks)

namespace {

constexpr auto To = Direction::ToModule;
constexpr auto From = Direction::FromModule;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// 100,000 bytes of one value, as a device that floods the line gives them: in
// pieces of 1 to 997 bytes, one a millisecond from 100 ms (no pause between
// them). *lastMs: the last piece's time.
Chunks flood(quint8 byte, rfid::core::Chunk kind, qint64 *lastMs)
{
    Chunks chunks;
    qint64 ms = 100;
    for (qsizetype left = 100'000, i = 0; left > 0; ++i) {
        const qsizetype size = qMin(left, 1 + i * 389 % 997);
        chunks.append({ms++, int(kind), QByteArray(size, char(byte))});
        left -= size;
    }
    *lastMs = ms - 1;
    return chunks;
}

// A short exchange of each kind of context: a framed command and its reply,
// a mode command and its unframed results, then a read with nothing sent
// that explains it.
void recordSession(const std::function<void(qint64, Direction, const QByteArray &)> &record)
{
    record(3, To, hex("AB0201"));
    record(205, From, hex("AB04010400"));
    record(1000, To, hex("03"));
    record(1210, From, hex("03"));
    record(1400, To, hex("AB0210"));
    record(1601, From, hex("AB0210"));
    record(1800, To, QByteArray("hello"));
    record(2000, From, hex("03"));
}

const QStringList kSessionLines = {
    u"      3 ms  ->  AB 02 01  CardTypeRequest"_qs,
    u"    205 ms  <-  AB 04 01 04 00  S50"_qs,
    u"   1000 ms  ->  03  AddToListMode"_qs,
    u"   1210 ms  <-  03  Add Success"_qs,
    u"   1400 ms  ->  AB 02 10  EndFunction"_qs,
    u"   1601 ms  <-  AB 02 10  EndFunction done"_qs,
    u"   1800 ms  ->  68 65 6C 6C 6F  unrecognised: wrong header 68, expected AB"_qs,
    u"   2000 ms  <-  03  stray: no frame: no header AB"_qs,
};

} // namespace

class TestTraceLog : public QObject
{
    Q_OBJECT

private slots:
    void linesReadEachChunkInItsContext();
    void rowsComeOncePerEventLoopTurn();
    void keepsTheLast100000Entries();
    void floodInBigChunksIsBoundedByBytes();
    void clearStartsAgain();
    void framesAcrossChunks_data();
    void framesAcrossChunks();
    void floodWaitsForItsPause();
    void longLineIsShortenedOnlyOnScreen();
    void fileHasTheSameLines();
    void fileThatCannotBeWritten();
    void fileThatFillsUpSaysSoOnce();
    void fileOnANamedPipe_data();
    void fileOnANamedPipe();
    void fileEmptiesOnlyAnOlderTrace_data();
    void fileEmptiesOnlyAnOlderTrace();
};

void TestTraceLog::linesReadEachChunkInItsContext()
{
    TraceLog log;
    // The stray byte at the end waits for its pause on the port's clock.
    log.setClock([] { return qint64(2100); });
    recordSession([&](qint64 ms, Direction d, const QByteArray &b) { log.record(ms, d, b); });
    QTRY_COMPARE(log.rowCount(), kSessionLines.size());
    QStringList lines;
    for (int row = 0; row < log.rowCount(); ++row)
        lines.append(log.data(log.index(row)).toString());
    QCOMPARE(lines, kSessionLines);
    QCOMPARE(log.text(), kSessionLines.join(u'\n') + u'\n');
    QCOMPARE(log.text({1, 3}), kSessionLines[1] + u'\n' + kSessionLines[3] + u'\n');
    QCOMPARE(log.dropped(), 0);
}

void TestTraceLog::rowsComeOncePerEventLoopTurn()
{
    TraceLog log;
    QSignalSpy inserted(&log, &TraceLog::rowsInserted);
    for (int i = 0; i < 50; ++i)
        log.record(i, To, hex("AB0201"));
    // Nothing yet: the hook only queued the bytes.
    QCOMPARE(log.rowCount(), 0);
    QVERIFY(inserted.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(log.rowCount(), 50);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 49);
}

void TestTraceLog::keepsTheLast100000Entries()
{
    TraceLog log;
    QSignalSpy removed(&log, &TraceLog::rowsRemoved);
    qint64 ms = 0;
    // Entry n is a command written at n ms, so what stays can be told by its
    // line.
    for (int i = 0; i < 99'000; ++i)
        log.record(ms++, To, hex("04"));
    log.flush();
    QCOMPARE(log.rowCount(), 99'000);
    QCOMPARE(log.dropped(), 0);
    QVERIFY(removed.isEmpty());

    // 3,000 more: the oldest 2,000 rows go, in one removal at the top.
    for (int i = 0; i < 3'000; ++i)
        log.record(ms++, To, hex("04"));
    log.flush();
    QCOMPARE(log.rowCount(), 100'000);
    QCOMPARE(log.dropped(), 2'000);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(2).toInt(), 1'999);
    QCOMPARE(log.entry(0).msSinceOpen, 2'000);
    QCOMPARE(log.entry(99'999).msSinceOpen, 101'999);

    // More than the limit between two turns of the event loop: the queue
    // keeps only the last 100,000 and every held row goes.
    for (int i = 0; i < 150'000; ++i)
        log.record(ms++, To, hex("04"));
    log.flush();
    QCOMPARE(log.rowCount(), 100'000);
    QCOMPARE(log.dropped(), 2'000 + 100'000 + 50'000);
    QCOMPARE(log.entry(0).msSinceOpen, 152'000);
    QVERIFY(log.line(0).startsWith(u" 152000 ms  ->  04"));
}

void TestTraceLog::floodInBigChunksIsBoundedByBytes()
{
    // 10 chunks of 1,000 bytes fit in 11,000 bytes with their overhead only
    // if the oldest ones go. Written chunks: each is an entry, kept whole.
    TraceLog log(TraceLog::Limits{100, 10 * (1'000 + TraceLog::kEntryOverhead) / 2});
    for (int i = 0; i < 10; ++i)
        log.record(i, To, QByteArray(1'000, char(0x55)));
    log.flush();
    QCOMPARE(log.rowCount(), 5);
    QCOMPARE(log.dropped(), 5);
    QCOMPARE(log.entry(0).msSinceOpen, 5);

    // A single chunk over the budget still shows.
    log.record(10, To, QByteArray(100'000, char(0x55)));
    log.flush();
    QCOMPARE(log.rowCount(), 1);
    QCOMPARE(log.dropped(), 10);
}

void TestTraceLog::clearStartsAgain()
{
    TraceLog log(TraceLog::Limits{3, 1 << 20});
    for (int i = 0; i < 5; ++i)
        log.record(i, To, hex("AB0201"));
    log.flush();
    QCOMPARE(log.dropped(), 2);
    log.record(9, To, hex("03"));
    log.clear();
    QCoreApplication::processEvents();
    QCOMPARE(log.rowCount(), 0);
    QCOMPARE(log.dropped(), 0);
    // The context survives: a result byte after a mode command still reads,
    // once the line has been quiet for the report's gap.
    log.setClock([] { return qint64(100); });
    log.record(10, From, hex("03"));
    QTRY_COMPARE(log.rowCount(), 1);
    QCOMPARE(log.line(0), u"     10 ms  <-  03  Add Success"_qs);
}

// The trace reads frames as the windows do, whatever the pieces the port
// gave: one line per frame with the time of its last piece, stray bytes on
// lines of their own with the reason.
void TestTraceLog::framesAcrossChunks_data()
{
    QTest::addColumn<Chunks>("chunks"); // ms, Chunk, bytes
    QTest::addColumn<QStringList>("lines");

    using rfid::core::Chunk;
    const QByteArray block = hex("AB1203") + QByteArray(16, 0x41);
    const QString blockHex = QString::fromLatin1(block.toHex(' ').toUpper());
    const QString blockData =
        u"block data "_qs + QString::fromLatin1(block.sliced(3).toHex(' ').toUpper());
    const QByteArray read = hex("AB0A030400FFFFFFFFFFFF");
    const QString readLine =
        u"     10 ms  ->  AB 0A 03 04 00 FF FF FF FF FF FF  ReadBlock block 4 key A FF FF FF FF FF FF"_qs;
    QTest::newRow("a reply read in two pieces is one line")
        << Chunks{{10, int(Chunk::Written), read},
                  {220, int(Chunk::Read), block.left(11)},
                  {235, int(Chunk::Read), block.sliced(11)}}
        << QStringList{readLine, u"    235 ms  <-  "_qs + blockHex + u"  "_qs + blockData};
    QTest::newRow("a false header before the reply")
        << Chunks{{10, int(Chunk::Written), read}, {220, int(Chunk::Read), hex("AB65") + block}}
        << QStringList{
               readLine,
               u"    220 ms  <-  AB 65  stray: false header: length 65 and code AB fit no reply to "
               u"ReadBlock; no frame: no header AB"_qs,
               u"    220 ms  <-  "_qs + blockHex + u"  "_qs + blockData};
    QTest::newRow("a late reply, discarded before the next command")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")},
                  {500, int(Chunk::Discarded), hex("AB04010400")},
                  {501, int(Chunk::Written), hex("AB0201")}}
        << QStringList{u"     10 ms  ->  AB 02 01  CardTypeRequest"_qs,
                       u"    500 ms  <-  AB 04 01 04 00  discarded: S50"_qs,
                       u"    501 ms  ->  AB 02 01  CardTypeRequest"_qs};
    QTest::newRow("a reply cut short by the next command")
        << Chunks{{10, int(Chunk::Written), read},
                  {220, int(Chunk::Read), block.left(5)},
                  {600, int(Chunk::Written), read}}
        << QStringList{
               readLine,
               u"    220 ms  <-  AB 12 03 41 41  unrecognised: incomplete when the next command was sent"_qs,
               QString(readLine).replace(u"     10 ms"_qs, u"    600 ms"_qs)};
    QTest::newRow("two serial numbers in one report, then half of one")
        << Chunks{{10, int(Chunk::Written), hex("02")},
                  {300, int(Chunk::Read), hex("4A6B2C91")},
                  {303, int(Chunk::Read), hex("01020304")},
                  {900, int(Chunk::Read), hex("0102")},
                  {2000, int(Chunk::Written), hex("AB0210")}}
        << QStringList{
               u"     10 ms  ->  02  SerialNumberMode"_qs,
               u"    303 ms  <-  4A 6B 2C 91 01 02 03 04  serial number 4A 6B 2C 91; serial number 01 02 03 04"_qs,
               u"    900 ms  <-  01 02  not shown: 2 bytes are not a whole number of results of 4 bytes"_qs,
               u"   2000 ms  ->  AB 02 10  EndFunction"_qs};

    // Stray bytes in a row are one line, however many pieces and reasons.
    const QString cardType = u"     10 ms  ->  AB 02 01  CardTypeRequest"_qs;
    const QString noHeader = u"stray: no frame: no header AB"_qs;
    QTest::newRow("stray bytes between two frames are one line")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")},
                  {200, int(Chunk::Read), hex("AB04010400 5A")},
                  {205, int(Chunk::Read), hex("AB0102")},
                  {210, int(Chunk::Read), hex("5A5A AB0210")}}
        << QStringList{
               cardType, u"    200 ms  <-  AB 04 01 04 00  S50"_qs,
               u"    210 ms  <-  5A AB 01 02 5A 5A  stray: no frame: no header AB; false header: "
               u"length 01 and code 02 fit no reply to CardTypeRequest"_qs,
               u"    210 ms  <-  AB 02 10  stray, a reply to EndFunction, but CardTypeRequest was "
               u"sent: EndFunction done"_qs};
    QTest::newRow("a written command ends a stray run")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")},
                  {100, int(Chunk::Read), hex("5A")},
                  {110, int(Chunk::Read), hex("5A5A")},
                  {120, int(Chunk::Written), hex("AB0201")},
                  {130, int(Chunk::Read), hex("5A")},
                  {140, int(Chunk::Written), hex("AB0210")}}
        << QStringList{cardType, u"    110 ms  <-  5A 5A 5A  "_qs + noHeader,
                       u"    120 ms  ->  AB 02 01  CardTypeRequest"_qs,
                       u"    130 ms  <-  5A  "_qs + noHeader,
                       u"    140 ms  ->  AB 02 10  EndFunction"_qs};
    QTest::newRow("a pause of 50 ms ends a stray run")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")},
                  {100, int(Chunk::Read), hex("5A")},
                  {149, int(Chunk::Read), hex("5A")},
                  {199, int(Chunk::Read), hex("5A")},
                  {300, int(Chunk::Written), hex("AB0210")}}
        << QStringList{cardType, u"    149 ms  <-  5A 5A  "_qs + noHeader,
                       u"    199 ms  <-  5A  "_qs + noHeader,
                       u"    300 ms  ->  AB 02 10  EndFunction"_qs};
    QTest::newRow("discarded stray bytes and read ones are apart")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")},
                  {100, int(Chunk::Discarded), hex("5A")},
                  {101, int(Chunk::Read), hex("5A5A")},
                  {102, int(Chunk::Discarded), hex("5A")},
                  {120, int(Chunk::Written), hex("AB0210")}}
        << QStringList{cardType, u"    100 ms  <-  5A  discarded: "_qs + noHeader,
                       u"    101 ms  <-  5A 5A  "_qs + noHeader,
                       u"    102 ms  <-  5A  discarded: "_qs + noHeader,
                       u"    120 ms  ->  AB 02 10  EndFunction"_qs};
    QTest::newRow("a frame given up joins the stray bytes before it")
        << Chunks{{10, int(Chunk::Written), read},
                  {220, int(Chunk::Read), hex("5A") + block.left(5)},
                  {600, int(Chunk::Written), read}}
        << QStringList{
               readLine,
               u"    220 ms  <-  5A AB 12 03 41 41  stray: no frame: no header AB; unrecognised: "
               u"incomplete when the next command was sent"_qs,
               QString(readLine).replace(u"     10 ms"_qs, u"    600 ms"_qs)};
    QTest::newRow("a run names its first four reasons")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")},
                  {100, int(Chunk::Read), hex("AB0101 AB0102 AB0103 AB0104")},
                  {120, int(Chunk::Written), hex("AB0210")}}
        << QStringList{
               cardType,
               u"    100 ms  <-  AB 01 01 AB 01 02 AB 01 03 AB 01 04  stray: false header: length "
               u"01 and code 01 fit no reply to CardTypeRequest; no frame: no header AB; false "
               u"header: length 01 and code 02 fit no reply to CardTypeRequest; false header: "
               u"length 01 and code 03 fit no reply to CardTypeRequest; \u2026"_qs,
               u"    120 ms  ->  AB 02 10  EndFunction"_qs};

    // A device that floods: 100,000 bytes in pieces of 1 to 997 bytes, one a
    // millisecond from 100 ms, make one line that shows 256 bytes and counts
    // the rest. The last two AB bytes wait as a frame's head; the command
    // gives them up and they end the same run.
    const QString shownAB = u"AB "_qs.repeated(256) + u"\u2026 99744 more bytes"_qs;
    qint64 lastMs = 0;
    Chunks bytes = flood(0xAB, Chunk::Read, &lastMs);
    QTest::newRow("100,000 AB bytes read are one line")
        << Chunks{{10, int(Chunk::Written), read}} + bytes +
               Chunks{{lastMs + 1, int(Chunk::Written), hex("AB0210")}}
        << QStringList{readLine,
                       u"%1 ms  <-  "_qs.arg(lastMs, 7) + shownAB +
                           u"  stray: false header: length AB and code AB fit no reply to "
                           u"ReadBlock; unrecognised: incomplete when the next command was sent"_qs,
                       u"%1 ms  ->  AB 02 10  EndFunction"_qs.arg(lastMs + 1, 7)};
    bytes = flood(0xAB, Chunk::Discarded, &lastMs);
    QTest::newRow("100,000 AB bytes discarded are one line")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")}} + bytes +
               Chunks{{lastMs + 1, int(Chunk::Written), hex("AB0201")}}
        << QStringList{cardType,
                       u"%1 ms  <-  "_qs.arg(lastMs, 7) + shownAB +
                           u"  discarded: stray: false header: length AB and code AB fit no reply "
                           u"to CardTypeRequest; unrecognised: incomplete when the next command "
                           u"was sent"_qs,
                       u"%1 ms  ->  AB 02 01  CardTypeRequest"_qs.arg(lastMs + 1, 7)};
    bytes = flood(0x5A, Chunk::Read, &lastMs);
    QTest::newRow("100,000 bytes without a header are one line")
        << Chunks{{10, int(Chunk::Written), hex("AB0201")}} + bytes +
               Chunks{{lastMs + 1, int(Chunk::Written), hex("AB0210")}}
        << QStringList{cardType,
                       u"%1 ms  <-  "_qs.arg(lastMs, 7) + u"5A "_qs.repeated(256) +
                           u"\u2026 99744 more bytes  "_qs + noHeader,
                       u"%1 ms  ->  AB 02 10  EndFunction"_qs.arg(lastMs + 1, 7)};
}

void TestTraceLog::framesAcrossChunks()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, lines);
    TraceLog log;
    for (const auto &[ms, kind, bytes] : chunks)
        log.record(ms, rfid::core::Chunk(kind), bytes);
    log.flush();
    QStringList seen;
    for (int row = 0; row < log.rowCount(); ++row)
        seen.append(log.line(row));
    QCOMPARE(seen, lines);
}

// The window and the trace file close a run of stray bytes on the port's
// clock: the assembler holds a flood's run, bounded, until the line has been
// quiet for 50 ms after its last byte. The flood's last two AB bytes are a
// frame's head that waits for its third byte; they are given up when the
// trace ends, on a line of their own.
void TestTraceLog::floodWaitsForItsPause()
{
    using rfid::core::Chunk;
    using rfid::core::TraceEntry;
    rfid::core::TraceAssembler assembler;
    assembler.add(10, Chunk::Written, hex("AB0A030400FFFFFFFFFFFF"));
    qint64 lastMs = 0;
    for (const auto &[ms, kind, bytes] : flood(0xAB, Chunk::Read, &lastMs))
        QVERIFY(assembler.add(ms, Chunk(kind), bytes).isEmpty());
    QCOMPARE(assembler.nextDeadline(), lastMs + 50);
    QVERIFY(assembler.poll(lastMs + 49).isEmpty());

    const QList<TraceEntry> run = assembler.poll(lastMs + 50);
    QCOMPARE(run.size(), 1);
    // What it held of the run: the bytes its line shows, and a count.
    QCOMPARE(run[0].bytes, QByteArray(256, char(0xAB)));
    QCOMPARE(run[0].bytesNotKept, 100'000 - 2 - 256);
    QCOMPARE(run[0].line(), u"%1 ms  <-  "_qs.arg(lastMs, 7) + u"AB "_qs.repeated(256) +
                                u"\u2026 99742 more bytes  stray: false header: length AB and "
                                u"code AB fit no reply to ReadBlock"_qs);
    QCOMPARE(assembler.nextDeadline(), -1);

    const QList<TraceEntry> end = assembler.finish();
    QCOMPARE(end.size(), 1);
    QCOMPARE(end[0].line(),
             u"%1 ms  <-  AB AB  unrecognised: incomplete when the trace ended"_qs.arg(lastMs, 7));
}

void TestTraceLog::longLineIsShortenedOnlyOnScreen()
{
    TraceLog log;
    log.record(1, From, QByteArray(1'000, char(0x41)));
    log.record(2, To, hex("AB0210"));
    log.flush();
    const QString shown = log.data(log.index(0)).toString();
    QCOMPARE(shown.size(), TraceLog::kShownChars + 2);
    QVERIFY(shown.endsWith(u" \u2026"));
    QVERIFY(log.line(0).startsWith(shown.chopped(2)));
    // The line itself (Copy, Save As, the trace file) shows 256 bytes and
    // counts the rest.
    QVERIFY2(log.line(0).contains(u"41 41 \u2026 744 more bytes"), qPrintable(log.line(0)));
    QVERIFY(log.line(0).size() < 1'000);
}

void TestTraceLog::fileHasTheSameLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"trace.txt"_qs);
    {
        TraceFile file;
        QString reason;
        QVERIFY2(file.open(path, &reason), qPrintable(reason));
        file.setClock([] { return qint64(2100); });
        recordSession([&](qint64 ms, Direction d, const QByteArray &b) { file.record(ms, d, b); });
        // Written by the event loop (the stray byte at the end after its
        // pause), and readable then.
        QTRY_COMPARE(fileText(path), kSessionLines.join(u'\n') + u'\n');
        // What is still queued when the writer goes is written too, and so
        // is a run of stray bytes still waiting for its pause.
        file.record(2100, To, hex("AB0210"));
        file.record(2110, From, hex("5A"));
    }
    // Its lines carry keys: the file is its owner's alone, whatever the umask.
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    const QString text = fileText(path);
    QVERIFY2(text.endsWith(u"   2100 ms  ->  AB 02 10  EndFunction\n"
                           "   2110 ms  <-  5A  stray: no frame: no header AB\n"),
             qPrintable(text));
}

void TestTraceLog::fileThatCannotBeWritten()
{
    QTemporaryDir dir;
    TraceFile file;
    QString reason;
    QVERIFY(!file.open(dir.filePath(u"no-such-dir/trace.txt"_qs), &reason));
    QCOMPARE(reason, u"No such file or directory"_qs);
    file.record(1, To, hex("AB0201"));
    QCoreApplication::processEvents();
}

// The disk fills up part way through a batch (a file size limit, its signal
// ignored): failed() comes once, with the system's reason, and later chunks
// are not written.
void TestTraceLog::fileThatFillsUpSaysSoOnce()
{
    QTemporaryDir dir;
    TraceFile file;
    QString reason;
    QVERIFY2(file.open(dir.filePath(u"trace.txt"_qs), &reason), qPrintable(reason));
    QSignalSpy failed(&file, &TraceFile::failed);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    for (int i = 0; i < 40; ++i)
        file.record(i, To, hex("AB0A030400FFFFFFFFFFFF"));
    file.flush();
    file.record(50, To, hex("AB0201"));
    file.flush();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().first().toString().contains(u"large"),
             qPrintable(failed.first().first().toString()));
}

// --trace FILE names what it will write: a new name, an empty file or an
// older trace is written (the older trace emptied first); any other file is
// refused and stays as it was, and so is a folder.
void TestTraceLog::fileEmptiesOnlyAnOlderTrace_data()
{
    QTest::addColumn<QByteArray>("before"); // "(none)": no such file; "(folder)"
    QTest::addColumn<QString>("refusal");   // empty: written
    QTest::newRow("a new name") << QByteArray("(none)") << QString();
    QTest::newRow("an empty file") << QByteArray() << QString();
    QTest::newRow("an older trace") << QByteArray("     12 ms  ->  AB 02 01  CardTypeRequest\n"
                                                  "    215 ms  <-  AB 04 01 04 00  S50\n")
                                    << QString();
    QTest::newRow("a document") << QByteArray("Dear Sir,\nthe cards arrived.\n")
                                << u"it exists and is not a trace"_qs;
    QTest::newRow("a document that mentions ms")
        << QByteArray("12 ms is the reply time\n") << u"it exists and is not a trace"_qs;
    QTest::newRow("a folder") << QByteArray("(folder)") << u"it is a folder"_qs;
}

void TestTraceLog::fileEmptiesOnlyAnOlderTrace()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"trace.txt"_qs);
    if (before == "(folder)") {
        QVERIFY(QDir(dir.path()).mkdir(u"trace.txt"_qs));
    } else if (before != "(none)") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    {
        TraceFile file;
        QString reason;
        const bool opened = file.open(path, &reason);
        QCOMPARE(opened, refusal.isEmpty());
        if (!opened) {
            QVERIFY2(reason.startsWith(refusal), qPrintable(reason));
        } else {
            file.record(2100, To, hex("AB0210"));
        }
    }
    QFile written(path);
    if (before == "(folder)")
        return;
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             refusal.isEmpty() ? QByteArray("   2100 ms  ->  AB 02 10  EndFunction\n") : before);
}

// --trace FILE on a named pipe: with a program reading it, the lines go to
// it; with nobody there, an ordinary open would wait for ever, so the pipe
// is refused after a moment.
void TestTraceLog::fileOnANamedPipe_data()
{
    QTest::addColumn<bool>("read");
    QTest::newRow("a program reads it") << true;
    QTest::newRow("nobody reads it") << false;
}

void TestTraceLog::fileOnANamedPipe()
{
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"trace.pipe"_qs);
    QVERIFY(rfid::test::makeNamedPipe(path));
    const int reader =
        read ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK) : -1;
    QVERIFY(!read || reader >= 0);
    QElapsedTimer took;
    took.start();
    QString reason;
    bool opened = false;
    {
        rfid::test::PipeRescue rescue(path, rfid::test::PipeRescue::OtherEnd::Reader);
        TraceFile file;
        opened = file.open(path, &reason);
        QVERIFY2(!rescue.rescued(), "waited for a program at the other end");
        if (opened)
            file.record(2100, To, hex("AB0210"));
    }
    QVERIFY2(opened == read, qPrintable(reason));
    QVERIFY(took.elapsed() < 4000);
    if (!read) {
        QCOMPARE(reason, u"a named pipe that no program reads from"_qs);
        return;
    }
    char got[256] = {};
    const ssize_t n = ::read(reader, got, sizeof got);
    ::close(reader);
    QCOMPARE(QByteArray(got, int(qMax<ssize_t>(n, 0))),
             QByteArray("   2100 ms  ->  AB 02 10  EndFunction\n"));
}

QTEST_GUILESS_MAIN(TestTraceLog)
#include "tst_tracelog.moc"
