#pragma once
// DimmableBars: bars that can show one bar (by index, in key order) at full strength and all
// others dimmed to alpha 0.1; pens are never dimmed. With no hovered bar (-1) they draw as the
// library does. Stacked bars (moveBelow) dim alike; the hovered bar's rectangle includes the
// heights of the bars below it.
//
// Like every plottable of QCustomPlot 2.1 it registers with its plot when made: remove it with
// QCustomPlot::removePlottable, never with delete.

#include <qcustomplot.h>

class DimmableBars : public QCPBars
{
    Q_OBJECT

public:
    static constexpr double DIMMED_ALPHA = 0.1;

    DimmableBars(QCPAxis* keyAxis, QCPAxis* valueAxis);

    int getHoveredIndex() const { return hoveredIndex; }
    // The pixel rectangle of the hovered bar: the clip rectangle without a hovered bar, a null
    // rectangle for an index beyond the last bar.
    QRect nonDimmedBarRect() const;
    // How many value (key) units a vertical (horizontal) distance of that many pixels covers.
    double pixelHeightToValueHeight(int pixels) const;
    double pixelWidthToValueWidth(int pixels) const;

protected:
    void draw(QCPPainter* painter) override;

    int hoveredIndex = -1;
};
