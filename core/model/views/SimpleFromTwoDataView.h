#pragma once
// A two-input view whose value at an x is getValueFromTwo(first value at x,
// second value at x). Both inputs are asked at exactly the same x and answer by
// their own sampling; nothing is aligned or resampled here.

#include "model/views/FromTwoDataView.h"

class SimpleFromTwoDataView : public FromTwoDataView
{
public:
    SimpleFromTwoDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
        JyxReference<ValueFormatter> const& formatter);
    ~SimpleFromTwoDataView() override;

    using DataView::getValues;

    double getValue(double from, double to) override;
    QVector<double> getValues(QVector<double> xs) override;
    // The first view's segments when both lists are equal, else the longer list
    // (the first on a tie).
    QList<XSegment> getXSegments(bool flag) override;

    virtual double getValueFromTwo(double a, double b) = 0;
};
