#pragma once
// The source's values converted into another unit. Only the values and the
// display unit change: the unit (getYUnit) and every other description stay the
// source's.

#include "model/views/TransformingDataView.h"

class ConversionDataView : public TransformingDataView
{
public:
    ConversionDataView(JyxReference<DataView> const& source, Unit const* unit);
    ~ConversionDataView() override;

    Unit const* getDisplayYUnit() override;
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;

private:
    Unit const* unit;
};
