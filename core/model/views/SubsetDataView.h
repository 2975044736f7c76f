#pragma once
// An x range cut out of a view and shifted to start at 0. With resetAtStart the
// values are given relative to the value at the start of the range (taken once,
// at construction); the range statistics stay the source's, without that
// subtraction.

#include "model/views/TransformingDataView.h"

class SubsetDataView : public TransformingDataView
{
public:
    SubsetDataView(JyxReference<DataView> const& view, bool resetAtStart, double startX, double endX);
    ~SubsetDataView() override;

    double getMinX() const override;
    double getMaxX() override;
    double getOriginalX(double x) const override;
    double getNewX(double x) const override;
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;
    // The source's: x maps one to one and values change one by one.
    bool answersEachXLocally() override;

    double getStartX() const { return startX; }
    double getEndX() const { return endX; }

private:
    bool resetAtStart;
    double startX;
    double endX;
    double startValue;
};
