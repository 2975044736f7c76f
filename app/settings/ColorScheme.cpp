/*
 * Builds the two colour schemes once, at static initialisation, and derives the translucent minor
 * grid colour from the major grid colour each scheme is given.
 */
#include "settings/ColorScheme.h"

namespace {

// Works on its own copy, so the caller's colour keeps its alpha.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

ColorScheme::ColorScheme(QColor const& background, QColor const& foreground, QColor const& highlight,
                         QColor const& marker, QColor const& grid)
    : background(background)
    , foreground(foreground)
    , highlight(highlight)
    , marker(marker)
    , grid(grid)
    , subGrid(withAlpha(grid, SUB_GRID_ALPHA))
{
}

bool ColorScheme::operator==(ColorScheme const& other) const
{
    return background == other.background && foreground == other.foreground && highlight == other.highlight
        && marker == other.marker && grid == other.grid && subGrid == other.subGrid;
}

// Defined in this order in one file: the dark scheme reads the light one.
ColorScheme const ColorScheme::COLOR_SCHEME_LIGHT(Qt::white, Qt::black, Qt::blue, Qt::darkGreen,
                                                  QColor::fromHsl(0, 0, 150));
// The grey's lightness is mirrored within the range 0 to 255: 150 in the light scheme gives 255 -
// 150 = 105 here.
ColorScheme const ColorScheme::COLOR_SCHEME_DARK(Qt::black, QColor(0xDDDDDD), QColor(0xA2D1FA), Qt::green,
                                                 QColor::fromHsl(0, 0, 255 - COLOR_SCHEME_LIGHT.grid.lightness()));
