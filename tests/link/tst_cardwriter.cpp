// The card writer over a real pseudo-terminal against the simulated module:
// what it reads, what it writes, what it reads back.
#include "card/AccessConditions.h"
#include "card/KeyList.h"
#include "link/CardWriter.h"
#include "link/Link.h"
#include "serial/Port.h"
#include "sim/PtySimulator.h"

#include <QTest>

using namespace rfid;
using card::CardImage;
using card::KeyType;
using rfid::sim::PtySimulator;

namespace {

QByteArray bytesOf(const std::optional<sim::BlockData> &block)
{
    return block ? QByteArray(reinterpret_cast<const char *>(block->data()), 16) : QByteArray();
}
} // namespace

class TestCardWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rerunFinishesWithTheImagesKeys();
    void readBackCatchesALostWrite();
    void blockOnlyKeyBWritesIsWritten();

private:
    link::Link &openLink();
    // The simulator's card as an image: every block, keys from the trailers
    // as a file holds them.
    CardImage cardImage() const;

    std::unique_ptr<PtySimulator> m_sim;
    std::unique_ptr<serial::Port> m_port;
    std::unique_ptr<link::Link> m_link;
};

void TestCardWriter::init()
{
    m_sim = std::make_unique<PtySimulator>();
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
}

void TestCardWriter::cleanup()
{
    m_link.reset();
    m_port.reset();
    m_sim.reset();
}

link::Link &TestCardWriter::openLink()
{
    m_port = std::make_unique<serial::Port>(
        nullptr, [path = QString::fromStdString(m_sim->slavePath())](int) { return path; });
    serial::LineSettings line;
    line.baudRate = 115200;
    m_port->setLineSettings(line);
    m_port->open();
    m_link = std::make_unique<link::Link>(*m_port, link::WaitPolicy{.baudRate = 115200});
    return *m_link;
}

CardImage TestCardWriter::cardImage() const
{
    QByteArray raw;
    for (int block = 0; block < 64; ++block)
        raw += bytesOf(m_sim->block(block));
    return CardImage::fromBytes(raw);
}

// A restore cut short just after it gave sector 1 keys that no list holds:
// run again, it opens sector 1 with the image's keys and finishes the rest.
void TestCardWriter::rerunFinishesWithTheImagesKeys()
{
    CardImage image = cardImage();
    image.setBlock(5, QByteArray(16, 'a'));
    image.setBlock(9, QByteArray(16, 'b'));
    const QByteArray newTrailer = QByteArray::fromHex("112233445566 7F0788 69 665544332211");
    image.setBlock(7, newTrailer);
    image.setKey(1, KeyType::A, newTrailer.first(6));
    image.setKey(1, KeyType::B, newTrailer.last(6));
    const card::WriteOptions options{.withTrailers = true};
    link::Link &link = openLink();
    const QList<card::SectorKey> keys = link::keysToTry(card::defaultKeys());

    QList<int> done;
    {
        link::CardWriter writer(link, keys);
        writer.stepDone = [&](const card::WriteStep &step, const link::StepOutcome &outcome) {
            QCOMPARE(int(outcome.kind), int(link::StepOutcome::Kind::Written));
            done.append(step.block);
        };
        writer.stop = [&] { return done.contains(7); };
        const link::CardWriter::Reading reading = writer.readCard(image, options);
        QVERIFY(!reading.stopped);
        const link::CardWriter::Result result =
            writer.write(card::WritePlan(image, reading.card, options));
        QVERIFY(result.stopped);
        QVERIFY(!result.failure);
    }
    QCOMPARE(done, QList<int>({5, 7}));
    QCOMPARE(bytesOf(m_sim->block(7)), newTrailer);
    QVERIFY(bytesOf(m_sim->block(9)) != image.block(9));

    done.clear();
    link::CardWriter writer(link, keys);
    writer.stepDone = [&](const card::WriteStep &step, const link::StepOutcome &outcome) {
        QCOMPARE(int(outcome.kind), int(link::StepOutcome::Kind::Written));
        done.append(step.block);
    };
    QList<std::optional<card::SectorKey>> openers;
    writer.sectorRead = [&](const card::Sector &, const link::SectorReader::Outcome &outcome) {
        openers.append(outcome.opener);
    };
    const link::CardWriter::Reading reading = writer.readCard(image, options);
    QVERIFY(!reading.stopped);
    QCOMPARE(openers.value(1), std::optional(card::SectorKey{KeyType::A, newTrailer.first(6)}));
    const card::WritePlan plan(image, reading.card, options);
    const link::CardWriter::Result result = writer.write(plan);
    QVERIFY(!result.stopped);
    QCOMPARE(done, QList<int>({9}));
    QCOMPARE(result.written, 1);
    for (int block = 1; block < 64; ++block)
        QVERIFY2(bytesOf(m_sim->block(block)) == image.block(block),
                 qPrintable(QString::number(block)));
}

