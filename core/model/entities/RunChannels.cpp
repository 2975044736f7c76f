// The channels a run can show, its distance, speed and time channels, the series computed for
// rate channels, the distance derived from speed, the wheel circumference correction and the
// conversions between time and distance.

#include "model/values/CachedData.h"
#include "model/channels/Channel.h"
#include "model/values/Data.h"
#include "model/views/DataDataView.h"
#include "model/views/DataView.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/storage/Store.h"
#include "model/storage/StoreTransaction.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Distances are integrated in at most DataView::MAX_VALUE_COUNT steps, never finer than this.
constexpr double MINIMUM_INTEGRATION_STEP = 1.0 / 60.0;
// km/h integrated over seconds, to metres.
constexpr double KMH_SECONDS_TO_METRES = 0.2777777777777778;
// Bound of the distance-to-time search: far more than an increasing curve needs, and an end to
// curves on which the search cannot converge.
constexpr int MAXIMUM_SEARCH_STEPS = 1000;
// Seconds: a search for a distance's time on a curve other than a recorded series stops when its
// bracket is this narrow (series are read at whole nanoseconds).
constexpr double BRACKET_PRECISION = 1e-10;

// The computed types offered for the recorded types, in the order in which they are added.
QList<Channel::Type> offeredComputedTypes(QSet<int> const& recorded, Jyx::Mode mode)
{
    auto has = [&recorded](Channel::Type type) { return recorded.contains(type); };
    bool const anySpeed = has(Channel::TYPE_SPEED) || has(Channel::TYPE_GPS_SPEED);
    bool const lateral = has(Channel::TYPE_ACCELEROMETER_Y_AXIS) || has(Channel::TYPE_LATERAL_ACCELERATION);

    struct Row
    {
        Channel::Type type;
        bool inputs;
    };
    Row const rows[] = {
        {Channel::TYPE_SLIP, has(Channel::TYPE_RPM) && anySpeed},
        {Channel::TYPE_WHEEL_SPIN,
            has(Channel::TYPE_SPEED) && has(Channel::TYPE_GPS_SPEED) && mode == Jyx::MODE_SPEEDWAY},
        {Channel::TYPE_INVERSE_CORNER_RADIUS, lateral && anySpeed},
        {Channel::TYPE_CORNER_RADIUS, lateral && anySpeed},
        {Channel::TYPE_AIR_DENSITY,
            (has(Channel::TYPE_INTERNAL_TEMPERATURE) || has(Channel::TYPE_BAROMETRIC_TEMPERATURE))
                && (has(Channel::TYPE_PRESSURE) || has(Channel::TYPE_BAROMETRIC_PRESSURE))},
        {Channel::TYPE_TOTAL_ACCELERATION,
            (has(Channel::TYPE_LATERAL_ACCELERATION) && has(Channel::TYPE_LONGITUDINAL_ACCELERATION))
                || (has(Channel::TYPE_ACCELEROMETER_Y_AXIS) && has(Channel::TYPE_ACCELEROMETER_Z_AXIS))},
        {Channel::TYPE_GPS_TOTAL_ACCELERATION,
            has(Channel::TYPE_GPS_LATERAL_ACCELERATION) && has(Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION)},
        {Channel::TYPE_TIME, true},
        {Channel::TYPE_THROTTLE_RATE,
            has(Channel::TYPE_THROTTLE_POSITION) || has(Channel::TYPE_THROTTLE_BODY_POSITION)},
        {Channel::TYPE_BRAKE_RATE, has(Channel::TYPE_BRAKE) || has(Channel::TYPE_BRAKE_PRESSURE)},
        {Channel::TYPE_STEERING_RATE, has(Channel::TYPE_STEERING) || has(Channel::TYPE_STEERING_ANGLE)},
    };
    QList<Channel::Type> result;
    for (Row const& row : rows) {
        if (row.inputs && !has(row.type))
            result.append(row.type);
    }
    return result;
}

} // namespace

