// The two colour schemes of the plots.

#include "settings/ColorScheme.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorScheme, MinorGridIsTheGridAtAlpha75)
{
    // The alpha is replaced, not scaled: 200 becomes 75 while red, green and blue stay as they
    // are.
    ColorScheme const scheme(Qt::white, Qt::black, Qt::blue, Qt::green, QColor(10, 20, 30, 200));
    EXPECT_EQ(scheme.subGrid, QColor(10, 20, 30, 75));
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_LIGHT.subGrid.alpha(), 75);
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_DARK.subGrid.alpha(), 75);
}

TEST(ColorScheme, DarkGridMirrorsTheLightGridsLightness)
{
    // The two lightness values mirror each other on the scale of 0 to 255: 255 - 150 = 105.
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_LIGHT.grid.lightness(), 150);
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_DARK.grid.lightness(), 105);
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_DARK.foreground, QColor(0xDD, 0xDD, 0xDD));
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_DARK.highlight, QColor(0xA2, 0xD1, 0xFA));
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_LIGHT.background, QColor(Qt::white));
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_DARK.background, QColor(Qt::black));
}

// Equality compares colour by colour, the colour model (QColor::Spec) included.
TEST(ColorScheme, EqualityIsColourByColour)
{
    EXPECT_EQ(ColorScheme::COLOR_SCHEME_LIGHT, ColorScheme::COLOR_SCHEME_LIGHT);
    EXPECT_NE(ColorScheme::COLOR_SCHEME_LIGHT, ColorScheme::COLOR_SCHEME_DARK);
    // Both greys come out as 150, 150, 150 in RGB, but QColor's equality also compares the spec,
    // so only the HSL one matches. The other four colours are those of the light scheme, which
    // leaves the grid to decide.
    ColorScheme const hsl(Qt::white, Qt::black, Qt::blue, Qt::darkGreen, QColor::fromHsl(0, 0, 150));
    ColorScheme const rgb(Qt::white, Qt::black, Qt::blue, Qt::darkGreen, QColor(150, 150, 150));
    EXPECT_EQ(hsl, ColorScheme::COLOR_SCHEME_LIGHT);
    EXPECT_NE(rgb, ColorScheme::COLOR_SCHEME_LIGHT);
    // A copy with one changed colour shows that a single difference is enough to make two schemes
    // unequal.
    ColorScheme otherMarker = ColorScheme::COLOR_SCHEME_LIGHT;
    otherMarker.marker = Qt::red;
    EXPECT_NE(otherMarker, ColorScheme::COLOR_SCHEME_LIGHT);
}

} // namespace
