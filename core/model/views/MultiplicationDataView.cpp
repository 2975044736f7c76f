/*
 * Multiplies two views x by x: the base class samples both inputs and hands each pair to
 * getValueFromTwo. The x label and units are read from the second view on every call, so that
 * input must describe the same axis as the first. The y label, units and colour are those given at
 * construction.
 */
#include "model/views/MultiplicationDataView.h"

MultiplicationDataView::MultiplicationDataView(JyxReference<DataView> const& first,
    JyxReference<DataView> const& second, QString const& yLabel, Unit const* yUnit, Unit const* displayYUnit,
    QColor const& colour)
    : SimpleFromTwoDataView(first, second, JyxReference<ValueFormatter>::null)
    , yLabel(yLabel)
    , yUnit(yUnit)
    , displayYUnit(displayYUnit)
    , colour(colour)
{
}

MultiplicationDataView::~MultiplicationDataView() = default;

QString MultiplicationDataView::getXLabel()
{
    return second->getXLabel();
}

QString MultiplicationDataView::getYLabel()
{
    return yLabel;
}

Unit const* MultiplicationDataView::getXUnit()
{
    return second->getXUnit();
}

Unit const* MultiplicationDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* MultiplicationDataView::getYUnit()
{
    return yUnit;
}

Unit const* MultiplicationDataView::getDisplayYUnit()
{
    return displayYUnit;
}

QColor MultiplicationDataView::getColor()
{
    return colour;
}

double MultiplicationDataView::getValueFromTwo(double a, double b)
{
    // A NaN from either input makes the product NaN, even when the other is 0.
    return a * b;
}