ChannelSet Run::getChannelsWithDataView(Jyx::Mode mode)
{
    ChannelSet result = getChannelsWithData();
    QSet<int> types;
    for (JyxReference<Channel> const& channel : result)
        types.insert(channel->getType());
    QList<Channel::Type> const computed = offeredComputedTypes(types, mode);
    JyxReference<Store> const store = getStore();
    if (!store || computed.isEmpty())
        return result;
    // Asking the store for a channel of a type creates it when the store has none: all of them
    // or none.
    inStoreTransaction(store, "offerComputedChannels", [&] {
        for (Channel::Type type : computed) {
            JyxReference<Channel> const channel = store->getChannelByType(type);
            if (channel)
                result.insert(channel);
        }
    });
    return result;
}

JyxReference<Channel> Run::getDistanceChannel()
{
    ChannelSet const channels = getChannelsWithDataView(Jyx::MODE_NONE);
    return getPreferGPSDistance()
        ? channels.getFirstChannelWithType(Channel::TYPE_GPS_DISTANCE, Channel::TYPE_DISTANCE)
        : channels.getFirstChannelWithType(Channel::TYPE_DISTANCE, Channel::TYPE_GPS_DISTANCE);
}

JyxReference<Channel> Run::getSpeedChannel()
{
    ChannelSet const channels = getChannelsWithDataView(Jyx::MODE_NONE);
    return getPreferGPSDistance() ? channels.getFirstChannelWithType(Channel::TYPE_GPS_SPEED, Channel::TYPE_SPEED)
                                  : channels.getFirstChannelWithType(Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED);
}

JyxReference<Channel> Run::getTimeChannel()
{
    return getChannelsWithDataView(Jyx::MODE_NONE).getFirstChannelWithType(Channel::TYPE_TIME);
}

JyxReference<Data> Run::getData(JyxReference<Channel> const& channel, bool compute)
{
    if (!compute || !channel)
        return JyxReference<Data>::null;
    JyxReference<Run> const self(this);
    auto const cached = m_computedData.constFind(channel);
    if (cached != m_computedData.constEnd()) {
        JyxReference<CachedData> const data(new CachedData(self, channel));
        data->setRawValues(cached.value());
        return data;
    }

    ChannelSet const recorded = getChannelsWithData();
    Channel::Type const type = channel->getType();
    if (recorded.containsChannelsWithType(type))
        return JyxReference<Data>::null;
    JyxReference<Channel> source;
    switch (type) {
    case Channel::TYPE_THROTTLE_RATE:
        source
            = recorded.getFirstChannelWithType(Channel::TYPE_THROTTLE_POSITION, Channel::TYPE_THROTTLE_BODY_POSITION);
        break;
    case Channel::TYPE_BRAKE_RATE:
        source = recorded.getFirstChannelWithType(Channel::TYPE_BRAKE, Channel::TYPE_BRAKE_PRESSURE);
        break;
    case Channel::TYPE_STEERING_RATE:
        source = recorded.getFirstChannelWithType(Channel::TYPE_STEERING, Channel::TYPE_STEERING_ANGLE);
        break;
    default:
        return JyxReference<Data>::null;
    }
    if (!source)
        return JyxReference<Data>::null;
    JyxReference<Data> const sourceData = getData(source, false);
    if (!sourceData)
        return JyxReference<Data>::null;

    QVector<Measurement> const rates = differentiateMeasurements(sourceData->getRawValues());
    m_computedData.insert(channel, rates);
    JyxReference<CachedData> const data(new CachedData(self, channel));
    data->setRawValues(rates);
    return data;
}

