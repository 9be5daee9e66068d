#include "widgets/PagedByteStore.h"
#include "widgets/ReceiveText.h"
#include "widgets/TextWrapper.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <vector>
#include <sys/resource.h>

using rfid::widgets::PagedByteStore;
using rfid::widgets::ReceiveMode;
using rfid::widgets::ReceiveText;
using rfid::widgets::TextWrapper;
using namespace Qt::StringLiterals;

namespace {

// A memory budget of a few KiB, so that a few dozen KiB of bytes already
// live mostly in the temporary file.
constexpr qint64 kTinyBudget = 4096;

// Windows-1252 characters of bytes 80 to 9F; the rest stand for themselves.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The text as the terminal has always shown it, made the slow, obvious way.
QString shown(QByteArrayView bytes, ReceiveMode mode)
{
    QString out;
    for (const char c : bytes) {
        const auto b = uchar(c);
        if (mode == ReceiveMode::Hex)
            out += QString::asprintf("%02X ", b);
        else if (b != 0)
            out += QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

struct Chunk
{
    QByteArray bytes;
    ReceiveMode mode;
};

// Received chunks of random length and mode; plain bytes are often 00, CR
// and LF, so that left-out bytes and line breaks fall everywhere.
QList<Chunk> randomChunks(quint32 seed, int count, int maxLength)
{
    QRandomGenerator random(seed);
    QList<Chunk> chunks;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(random.bounded(maxLength + 1), Qt::Uninitialized);
        for (char &b : bytes) {
            const int kind = random.bounded(8);
            b = kind == 0 ? '\0' : kind == 1 ? '\r' : kind == 2 ? '\n' : char(random.bounded(256));
        }
        chunks.append({bytes, random.bounded(3) == 0 ? ReceiveMode::Plain : ReceiveMode::Hex});
    }
    return chunks;
}

QString reference(const QList<Chunk> &chunks)
{
    QString text;
    for (const Chunk &c : chunks)
        text += shown(c.bytes, c.mode);
    return text;
}

QByteArray allBytes(const QList<Chunk> &chunks)
{
    QByteArray bytes;
    for (const Chunk &c : chunks)
        bytes += c.bytes;
    return bytes;
}

// A file size limit for this process while it lives, its signal ignored: the
// temporary file's writes past it fail with EFBIG, as on a full disk, and
// lifting it is space coming back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        set(bytes);
    }
    ~FileSizeLimit()
    {
        lift();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    void set(qint64 bytes)
    {
        const rlimit limit{rlim_t(bytes), m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

QByteArray randomBytes(QRandomGenerator &random, qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

std::unique_ptr<PagedByteStore> tinyStore(const QString &tempDir = QString())
{
    return std::make_unique<PagedByteStore>(kTinyBudget, tempDir);
}

QByteArray storedBytes(const rfid::widgets::ByteStore &store)
{
    QByteArray out;
    for (qint64 at = 0; at < store.size();) {
        const QByteArrayView view = store.bytesAt(at);
        out += view;
        at += view.size();
    }
    return out;
}

} // namespace

class TestReceiveText : public QObject
{
    Q_OBJECT

private slots:
    void storeGivesBackEveryByteFromMemoryAndFile()
    {
        auto store = tinyStore();
        QByteArray sent;
        QRandomGenerator random(3);
        while (sent.size() < 100 * 1024) {
            QByteArray piece(random.bounded(1, 3000), Qt::Uninitialized);
            for (char &b : piece)
                b = char(random.bounded(256));
            store->append(piece);
            sent += piece;
            QVERIFY2(store->bytesInMemory() <= kTinyBudget + store->pageSize(),
                     qPrintable(QString::number(store->bytesInMemory())));
        }
        QCOMPARE(store->size(), sent.size());
        QVERIFY(store->bytesInFile() > 90 * 1024);
        QVERIFY(!store->fileFailed());
        QCOMPARE(storedBytes(*store), sent);
        // In any order, across pages.
        for (int i = 0; i < 500; ++i) {
            const qint64 at = random.bounded(int(sent.size()));
            const QByteArrayView view = store->bytesAt(at);
            QVERIFY(!view.isEmpty());
            QCOMPARE(view, QByteArrayView(sent).sliced(at, view.size()));
        }
        // Emptied, it starts again at 0 and overwrites the old pages.
        store->clear();
        QCOMPARE(store->size(), 0);
        const QByteArray again(20 * 1024, 'x');
        store->append(again);
        QCOMPARE(storedBytes(*store), again);
    }

    void temporaryFileFailureKeepsEveryByte_data()
    {
        QTest::addColumn<QString>("tempDir");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder") << u"%1/missing"_s << u"No such file or directory"_s;
        QTest::newRow("a file where the folder should be") << u"%1/file"_s << u"Not a directory"_s;
    }
    void temporaryFileFailureKeepsEveryByte()
    {
        QFETCH(QString, tempDir);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        tempDir = tempDir.arg(dir.path());

        auto store = tinyStore(tempDir);
        QStringList said;
        store->setFailureHandler([&](const QString &why) { said << why; });
        const QList<Chunk> chunks = randomChunks(11, 40, 2000);
        ReceiveText text(std::move(store));
        for (const Chunk &c : chunks)
            text.append(c.bytes, c.mode);
        QCOMPARE(said.size(), 1); // once, however many pages wait
        QVERIFY2(said.first().contains(tempDir) && said.first().contains(reason),
                 qPrintable(said.first()));
        QCOMPARE(storedBytes(text.store()), allBytes(chunks));
        QCOMPARE(text.mid(0, text.size()), reference(chunks));
    }

    // The temporary file fails after it has taken some pages: said once,
    // every byte kept in memory; when space comes back the store moves pages
    // out again, and after clear() it tries the file at once.
    void spillFileRecoversAfterAWriteFailure()
    {
        auto store = tinyStore();
        const qint64 page = store->pageSize();
        QStringList said;
        store->setFailureHandler([&](const QString &why) { said << why; });
        QRandomGenerator random(5);
        QByteArray sent;
        const auto add = [&](qsizetype n) {
            const QByteArray bytes = randomBytes(random, n);
            store->append(bytes);
            sent += bytes;
        };
        {
            FileSizeLimit limit(4 * page);
            add(40 * page);
            QVERIFY(store->fileFailed());
            QCOMPARE(store->bytesInFile(), 4 * page);
            add(40 * page);
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().contains(u"could not be written"_s), qPrintable(said.first()));
            QCOMPARE(storedBytes(*store), sent);

            limit.lift();
            add((PagedByteStore::kRetryPages + 1) * page);
            QVERIFY(!store->fileFailed());
            QVERIFY2(store->bytesInMemory() <= kTinyBudget + page,
                     qPrintable(QString::number(store->bytesInMemory())));
            QCOMPARE(storedBytes(*store), sent);

            // Failed again, then emptied: the next pages go to the file.
            limit.set(store->bytesInFile());
            add(40 * page);
            QVERIFY(store->fileFailed());
            limit.lift();
            store->clear();
            sent.clear();
            add(40 * page);
            QVERIFY(!store->fileFailed());
            QVERIFY(store->bytesInFile() >= 20 * page); // all but the budget's 16 pages
            QCOMPARE(storedBytes(*store), sent);
        }
    }

    // A device that never stops: past the total cap, bytes are counted, not
    // kept, and the limit is said once until clear().
    void totalCapRefusesTheRest()
    {
        auto store = tinyStore();
        store->setTotalCap(10'000);
        QList<qint64> told;
        store->setLimitHandler([&](qint64 cap) { told << cap; });
        const QByteArray bytes(3'000, 'x');
        for (int i = 0; i < 5; ++i)
            store->append(bytes);
        QCOMPARE(store->size(), 10'000);
        QCOMPARE(store->refused(), 5'000);
        QCOMPARE(told, QList<qint64>{10'000});
        QCOMPARE(storedBytes(*store), QByteArray(10'000, 'x'));
        store->clear();
        QCOMPARE(store->refused(), 0);
        store->append(QByteArray(12'000, 'y'));
        QCOMPARE(store->size(), 10'000);
        QCOMPARE(told.size(), 2);
    }

    void textOfEveryOffsetMatchesTheBytes_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("maxChunk");
        QTest::newRow("short chunks") << 1u << 40;
        QTest::newRow("chunks of a few pages") << 2u << 5000;
        QTest::newRow("plain and hex mixed, long") << 3u << 20000;
    }
    void textOfEveryOffsetMatchesTheBytes()
    {
        QFETCH(quint32, seed);
        QFETCH(int, maxChunk);
        const QList<Chunk> chunks = randomChunks(seed, 60, maxChunk);
        const QString expected = reference(chunks);
        ReceiveText text(tinyStore());
        for (const Chunk &c : chunks)
            text.append(c.bytes, c.mode);
        QCOMPARE(text.size(), expected.size());
        QCOMPARE(text.byteCount(), allBytes(chunks).size());
        QCOMPARE(text.mid(0, text.size()), expected);

        // Every offset leads to its character, and reading on from it gives
        // the text that follows.
        for (qint64 i = 0; i < text.size(); i += 1 + i % 61) {
            const ReceiveText::Position p = text.positionOf(i);
            QCOMPARE(p.offset, i);
            uchar codes[5] = {};
            const qint64 n = text.peek(p, codes, 5);
            const QString got = text.mid(i, n);
            QCOMPARE(got, expected.mid(i, n));
            if (text.at(i) != expected.at(i))
                QFAIL(qPrintable(u"character %1"_s.arg(i)));
        }
        // Moving on from a position lands where looking it up does.
        QRandomGenerator random(seed);
        for (int k = 0; k < 300; ++k) {
            const qint64 from = random.bounded(int(text.size()));
            const qint64 step = random.bounded(int(text.size() - from) + 1);
            ReceiveText::Position p = text.positionOf(from);
            text.advance(p, step);
            QCOMPARE(p.offset, from + step);
            QCOMPARE(text.mid(p.offset, 20), expected.mid(from + step, 20));
        }
    }

    void savesTheTextAndTheBytes()
    {
        const QList<Chunk> chunks = randomChunks(5, 30, 3000);
        ReceiveText text(tinyStore());
        for (const Chunk &c : chunks)
            text.append(c.bytes, c.mode);

        QBuffer asText;
        asText.open(QIODevice::WriteOnly);
        QVERIFY(text.writeText(asText, 0, text.size(), {}));
        QCOMPARE(asText.data().size(), text.size());
        QCOMPARE(text.mid(0, text.size()), reference(chunks));
        // One byte a character: hex digits, spaces, and plain bytes but 00.
        QByteArray plainCodes;
        for (const Chunk &c : chunks) {
            for (const char b : c.bytes) {
                if (c.mode == ReceiveMode::Hex)
                    plainCodes +=
                        QByteArray::number(uchar(b), 16).rightJustified(2, '0').toUpper() + ' ';
                else if (b != 0)
                    plainCodes += b;
            }
        }
        QCOMPARE(asText.data(), plainCodes);

        QBuffer asBytes;
        asBytes.open(QIODevice::WriteOnly);
        QVERIFY(text.writeBytes(asBytes, 0, text.byteCount(), {}));
        QCOMPARE(asBytes.data(), allBytes(chunks));

        // Stopped half way, the write says so.
        QBuffer stopped;
        stopped.open(QIODevice::WriteOnly);
        int calls = 0;
        QVERIFY(
            !text.writeBytes(stopped, 0, text.byteCount(), [&](qint64) { return ++calls < 1; }));
        QCOMPARE(calls, 1);
    }

    // Measuring hex text a byte at a time must give exactly the rows that
    // measuring it a character at a time gives, at every width, including
    // widths too narrow for one token; whether the text is wrapped whole or
    // as it arrives, an append at a time.
    void hexShortcutWrapsLikeCharacters_data()
    {
        QTest::addColumn<QList<Chunk>>("chunks");
        QTest::newRow("random bytes, 00, CR and LF") << randomChunks(9, 40, 800);
        // Rows that begin in plain text (with or without a space to break at)
        // and go on in hex, so that the first token to overflow ends a row
        // that hex did not begin.
        QList<Chunk> mixed;
        QRandomGenerator random(23);
        for (int i = 0; i < 60; ++i) {
            QByteArray words;
            const int length = random.bounded(1, 40);
            const bool spaces = random.bounded(2) == 0;
            for (int k = 0; k < length; ++k)
                words += spaces && random.bounded(5) == 0 ? ' ' : char('a' + random.bounded(26));
            mixed.append({words, ReceiveMode::Plain});
            mixed.append({randomBytes(random, random.bounded(1, 60)), ReceiveMode::Hex});
        }
        QTest::newRow("words, then hex, in one row") << mixed;
    }

    void hexShortcutWrapsLikeCharacters()
    {
        QFETCH(const QList<Chunk>, chunks);
        ReceiveText text(tinyStore());
        TextWrapper fast(text);
        TextWrapper slow(text);
        // Qt 6.4 gives control characters another advance the first time a
        // font is measured than afterwards: measure once before both take
        // their tables.
        TextWrapper(text).setFont(QFont());
        fast.setFont(QFont());
        slow.setFont(QFont());
        slow.setHexShortcut(false);
        const QList<qreal> widths = {6.0, 11.0, 17.5, 40.0, 133.0, 316.0, 2000.0, 50000.0};
        auto compareRows = [&](const TextWrapper &wrapped) {
            QCOMPARE(wrapped.rowCount(), slow.rowCount());
            for (qint64 row = 0; row < slow.rowCount(); row += 1 + row % 17) {
                QCOMPARE(wrapped.rowSpan(row).begin, slow.rowSpan(row).begin);
                QCOMPARE(wrapped.rowSpan(row).end, slow.rowSpan(row).end);
            }
        };

        // As it arrives: one wrapper per width, wrapping after every append.
        std::vector<std::unique_ptr<TextWrapper>> arriving;
        for (const qreal pixels : widths) {
            arriving.push_back(std::make_unique<TextWrapper>(text));
            arriving.back()->setFont(QFont());
            arriving.back()->setWidth(TextWrapper::toFixed(pixels));
            arriving.back()->rewrapAll();
        }
        for (const Chunk &c : chunks) {
            text.append(c.bytes, c.mode);
            for (const auto &wrapper : arriving)
                wrapper->wrapTail();
        }
        for (qsizetype w = 0; w < widths.size(); ++w) {
            slow.setWidth(TextWrapper::toFixed(widths[w]));
            slow.rewrapAll();
            compareRows(*arriving[size_t(w)]);
            if (QTest::currentTestFailed())
                return;
            // Whole.
            fast.setWidth(TextWrapper::toFixed(widths[w]));
            fast.rewrapAll();
            compareRows(fast);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TestReceiveText)
#include "tst_receivetext.moc"
