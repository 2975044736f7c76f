/*
 * Divides one view by another, value by value. The x label and units come from the second view,
 * the divisor, while the y label, units and colour are those given to the constructor.
 */
#include "model/views/DivisionDataView.h"

#include <QCoreApplication>

#include <limits>

DivisionDataView::DivisionDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
    QString const& yLabel, Unit const* yUnit, Unit const* displayYUnit, QColor const& colour,
    JyxReference<ValueFormatter> const& formatter)
    : SimpleFromTwoDataView(first, second, formatter)
    , yLabel(yLabel)
    , yUnit(yUnit)
    , displayYUnit(displayYUnit)
    , colour(colour)
{
}

DivisionDataView::~DivisionDataView() = default;

QString DivisionDataView::getXLabel()
{
    return second->getXLabel();
}

QString DivisionDataView::getYLabel()
{
    // The stored text is the lookup key in the "QObject" context; translate returns it unchanged
    // when no translation exists.
    return QCoreApplication::translate("QObject", yLabel.toUtf8().constData());
}

Unit const* DivisionDataView::getXUnit()
{
    return second->getXUnit();
}

Unit const* DivisionDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* DivisionDataView::getYUnit()
{
    return yUnit;
}

Unit const* DivisionDataView::getDisplayYUnit()
{
    return displayYUnit;
}

QColor DivisionDataView::getColor()
{
    return colour;
}

double DivisionDataView::getValueFromTwo(double a, double b)
{
    // Without this test 6 / 0 would give infinity rather than a gap. A NaN divisor passes the test
    // and still yields NaN.
    if (b == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return a / b;
}
