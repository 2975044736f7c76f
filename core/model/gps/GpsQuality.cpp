// How good a run's GPS trace is, the removal of impossible and stray fixes, and two position
// summaries: the mean position of the run and the mean position at which it passes a point.

#include "model/values/Data.h"
#include "model/views/DataView.h"
#include "model/views/DistanceDataView.h"
#include "model/views/InverseDataView.h"
#include "model/entities/Run.h"
#include "model/entities/SortPredicates.h"
#include "model/storage/StoreTransaction.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Less than this many metres of GPS distance makes a trace unusable.
constexpr double MINIMUM_GPS_DISTANCE = 100.0;
// The quality integral is sampled at most this finely (metres).
constexpr double MINIMUM_QUALITY_STEP = 2.0;
// Satellites to the equivalent inverse positional DOP (1 / 13.5).
constexpr double SATELLITE_FACTOR = 0.07407407407407407;
// Outliers are looked for only with this many fixes of each coordinate.
constexpr int MINIMUM_FIXES_FOR_OUTLIERS = 500;
// Fixes within this distance of the trace's centre are kept as they are.
constexpr double OUTLIER_RADIUS = 5000.0;
// A fix beyond the radius is kept when it can be reached from its kept neighbour at no more
// than this speed (m/s); time gaps shorter than a second count as a second.
constexpr double MAXIMUM_PLAUSIBLE_SPEED = 150.0;

// The samples whose value lies within [-limit, limit]; NaN values are dropped.
QVector<Measurement> withinRange(QVector<Measurement> const& samples, double limit)
{
    QVector<Measurement> kept;
    kept.reserve(samples.size());
    for (Measurement const& sample : samples) {
        if (sample.value >= -limit && sample.value <= limit)
            kept.append(sample);
    }
    return kept;
}

// The mean of the values at the 5th and the 95th percentile.
double percentileCentre(QVector<Measurement> samples)
{
    std::sort(samples.begin(), samples.end(), measurementsLessThanByValue);
    qint64 const n = samples.size();
    return (samples.at(int(n / 20)).value + samples.at(int(n * 95 / 100)).value) * 0.5;
}

// The integral of a view placed over the metres the run drove, at a step of at least 2 m and
// at most 50000 steps: its last minus its first value, or NaN when there is none. The run's
// distance series is looked up once for all the steps (the run would look up its distance channel
// and its view again for each).
double integrateOverDistance(JyxReference<DataView> const& view, JyxReference<Run> const& run)
{
    JyxReference<DataView> const distance(
        new DistanceDataView(view, run, Unit::getSpecificUnit(Unit::METERS), DistanceSeries().of(run)));
    double const step = std::max(MINIMUM_QUALITY_STEP, distance->getMinLimitedPeriod(NaN, NaN));
    QVector<double> const values = distance->integrate(step, 0.0);
    if (values.isEmpty())
        return NaN;
    return values.last() - values.first();
}

} // namespace

bool Run::isDOPChannel(JyxReference<Channel> const& channel)
{
    if (!channel)
        return false;
    switch (channel->getType()) {
    case Channel::TYPE_POSITIONAL_DOP:
    case Channel::TYPE_HORIZONTAL_DOP:
    case Channel::TYPE_VERTICAL_DOP:
        return true;
    default:
        return false;
    }
}

bool Run::hasDOPChannels()
{
    ChannelSet const channels = getChannelsWithData();
    return std::any_of(channels.begin(), channels.end(), isDOPChannel);
}

bool Run::isAllDOPBetween(unsigned int low, unsigned int high)
{
    for (JyxReference<Channel> const& channel : getChannelsWithData()) {
        if (!isDOPChannel(channel))
            continue;
        JyxReference<Data> const data = getData(channel, false);
        if (!data)
            continue;
        if (!(data->getMaxValue(false) <= double(high)) || !(data->getMinValue(false) >= double(low)))
            return false;
    }
    return true;
}

bool Run::isAllDOPLowerThan(unsigned int x)
{
    return isAllDOPBetween(0, x);
}

bool Run::isAllDOPHigherThan(unsigned int x)
{
    return isAllDOPBetween(x, 4294967295u);
}

double Run::getMinimumViableGPSQuality(Jyx::Mode mode)
{
    switch (mode) {
    case Jyx::MODE_KART:
        return 2667.6666666666665;
    case Jyx::MODE_CAR:
        return 6667.666666666666;
    case Jyx::MODE_SPEEDWAY:
    case Jyx::MODE_IMPORT:
        return 667.6666666666666;
    default:
        return -0.33333333333333326;
    }
}

