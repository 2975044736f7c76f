#pragma once
// A wrapping view that maps x between itself and its source and transforms the
// source's values. A subclass says how x maps (getOriginalX, getNewX) and how
// values change (transformValues); everything else is answered through these.
//
// getValues(xs) asks the source once, at the mapped xs in ascending order, and
// answers in the order of xs. The range statistics are the source's over the
// mapped range, without transformValues.

#include "model/views/WrappingDataView.h"

class TransformingDataView : public WrappingDataView
{
public:
    explicit TransformingDataView(JyxReference<DataView> const& source);
    ~TransformingDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override;
    double getMaxX() override;
    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    qint64 getTimeForX(double x) const override;
    double getXForTime(qint64 t) const override;
    double getValue(double from, double to) override;
    QVector<double> getValues(QVector<double> xs) override;
    QList<XSegment> getXSegments(bool flag) override;
    // The source's, at the source x.
    void prefetchValue(double x) override;

    // An x of this view as an x of the source.
    virtual double getOriginalX(double x) const;
    // An x of the source as an x of this view.
    virtual double getNewX(double x) const;
    // The values of this view at the source xs (ascending), given the source's
    // values there.
    virtual QVector<double> transformValues(QVector<double> xs, QVector<double> values) = 0;

protected:
    // Maps xs to source xs, has `compute` answer them in ascending order (NaN
    // last) and returns the answers in the order of xs. An answer of another
    // length is returned as it is.
    template <class Compute> QVector<double> computeAtSourceXs(QVector<double> const& xs, Compute compute);
    static void ascendingOrder(QVector<double> const& xs, QVector<int>& order);
};

template <class Compute>
QVector<double> TransformingDataView::computeAtSourceXs(QVector<double> const& xs, Compute compute)
{
    int const n = xs.size();
    QVector<double> mapped(n);
    bool ascending = true;
    for (int i = 0; i < n; ++i) {
        mapped[i] = getOriginalX(xs[i]);
        if (i > 0 && !(mapped[i - 1] <= mapped[i]))
            ascending = false;
    }
    if (ascending)
        return compute(mapped);

    QVector<int> order;
    ascendingOrder(mapped, order);
    QVector<double> sorted(n);
    for (int i = 0; i < n; ++i)
        sorted[i] = mapped[order[i]];
    QVector<double> const values = compute(sorted);
    if (values.size() != n)
        return values;
    QVector<double> result(n);
    for (int i = 0; i < n; ++i)
        result[order[i]] = values[i];
    return result;
}