// A module that acknowledges a write and keeps the old bytes: the read-back
// names the block, what was written and what the card holds.
void TestCardWriter::readBackCatchesALostWrite()
{
    sim::FaultOptions faults;
    faults.dropWrites = 2;
    m_sim->setOptions(faults);
    CardImage image = cardImage();
    const QByteArray before = image.block(6);
    image.setBlock(5, QByteArray(16, 'a'));
    image.setBlock(6, QByteArray(16, 'b'));
    link::CardWriter writer(openLink(), link::keysToTry(card::defaultKeys()));
    const link::CardWriter::Reading reading = writer.readCard(image, {});
    const link::CardWriter::Result result = writer.write(card::WritePlan(image, reading.card, {}));
    QCOMPARE(result.written, 1);
    QCOMPARE(result.differs.size(), 1);
    QCOMPARE(result.differs[0].block, 6);
    QCOMPARE(result.differs[0].written, QByteArray(16, 'b'));
    QCOMPARE(result.differs[0].readBack, before);
    QCOMPARE(bytesOf(m_sim->block(5)), QByteArray(16, 'a'));
}

// Block 4 is read by key A or B and written by key B only (100), and the
// trailer hides key B (011): the read needs no key B, so the plan has only
// key A for the block; the write finds key B in the list, as a restore
// before the plan did. A raw file holds key B as zeros.
void TestCardWriter::blockOnlyKeyBWritesIsWritten()
{
    const QByteArray trailer =
        card::withAccess(QByteArray::fromHex("FFFFFFFFFFFF00000000B0B1B2B3B4B5"),
                         {card::AccessBits::fromCode(4), card::AccessBits::fromCode(0),
                          card::AccessBits::fromCode(0), card::AccessBits::fromCode(3)});
    sim::BlockData block{};
    std::copy(trailer.begin(), trailer.end(), block.begin());
    QVERIFY(m_sim->setBlock(7, block));
    CardImage image = cardImage();
    QByteArray asDumped = trailer;
    asDumped.replace(10, 6, QByteArray(6, '\0'));
    image.setBlock(7, asDumped);
    image.setKey(1, KeyType::B, QByteArray(6, '\0'));
    image.setBlock(4, QByteArray(16, 'k'));
    link::CardWriter writer(openLink(), link::keysToTry(card::defaultKeys()));
    const link::CardWriter::Reading reading = writer.readCard(image, {});
    const card::WritePlan plan(image, reading.card, {});
    QCOMPARE(plan.writes().size(), 1);
    const link::CardWriter::Result result = writer.write(plan);
    QCOMPARE(result.written, 1);
    QVERIFY(result.refused.isEmpty());
    QCOMPARE(bytesOf(m_sim->block(4)), QByteArray(16, 'k'));
}

QTEST_GUILESS_MAIN(TestCardWriter)
#include "tst_cardwriter.moc"
