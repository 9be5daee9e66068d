/*
 * Checks that coloured text and grounds stay readable under a light and a dark palette. The card
 * map is tested twice without painting, by asking its model for the background brush of its cells:
 * once with the palette given to the model, once with it given to the view. The other tests show
 * real widgets, then either look for the palette's colours in a grabbed picture or read the
 * palette of the port line's label. Helpers above the test class build the card image, walk the
 * model and examine pixels. Tests that run under both palettes take their rows from
 * palettes_data().
 */
#include "../card/CardSamples.h"
#include "Palettes.h"
#include "widgets/ReceiveView.h"
#include "widgets/Shades.h"
#include "windows/cardmap/CardMapModel.h"
#include "windows/cardmap/CardMapView.h"
#include "windows/shared/PortControl.h"
#include "windows/shared/PortLine.h"
#include "windows/trace/TraceWindow.h"

#include <QApplication>
#include <QBrush>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QTest>

using rfid::card::CardImage;
using rfid::card::CardKind;
using rfid::widgets::contrastRatio;
using rfid::widgets::kReadableContrast;
using rfid::windows::CardMapModel;

namespace {

// Every name but "dark" gives the light palette, so a misspelt row name would test light twice
// without failing here.
QPalette paletteNamed(const QString &name)
{
    return name == u"dark" ? rfid::test::darkPalette() : rfid::test::lightPalette();
}

// An S50 with every kind of row the map shades: the manufacturer block,
// trailers, a value block (5), an unread sector (3), a sector whose access
// bits contradict themselves (2), and blocks that differ from another image
// by some bytes (4) and as a whole (9).
CardMapModel *mixedMap(QObject *parent)
{
    CardImage image = samples::wholeCard(CardKind::S50);
    // Blocks 12 to 15 are the whole of sector 3, at four blocks a sector.
    for (int block = 12; block < 16; ++block)
        image.setUnread(block, rfid::card::UnreadReason::NoKey);
    QByteArray trailer = image.block(11);
    // Bytes 6 to 8 of a trailer hold each access bit twice, once inverted. With all 24 bits set, a
    // bit and its inverted copy are both 1, which no valid setting can give. Block 11 is the
    // trailer of sector 2.
    trailer.replace(6, 3, QByteArray::fromHex("FFFFFF"));
    image.setBlock(11, trailer);
    auto *model = new CardMapModel(parent);
    model->setImage(image);
    // The differences are written out by hand, not found by comparing: the image passed along with
    // them is the same one the model was just given. Block 4 names its bytes 0 and 1; block 9
    // names none and is marked as read in one image only.
    model->setDifferences({{.block = 4, .bytes = {0, 1}, .readInOneOnly = false},
                           {.block = 9, .bytes = {}, .readInOneOnly = true}},
                          image, QStringLiteral("card.mfd"), QStringLiteral("the card"));
    return model;
}

// Lists a parent's cells depth first: the cells of one row, then everything below that row, then
// the next row. The recursion ends at a row without children, where rowCount() is 0.
QList<QModelIndex> everyCell(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QList<QModelIndex> cells;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column)
            cells.append(model.index(row, column, parent));
        // Children are looked up under column 0 only, where Qt's tree models keep them by
        // convention; asking under each column could list them more than once.
        cells += everyCell(model, model.index(row, 0, parent));
    }
    return cells;
}

// The colour most pixels of image have: a view's ground.
QColor commonestColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // An image without pixels leaves this at 0, which fromRgb() turns into opaque black.
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the colour met first wins, and a QHash has no fixed order. The result is
        // dependable only where one colour clearly leads, as a view's ground does.
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return QColor::fromRgb(commonest);
}