double Run::getGPSQuality()
{
    if (!timeDistanceConversionPossible())
        return 0.0;
    JyxReference<Run> const self(this);
    ChannelSet const channels = getChannelsWithData();

    if (JyxReference<Channel> const gpsDistance = channels.getFirstChannelWithType(Channel::TYPE_GPS_DISTANCE)) {
        JyxReference<DataView> const view = getDataView(gpsDistance, QColor(), true, true, true);
        if (view && MINIMUM_GPS_DISTANCE > std::abs(view->getMaxY(true) - view->getMinY(true)))
            return 0.0;
    }
    if (JyxReference<Channel> const pdop = channels.getFirstChannelWithType(Channel::TYPE_POSITIONAL_DOP)) {
        if (JyxReference<DataView> const view = getDataView(pdop, QColor(), false, true, true)) {
            JyxReference<DataView> const inverse(new InverseDataView(view, QString(), nullptr, nullptr, QColor()));
            double const integral = integrateOverDistance(inverse, self);
            if (!std::isnan(integral))
                return integral + 1.0;
        }
    }
    if (JyxReference<Channel> const satellites = channels.getFirstChannelWithType(Channel::TYPE_NUMBER_OF_SATELLITES)) {
        if (JyxReference<DataView> const view = getDataView(satellites, QColor(), false, true, true)) {
            double const integral = integrateOverDistance(view, self);
            if (!std::isnan(integral))
                return integral * SATELLITE_FACTOR + 1.0;
        }
    }
    if (channels.containsChannelsWithType(Channel::TYPE_LATITUDE)
        && channels.containsChannelsWithType(Channel::TYPE_LONGITUDE))
        return std::numeric_limits<double>::max();
    return 0.0;
}

namespace {

// Fixes between two reports of the search's progress.
constexpr int FIXES_PER_REPORT = 1 << 16;

// The fixes of the recorded coordinates that the clean-up keeps: impossible coordinates and NaN
// go first, whatever the size of the trace; then, with enough fixes, the stray ones. Works on
// its arguments only; tells `searched` (when given) the share done as it goes: the passes over the
// fixes take the most of it, the two sorts for the centre a quarter.
void keepPlausibleFixes(QVector<Measurement> const& recordedLatitudes, QVector<Measurement> const& recordedLongitudes,
    QVector<Measurement>& keptLatitudes, QVector<Measurement>& keptLongitudes,
    std::function<void(double)> const& searched)
{
    auto const tell = [&searched](double share) {
        if (searched)
            searched(share);
    };
    // Within a pass over the fixes, from one share to the next, at every FIXES_PER_REPORT-th.
    auto const tellWithin = [&tell](int k, int count, double from, double to) {
        if (k % FIXES_PER_REPORT == 0 && count > 0)
            tell(from + (to - from) * double(k) / double(count));
    };
    QVector<Measurement> const latitudes = withinRange(recordedLatitudes, 90.0);
    QVector<Measurement> const longitudes = withinRange(recordedLongitudes, 180.0);
    tell(0.1);
    if (latitudes.size() < MINIMUM_FIXES_FOR_OUTLIERS || longitudes.size() < MINIMUM_FIXES_FOR_OUTLIERS) {
        keptLatitudes = latitudes;
        keptLongitudes = longitudes;
        tell(1.0);
        return;
    }

    double const centreLatitude = percentileCentre(latitudes);
    tell(0.25);
    Location2D const centre(centreLatitude, percentileCentre(longitudes));
    tell(0.4);

    // The fixes in time order: a latitude and a longitude of one time stamp form one fix; a lone
    // coordinate is paired with the latest value of the other one (the centre's before there is
    // one). Coordinates left over once the other list is exhausted are dropped.
    struct Fix
    {
        qint64 time;
        int latitude; // index, or -1
        int longitude; // index, or -1
        Location2D position;
    };
    QVector<Fix> fixes;
    fixes.reserve(std::max(latitudes.size(), longitudes.size()));
    {
        int i = 0;
        int j = 0;
        double lastLatitude = centre.latitude;
        double lastLongitude = centre.longitude;
        while (i < latitudes.size() && j < longitudes.size()) {
            tellWithin(i + j, latitudes.size() + longitudes.size(), 0.4, 0.55);
            Measurement const& a = latitudes.at(i);
            Measurement const& b = longitudes.at(j);
            if (a.time < b.time) {
                fixes.append({a.time, i++, -1, Location2D(a.value, lastLongitude)});
                lastLatitude = a.value;
            } else if (b.time < a.time) {
                fixes.append({b.time, -1, j++, Location2D(lastLatitude, b.value)});
                lastLongitude = b.value;
            } else {
                fixes.append({a.time, i++, j++, Location2D(a.value, b.value)});
                lastLatitude = a.value;
                lastLongitude = b.value;
            }
        }
    }

    // A fix near the centre stays. A fix beyond the radius stays only when the vehicle could
    // have got there from the nearest kept fix before it (after it, for the fixes before the
    // first fix near the centre): a long circuit keeps its far ends, a stray fix goes.
    QVector<bool> keep(fixes.size(), false);
    int anchor = -1;
    for (int k = 0; k < fixes.size(); ++k) {
        tellWithin(k, fixes.size(), 0.55, 0.75);
        keep[k] = fixes.at(k).position.distanceTo(centre) < OUTLIER_RADIUS;
        if (keep.at(k) && anchor < 0)
            anchor = k;
    }
    auto reachable = [](Fix const& from, Fix const& to) {
        double const seconds = std::max(1.0, std::abs(double(to.time - from.time)) / double(TD_ONE_SECOND));
        return from.position.distanceTo(to.position) <= MAXIMUM_PLAUSIBLE_SPEED * seconds;
    };
    if (anchor >= 0) {
        int reference = anchor;
        for (int k = anchor + 1; k < fixes.size(); ++k) {
            tellWithin(k, fixes.size(), 0.75, 0.9);
            if (!keep.at(k))
                keep[k] = reachable(fixes.at(reference), fixes.at(k));
            if (keep.at(k))
                reference = k;
        }
        reference = anchor;
        for (int k = anchor - 1; k >= 0; --k) {
            if (!keep.at(k))
                keep[k] = reachable(fixes.at(reference), fixes.at(k));
            if (keep.at(k))
                reference = k;
        }
    }

    tell(0.9);
    keptLatitudes.clear();
    keptLongitudes.clear();
    keptLatitudes.reserve(latitudes.size());
    keptLongitudes.reserve(longitudes.size());
    for (int k = 0; k < fixes.size(); ++k) {
        if (!keep.at(k))
            continue;
        if (fixes.at(k).latitude >= 0)
            keptLatitudes.append(latitudes.at(fixes.at(k).latitude));
        if (fixes.at(k).longitude >= 0)
            keptLongitudes.append(longitudes.at(fixes.at(k).longitude));
    }
    tell(1.0);
}

} // namespace

