/*
 * Converts both components to g before the base class combines them, so that getValueFromTwo adds
 * squares of the same unit whatever units the sources use. The x label is taken from the first
 * view and the x units from the second, which presumes that both share one kind of x axis.
 */
#include "model/views/TotalAccelerationDataView.h"

#include "model/views/ConversionDataView.h"
#include "model/values/Units.h"

#include <cmath>

TotalAccelerationDataView::TotalAccelerationDataView(JyxReference<DataView> const& first,
    JyxReference<DataView> const& second, QString const& yLabel, Unit const* displayYUnit, QColor const& colour)
    : SimpleFromTwoDataView(JyxReference<DataView>(new ConversionDataView(first, Unit::getSpecificUnit(Unit::GRAVITY))),
        JyxReference<DataView>(new ConversionDataView(second, Unit::getSpecificUnit(Unit::GRAVITY))),
        JyxReference<ValueFormatter>::null)
    , yLabel(yLabel)
    , displayYUnit(displayYUnit)
    , colour(colour)
{
}

TotalAccelerationDataView::~TotalAccelerationDataView() = default;

QString TotalAccelerationDataView::getXLabel()
{
    return first->getXLabel();
}

QString TotalAccelerationDataView::getYLabel()
{
    return yLabel;
}

Unit const* TotalAccelerationDataView::getXUnit()
{
    return second->getXUnit();
}

Unit const* TotalAccelerationDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* TotalAccelerationDataView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::GRAVITY);
}

Unit const* TotalAccelerationDataView::getDisplayYUnit()
{
    // May differ from the g in which the values are computed; getYUnit() names the unit of the
    // numbers themselves.
    return displayYUnit;
}

QColor TotalAccelerationDataView::getColor()
{
    return colour;
}

double TotalAccelerationDataView::getValueFromTwo(double a, double b)
{
    // The sign of the components is lost: 0.6 and -0.8 give 1.0. NaN in either gives NaN.
    return std::sqrt(a * a + b * b);
}