// Whether some pixel of image is colour, or as near it as a glyph's smoothed
// stem comes.
bool holdsColour(const QImage &image, const QColor &colour)
{
    // The largest distance allowed in each channel by itself. For black text a pixel of 24, 20, 10
    // counts, one of 25, 0, 0 does not.
    constexpr int kNear = 24;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) <= kNear &&
                qAbs(pixel.green() - colour.green()) <= kNear &&
                qAbs(pixel.blue() - colour.blue()) <= kNear)
                return true;
        }
    }
    return false;
}

// The main window's port, open, for a window's own port line.
class OpenPort : public rfid::windows::PortControl
{
public:
    QAbstractItemModel *portItems() override { return &m_ports; }
    QAbstractItemModel *rateItems() override { return &m_rates; }
    QString portText() const override { return QStringLiteral("COM3"); }
    QString portDevice() const override { return QStringLiteral("/dev/ttyS2"); }
    QString rateText() const override { return QStringLiteral("9600"); }
    void pickPort(int) override {}
    void pickRate(int) override {}
    void listPorts() override {}
    bool isPortOpen() override { return true; }
    bool isPortHeld() const override { return false; }
    bool openOrClosePort(QWidget *) override { return true; }

private:
    // Both lists stay empty and belong to this object; callers get bare pointers to them, so the
    // port has to outlive whatever shows them.
    QStandardItemModel m_ports;
    QStandardItemModel m_rates;
};

} // namespace

class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test of its own. The two tests with palette
    // rows each need a slot of their name plus _data, and those forward here.
    void palettes_data();
    void cardMapCellsReadable_data() { palettes_data(); }
    void cardMapCellsReadable();
    void cardMapFollowsItsView();
    void viewsDrawnFromThePalette_data() { palettes_data(); }
    void viewsDrawnFromThePalette();
    void portStateReadable();
};

void TestPalette::palettes_data()
{
    QTest::addColumn<QString>("paletteName");
    QTest::newRow("under a light palette") << u"light"_qs;
    QTest::newRow("under a dark palette") << u"dark"_qs;
}

void TestPalette::cardMapCellsReadable()
{
    QFETCH(QString, paletteName);
    const QPalette palette = paletteNamed(paletteName);
    QObject owner;
    CardMapModel *model = mixedMap(&owner);
    model->setPalette(palette);
    const QColor text = palette.color(QPalette::Text);
    // A set, so cells that share a shade count once and its size is the number of different
    // grounds.
    QSet<QRgb> grounds;
    for (const QModelIndex &cell : everyCell(*model)) {
        const QVariant brush = cell.data(Qt::BackgroundRole);
        // A cell without a brush of its own is painted on the view's Base colour, so that is the
        // ground its text must be read on.
        const QColor ground =
            brush.isValid() ? brush.value<QBrush>().color() : palette.color(QPalette::Base);
        grounds.insert(ground.rgb());
        QVERIFY2(contrastRatio(text, ground) >= kReadableContrast,
                 qPrintable(QStringLiteral("\"%1\" (row %2, column %3): %4 on %5, %6:1")
                                .arg(cell.data().toString())
                                .arg(cell.row())
                                .arg(cell.column())
                                .arg(text.name(), ground.name())
                                .arg(contrastRatio(text, ground))));
    }
    // The field, the manufacturer block, trailers, the value block, the
    // unread sector, the contradicting sector and the block differing whole:
    // each still told apart.
    QCOMPARE(grounds.size(), 7);
}

void TestPalette::cardMapFollowsItsView()
{
    QObject owner;
    CardMapModel *model = mixedMap(&owner);
    rfid::windows::CardMapView view;
    view.setPalette(rfid::test::lightPalette());
    // The palette is set before the model here and changed after it below, so both orders are
    // covered: a view that takes on a model, and a view whose palette changes while it has one.
    view.setModel(model);
    const QModelIndex block0 = model->blockIndex(0, CardMapModel::HexColumn);
    // Asks the model again at each call, since the brush is expected to change between the checks.
    const auto ground = [&] { return block0.data(Qt::BackgroundRole).value<QBrush>().color(); };
    QCOMPARE(ground(), QColor(0xFF, 0xE4, 0xB5));
    view.setPalette(rfid::test::darkPalette());
    // Lightness runs from 0 to 255, so below 128 is the darker half.
    QVERIFY2(ground().lightness() < 128, qPrintable(ground().name()));
    QVERIFY(contrastRatio(ground(), Qt::white) >= kReadableContrast);
    // Going back must give exactly the first colour, which fails if shades are worked out from the
    // previous shade instead of from the palette.
    view.setPalette(rfid::test::lightPalette());
    QCOMPARE(ground(), QColor(0xFF, 0xE4, 0xB5));
}

