/*
 * Checks the contrast arithmetic and two colour helpers that are held to the same readability
 * limit: one fits a colour to its ground, the other fits a row shading to a palette. Each test
 * function runs once per row of its _data function, whose column names and types must match the
 * QFETCH lines. The ratio is pinned to known numbers because the other two tests use it as their
 * measure, so an error in it would also distort their verdicts.
 */
#include "Palettes.h"
#include "widgets/Shades.h"

#include <QApplication>
#include <QTest>

using rfid::widgets::contrastRatio;
using rfid::widgets::kReadableContrast;
using rfid::widgets::readableOn;
using rfid::widgets::shadeFor;

namespace {

// A warm paper theme: brown text on cream, neither black nor white.
QPalette sepiaPalette()
{
    // Only Base and Text are replaced; the other roles keep the light palette's colours.
    QPalette palette = rfid::test::lightPalette();
    palette.setColor(QPalette::Base, QColor(0xF4, 0xEC, 0xD8));
    palette.setColor(QPalette::Text, QColor(0x5B, 0x46, 0x36));
    return palette;
}

// Sepia is the fallback: a new palette needs its own branch here, or its rows run against the
// paper theme.
QPalette paletteNamed(const QString &name)
{
    if (name == u"light")
        return rfid::test::lightPalette();
    if (name == u"dark")
        return rfid::test::darkPalette();
    return sepiaPalette();
}

} // namespace

class TestShades : public QObject
{
    Q_OBJECT

private slots:
    void contrastRatios_data();
    void contrastRatios();
    void readableColours_data();
    void readableColours();
    void rowShadings_data();
    void rowShadings();
};

void TestShades::contrastRatios_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white is the most there is")
        << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    // The order of the arguments must not matter: the ratio puts the lighter colour over the
    // darker, not the first over the second.
    QTest::newRow("white on black is the same pair")
        << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    // Equal luminances cancel out, which makes 1.0 the lowest ratio possible.
    QTest::newRow("a colour on itself is none")
        << QColor(0xB0, 0x00, 0x20) << QColor(0xB0, 0x00, 0x20) << 1.0;
    // Known answers of WCAG's own examples.
    QTest::newRow("#777777 on white falls just short of 4.5")
        << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    // Red's luminance is 0.2126, so the ratio is 1.05 / 0.2626 = 3.998, within the tolerance of
    // 0.01.
    QTest::newRow("pure red on white is 4 to 1") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    // Blue's luminance is 0.0722, so the ratio is 0.1222 / 0.05 = 2.444.
    QTest::newRow("pure blue on black is 2.44") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
}

void TestShades::contrastRatios()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(contrastRatio(a, b))));
}

void TestShades::readableColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("a dark red on white is left as it is")
        << QColor(0xB0, 0x00, 0x20) << QColor(Qt::white) << true;
    // About 4.6 to 1, only just past the limit, so a helper that asked for more would change it.
    QTest::newRow("a green on a light grey window is left as it is")
        << QColor(0x1E, 0x7B, 0x34) << QColor(0xEF, 0xEF, 0xEF) << true;
    // Red reaches only about 3.5 to 1 on this grey.
    QTest::newRow("pure red on a light grey window is darkened")
        << QColor(Qt::red) << QColor(0xEF, 0xEF, 0xEF) << false;
    QTest::newRow("a dark red on a dark grey field is lightened")
        << QColor(0xB0, 0x00, 0x20) << QColor(42, 42, 42) << false;
    QTest::newRow("a dark green on black is lightened")
        << QColor(0x1E, 0x7B, 0x34) << QColor(Qt::black) << false;
    // White reaches about 4.54 on this ground and black about 4.62, so either direction has to go
    // nearly to the end of the scale.
    QTest::newRow("grey on a mid-grey ground goes to one side")
        << QColor(0x5A, 0x5A, 0x5A) << QColor(0x76, 0x76, 0x76) << false;
    QTest::newRow("a yellow lighter than its white ground is darkened")
        << QColor(0xFF, 0xFF, 0xE0) << QColor(Qt::white) << false;
}

void TestShades::readableColours()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, ground);
    QFETCH(bool, unchanged);
    const QColor readable = readableOn(colour, ground);
    const double ratio = contrastRatio(readable, ground);
    QVERIFY2(ratio >= kReadableContrast, qPrintable(QString::number(ratio)));
    // A colour that already passes may have far more contrast than needed (the dark red on white
    // has about 7.3), so it must leave before the upper bound below.
    if (unchanged) {
        QCOMPARE(readable, colour);
        return;
    }
    // No further from the colour than it takes: just past 4.5, and the same
    // hue (a red stays a red).
    QVERIFY2(ratio < kReadableContrast + 0.1, qPrintable(QString::number(ratio)));
    // A grey has no hue and reports -1, so the grey row passes only if its result is grey too.
    QCOMPARE(readable.toHsl().hslHue(), colour.toHsl().hslHue());
}

void TestShades::rowShadings_data()
{
    QTest::addColumn<QString>("paletteName");
    QTest::addColumn<QColor>("lightShade");
    const QList<std::pair<const char *, QColor>> shades = {
        {"a pale orange", QColor(0xFF, 0xE4, 0xB5)}, {"a pale blue", QColor(0xD2, 0xE6, 0xFF)},
        {"a pale grey", QColor(0xE4, 0xE4, 0xE4)},   {"a strong red", QColor(0xFF, 0x80, 0x80)},
        {"a dark red", QColor(0x80, 0x00, 0x00)},
    };
    // Five shadings under three palettes give 15 rows; both names go into the title to keep the
    // titles distinct.
    for (const char *palette : {"light", "dark", "sepia"}) {
        for (const auto &[name, colour] : shades)
            QTest::addRow("%s on a %s palette keeps the text readable", name, palette)
                << QString::fromLatin1(palette) << colour;
    }
}

void TestShades::rowShadings()
{
    QFETCH(QString, paletteName);
    QFETCH(QColor, lightShade);
    const QPalette palette = paletteNamed(paletteName);
    const QColor shade = shadeFor(lightShade, palette);
    const QColor text = palette.color(QPalette::Text);
    QVERIFY2(contrastRatio(shade, text) >= kReadableContrast,
             qPrintable(QStringLiteral("%1 under %2: %3:1")
                            .arg(shade.name())
                            .arg(text.name())
                            .arg(contrastRatio(shade, text))));
    const QColor base = palette.color(QPalette::Base);
    // A shading too dark for the light palette's text does not leave here: it has to be changed,
    // and so goes through the checks below.
    if (paletteName == u"light" && contrastRatio(lightShade, text) >= kReadableContrast) {
        // On white, the shading as given where it leaves the text readable.
        QCOMPARE(shade, lightShade);
        return;
    }
    // A shading still stands out from the field, in its own hue.
    QVERIFY2(shade != base, qPrintable(shade.name()));
    // Greys are skipped because their hue is -1. The two degrees leave room for rounding in the
    // 8-bit channels.
    if (lightShade.toHsl().hslSaturation() > 0)
        QVERIFY2(qAbs(shade.toHsl().hslHue() - lightShade.toHsl().hslHue()) <= 2,
                 qPrintable(shade.name()));
    // With a text lightness of 220, for example, the shading has to stay below 110.
    if (paletteName == u"dark")
        // Darker than the light text, as a dark theme's fields are.
        QVERIFY2(shade.toHsl().lightness() < text.toHsl().lightness() / 2,
                 qPrintable(shade.name()));
}

QTEST_MAIN(TestShades)
#include "tst_shades.moc"
