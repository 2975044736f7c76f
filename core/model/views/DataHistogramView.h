#pragma once
// The histogram of a data view: how long (in the view's x units, seconds for a
// lap view) its value stayed in each band. The source is sampled evenly, 100
// samples per container over its whole x range, and each sample adds its share
// of the x range to the container its value falls into; values below the first
// container count in the first, values from the end upwards in the last, NaN
// values in none. Container edges are in the source's display y units.
//
// The containers of the view's own settings are kept after they are computed,
// so that reading them one by one (getValue, getMaxValue) samples the source
// once. They are computed again when the source reports a change, when the
// samples it reads were rewritten (its content revision moved on), or when its x
// range or display unit differs from the one they were computed for.

#include "model/views/DataView.h"
#include "model/views/HistogramView.h"
#include "model/foundation/SimpleChangeMonitor.h"

class DataHistogramView : public virtual HistogramView, public virtual SimpleChangeMonitor
{
public:
    static constexpr int SAMPLES_PER_CONTAINER = 100;

    DataHistogramView(JyxReference<DataView> const& view, double start, double width, double end, QColor const& color);
    ~DataHistogramView() override;

    using SimpleChangeMonitor::objectChanged;

    double getContainerStart() override;
    double getContainerEnd() override;
    double getContainerWidth() override;
    // 0.
    double getMinValue() override;
    // The largest of 0 and the container values.
    double getMaxValue() override;
    // The source's y label.
    QString getXLabel() override;
    // "Time".
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    // Seconds.
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    // Container i of getValues(); NaN when there is no such container.
    double getValue(int i) override;
    // Always samples the source; empty for a width of 0 or a count below 1.
    QVector<double> getValues(double start, double width, int count) override;
    QVector<double> getValues() override;
    QColor getColor() override;

    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    JyxReference<DataView> getSource() const { return source; }

private:
    bool containersValid();

    JyxReference<DataView> source;
    QColor color;
    double containerWidth;
    double containerStart;
    double containerEnd;

    // The containers of the own settings and what they were computed for.
    QVector<double> containers;
    bool computed = false;
    double computedMinX = 0.0;
    double computedMaxX = 0.0;
    Unit const* computedUnit = nullptr;
    quint64 computedRevision = 0;
};