void TestPalette::viewsDrawnFromThePalette()
{
    QFETCH(QString, paletteName);
    const QPalette palette = paletteNamed(paletteName);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);

    rfid::widgets::ReceiveView receiveArea;
    receiveArea.setPalette(palette);
    receiveArea.resize(400, 200);
    receiveArea.append("AB 04 01 04 00 and some text", rfid::widgets::ReceiveMode::Plain);
    rfid::windows::TraceWindow trace;
    trace.setPalette(palette);
    trace.log().record(12, rfid::core::decoder::Direction::ToModule, QByteArray::fromHex("AB0201"));
    trace.log().flush();
    // Declared before the map, so it is destroyed after it and the model outlives its view.
    QObject owner;
    rfid::windows::CardMapView map;
    map.setPalette(palette);
    map.resize(800, 300);
    map.setModel(mixedMap(&owner));
    // With no current cell, no highlight mixes into the colours counted below.
    map.setCurrentIndex({});
    // The viewports are grabbed, not the whole widgets, so frames, headers and scroll bars do not
    // add to the count.
    const QList<std::pair<const char *, QWidget *>> views = {
        {"the Receive Area", receiveArea.viewport()},
        {"the protocol trace", trace.lineList->viewport()},
        {"the card map", map.viewport()},
    };
    for (const auto &[name, viewport] : views) {
        viewport->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewport->window()));
        const QImage shown = viewport->grab().toImage();
        QVERIFY2(
            commonestColour(shown) == base,
            qPrintable(QStringLiteral("%1 is mostly %2, not %3")
                           .arg(QLatin1String(name), commonestColour(shown).name(), base.name())));
        // The ground had to match exactly; text is matched loosely, because smoothing blends thin
        // strokes with the ground and may leave no pixel of the pure colour.
        QVERIFY2(holdsColour(shown, text), name);
        viewport->window()->hide();
    }
}

// The card map's and the module test's "Port open", red as the main
// window's indicator, stays readable on the window, also when the palette
// changes while it shows.
void TestPalette::portStateReadable()
{
    // Declared before the line that refers to it, so that it is destroyed last.
    OpenPort port;
    rfid::windows::PortLine line(port);
    line.setPalette(rfid::test::lightPalette());
    line.showState();
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    for (const char *name : {"light", "dark", "light"}) {
        const QPalette palette = paletteNamed(QLatin1String(name));
        line.setPalette(palette);
        // Lets pending events of the palette change run before the label is read; ensurePolished()
        // then has the style finish the label's palette even if it was not painted yet.
        QCoreApplication::processEvents();
        line.stateLabel->ensurePolished();
        const QColor words = line.stateLabel->palette().color(QPalette::WindowText);
        const QColor ground = palette.color(QPalette::Window);
        QCOMPARE(line.stateLabel->text(), u"Port open"_qs);
        // Hue 0 is red, and a grey has hue -1 in Qt. The saturation, out of 255, rules out a
        // washed-out red: #C00000 has 255 and passes.
        QVERIFY2(words.hslHue() == 0 && words.hslSaturation() > 200, qPrintable(words.name()));
        QVERIFY2(contrastRatio(words, ground) >= kReadableContrast,
                 qPrintable(QStringLiteral("under the %1 palette: %2 on %3")
                                .arg(QLatin1String(name), words.name(), ground.name())));
    }
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
