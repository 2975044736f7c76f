/*
 * Simulates a car's drive from a seed, then writes it out twice: as a video clip that carries the
 * engine's sound and as a package of logged speeds. The constructor steps through a small driving
 * model and fills parallel arrays on one time grid, which the accessors then look up by data time.
 * Both outputs sample the same drive object, so they agree except for the chosen offset between
 * their clocks. The clip is written first, and the store is opened only once that has succeeded.
 */
#include "AutosyncExamples.h"

#include "MediaClipWriter.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxPackageWriter.h"
#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "model/values/Units.h"
#include "store/engine/SqliteStore.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <random>

namespace pellwick::test {

namespace {

constexpr double STEP = 0.001;
// Engine frequency per m/s in each gear, and where the gears change.
constexpr double GEARS[] = {13.0, 8.1, 5.1};
constexpr int GEAR_COUNT = 3;
// The two limits lie far enough apart that a shift never triggers the opposite one. Leaving first
// gear at 220 Hz (16.9 m/s) lands at about 137 Hz in second, above 115; dropping out of third at
// 115 Hz (22.5 m/s) lands at about 183 Hz, below 220.
constexpr double SHIFT_UP_HZ = 220.0;
constexpr double SHIFT_DOWN_HZ = 115.0;
constexpr int HARMONICS = 10;
constexpr double LOGGER_PERIOD = 0.1;

// Uniform in [-1, 1] from a sample number and the seed (the same every time).
double whiteNoise(unsigned seed, qint64 sample)
{
    // Unsigned arithmetic wraps by definition, so negative sample numbers are fine here.
    quint64 z = quint64(sample) * 0x9E3779B97F4A7C15ULL + quint64(seed) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly; divided by 2^52 they span 0 to just under 2.
    return double(z >> 11) / double(1ULL << 52) - 1.0;
}

// The phases run in this order and start over; cruising is skipped on about seven straights in
// ten.
enum class Phase {
    Accelerating,
    Cruising,
    Braking,
    Cornering,
};

} // namespace

SyntheticDrive::SyntheticDrive(unsigned seed, double from, double to)
    : m_seed(seed)
    , m_from(from)
{
    // Every random choice draws from this one generator in turn, so an added or reordered draw
    // changes the rest of the drive for every seed.
    std::mt19937 random(seed);
    auto uniform = [&random](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    // With the default spec the drive spans -38.5 to 156 s, about 194,500 steps. The extra points
    // keep the end time itself on the grid.
    int const points = int(std::ceil((to - from) / STEP)) + 2;
    m_speed.resize(size_t(points));
    m_acceleration.resize(size_t(points));
    m_throttle.resize(size_t(points));
    m_frequency.resize(size_t(points));
    m_phase.resize(size_t(points));

    double v = uniform(12.0, 20.0);
    Phase phase = Phase::Accelerating;
    double top = uniform(26.0, 40.0);
    double corner = 0.0;
    double braking = 0.0;
    double left = 0.0;
    double throttle = 0.5;
    int gear = 0;
    double turns = 0.0;
    for (int i = 0; i < points; ++i) {
        double a = 0.0;
        double wanted = 0.0;
        switch (phase) {
        case Phase::Accelerating:
            // The pull fades with speed but is still about 0.7 m/s^2 at 40, the highest top speed
            // drawn, so this phase always ends.
            a = 5.5 * (1.0 - v / 46.0);
            wanted = 1.0;
            if (v >= top) {
                // A corner is at least 8 m/s slower than the straight before it. The range cannot
                // be empty, since top is never below 20: that gives corners of 8 to 12 m/s.
                corner = uniform(8.0, std::min(18.0, top - 8.0));
                braking = uniform(6.0, 9.0);
                if (uniform(0.0, 1.0) < 0.3) {
                    phase = Phase::Cruising;
                    left = uniform(0.5, 2.5);
                } else {
                    phase = Phase::Braking;
                }
            }
            break;
        case Phase::Cruising:
            wanted = 0.5;
            left -= STEP;
            if (left <= 0.0)
                phase = Phase::Braking;
            break;
        case Phase::Braking:
            a = -braking;
            if (v <= corner) {
                phase = Phase::Cornering;
                left = uniform(1.5, 4.5);
            }
            break;
        case Phase::Cornering:
            wanted = 0.3;
            left -= STEP;
            if (left <= 0.0) {
                phase = Phase::Accelerating;
                top = uniform(std::max(20.0, v + 8.0), 40.0);
            }
            break;
        }
        // The throttle follows the driver's foot within about 50 ms.
        throttle += (wanted - throttle) * (STEP / 0.05);
        double frequency = v * GEARS[gear];
        if (frequency > SHIFT_UP_HZ && gear + 1 < GEAR_COUNT)
            ++gear;
        else if (frequency < SHIFT_DOWN_HZ && gear > 0)
            --gear;
        // Computed again because the gear may have just changed.
        frequency = v * GEARS[gear];
        m_speed[size_t(i)] = float(v);
        m_acceleration[size_t(i)] = float(a);
        m_throttle[size_t(i)] = float(throttle);
        m_frequency[size_t(i)] = float(frequency);
        // Stored before this step's turns are added, so it is the phase at the start of the step.
        // Summing the frequency keeps the sound's phase continuous across gear shifts.
        m_phase[size_t(i)] = turns;
        turns += frequency * STEP;
        v = std::max(8.0, std::min(40.0, v + a * STEP));
    }
}

int SyntheticDrive::index(double dataTime) const
{
    int const last = int(m_speed.size()) - 1;
    // Takes the grid point at or before the time; times outside the drive get the first or last
    // point.
    return std::max(0, std::min(last, int(std::floor((dataTime - m_from) / STEP))));
}

double SyntheticDrive::speed(double dataTime) const
{
    return m_speed[size_t(index(dataTime))];
}

double SyntheticDrive::acceleration(double dataTime) const
{
    return m_acceleration[size_t(index(dataTime))];
}

double SyntheticDrive::sound(double dataTime) const
{
    int const i = index(dataTime);
    double const throttle = m_throttle[size_t(i)];
    // Carries the phase on from the grid point, as an audio sample rate of 48 kHz puts 48 samples
    // in each step.
    double const turns = m_phase[size_t(i)] + m_frequency[size_t(i)] * (dataTime - (m_from + i * STEP));
    // Whole turns can be dropped because each harmonic is a whole multiple of the angle.
    double const angle = 2.0 * M_PI * (turns - std::floor(turns));
    // Brighter on the throttle: the harmonics fall off more slowly.
    double const falloff = 1.3 - 0.6 * throttle;
    double sum = 0.0;
    double power = 0.0;
    for (int h = 1; h <= HARMONICS; ++h) {
        double const amplitude = std::pow(double(h), -falloff);
        sum += amplitude * std::sin(h * angle + 0.7 * h * h);
        power += amplitude * amplitude;
    }
    double const loudness = 0.10 + 0.22 * throttle;
    double const v = m_speed[size_t(i)] / 40.0;
    double const noise = (0.015 + 0.06 * v * v) * whiteNoise(m_seed, qint64(std::llround(dataTime * 48000.0)));
    // Dividing by the root of the summed squares makes the level depend on loudness alone, not on
    // how fast the harmonics fall off.
    return std::max(-1.0, std::min(1.0, loudness * sum / std::sqrt(power) + noise));
}

QString labelledLine(QString const& video, QString const& data, double offset)
{
    // 17 significant digits let the offset be read back as exactly the same double.
    return QStringLiteral("%1\t%2\t%3").arg(video, data, QString::number(offset, 'g', 17));
}

QString writeSyntheticExample(QString const& folder, QString const& name, SyntheticExampleSpec const& spec,
                              SyntheticExample* written)
{
    // Video time 0 is data time -offset. The second added at either end keeps lookups away from
    // the clamped ends of the grid.
    double const from = std::min(-spec.offset, spec.runStart) - 1.0;
    double const to = std::max(spec.videoSeconds - spec.offset, spec.runStart + spec.runSeconds) + 1.0;
    SyntheticDrive const drive(spec.seed, from, to);

    QDir const dir(folder);
    SyntheticExample example;
    example.video = dir.filePath(name + QStringLiteral(".mp4"));
    example.package = dir.filePath(name + QStringLiteral(".jyx"));
    example.offset = spec.offset;

    ClipSpec clip;
    clip.seconds = spec.videoSeconds;
    clip.sampleRate = spec.sampleRate;
    clip.channels = 1;
    // Holds references to the drive and the spec, so the clip's signal must not be called after
    // this function returns.
    clip.signal = [&drive, &spec](double videoTime) { return drive.sound(videoTime - spec.offset); };
    QString const error = writeClip(example.video, clip);
    if (!error.isEmpty())
        return error;

    installLoggerChannelTables();
    JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
    try {
        JyxReference<Channel> const channel = store->getChannelByType(Channel::TYPE_GPS_SPEED);
        Unit const* metresPerSecond = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
        QList<JyxReference<JyxExportableObject>> runs;
        for (int r = 0; r < spec.runs + spec.foreignRuns; ++r) {
            JyxReference<Run> const run = store->newRun();
            run->setName(QStringLiteral("Synthetic %1").arg(spec.seed));
            if (r >= spec.runs)
                run->setParserType(ParserType(31));
            run->setStartTime(QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC));
            QVector<Measurement> values;
            // Counts both ends: 150 s at 0.1 s gives 1501 samples, the last at 155 s with the
            // default start.
            int const samples = int(std::floor(spec.runSeconds / LOGGER_PERIOD)) + 1;
            for (int k = 0; k < samples; ++k) {
                double const t = spec.runStart + k * LOGGER_PERIOD;
                values.append(Measurement(qint64(std::llround(t * double(TD_ONE_SECOND))),
                                          metresPerSecond->convertTo(channel->getUnit(), drive.speed(t))));
            }
            run->newData(channel, false)->setRawValues(values);
            // The single lap's split is the run's end on the samples' clock (5 + 150 = 155 s by
            // default), not the run's length.
            run->newLaps(1).first()->setSplitTimes(
                {qint64(std::llround((spec.runStart + spec.runSeconds) * double(TD_ONE_SECOND)))});
            runs.append(JyxReference<JyxExportableObject>(run));
        }
        JyxPackageWriter::writeFile(example.package, runs);
    } catch (Exception const& e) {
        store->close();
        return e.getMessage();
    }
    store->close();
    // Filled in only on success; after an error the caller's struct is unchanged, though the clip
    // may already be on disk.
    if (written)
        *written = example;
    return QString();
}

} // namespace pellwick::test
