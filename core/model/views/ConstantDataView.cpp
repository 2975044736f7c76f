/*
 * Answers each request for a y value with the one stored number, without looking at the range, the
 * x or skipNaN. Labels, units, colour, formatter and x range are returned as the constructor left
 * them, and no method here changes them later. Requests that link x to time get an invalid marker.
 */
#include "model/views/ConstantDataView.h"

#include "model/foundation/TimeConstants.h"

#include <limits>

ConstantDataView::ConstantDataView(double value, double minX, double maxX, QString const& xLabel, Unit const* xUnit,
    Unit const* displayXUnit, QString const& yLabel, Unit const* yUnit, Unit const* displayYUnit, QColor const& color,
    JyxReference<ValueFormatter> formatter)
    : value(value)
    , yLabel(yLabel)
    , yUnit(yUnit)
    , displayYUnit(displayYUnit)
    , color(color)
    , minX(minX)
    , maxX(maxX)
    , xLabel(xLabel)
    , xUnit(xUnit)
    , displayXUnit(displayXUnit)
    , formatter(formatter)
{
}

// The view is read here and not kept, so a later change of its range or labels does not show. With
// a null view the range stays NaN and the x units stay null, so callers must cope with both. The y
// unit is null either way, which makes a ConversionDataView around this view pass the value on
// unconverted.
ConstantDataView::ConstantDataView(double value, JyxReference<DataView> const& view)
    : value(value)
    , yUnit(nullptr)
    , displayYUnit(nullptr)
    , minX(std::numeric_limits<double>::quiet_NaN())
    , maxX(std::numeric_limits<double>::quiet_NaN())
    , xUnit(nullptr)
    , displayXUnit(nullptr)
{
    if (view) {
        minX = view->getMinX();
        maxX = view->getMaxX();
        xLabel = view->getXLabel();
        xUnit = view->getXUnit();
        displayXUnit = view->getDisplayXUnit();
    }
}

ConstantDataView::~ConstantDataView() = default;

double ConstantDataView::getMinX() const
{
    return minX;
}

double ConstantDataView::getMaxX()
{
    return maxX;
}

double ConstantDataView::getMinY(double, double, bool)
{
    return value;
}

double ConstantDataView::getMinY(bool)
{
    return value;
}

double ConstantDataView::getAvgY(double, double)
{
    return value;
}

double ConstantDataView::getAvgY()
{
    return value;
}

double ConstantDataView::getMaxY(double, double, bool)
{
    return value;
}

double ConstantDataView::getMaxY(bool)
{
    return value;
}

QString ConstantDataView::getXLabel()
{
    return xLabel;
}

QString ConstantDataView::getYLabel()
{
    return yLabel;
}

Unit const* ConstantDataView::getXUnit()
{
    return xUnit;
}

Unit const* ConstantDataView::getDisplayXUnit()
{
    return displayXUnit;
}

Unit const* ConstantDataView::getYUnit()
{
    return yUnit;
}

Unit const* ConstantDataView::getDisplayYUnit()
{
    return displayYUnit;
}

JyxReference<ValueFormatter> ConstantDataView::getFormatter()
{
    return formatter;
}

// TD_INVALID is the counterpart of the NaN from getXForTime: neither direction has an answer here.
qint64 ConstantDataView::getTimeForX(double) const
{
    return TD_INVALID;
}

double ConstantDataView::getXForTime(qint64) const
{
    return std::numeric_limits<double>::quiet_NaN();
}

double ConstantDataView::getValue(double, double)
{
    return value;
}

// Gives one entry per x, even for an x that is NaN or outside minX to maxX; an empty xs gives an
// empty result.
QVector<double> ConstantDataView::getValues(QVector<double> xs)
{
    return QVector<double>(xs.size(), value);
}

QColor ConstantDataView::getColor()
{
    return color;
}

QList<DataView::XSegment> ConstantDataView::getXSegments(bool)
{
    return QList<XSegment>();
}
