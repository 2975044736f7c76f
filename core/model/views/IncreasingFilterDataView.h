#pragma once
// The "on power" filter: keeps the values of a view only where a second view,
// the filter view (an engine-speed channel of the same lap), increases, and
// rejects the others as NaN. Both the single-value path (getValue) and the
// vector path (getValues) decide on the filter view, never on the filtered
// values, so histograms, XY plots and cursor readouts keep the same points.
//
// The range statistics are those of the unfiltered view, estimated from 250
// samples without widening, so axes keep their scale when everything is
// filtered out.

#include "model/views/FilteringDataView.h"
#include "model/foundation/SimpleChangeMonitor.h"

class IncreasingFilterDataView : public virtual FilteringDataView, public virtual SimpleChangeMonitor
{
public:
    // getValue looks at the filter view over an interval of at least this
    // length (x units: seconds for lap views).
    static constexpr double MIN_FILTER_INTERVAL = 0.5;

    IncreasingFilterDataView(JyxReference<DataView> const& view, JyxReference<DataView> const& filterView);
    ~IncreasingFilterDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;
    using SimpleChangeMonitor::objectChanged;

    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    // The source's values where the filter view rises across the neighbouring
    // xs, NaN elsewhere; fewer than two values pass unchanged.
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;
    // True when the filter view does not rise over [from, to] (widened to at
    // least MIN_FILTER_INTERVAL around its middle, not below x = 0).
    bool filterValue(double from, double to) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    JyxReference<DataView> getFilterView() const { return filterView; }

    // The rise test of the vector path on one series: for each index, false
    // (reject) when the next value is not above the previous one (the value
    // itself stands in for a missing neighbour); a NaN neighbour keeps it.
    static QVector<bool> risingMask(QVector<double> const& series);

private:
    JyxReference<DataView> filterView;
    JyxReference<DataView> estimate;
};
