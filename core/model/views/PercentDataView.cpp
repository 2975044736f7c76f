/*
 * Fixes the inherited scale factor at 100, so 0.25 becomes 25.
 */
#include "model/views/PercentDataView.h"

PercentDataView::PercentDataView(JyxReference<DataView> const& view)
    : ScaledDataView(view, 100.0)
{
}

PercentDataView::~PercentDataView() = default;
