#pragma once
// JyxGrid: the grid lines of one axis, drawn only where they are asked for. QCustomPlot 2.1 gives
// every axis a grid that draws its major lines by default; install() silences that grid (its pens
// become Qt::NoPen, so the axis still computes its ticks) and puts a JyxGrid on the same layer:
// no major lines until setMajorGridVisible(true), and a zero line that may show alone
// (setZeroLineAlwaysVisible). The sub grid is switched as in the library.
//
// The zero line is drawn only when its pen is not Qt::NoPen and the axis range holds 0 strictly
// inside; it goes on the first visible tick within 1e-6 of the range's size from 0, and the major
// lines then leave that tick out. Owned by the axis (its QObject parent).

#include <qcustomplot.h>

class JyxGrid : public QCPGrid
{
    Q_OBJECT

public:
    // The grid of the axis, made when the axis has none yet.
    static JyxGrid* install(QCPAxis* axis);
    // The axis's grid, or null when install() was not called for it.
    static JyxGrid* of(QCPAxis const* axis);

    void setMajorGridVisible(bool visible) { m_majorGridVisible = visible; }
    void setZeroLineAlwaysVisible(bool visible) { m_zeroLineAlwaysVisible = visible; }
    bool majorGridVisible() const { return m_majorGridVisible; }
    bool zeroLineAlwaysVisible() const { return m_zeroLineAlwaysVisible; }

protected:
    explicit JyxGrid(QCPAxis* axis);
    void draw(QCPPainter* painter) override;

private:
    // Draws the zero line when it applies; the index of its tick, or -1.
    int drawZeroLine(QCPPainter* painter, QVector<double> const& ticks) const;
    void drawLineAt(QCPPainter* painter, double coordinate) const;
    void drawSubGrid(QCPPainter* painter) const;

    bool m_majorGridVisible = false;
    bool m_zeroLineAlwaysVisible = false;
};
