/*
 * Paints bars in two passes while one is hovered: first all of them with a faded brush, then all
 * again at full strength, clipped to the hovered bar's rectangle. hoveredIndex alone decides
 * between this and the plain drawing.
 */
#include "plots/histogram/DimmableBars.h"

#include <cmath>

DimmableBars::DimmableBars(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPBars(keyAxis, valueAxis)
{
    // Stacked bars touch, as the heights add up.
    setStackingGap(0);
}

QRect DimmableBars::nonDimmedBarRect() const
{
    if (hoveredIndex == -1)
        return clipRect();
    if (hoveredIndex < 0 || hoveredIndex >= mDataContainer->size())
        return QRect();
    QCPBarsData const& bar = *(mDataContainer->constBegin() + hoveredIndex);
    return getBarRect(bar.key, bar.value).toAlignedRect();
}

double DimmableBars::pixelHeightToValueHeight(int pixels) const
{
    QCPAxis const* axis = valueAxis();
    if (!axis)
        return 0;
    // The difference of two coordinates cancels the axis offset, and std::abs covers pixels that
    // grow downwards while values grow upwards.
    return std::abs(axis->pixelToCoord(pixels) - axis->pixelToCoord(0));
}

double DimmableBars::pixelWidthToValueWidth(int pixels) const
{
    QCPAxis const* axis = keyAxis();
    if (!axis)
        return 0;
    return std::abs(axis->pixelToCoord(pixels) - axis->pixelToCoord(0));
}

void DimmableBars::draw(QCPPainter* painter)
{
    if (hoveredIndex == -1) {
        QCPBars::draw(painter);
        return;
    }
    QBrush const saved = mBrush;
    QColor dimmed = saved.color();
    dimmed.setAlphaF(DIMMED_ALPHA);
    mBrush.setColor(dimmed);
    QCPBars::draw(painter);
    // Restored before the second pass, which would otherwise paint the hovered bar faded too.
    mBrush = saved;

    QRect const full = nonDimmedBarRect();
    if (full.isNull())
        return;
    painter->setClipRect(full);
    QCPBars::draw(painter);
    painter->setClipRect(clipRect());
}
