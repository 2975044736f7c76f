#pragma once
// A series colour (a lap's or a channel's) as the plots draw it under a colour scheme: lighter by
// 125 % on the dark scheme, darker by 125 % on any other.

#include "settings/ColorScheme.h"

#include <QColor>

inline QColor seriesColor(QColor const& color, ColorScheme const& scheme)
{
    return scheme == ColorScheme::COLOR_SCHEME_DARK ? color.lighter(125) : color.darker(125);
}
