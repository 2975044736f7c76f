/*
 * Forms the reciprocal by handing DivisionDataView a constant 1.0 as numerator and the view as
 * divisor; all evaluation is inherited.
 */
#include "model/views/InverseDataView.h"

#include "model/views/ConstantDataView.h"

InverseDataView::InverseDataView(JyxReference<DataView> const& view, QString const& yLabel, Unit const* yUnit,
    Unit const* displayYUnit, QColor const& colour)
    : DivisionDataView(JyxReference<DataView>(new ConstantDataView(1.0, view)), view, yLabel, yUnit, displayYUnit,
        colour, JyxReference<ValueFormatter>::null)
{
}

InverseDataView::~InverseDataView() = default;
