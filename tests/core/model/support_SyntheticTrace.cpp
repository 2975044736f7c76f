/*
 * Turns the ellipse into the latitude, longitude and distance series of a run. Data flows one way:
 * makeRun calls sample, which asks positionAt, and through it pointAt, for the true place at each
 * sample time, and addSeries stores the results as channel data. Times are seconds up to the point
 * where a Measurement is built, which takes whole nanoseconds.
 */
#include "support_SyntheticTrace.h"

#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "model/values/Location2D.h"

#include <cmath>
#include <random>

namespace pellwick::test {

namespace {
constexpr double METRES_PER_DEGREE = Location2D::METRES_PER_DEGREE;
} // namespace

Location2D SyntheticTrace::pointAt(double fraction, double offset) const
{
    // Fractions outside 0 to 1 need no wrapping here. With the defaults, time 0 is fraction (0 -
    // 10) / 40 = -0.25, a quarter lap before the start/finish point, at the southern end.
    double const angle = 2.0 * M_PI * fraction;
    // The outward normal of the ellipse at the angle.
    double const normalEast = semiMinor * std::cos(angle);
    double const normalNorth = semiMajor * std::sin(angle);
    double const length = std::hypot(normalEast, normalNorth);
    double const east = semiMajor * std::cos(angle) + offset * normalEast / length;
    double const north = semiMinor * std::sin(angle) + offset * normalNorth / length;
    // A degree of longitude shrinks with the cosine of the latitude, so the same metres give more
    // degrees east than north.
    return Location2D(centre.latitude + north / METRES_PER_DEGREE,
        centre.longitude + east / (METRES_PER_DEGREE * std::cos(centre.latitude * M_PI / 180.0)));
}

Location2D SyntheticTrace::positionAt(double seconds) const
{
    return pointAt((seconds - leadIn) / lapTime);
}

QList<double> SyntheticTrace::passTimes(double fraction) const
{
    QList<double> times;
    double f = fraction - std::floor(fraction);
    // Starts one lap early to catch a pass within the lead-in. With the defaults, fraction 0.75
    // begins at 10 - 0.25 * 40 = 0 s, which counts, while fraction 0 begins at -30 s, which is
    // skipped.
    for (double t = leadIn + (f - 1.0) * lapTime; t <= duration(); t += lapTime) {
        if (t >= 0.0)
            times.append(t);
    }
    return times;
}

SyntheticTrace::Samples SyntheticTrace::sample() const
{
    Samples samples;
    std::mt19937 random(seed);
    // The distribution requires a positive deviation; the 1.0 is never drawn from when noise is 0.
    std::normal_distribution<double> gauss(0.0, noise > 0.0 ? noise : 1.0);
    int const count = int(duration() * rate) + 1;
    double travelled = 0.0;
    Location2D previous = positionAt(0.0);
    for (int i = 0; i < count; ++i) {
        double const t = i / rate;
        Location2D const truth = positionAt(t);
        travelled += previous.distanceTo(truth);
        previous = truth;
        qint64 const time = qint64(std::llround(t * double(TD_ONE_SECOND)));
        samples.distance.append(Measurement(time, travelled));
        bool dropped = false;
        for (QPair<double, double> const& gap : dropouts)
            dropped = dropped || (t >= gap.first && t < gap.second);
        // A dropped sample draws no random numbers, so adding a dropout shifts the noise of the
        // fixes after it.
        if (dropped)
            continue;
        Location2D fix = truth;
        if (noise > 0.0) {
            fix.latitude += gauss(random) / METRES_PER_DEGREE;
            fix.longitude += gauss(random) / (METRES_PER_DEGREE * std::cos(centre.latitude * M_PI / 180.0));
        }
        for (QPair<double, Location2D> const& stray : strayFixes) {
            // Half a sample step to either side, 0.05 s at 10 Hz. The stray fix replaces the noisy
            // one entirely.
            if (std::abs(stray.first - t) < 0.5 / rate)
                fix = stray.second;
        }
        samples.latitude.append(Measurement(time, fix.latitude));
        samples.longitude.append(Measurement(time, fix.longitude));
    }
    return samples;
}

void addSeries(JyxReference<Run> const& run, Channel::Type type, QVector<Measurement> const& samples)
{
    JyxReference<Data> const data = run->newData(run->getStore()->getChannelByType(type), false);
    data->setRawValues(samples);
}

QVector<Measurement> constantSeries(double value, int count, double step)
{
    QVector<Measurement> samples;
    for (int i = 0; i < count; ++i)
        samples.append(Measurement(qint64(std::llround(i * step * double(TD_ONE_SECOND))), value));
    return samples;
}

JyxReference<Run> SyntheticTrace::makeRun(
    JyxReference<Store> const& store, bool withDistance, JyxReference<TrackLayout> const& layout) const
{
    JyxReference<Run> const run = store->newRun();
    run->setTrackLayout(layout);
    Samples const samples = sample();
    addSeries(run, Channel::TYPE_LATITUDE, samples.latitude);
    addSeries(run, Channel::TYPE_LONGITUDE, samples.longitude);
    if (withDistance)
        addSeries(run, Channel::TYPE_GPS_DISTANCE, samples.distance);
    return run;
}

} // namespace pellwick::test