void Run::cleanGPS(
    std::function<void(std::function<void()> const&)> const& compute, std::function<void(double)> const& searched)
{
    ChannelSet const channels = getChannelsWithData();
    JyxReference<Channel> const latitudeChannel = channels.getFirstChannelWithType(Channel::TYPE_LATITUDE);
    JyxReference<Channel> const longitudeChannel = channels.getFirstChannelWithType(Channel::TYPE_LONGITUDE);
    if (!latitudeChannel || !longitudeChannel)
        return;
    JyxReference<Data> const latitudeData = getData(latitudeChannel, false);
    JyxReference<Data> const longitudeData = getData(longitudeChannel, false);
    if (!latitudeData || !longitudeData)
        return;

    QVector<Measurement> const recordedLatitudes = latitudeData->getRawValues();
    QVector<Measurement> const recordedLongitudes = longitudeData->getRawValues();
    QVector<Measurement> keptLatitudes;
    QVector<Measurement> keptLongitudes;
    // The work touches the copies above only: a caller may run it on another thread.
    auto const work = [&] {
        keepPlausibleFixes(recordedLatitudes, recordedLongitudes, keptLatitudes, keptLongitudes, searched);
    };
    if (compute)
        compute(work);
    else
        work();

    // Both series are written in one transaction of the store, and only when they change: a
    // failure never leaves one coordinate cleaned and the other not.
    bool const latitudesChange = keptLatitudes.size() != latitudeData->count();
    bool const longitudesChange = keptLongitudes.size() != longitudeData->count();
    if (!latitudesChange && !longitudesChange)
        return;
    inStoreTransaction(getStore(), "cleanGPS", [&] {
        if (latitudesChange)
            latitudeData->setRawValues(keptLatitudes);
        if (longitudesChange)
            longitudeData->setRawValues(keptLongitudes);
    });
}

Location2D Run::getGPSMidpoint()
{
    ChannelSet const channels = getChannelsWithData();
    JyxReference<Channel> const latitudeChannel = channels.getFirstChannelWithType(Channel::TYPE_LATITUDE);
    JyxReference<Channel> const longitudeChannel = channels.getFirstChannelWithType(Channel::TYPE_LONGITUDE);
    if (!latitudeChannel || !longitudeChannel)
        return Location2D();
    JyxReference<Data> const latitude = getData(latitudeChannel, false);
    JyxReference<Data> const longitude = getData(longitudeChannel, false);
    if (!latitude || !longitude)
        return Location2D();
    return Location2D(latitude->getAvgValue(), longitude->getAvgValue());
}

Location2D Run::getAverageLocation(Location2D const& point)
{
    // Each pass strictly after the one before: a pass time refined to before the time asked
    // from is asked again for the pass after it, so the walk always moves forward.
    QList<qint64> times;
    qint64 t = getTimeAt(point, 0, 0);
    while (t != TD_INVALID) {
        times.append(t);
        qint64 next = TD_INVALID;
        for (int skip = 1;; ++skip) {
            next = getTimeAt(point, t, skip);
            if (next == TD_INVALID || next > t)
                break;
        }
        t = next;
    }
    if (times.isEmpty())
        return Location2D(NaN, NaN);
    double latitude = 0.0;
    double longitude = 0.0;
    for (qint64 const time : qAsConst(times)) {
        Location2D const location = getLocationAt(time, TD_ONE_MSECOND);
        latitude += location.latitude;
        longitude += location.longitude;
    }
    return Location2D(latitude / times.size(), longitude / times.size());
}
