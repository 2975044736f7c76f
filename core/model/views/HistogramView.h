#pragma once
// A histogram: a row of equally wide containers (bins) along a value axis, each
// holding how much of something fell into its band of values (for a data
// histogram: how long a channel stayed in the band). The histogram plots own
// their views. x of a histogram is the binned value, y the container value.

#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"

#include <QColor>
#include <QString>
#include <QVector>

class Unit;

class HistogramView : public virtual JyxMonitorableObject
{
public:
    // The most containers a histogram has: a width tiny against the range (a
    // typing slip, a bad setting) must not build millions of containers.
    static constexpr int MAX_CONTAINER_COUNT = 100000;

    ~HistogramView() override;

    // Lower edge of container 0.
    virtual double getContainerStart() = 0;
    // Upper end of the containers.
    virtual double getContainerEnd() = 0;
    virtual double getContainerWidth() = 0;
    // trunc((end - start) / width), at least 1 and at most MAX_CONTAINER_COUNT.
    virtual int getContainerCount();
    virtual double getMinValue() = 0;
    virtual double getConvertedMinValue();
    virtual double getMaxValue() = 0;
    virtual double getConvertedMaxValue();
    virtual QString getXLabel() = 0;
    virtual QString getYLabel() = 0;
    virtual Unit const* getXUnit() = 0;
    virtual Unit const* getDisplayXUnit() = 0;
    virtual Unit const* getYUnit() = 0;
    virtual Unit const* getDisplayYUnit() = 0;
    // The value of container i.
    virtual double getValue(int i) = 0;
    virtual double getConvertedValue(int i);
    // count containers of the given start and width.
    virtual QVector<double> getValues(double start, double width, int count) = 0;
    virtual QVector<double> getConvertedValues(double start, double width, int count);
    // All containers of the view's own settings.
    virtual QVector<double> getValues() = 0;
    virtual QVector<double> getConvertedValues();
    virtual QColor getColor() = 0;
    virtual double getContainerMiddle(int i);
    // The middles of all containers.
    virtual QVector<double> getRangeValues();

    // One value from getYUnit() to getDisplayYUnit(); unchanged when either is null.
    double convert(double v);
    QVector<double>& convertValues(QVector<double>& values);

protected:
    HistogramView() = default;
};

using HistogramViewRef = JyxReference<HistogramView>;
