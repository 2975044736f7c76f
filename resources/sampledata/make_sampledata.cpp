// Builds the sample session that a new store receives: three laps of a made-up circuit with GPS
// and the usual channels, then half an in lap at falling speed, written with the program's own
// package writer. The samples run on past the last line crossing, as a logger's do, so that the
// third lap ends between two samples like the others. Run at build time; the output is
// deterministic (fixed clock values, no randomness).
//
//   pellwick_make_sampledata <output.jyx>

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxPackageWriter.h"
#include "model/channels/Channel.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "model/values/Units.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double CENTRE_LATITUDE = 47.1093;
constexpr double CENTRE_LONGITUDE = 9.4127;
constexpr double METRES_PER_DEGREE = 111320.0;
constexpr double RADIUS = 170.0; // metres
constexpr int LAPS = 3;
constexpr double RATE = 10.0; // samples per second
constexpr qint64 STEP = qint64(TD_ONE_SECOND / RATE);
QDateTime const CREATED = QDateTime::fromMSecsSinceEpoch(1717225200000LL, Qt::UTC); // 2024-06-01 07:00
QDateTime const STARTED = QDateTime::fromMSecsSinceEpoch(1717236000000LL, Qt::UTC); // 10:00

// The circuit's centre line: a lobed loop of about 1.2 km, in metres east and north of the centre.
void position(double theta, double& east, double& north)
{
    double const r = RADIUS * (1.0 + 0.28 * std::cos(2.0 * theta) + 0.12 * std::sin(3.0 * theta));
    east = 1.6 * r * std::cos(theta);
    north = r * std::sin(theta);
}

Location2D toLocation(double east, double north)
{
    double const latitude = CENTRE_LATITUDE + north / METRES_PER_DEGREE;
    double const longitude = CENTRE_LONGITUDE + east / (METRES_PER_DEGREE * std::cos(CENTRE_LATITUDE * PI / 180.0));
    return Location2D(latitude, longitude);
}

Location2D locationAt(double theta)
{
    double east = 0.0;
    double north = 0.0;
    position(theta, east, north);
    return toLocation(east, north);
}

// Speed along the loop in m/s: slow in the four corners, each lap a little quicker; over the in
// lap after the last one it falls off to 60 %, beginning at the line without a jump.
double speedAt(double theta, int lap)
{
    double const racing = (19.0 + 8.0 * std::cos(4.0 * theta + 0.4)) * (1.0 + 0.015 * std::min(lap, LAPS - 1));
    double const intoInLap = theta - 2.0 * PI * LAPS;
    return intoInLap > 0.0 ? racing * (1.0 - 0.4 * std::min(1.0, intoInLap / PI)) : racing;
}

struct Sample
{
    double theta;
    double east;
    double north;
    double speed;
    double lateral; // g
};

