/*
 * Scales a view by multiplying it with a constant view built to match its x axis.
 */
#include "model/views/ScaledDataView.h"

#include "model/views/ConstantDataView.h"

namespace {

JyxReference<DataView> constantFor(JyxReference<DataView> const& view, double factor)
{
    // The product takes its x label and units from its second input, which is this constant, so
    // they have to be copied from the view.
    return JyxReference<DataView>(
        new ConstantDataView(factor, view->getMinX(), view->getMaxX(), view->getXLabel(), view->getXUnit(),
            view->getDisplayXUnit(), QString(), nullptr, nullptr, QColor(), PrecisionValueFormatter::s_precisionTwo));
}

} // namespace

ScaledDataView::ScaledDataView(JyxReference<DataView> const& view, double factor)
    : MultiplicationDataView(
        view, constantFor(view, factor), view->getYLabel(), view->getYUnit(), view->getDisplayYUnit(), view->getColor())
{
}

ScaledDataView::~ScaledDataView() = default;
