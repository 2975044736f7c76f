/*
 * Derives a curve radius as speed squared over lateral acceleration. The constructor wraps the
 * inputs in conversions to m/s and m/s², so the quotient comes out in metres, the unit getYUnit
 * reports; displayYUnit is only handed back to callers.
 */
#include "model/views/CornerRadiusDataView.h"

#include "model/views/ConversionDataView.h"
#include "model/values/Units.h"

#include <cmath>
#include <limits>

CornerRadiusDataView::CornerRadiusDataView(JyxReference<DataView> const& speed,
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

CornerRadiusDataView::~CornerRadiusDataView() = default;

QString CornerRadiusDataView::getXLabel()
{
    return first->getXLabel();
}

QString CornerRadiusDataView::getYLabel()
{
    return yLabel;
}

Unit const* CornerRadiusDataView::getXUnit()
{
    return second->getXUnit();
}

Unit const* CornerRadiusDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* CornerRadiusDataView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::METERS);
}

Unit const* CornerRadiusDataView::getDisplayYUnit()
{
    return displayYUnit;
}

QColor CornerRadiusDataView::getColor()
{
    return colour;
}

// 20 m/s with 8 m/s² gives 400 / 8 = 50 m. The absolute value drops the sign of b, so left and
// right curves give the same radius.
double CornerRadiusDataView::getValueFromTwo(double a, double b)
{
    // a in m/s, b in m/s²; infinite for b = 0, which counts as straight.
    double const r = std::fabs(a * a / b);
    // 30 m/s with 5 m/s² gives 180 m and so NaN, while exactly 150 m is kept. Zero speed with zero
    // acceleration is 0 / 0, already NaN.
    if (std::isnan(r) || r > MAX_RADIUS)
        return std::numeric_limits<double>::quiet_NaN();
    return r;
}