int run(QString const& output)
{
    installLoggerChannelTables();
    JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
    struct Closer
    {
        JyxReference<SqliteStore> store;
        ~Closer() { store->close(); }
    } const closer{store};

    // Drive the loop: integrate the position angle at the sample rate, the laps and then the in
    // lap up to the split, where the recording stops.
    QList<Sample> samples;
    QList<qint64> crossings; // times of the start/finish and split lines of the laps, in order
    double theta = 0.0;
    for (qint64 index = 0;; ++index) {
        int const lap = int(theta / (2.0 * PI));
        if (theta >= 2.0 * PI * LAPS + PI)
            break;
        Sample s;
        s.theta = theta;
        position(theta, s.east, s.north);
        s.speed = speedAt(theta, lap);
        double e1 = 0.0;
        double n1 = 0.0;
        double e2 = 0.0;
        double n2 = 0.0;
        double const d = 1e-3;
        position(theta - d, e1, n1);
        position(theta + d, e2, n2);
        double const heading1 = std::atan2(s.north - n1, s.east - e1);
        double const heading2 = std::atan2(n2 - s.north, e2 - s.east);
        double turn = heading2 - heading1;
        turn = std::remainder(turn, 2.0 * PI);
        double const ds = std::hypot(e2 - e1, n2 - n1);
        s.lateral = s.speed * s.speed * (turn / ds) / 9.81;
        samples.append(s);
        double const next = theta + s.speed / RATE / (ds / (2.0 * d));
        // Crossings of the split (half a lap) and of the line, placed by interpolation.
        for (double mark : {PI * (2 * lap + 1), 2.0 * PI * (lap + 1)}) {
            if (lap < LAPS && theta < mark && next >= mark)
                crossings.append(index * STEP + qint64((mark - theta) / (next - theta) * STEP));
        }
        theta = next;
    }

    JyxReference<Track> const track = store->newTrack();
    track->setName(QStringLiteral("Kestrel Valley Raceway"));
    track->setLocation(locationAt(0.0));
    track->setCountry(QLocale::AnyCountry);
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(QStringLiteral("Kestrel Valley Full"));
    layout->setType(TrackLayout::Type(1));
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setSplitPoints({locationAt(0.0), locationAt(PI)});
    LocationList shape;
    for (int i = 0; i < 72; ++i)
        shape.append(locationAt(2.0 * PI * i / 72.0));
    layout->setShape(shape);

    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(QStringLiteral("Sample Driver"));
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(QStringLiteral("Sample Kart"));

    JyxReference<Run> const session = store->newRun();
    session->setName(QStringLiteral("sampledata1"));
    session->setStartTime(STARTED);
    session->setTrackLayout(layout);
    session->setDriver(driver);
    session->setVehicle(vehicle);
    session->setNotes(QStringLiteral("A made-up session to try the analysis views with."));
    session->setParserType(PARSER_TYPE_JYX);

    auto series = [&](Channel::Type type, auto&& value) {
        JyxReference<Channel> const channel = store->getChannelByType(type);
        if (!channel)
            throw Exception(QStringLiteral("The store has no channel of type %1.").arg(int(type)));
        QVector<Measurement> values;
        values.reserve(samples.size());
        for (int i = 0; i < samples.size(); ++i)
            values.append(Measurement(i * STEP, value(samples[i], i)));
        JyxReference<Data> const data = session->newData(channel, false);
        data->setRawValues(values);
        return data;
    };
    Unit const* const metresPerSecond = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    Unit const* const gravity = Unit::getSpecificUnit(Unit::GRAVITY);
    Unit const* const celsius = Unit::getSpecificUnit(Unit::CELSIUS);
    auto inStorageUnit = [](Channel::Type type, Unit const* from, double value) {
        Unit const* const to = Channel::getUnitByType(type);
        return to ? from->convertTo(to, value) : value;
    };
    series(Channel::TYPE_LATITUDE, [&](Sample const& s, int) { return toLocation(s.east, s.north).latitude; });
    series(Channel::TYPE_LONGITUDE, [&](Sample const& s, int) { return toLocation(s.east, s.north).longitude; });
    series(Channel::TYPE_GPS_SPEED,
        [&](Sample const& s, int) { return inStorageUnit(Channel::TYPE_GPS_SPEED, metresPerSecond, s.speed); });
    series(Channel::TYPE_RPM, [&](Sample const& s, int) { return std::round(4200.0 + 410.0 * s.speed); });
    series(Channel::TYPE_LATERAL_ACCELERATION, [&](Sample const& s, int) {
        return inStorageUnit(Channel::TYPE_LATERAL_ACCELERATION, gravity, std::round(s.lateral * 100.0) / 100.0);
    });
    series(Channel::TYPE_WATER_TEMPERATURE, [&](Sample const&, int i) {
        double const warm = 52.0 + 0.04 * i;
        return inStorageUnit(Channel::TYPE_WATER_TEMPERATURE, celsius, std::round(std::min(warm, 68.0) * 10.0) / 10.0);
    });

    if (crossings.size() != 2 * LAPS)
        throw Exception(QStringLiteral("The laps cross %1 lines instead of %2.").arg(crossings.size()).arg(2 * LAPS));
    LapList const laps = session->newLaps(LAPS + 1);
    qint64 previous = 0;
    for (int lap = 0; lap < LAPS; ++lap) {
        qint64 const split = crossings[2 * lap];
        qint64 const line = crossings[2 * lap + 1];
        laps[lap]->setSplitTimes({split - previous, line - split});
        laps[lap]->setIsFullLap(true);
        previous = line;
    }
    // The in lap runs from the line to the last sample.
    JyxReference<Lap> const inLap = laps[LAPS];
    inLap->setSplitTimes({(samples.size() - 1) * STEP - previous});
    inLap->setLapType(Lap::IN_LAP);
    inLap->setHidden(true);
    inLap->setIsFullLap(false);

    // Clock values last: every setter stamps the time of its change.
    auto stamp = [](auto const& object) {
        object->setCreatedOn(CREATED);
        object->setUpdatedOn(CREATED);
    };
    for (JyxReference<Channel> const& channel : session->getChannelsWithData())
        stamp(JyxReference<SqliteData>(session->getData(channel, false)));
    stamp(track);
    stamp(layout);
    stamp(driver);
    stamp(vehicle);
    stamp(session);

    QDir().mkpath(QFileInfo(output).absolutePath());
    JyxPackageWriter::writeFile(output, {JyxReference<JyxExportableObject>(session)});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.jyx>\n", argv[0]);
        return 2;
    }
    try {
        return run(QString::fromLocal8Bit(argv[1]));
    } catch (Exception const& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.getMessage()));
        return 1;
    }
}
