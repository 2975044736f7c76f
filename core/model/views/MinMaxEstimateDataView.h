#pragma once
// A view that answers the smallest, largest and average value of its source
// over a range from a fixed number of evenly spaced samples, so that scaling an
// axis over a long series behind a chain of views costs the same few samples
// whatever lies behind it. Values, x range, labels, units and segments are the
// source's unchanged.
//
// A padded view widens the reported extremes outwards by 3 % of their spread
// (3 % of the bound itself when the spread is 0), so that a curve does not touch
// the plot border, whatever the signs of the bounds.
//
// Every min, max or average query samples the source again; the last estimate
// is kept only for inspection. The view is a monitor of its source and passes
// every change of it on to its own monitors with an empty change value.
// GUI thread only: queries change the estimate state.

#include "model/foundation/SimpleChangeMonitor.h"
#include "model/views/WrappingDataView.h"

class MinMaxEstimateDataView : public virtual WrappingDataView, public virtual SimpleChangeMonitor
{
public:
    // The sample count every caller of the program uses.
    static constexpr int DEFAULT_SAMPLE_COUNT = 250;

    MinMaxEstimateDataView(JyxReference<DataView> const& view, bool padded, int sampleCount = DEFAULT_SAMPLE_COUNT);
    ~MinMaxEstimateDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;
    using SimpleChangeMonitor::objectChanged;

    double getMinX() const override;
    double getMaxX() override;
    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    qint64 getTimeForX(double x) const override;
    double getXForTime(qint64 t) const override;
    double getValue(double from, double to) override;
    QVector<double> getValues(double from, double to, int n) override;
    QVector<double> getValues(double from, double to, double step) override;
    QVector<double> getValues(QVector<double> xs) override;
    QVector<double> getValues(int n) override;
    QList<XSegment> getXSegments(bool flag) override;

    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    // Samples the source over [from, to] and sets the estimates; with
    // finiteOnly, NaN and infinite samples are left out of the extremes and the
    // sum (the average still divides by the sample count).
    void recomputeMinMaxEstimate(double from, double to, bool finiteOnly);
    // Hooks for widening a kept estimate by values that passed through; they
    // change nothing while no estimate is kept (always, in this program).
    void updateMinMaxOnValues(QVector<double> const& values);
    void updateMinMaxOnValue(double value);

    bool isPadded() const { return padded; }
    int getSampleCount() const { return sampleCount; }

    // The reported bounds of a padded view for the estimates min and max.
    static double paddedMin(double min, double max);
    static double paddedMax(double min, double max);

private:
    double minEstimate;
    double avgEstimate;
    double maxEstimate;
    double rangeStart;
    double rangeEnd;
    bool lastFiniteOnly = false;
    bool padded;
    bool computed = false;
    int sampleCount;
};
