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
    Unit const* from = source->getYUnit();
    if (from) {
        for (double& v : values)
            v = from->convertTo(unit, v);
    }
    return values;
}
