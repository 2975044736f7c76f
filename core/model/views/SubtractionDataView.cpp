/*
 * Supplies the difference and the looks of a view computed from two others: axis units and the x
 * label come from the second view, the y label and colour from the constructor.
 */
#include "model/views/SubtractionDataView.h"

SubtractionDataView::SubtractionDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
    QString const& yLabel, QColor const& colour)
    : SimpleFromTwoDataView(first, second, JyxReference<ValueFormatter>::null)
    , yLabel(yLabel)
    , colour(colour)
{
}

SubtractionDataView::~SubtractionDataView() = default;

QString SubtractionDataView::getXLabel()
{
    return second->getXLabel();
}

QString SubtractionDataView::getYLabel()
{
    return yLabel;
}

Unit const* SubtractionDataView::getXUnit()
{
    return second->getXUnit();
}

Unit const* SubtractionDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* SubtractionDataView::getYUnit()
{
    return second->getYUnit();
}

Unit const* SubtractionDataView::getDisplayYUnit()
{
    return second->getDisplayYUnit();
}

QColor SubtractionDataView::getColor()
{
    return colour;
}

double SubtractionDataView::getValueFromTwo(double a, double b)
{
    // Operand order sets the sign: 5 and 7 give -2. NaN on either side gives NaN.
    return a - b;
}
