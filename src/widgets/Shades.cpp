#include "widgets/Shades.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace rfid::widgets {
namespace {

// sRGB channel to linear light, as WCAG 2 defines relative luminance.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor withLightness(const QColor &colour, double lightness)
{
    const QColor hsl = colour.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness)).toRgb();
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &ground)
{
    if (contrastRatio(colour, ground) >= kReadableContrast)
        return colour;
    // Black or white reaches at least 4.58:1 on any ground: the extreme
    // lightness on the side that stands out more is always enough. Contrast
    // grows steadily as the lightness moves towards it: halve the interval
    // between too little and enough.
    const bool darker = contrastRatio(Qt::black, ground) >= contrastRatio(Qt::white, ground);
    const double extreme = darker ? 0.0 : 1.0;
    double tooLittle = colour.toHsl().lightnessF();
    double enough = extreme;
    for (int step = 0; step < 16; ++step) {
        const double middle = (tooLittle + enough) / 2;
        if (contrastRatio(withLightness(colour, middle), ground) >= kReadableContrast)
            enough = middle;
        else
            tooLittle = middle;
    }
    return withLightness(colour, enough);
}

QColor shadeFor(const QColor &lightShade, const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const double distance = 1.0 - lightShade.toHsl().lightnessF();
    const double baseLightness = base.toHsl().lightnessF();
    const double towardsText = text.toHsl().lightnessF() > baseLightness ? distance : -distance;
    const double lightness = std::clamp(baseLightness + towardsText, 0.0, 1.0);
    // On a white ground the shade is the one given, not one rounded through
    // another colour model.
    if (qFuzzyCompare(baseLightness, 1.0))
        return readableOn(lightShade.toRgb(), text);
    // As much colour as the light shade has (its chroma), not as saturated:
    // a pale blue row becomes a greyish dark blue, not a vivid one that looks
    // like the selection.
    const QColor hsl = lightShade.toHsl();
    const double chroma = (1.0 - std::abs(2.0 * hsl.lightnessF() - 1.0)) * hsl.hslSaturationF();
    const double room = 1.0 - std::abs(2.0 * lightness - 1.0);
    const double saturation = room > 0.0 ? std::min(1.0, chroma / room) : 0.0;
    const QColor shade =
        QColor::fromHslF(hsl.hslHueF(), float(saturation), float(lightness)).toRgb();
    return readableOn(shade, text);
}

} // namespace rfid::widgets
