/*
 * Shifts x by the constant startX, so a range from 30 to 50 is seen as 0 to 20, and subtracts one
 * start value from the values that the base class fetches from the source.
 */
#include "model/views/SubsetDataView.h"

SubsetDataView::SubsetDataView(JyxReference<DataView> const& view, bool resetAtStart, double startX, double endX)
    : TransformingDataView(view)
    , resetAtStart(resetAtStart)
    , startX(startX)
    , endX(endX)
    , startValue(0.0)
{
    // Runs while startValue is still 0, so this reads the source's unreduced value at startX.
    if (resetAtStart)
        startValue = getValue(0, 0);
}

SubsetDataView::~SubsetDataView() = default;

double SubsetDataView::getMinX() const
{
    return 0.0;
}

double SubsetDataView::getMaxX()
{
    return endX - startX;
}

double SubsetDataView::getOriginalX(double x) const
{
    return x + startX;
}

double SubsetDataView::getNewX(double x) const
{
    return x - startX;
}

QVector<double> SubsetDataView::transformValues(QVector<double>, QVector<double> values)
{
    if (resetAtStart) {
        for (double& v : values)
            v -= startValue;
    }
    return values;
}

bool SubsetDataView::answersEachXLocally()
{
    return source->answersEachXLocally();
}
