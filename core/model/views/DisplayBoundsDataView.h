#pragma once
// Maps the source's full value range onto display bounds. The source's range is
// taken once, at construction. A source without a usable range (a constant, or
// no values at all) maps every number to the middle of the bounds.

#include "model/views/TransformingDataView.h"

#include <QPair>

class DisplayBoundsDataView : public TransformingDataView
{
public:
    DisplayBoundsDataView(JyxReference<DataView> const& view, QPair<double, double> const& bounds);
    ~DisplayBoundsDataView() override;

    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;
    // The source's: x maps one to one and values change one by one.
    bool answersEachXLocally() override;

private:
    double sourceMin;
    double sourceRange;
    double boundsMin;
    double boundsRange;
};
