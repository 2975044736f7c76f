#pragma once
// A view computed x by x from two other views, the first and the second. This
// class answers what does not depend on how the two are combined: the x range
// (the union of the inputs' ranges), the time conversion, the y extremes and
// average, the formatter.
//
// The extremes and the average sample the view at 250 evenly spaced x of the
// range. The average is over the samples that are numbers: skipped samples do
// not pull it towards zero.

#include "model/views/DataView.h"

class FromTwoDataView : public virtual DataView
{
public:
    // The number of samples behind getMinY, getAvgY and getMaxY over a range.
    static constexpr int SAMPLE_COUNT = 250;

    // formatter may be null: getFormatter then answers the first view's.
    FromTwoDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
        JyxReference<ValueFormatter> const& formatter);
    ~FromTwoDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override;
    double getMaxX() override;
    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    JyxReference<ValueFormatter> getFormatter() override;
    qint64 getTimeForX(double x) const override;
    double getXForTime(qint64 t) const override;
    // The larger of the two sources'.
    quint64 getContentRevision() override;

    JyxReference<DataView> getFirst() const { return first; }
    JyxReference<DataView> getSecond() const { return second; }

protected:
    JyxReference<DataView> first;
    JyxReference<DataView> second;
    JyxReference<ValueFormatter> formatter;
};
