/*
 * Converts values from the source's y unit to the target unit. transformValues and the shorter
 * convertValues both end in the const overload, which does the work in place.
 */
#include "model/views/ConversionDataView.h"

#include "model/values/Units.h"

ConversionDataView::ConversionDataView(JyxReference<DataView> const& source, Unit const* unit)
    : TransformingDataView(source)
    , unit(unit)
{
}

ConversionDataView::~ConversionDataView() = default;

Unit const* ConversionDataView::getDisplayYUnit()
{
    return unit;
}

QVector<double> ConversionDataView::transformValues(QVector<double>, QVector<double> values)
{
    convertValues(values.data(), values.size());
    return values;
}

void ConversionDataView::convertValues(double* values, qsizetype count)
{
    convertValues(values, count, source->getYUnit());
}

void ConversionDataView::convertValues(double* values, qsizetype count, Unit const* from) const
{
    // Without a known source unit there is nothing to convert from, so the numbers stay as they
    // are. A null target also leaves them unchanged, through convertTo.
    if (!from)
        return;
    for (qsizetype i = 0; i < count; ++i)
        values[i] = from->convertTo(unit, values[i]);
}

bool ConversionDataView::answersEachXLocally()
{
    return source->answersEachXLocally();
}
