/*
 * Turns the curve of a source view into the time spent in each value band. A read through the
 * getValues() without arguments first lets containersValid() compare the source's present state
 * with the recorded one, and on a difference records the new state and has the source sampled and
 * binned afresh. The single container and the maximum are read through that same path. A change
 * report from the source drops the kept containers and is then passed on to this view's own
 * monitors.
 */
#include "model/views/DataHistogramView.h"

#include "model/values/Units.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>

DataHistogramView::DataHistogramView(
    JyxReference<DataView> const& view, double start, double width, double end, QColor const& color)
    : source(view)
    , color(color)
    , containerWidth(width)
    , containerStart(start)
    , containerEnd(end)
{
    // From here on the source's changes arrive in objectChanged, which makes the next read compute
    // again.
    if (source)
        source->addMonitor(this);
}

DataHistogramView::~DataHistogramView() = default;

double DataHistogramView::getContainerStart()
{
    return containerStart;
}

double DataHistogramView::getContainerEnd()
{
    return containerEnd;
}

double DataHistogramView::getContainerWidth()
{
    return containerWidth;
}

double DataHistogramView::getMinValue()
{
    return 0.0;
}

double DataHistogramView::getMaxValue()
{
    double result = 0.0;
    // A NaN container fails the comparison below, so the result itself is never NaN.
    for (double const v : getValues()) {
        if (v > result)
            result = v;
    }
    return result;
}

QString DataHistogramView::getXLabel()
{
    return source->getYLabel();
}

QString DataHistogramView::getYLabel()
{
    return QObject::tr("Time");
}

Unit const* DataHistogramView::getXUnit()
{
    return source->getYUnit();
}

Unit const* DataHistogramView::getDisplayXUnit()
{
    return source->getDisplayYUnit();
}

Unit const* DataHistogramView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::SECONDS);
}

Unit const* DataHistogramView::getDisplayYUnit()
{
    return Unit::getSpecificUnit(Unit::SECONDS);
}

double DataHistogramView::getValue(int i)
{
    QVector<double> const values = getValues();
    return i >= 0 && i < values.size() ? values[i] : std::numeric_limits<double>::quiet_NaN();
}

QVector<double> DataHistogramView::getValues(double start, double width, int count)
{
    QVector<double> result;
    // No containers for a zero width, and none beyond the most a histogram has
    // (each container costs SAMPLES_PER_CONTAINER samples of the source).
    if (width == 0 || count < 1 || count > MAX_CONTAINER_COUNT)
        return result;
    result.fill(0.0, count);
    double const minX = source->getMinX();
    double const maxX = source->getMaxX();
    int const sampleCount = count * SAMPLES_PER_CONTAINER;
    // The x range is split evenly over the samples: a range of 90 with 3 containers takes 300
    // samples worth 0.3 each. A NaN sample drops its share, so the containers then add up to less
    // than the range.
    double const share = (maxX - minX) / sampleCount;
    for (double const v : source->getConvertedValues(sampleCount)) {
        if (std::isnan(v))
            continue;
        // With start 10, width 5 and count 4, the value 22 gives 2, the value 7 gives -1 and lands
        // in container 0, and 31 gives 4 and lands in container 3.
        double const position = std::floor((v - start) / width);
        // Compared as doubles: an infinite or huge position has no int form.
        int const i = position >= count - 1 ? count - 1 : (position > 0 ? int(position) : 0);
        result[i] += share;
    }
    return result;
}

QVector<double> DataHistogramView::getValues()
{
    if (!containersValid()) {
        // Recorded before the sampling: if the revision moves on meanwhile, the older number stays
        // here and the next call computes again.
        computedMinX = source->getMinX();
        computedMaxX = source->getMaxX();
        computedUnit = source->getDisplayYUnit();
        computedRevision = source->getContentRevision();
        containers = getValues(getContainerStart(), getContainerWidth(), getContainerCount());
        computed = true;
    }
    return containers;
}

QColor DataHistogramView::getColor()
{
    return color;
}

void DataHistogramView::objectChanged(JyxReference<JyxMonitorableObject> const&)
{
    // Cleared before the monitors are called, so one that reads the histogram from within its
    // notification gets new values.
    computed = false;
    callMonitors(QVariant());
}

bool DataHistogramView::containersValid()
{
    if (!computed)
        return false;
    // NaN never equals itself, so with a plain comparison a source with a NaN range end would be
    // sampled again on each call.
    auto const same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(computedMinX, source->getMinX()) && same(computedMaxX, source->getMaxX())
        && computedUnit == source->getDisplayYUnit() && computedRevision == source->getContentRevision();
}