JyxReference<Data> Run::deriveDistanceFromSpeed(
    JyxReference<Channel> const& speedChannel, JyxReference<Channel> const& distanceChannel)
{
    if (!speedChannel || !distanceChannel || getChannelsWithData().contains(distanceChannel))
        return JyxReference<Data>::null;
    JyxReference<DataView> const speed = getDataView(speedChannel, QColor(), false, false, false);
    if (!speed)
        return JyxReference<Data>::null;
    double const period = speed->getMinLimitedPeriod(NaN, NaN);
    if (std::isnan(period))
        return JyxReference<Data>::null;
    double const step = std::max(MINIMUM_INTEGRATION_STEP, period);

    // Only increases are kept: a standstill contributes its first sample only.
    QVector<double> const integral = speed->integrate(step, 0.0);
    QVector<Measurement> distances;
    double const stepNanoseconds = step * double(TD_ONE_SECOND);
    double const lastTime = double(std::numeric_limits<qint64>::max());
    qint64 t = 0;
    double last = NaN;
    for (double const v : integral) {
        if (!std::isnan(v) && (distances.isEmpty() || v > last)) {
            distances.append(Measurement(t, v * KMH_SECONDS_TO_METRES));
            last = v;
        }
        double const next = double(t) + stepNanoseconds;
        if (!(next < lastTime))
            break;
        t = static_cast<qint64>(next);
    }
    if (distances.isEmpty())
        return JyxReference<Data>::null;

    // The new series and its samples are stored together or not at all.
    return inStoreTransaction(getStore(), "deriveDistanceFromSpeed", [&] {
        JyxReference<Data> const data = newData(distanceChannel, false);
        if (data)
            data->setRawValues(distances);
        return data;
    });
}

void Run::ensureValidDistanceChannel()
{
    ChannelSet const recorded = getChannelsWithData();
    JyxReference<Store> const store = getStore();
    if (!store)
        return;
    inStoreTransaction(store, "ensureValidDistanceChannel", [&] {
        if (recorded.containsChannelsWithType(Channel::TYPE_SPEED)
            && !recorded.containsChannelsWithType(Channel::TYPE_DISTANCE)) {
            deriveDistanceFromSpeed(
                recorded.getFirstChannelWithType(Channel::TYPE_SPEED), store->getChannelByType(Channel::TYPE_DISTANCE));
        }
        if (recorded.containsChannelsWithType(Channel::TYPE_GPS_SPEED)
            && !recorded.containsChannelsWithType(Channel::TYPE_GPS_DISTANCE)) {
            deriveDistanceFromSpeed(recorded.getFirstChannelWithType(Channel::TYPE_GPS_SPEED),
                store->getChannelByType(Channel::TYPE_GPS_DISTANCE));
        }
    });
}

void Run::updateCircumference(double factor)
{
    // A factor of 0 (no old circumference), a negative one or no number at all would destroy the
    // recorded series rather than correct them: nothing is changed then.
    if (!(factor > 0) || std::isinf(factor))
        return;
    ChannelSet const recorded = getChannelsWithData();
    inStoreTransaction(getStore(), "updateCircumference", [&] {
        for (JyxReference<Channel> const& channel : recorded) {
            Channel::Type const type = channel->getType();
            if (type != Channel::TYPE_DISTANCE && type != Channel::TYPE_SPEED)
                continue;
            JyxReference<Data> const data = getData(channel, false);
            if (!data || data->isEmpty())
                continue;
            QVector<Measurement> values = data->getRawValues();
            for (Measurement& measurement : values)
                measurement.value *= factor;
            data->setRawValues(values);
        }
    });
    callMonitors(QVariant());
}

bool Run::timeDistanceConversionPossible()
{
    JyxReference<Channel> const channel = getDistanceChannel();
    if (!channel)
        return false;
    JyxReference<Data> const data = getData(channel, false);
    return data && !data->isEmpty();
}

double Run::timeToDistance(double seconds)
{
    JyxReference<Channel> const channel = getDistanceChannel();
    if (!channel)
        return NaN;
    JyxReference<DataView> const view = getDataView(channel, QColor(), false, false, false);
    return view ? view->getValue(seconds, seconds) : NaN;
}

double Run::distanceToTime(double distance)
{
    JyxReference<Channel> const channel = getDistanceChannel();
    if (!channel)
        return NaN;
    JyxReference<DataView> const view = getDataView(channel, QColor(), false, false, false);
    if (!view)
        return NaN;
    return distanceToTime(distance, view);
}

