/*
 * Asks the subclass's filterValue before each single read, so a rejected interval never reaches
 * the source's getValue.
 */
#include "model/views/FilteringDataView.h"

#include <limits>

FilteringDataView::FilteringDataView(JyxReference<DataView> const& source)
    : TransformingDataView(source)
{
}

FilteringDataView::~FilteringDataView() = default;

double FilteringDataView::getValue(double from, double to)
{
    if (filterValue(from, to))
        return std::numeric_limits<double>::quiet_NaN();
    return source->getValue(from, to);
}
