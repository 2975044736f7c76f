#pragma once
// ColorScheme: the six colours every plot is drawn in, a value type. There are two schemes, light
// and dark; the series colours (laps, channels) are not part of a scheme. The minor grid colour is
// always the major grid colour at alpha 75; no constructor takes it.
//
// Equality compares the six colours with QColor's own equality, which includes the colour
// model (QColor::Spec): a grey built from HSL is not equal to the same grey given as RGB.

#include <QColor>
#include <QMetaType>

class ColorScheme
{
public:
    // Six invalid colours: only for Qt's meta-type system (queued signals, QVariant).
    ColorScheme() = default;
    ColorScheme(QColor const& background, QColor const& foreground, QColor const& highlight, QColor const& marker,
                QColor const& grid);

    bool operator==(ColorScheme const& other) const;
    bool operator!=(ColorScheme const& other) const { return !(*this == other); }

    QColor background; // plot area
    QColor foreground; // axes, ticks, labels, neutral lines and texts
    QColor highlight;  // main cursor, selections, position markers
    QColor marker;     // split markers of the track map
    QColor grid;       // major grid lines
    QColor subGrid;    // minor grid lines: grid at alpha 75

    // The light scheme is built first: the dark one's grid mirrors its lightness.
    static ColorScheme const COLOR_SCHEME_LIGHT;
    static ColorScheme const COLOR_SCHEME_DARK;

    static int constexpr SUB_GRID_ALPHA = 75;
};

Q_DECLARE_METATYPE(ColorScheme)