namespace {

// The time (the view's x) at which a recorded distance series reaches `distance`, lying strictly
// above the first sample's value: a binary search over the samples for two neighbours, the first
// below the distance and the second at or above it (the first such pair of a series that never
// decreases: where the distance was first reached, not somewhere along a standstill at it), and
// the point where the straight line between them reaches it. This is the exact inverse of the
// series read at a point between samples, so two laps of the same motion map each distance to the
// same time wherever their starts fall between samples. False, with x untouched, when the series
// does not reach the distance at its last sample (another search then finds it); x is NaN where
// the search meets a sample without a number.
bool timeOfDistanceBetweenSamples(DataDataView const& series, double distance, double& x)
{
    QVector<Measurement> samples; // shares the series' samples, copies none
    InterpolationMethod const* method = nullptr;
    if (!series.readWalkSource(samples, method))
        return false;
    int const n = samples.size();
    Measurement const* const data = samples.constData();
    if (n < 2 || !(data[0].value < distance) || !(data[n - 1].value >= distance))
        return false;
    int below = 0;
    int reached = n - 1;
    while (reached - below > 1) {
        int const middle = below + (reached - below) / 2;
        double const value = data[middle].value;
        if (std::isnan(value)) {
            x = NaN;
            return true;
        }
        (value < distance ? below : reached) = middle;
    }
    Measurement const& a = data[below];
    Measurement const& b = data[reached];
    double const xA = series.getXForTime(a.time);
    double const xB = series.getXForTime(b.time);
    // b.value >= distance > a.value: the fraction lies in (0, 1].
    x = xA + (distance - a.value) / (b.value - a.value) * (xB - xA);
    return true;
}

} // namespace

double Run::distanceToTime(double distance, JyxReference<DataView> const& view)
{
    if (!view || std::isnan(distance))
        return NaN;
    double xLo = view->getMinX();
    double xHi = view->getMaxX();
    double dLo = view->getValue(xLo, xLo);
    double dHi = view->getValue(xHi, xHi);
    if (dLo >= distance)
        return xLo;
    if (distance >= dHi)
        return xHi;
    // A curve without a number at an end gives no bracket to search in.
    if (std::isnan(dLo) || std::isnan(dHi) || std::isnan(xLo) || std::isnan(xHi))
        return NaN;
    if (auto const series = dynamic_cast<DataDataView const*>(view.data())) {
        double x = NaN;
        if (timeOfDistanceBetweenSamples(*series, distance, x))
            return x;
    }
    // Any other curve: false position, the end that stays put twice running having its distance
    // halved towards the one sought (so that the search closes in from both sides), until the
    // distance is met or the bracket is narrower than a nanosecond's tenth.
    double x = xLo;
    int lastMoved = 0; // -1: the low end, 1: the high end
    for (int i = 0; i < MAXIMUM_SEARCH_STEPS; ++i) {
        double const f = dHi == dLo ? 0.0 : (distance - dLo) / (dHi - dLo);
        x = xLo + (xHi - xLo) * f;
        double const v = view->getValue(x, x);
        // A gap in the curve: which side the distance lies on cannot be told.
        if (std::isnan(v) || std::isnan(x))
            return NaN;
        if (v == distance)
            return x;
        if (v > distance) {
            if (x == xHi && v == dHi)
                return x;
            xHi = x;
            dHi = v;
            if (lastMoved == 1)
                dLo = distance + (dLo - distance) / 2;
            lastMoved = 1;
        } else {
            if (x == xLo && v == dLo)
                return x;
            xLo = x;
            dLo = v;
            if (lastMoved == -1)
                dHi = distance + (dHi - distance) / 2;
            lastMoved = -1;
        }
        if (xHi - xLo <= BRACKET_PRECISION)
            return x;
    }
    return x;
}

// Lists --------------------------------------------------------------------------------------

ChannelSet LapList::getChannelsWithDataView(Jyx::Mode mode) const
{
    ChannelSet result;
    for (JyxReference<Run> const& run : getDistinctRuns())
        result.unite(run->getChannelsWithDataView(mode));
    return result;
}
