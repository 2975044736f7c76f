/*
 * Draws the lines of one axis in place of the library's grid. install makes the grid once per
 * axis, and later calls find it again among the axis's children. In a draw the sub grid goes down
 * first, then the zero line, then the major lines, so later lines lie over earlier ones; the index
 * of the zero line's tick is passed on so that no major line covers it.
 */
#include "plots/base/JyxGrid.h"

#include <cmath>

JyxGrid* JyxGrid::install(QCPAxis* axis)
{
    if (!axis)
        return nullptr;
    // A repeated call returns the grid with its pens and switches as they were.
    if (JyxGrid* existing = of(axis))
        return existing;
    QCPGrid* libraryGrid = axis->grid();
    libraryGrid->setPen(Qt::NoPen);
    libraryGrid->setSubGridPen(Qt::NoPen);
    libraryGrid->setZeroLinePen(Qt::NoPen);
    libraryGrid->setSubGridVisible(false);
    auto* grid = new JyxGrid(axis);
    // Grids go below the curves and the axes: on the plot's "grid" layer when it has one.
    QCPLayer* below = axis->parentPlot()->layer(QStringLiteral("grid"));
    grid->setLayer(below ? below : libraryGrid->layer());
    return grid;
}

JyxGrid* JyxGrid::of(QCPAxis const* axis)
{
    return axis ? axis->findChild<JyxGrid*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

JyxGrid::JyxGrid(QCPAxis* axis)
    : QCPGrid(axis)
{
    // The lookup in of() searches the direct children of the axis, so the axis must be the parent.
    setParent(axis);
    setAntialiased(false);
    setAntialiasedSubGrid(false);
    setAntialiasedZeroLine(false);
}

void JyxGrid::draw(QCPPainter* painter)
{
    if (!mParentAxis)
        return;
    if (mSubGridVisible)
        drawSubGrid(painter);
    QVector<double> const ticks = mParentAxis->tickVector();
    if (m_majorGridVisible) {
        int const zeroIndex = drawZeroLine(painter, ticks);
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
        for (int i = 0; i < ticks.size(); ++i)
            if (i != zeroIndex)
                drawLineAt(painter, ticks.at(i));
    } else if (m_zeroLineAlwaysVisible) {
        drawZeroLine(painter, ticks);
    }
}

int JyxGrid::drawZeroLine(QCPPainter* painter, QVector<double> const& ticks) const
{
    if (mZeroLinePen.style() == Qt::NoPen)
        return -1;
    QCPRange const range = mParentAxis->range();
    // A range of 0 to 10 gets no zero line: it would lie on the edge of the axis rectangle.
    if (!(range.lower < 0 && 0 < range.upper))
        return -1;
    // The ticker's arithmetic may leave a tiny remainder instead of 0: over -50 to 50, a tick
    // closer than 0.0001 counts as zero.
    double const epsilon = range.size() * 1e-6;
    for (int i = 0; i < ticks.size(); ++i) {
        if (std::fabs(ticks.at(i)) < epsilon) {
            applyAntialiasingHint(painter, mAntialiasedZeroLine, QCP::aeZeroLine);
            painter->setPen(mZeroLinePen);
            drawLineAt(painter, ticks.at(i));
            return i;
        }
    }
    return -1;
}

void JyxGrid::drawLineAt(QCPPainter* painter, double coordinate) const
{
    QCPAxisRect const* rect = mParentAxis->axisRect();
    double const pixel = mParentAxis->coordToPixel(coordinate);
    if (mParentAxis->orientation() == Qt::Horizontal)
        painter->drawLine(QLineF(pixel, rect->bottom(), pixel, rect->top()));
    else
        painter->drawLine(QLineF(rect->left(), pixel, rect->right(), pixel));
}

void JyxGrid::drawSubGrid(QCPPainter* painter) const
{
    QSharedPointer<QCPAxisTicker> const ticker = mParentAxis->ticker();
    if (!ticker)
        return;
    QVector<double> ticks;
    QVector<double> subTicks;
    // The axis keeps its sub ticks protected, so they are generated again here. The null argument
    // skips the making of labels; the major ticks are filled in but not used.
    ticker->generate(mParentAxis->range(), mParentPlot->locale(), QLatin1Char('g'), 6, ticks, &subTicks, nullptr);
    applyAntialiasingHint(painter, mAntialiasedSubGrid, QCP::aeSubGrid);
    painter->setPen(mSubGridPen);
    for (double tick : qAsConst(subTicks))
        drawLineAt(painter, tick);
}
