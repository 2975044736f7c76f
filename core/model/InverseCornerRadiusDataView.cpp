/*
 * Computes curvature point by point from two views, each wrapped in a conversion to SI units
 * before it reaches the base class. The formula can therefore ignore the units of the views passed
 * in, and the result is in 1/m. Label, display unit and colour are fixed at construction.
 */
#include "InverseCornerRadiusDataView.h"

#include "ConversionDataView.h"
#include "Units.h"

InverseCornerRadiusDataView::InverseCornerRadiusDataView(JyxReference<DataView> const& speed,
    JyxReference<DataView> const& lateralAcceleration, QString const& yLabel, Unit const* displayYUnit,
    QColor const& colour)
    : SimpleFromTwoDataView(
        JyxReference<DataView>(new ConversionDataView(speed, Unit::getSpecificUnit(Unit::METERS_PER_SECOND))),
        JyxReference<DataView>(
            new ConversionDataView(lateralAcceleration, Unit::getSpecificUnit(Unit::METER_PER_SECOND_SQUARED))),
        JyxReference<ValueFormatter>::null)
    , yLabel(yLabel)
    , displayYUnit(displayYUnit)
    , colour(colour)
{
}

InverseCornerRadiusDataView::~InverseCornerRadiusDataView() = default;

QString InverseCornerRadiusDataView::getXLabel()
{
    return first->getXLabel();
}

QString InverseCornerRadiusDataView::getYLabel()
{
    return yLabel;
}

Unit const* InverseCornerRadiusDataView::getXUnit()
{
    // The x units come from the second view and the x label from the first, so both views need the
    // same x axis.
    return second->getXUnit();
}

Unit const* InverseCornerRadiusDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* InverseCornerRadiusDataView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::INVERSE_METER);
}

Unit const* InverseCornerRadiusDataView::getDisplayYUnit()
{
    return displayYUnit;
}

QColor InverseCornerRadiusDataView::getColor()
{
    return colour;
}

double InverseCornerRadiusDataView::getValueFromTwo(double a, double b)
{
    // At 20 m/s and 8 m/s² this is 8 / 400 = 0.02, a radius of 50 m; the sign follows b. Zero
    // speed gives infinity, or NaN when b is zero too.
    return b / (a * a);
}
