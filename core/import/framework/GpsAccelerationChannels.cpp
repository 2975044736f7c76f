// ensureValidGPSAccelerationChannels: the acceleration series that the import derives from GPS
// speed, altitude and heading, one value every 0.1 s over the run.

#include "import/framework/ImportDriver.h"

#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "model/values/Units.h"
#include "model/views/DataView.h"

#include <QColor>

#include <cmath>

namespace {

constexpr double STEP = 0.1; // s
// The most steps a derived series takes: 2^23, 9.7 days of 0.1 s. A longer run is longer than any
// logger records (two samples far apart in a damaged file) and gets none of these series: they
// would hold several values per step, gigabytes for a file of a few bytes.
constexpr double MAX_DERIVED_STEPS = 8388608;

Unit const* unit(Unit::Specific specific)
{
    return Unit::getSpecificUnit(specific);
}

// The channel's storage unit, or the default of its type when it has none.
Unit const* unitOf(JyxReference<Channel> const& channel)
{
    Unit const* result = channel->getUnit();
    return result ? result : Channel::getUnitByType(channel->getType());
}

double convert(Unit const* from, Unit const* to, double value)
{
    return from ? from->convertTo(to, value) : value;
}

// The first channel of the type among the run's recorded channels; null when none.
JyxReference<Channel> firstOfType(ChannelSet const& channels, Channel::Type type)
{
    for (JyxReference<Channel> const& channel : channels) {
        if (channel->getType() == type)
            return channel;
    }
    return JyxReference<Channel>();
}

JyxReference<DataView> viewOf(JyxReference<Run> const& run, JyxReference<Channel> const& channel)
{
    return run->getDataView(channel, QColor(), false, true, true);
}

// The values as a new series of the store's channel of the type, k-th at k x 0.1 s.
void storeSeries(
    JyxReference<Store> const& store, JyxReference<Run> const& run, Channel::Type type, QVector<double> const& values)
{
    JyxReference<Channel> const channel = store->getChannelByType(type);
    if (!channel)
        return;
    QVector<Measurement> samples;
    samples.reserve(values.size());
    for (int k = 0; k < values.size(); ++k)
        samples.append(Measurement(qint64(k * STEP * double(TD_ONE_SECOND)), values.at(k)));
    JyxReference<Data> const data = run->newData(channel, false);
    if (data)
        data->addMeasurements(samples);
}

// A copy of the samples of the run's series of `source` as a new series of the type.
void copySeries(JyxReference<Store> const& store, JyxReference<Run> const& run, JyxReference<Channel> const& source,
    Channel::Type type)
{
    JyxReference<Channel> const channel = store->getChannelByType(type);
    JyxReference<Data> const sourceData = run->getData(source, false);
    if (!channel || !sourceData)
        return;
    if (JyxReference<Data> const data = run->newData(channel, false))
        data->setRawValues(sourceData->getRawValues());
}

// Headings with the turns counted: a step across north (350 to 10) goes on to 370.
QVector<Measurement> unwrapHeadings(QVector<Measurement> const& samples)
{
    QVector<Measurement> result = samples;
    int turns = 0;
    for (int i = 1; i < samples.size(); ++i) {
        double const d = samples.at(i - 1).value - samples.at(i).value;
        if (d > 180.0)
            ++turns;
        else if (d < -180.0)
            --turns;
        result[i].value = samples.at(i).value + 360.0 * turns;
    }
    return result;
}

} // namespace

