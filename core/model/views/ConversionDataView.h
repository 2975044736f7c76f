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
    // The source's values, given in place, in this view's unit.
    void convertValues(double* values, qsizetype count);
    // The same from the source's unit `from` (its getYUnit, read before), without asking the source.
    void convertValues(double* values, qsizetype count, Unit const* from) const;
    // Each value is converted alone: local wherever the source is.
    bool answersEachXLocally() override;

private:
    Unit const* unit;
};
