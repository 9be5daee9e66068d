#pragma once

#include <QColor>

class QPalette;

// Colours that follow the palette: a light desktop theme and a dark one give
// the same hues, each readable on what it is drawn over.
namespace rfid::widgets {

// The least contrast between a text and its ground: WCAG 2's 4.5:1 for body
// text.
inline constexpr double kReadableContrast = 4.5;

// WCAG 2's contrast ratio of two colours (alpha ignored): from 1, the same
// luminance, to 21, black on white.
double contrastRatio(const QColor &a, const QColor &b);

// colour with its lightness moved away from ground's as little as reaches
// kReadableContrast, hue and saturation kept: a red text stays red, darker on
// a white ground and lighter on a black one; colour as it is where it already
// reaches it.
QColor readableOn(const QColor &colour, const QColor &ground);

// A shading drawn behind text, given as it shows on a white ground (a pale
// blue row): the same hue with as much colour, as far from palette's Base
// towards its Text as lightShade is from white, so a dark theme gets a
// greyish dark blue where a light one keeps the pale blue; and always with
// the palette's Text readable on it.
QColor shadeFor(const QColor &lightShade, const QPalette &palette);

} // namespace rfid::widgets
