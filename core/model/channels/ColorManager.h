#pragma once
// Hands out colours that are far apart on the colour wheel: one per selected lap,
// or one per placemark of a Google Earth export. The manager keeps the colours in use, in the
// order they were handed out; a colour that is returned may be handed out again. It also paints
// the small colour swatches shown next to channels, laps and sensors.
//
// GUI thread only. Nothing is persisted.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>

class ColorManager
{
public:
    ColorManager() = default;

    // A new fully saturated, fully bright colour whose hue is the first free one of the sequence
    // 0, 138, 276, 55, ... (steps of 138 modulo 359); appended to the colours in use.
    QColor checkoutColor();
    // Counts a colour chosen elsewhere as in use; returns it unchanged.
    QColor checkoutColor(QColor colour);
    // Removes the first colour in use equal to the given one; nothing when none is.
    void returnColor(QColor colour);
    void clear();

    QList<QColor> const& getColorsInUse() const { return m_colorsInUse; }

    // A swatch: transparent, with a 1-pixel black rectangle at (1, 1) of (width - 3) x (height - 3)
    // pixels filled top to bottom with a gradient from the lighter colour to the colour. An
    // invalid colour gives a fully transparent icon.
    static QIcon newIcon(QColor const& colour, int width, int height);
    static QIcon newIcon(QColor const& colour, QSize size);
    // The picture of newIcon, which needs no GUI application to paint.
    static QImage newSwatchImage(QColor const& colour, int width, int height);

    // A colour of a random hue 0 to 255, fully saturated and bright, from the manager's
    // generator, seeded on the first call with the milliseconds since midnight.
    static QColor randomColor();

    // The hue that checkoutColor() chooses when the given hues are in use (achromatic colours
    // have the hue -1 and block nothing).
    static int chooseHue(QList<int> huesInUse);

private:
    QList<QColor> m_colorsInUse;
};
