#pragma once
// A transforming view that can reject values: a rejected value reads as NaN, so
// it drops out of plots, histograms and tables. x is not transformed.

#include "model/views/TransformingDataView.h"

class FilteringDataView : public TransformingDataView
{
public:
    explicit FilteringDataView(JyxReference<DataView> const& source);
    ~FilteringDataView() override;

    using DataView::getValues;

    // NaN when filterValue(from, to) rejects the interval, else the source's value.
    double getValue(double from, double to) override;

    // True when the value over [from, to] is to be rejected.
    virtual bool filterValue(double from, double to) = 0;
};
