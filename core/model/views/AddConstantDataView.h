#pragma once
// The source's values plus a constant (the graphs shift a delta view this way).

#include "model/views/TransformingDataView.h"

class AddConstantDataView : public virtual TransformingDataView
{
public:
    AddConstantDataView(JyxReference<DataView> const& source, double constant);
    ~AddConstantDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;

    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;

private:
    double constant;
};
