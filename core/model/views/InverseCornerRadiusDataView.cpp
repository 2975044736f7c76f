/*
 * Gives curvature by replacing only the base view's two-input formula and its y unit.
 */
#include "model/views/InverseCornerRadiusDataView.h"

#include "model/values/Units.h"

InverseCornerRadiusDataView::InverseCornerRadiusDataView(JyxReference<DataView> const& speed,
    JyxReference<DataView> const& lateralAcceleration, QString const& yLabel, Unit const* displayYUnit,
    QColor const& colour)
    : CornerRadiusDataView(speed, lateralAcceleration, yLabel, displayYUnit, colour)
{
}

InverseCornerRadiusDataView::~InverseCornerRadiusDataView() = default;

Unit const* InverseCornerRadiusDataView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::INVERSE_METER);
}

double InverseCornerRadiusDataView::getValueFromTwo(double a, double b)
{
    // A speed of 20 m/s with 8 m/s² gives 8 / 400 = 0.02 1/m, a 50 m radius; the sign follows the
    // acceleration.
    return b / (a * a);
}
