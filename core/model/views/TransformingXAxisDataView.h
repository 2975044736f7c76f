#pragma once
// A transforming view that only moves the x axis: its values are its source's
// values, placed at other x.

#include "model/views/TransformingDataView.h"

class TransformingXAxisDataView : public TransformingDataView
{
public:
    explicit TransformingXAxisDataView(JyxReference<DataView> const& source);
    ~TransformingXAxisDataView() override;

    // The values unchanged.
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;
};