void ensureValidGPSAccelerationChannels(JyxReference<Store> const& store, JyxReference<Run> const& run)
{
    double const runTime = double(run->getRunTime()) / double(TD_ONE_SECOND);
    if (!(runTime / STEP <= MAX_DERIVED_STEPS))
        return;
    ChannelSet const channels = run->getChannelsWithData();
    JyxReference<Channel> const speed = firstOfType(channels, Channel::TYPE_GPS_SPEED);
    Unit const* const metresPerSecond = unit(Unit::METERS_PER_SECOND);
    Unit const* const metresPerSecondSquared = unit(Unit::METER_PER_SECOND_SQUARED);
    Unit const* const gravity = unit(Unit::GRAVITY);

    if (!channels.containsChannelsWithType(Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION)) {
        if (speed) {
            QVector<double> values = viewOf(run, speed)->getValues(0.0, runTime, STEP);
            Unit const* const speedUnit = unitOf(speed);
            for (double& value : values)
                value = convert(speedUnit, metresPerSecond, value);
            QVector<double> accelerations = differentiateValues(values, STEP);
            for (double& value : accelerations)
                value = metresPerSecondSquared->convertTo(gravity, value);
            storeSeries(store, run, Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION, accelerations);
        } else if (JyxReference<Channel> const longitudinal
            = firstOfType(channels, Channel::TYPE_LONGITUDINAL_ACCELERATION)) {
            copySeries(store, run, longitudinal, Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION);
        }
    }

    if (!channels.containsChannelsWithType(Channel::TYPE_VERTICAL_ACCELERATION)) {
        if (JyxReference<Channel> const altitude = firstOfType(channels, Channel::TYPE_ALTITUDE)) {
            // Altitudes in metres, whatever unit the logger recorded them in.
            QVector<double> heights = viewOf(run, altitude)->getValues(0.0, runTime, STEP);
            Unit const* const altitudeUnit = unitOf(altitude);
            Unit const* const metres = unit(Unit::METERS);
            for (double& value : heights)
                value = convert(altitudeUnit, metres, value);
            QVector<double> accelerations = differentiateValues(differentiateValues(heights, STEP), STEP);
            for (double& value : accelerations)
                value = metresPerSecondSquared->convertTo(gravity, value);
            storeSeries(store, run, Channel::TYPE_VERTICAL_ACCELERATION, accelerations);
        }
    }

    if (!channels.containsChannelsWithType(Channel::TYPE_GPS_LATERAL_ACCELERATION)) {
        JyxReference<Channel> const heading = firstOfType(channels, Channel::TYPE_HEADING);
        if (speed && heading) {
            JyxReference<Channel> const target = store->getChannelByType(Channel::TYPE_GPS_LATERAL_ACCELERATION);
            JyxReference<Data> const headingData = run->getData(heading, false);
            if (!target || !headingData)
                return;
            QVector<double> speeds = viewOf(run, speed)->getValues(0.0, runTime, STEP);
            Unit const* const speedUnit = unitOf(speed);
            for (double& value : speeds)
                value = convert(speedUnit, metresPerSecond, value);

            // The yaw rate comes from the unwrapped headings; the channel keeps its own values.
            QVector<Measurement> const original = headingData->getRawValues();
            headingData->remove();
            JyxReference<Data> const unwrapped = run->newData(heading, false);
            unwrapped->setRawValues(unwrapHeadings(original));
            QVector<double> const yawRates = viewOf(run, heading)->differentiateOverRange(0.0, runTime, STEP);
            unwrapped->setRawValues(original);

            Unit const* const degreesPerSecond = unit(Unit::DEG_PER_SECOND);
            Unit const* const radiansPerSecond = unit(Unit::RAD_PER_SECOND);
            int const count = std::min(speeds.size(), yawRates.size());
            QVector<double> accelerations(count);
            for (int k = 0; k < count; ++k) {
                double const w = degreesPerSecond->convertTo(radiansPerSecond, yawRates.at(k));
                accelerations[k] = metresPerSecondSquared->convertTo(gravity, speeds.at(k) * w);
            }
            storeSeries(store, run, Channel::TYPE_GPS_LATERAL_ACCELERATION, accelerations);
        } else if (JyxReference<Channel> const lateral = firstOfType(channels, Channel::TYPE_LATERAL_ACCELERATION)) {
            copySeries(store, run, lateral, Channel::TYPE_GPS_LATERAL_ACCELERATION);
        }
    }
}
