/*
 * Rescales values linearly from the source's range to the given bounds, leaving x alone. The range
 * is fixed in the constructor, so later source changes are scaled by the old range.
 */
#include "model/views/DisplayBoundsDataView.h"

#include <cmath>

// sourceRange is computed from sourceMin, so sourceMin must stay declared first in the class.
DisplayBoundsDataView::DisplayBoundsDataView(JyxReference<DataView> const& view, QPair<double, double> const& bounds)
    : TransformingDataView(view)
    , sourceMin(view->getMinY(true))
    , sourceRange(view->getMaxY(true) - sourceMin)
    , boundsMin(bounds.first)
    , boundsRange(bounds.second - bounds.first)
{
}

DisplayBoundsDataView::~DisplayBoundsDataView() = default;

QVector<double> DisplayBoundsDataView::transformValues(QVector<double>, QVector<double> values)
{
    // Also avoids dividing by zero or by a NaN range.
    if (sourceRange == 0 || !std::isfinite(sourceRange)) {
        // Nothing to stretch: a flat line in the middle of the bounds, gaps stay
        // gaps.
        double const middle = boundsMin + boundsRange * 0.5;
        for (double& v : values) {
            if (!std::isnan(v))
                v = middle;
        }
        return values;
    }
    // With a source of 10 to 30 and bounds 0 to 1, 15 becomes 5 / 20 * 1 + 0 = 0.25. NaN stays
    // NaN.
    for (double& v : values)
        v = (v - sourceMin) / sourceRange * boundsRange + boundsMin;
    return values;
}

bool DisplayBoundsDataView::answersEachXLocally()
{
    return source->answersEachXLocally();
}
