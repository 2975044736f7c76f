// Assetto Corsa telemetry files of the system's own plug-in, written by hand: the simulator's
// values converted, laps from the restarting time, and the positions walked from the start/finish
// point of the matching track layout.

#include "support_CSVFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AssettoCorsaCSVParser.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace pellwick::test;

namespace {

// Metres. The walk tests compare degrees to 1e-9, about a tenth of a millimetre on the ground, so
// this radius has to agree with the one behind the parser's steps.
constexpr double EARTH_RADIUS = 6371000.0;
constexpr double PI = 3.141592653589793;

// The empty line ends the metadata, so a test appends its column names straight after it. The
// track name is what layout ids are matched against.
QByteArray const HEAD = "Format,Assetto Corsa CSV File\n"
                        "track,monza\n"
                        "carModel,ks_car\n"
                        "playerName,Bob\n"
                        "\n";

// Latitude degrees of a distance north.
double north(double metres)
{
    // The arc as an angle in radians, turned to degrees: 10 m give about 0.00009 degrees. A
    // negative distance goes south.
    return metres / EARTH_RADIUS * 180.0 / PI;
}

class AssettoCorsaCSV : public CSVFiles
{
protected:
    void SetUp() override { installLoggerChannelTables(); }
    void TearDown() override
    {
        // Null in tests that never call layout().
        if (m_layouts)
            m_layouts->close();
    }

    // A layout of its own track with a start/finish point and a starting angle in degrees.
    JyxReference<TrackLayout> layout(QString const& thirdPartyId, Location2D const& start, double angle)
    {
        // Made at the first call and shared by later ones, so that TearDown closes the layouts of
        // a test together.
        if (!m_layouts)
            m_layouts = JyxReference<Store>(new MemoryStore);
        JyxReference<TrackLayout> const layout = m_layouts->newTrack()->newTrackLayout();
        layout->setThirdPartyId(thirdPartyId);
        layout->setStartingPointAngle(angle);
        layout->setSplitPoints({start});
        return layout;
    }

    InMemory<AssettoCorsaCSVParser> parser;
    JyxReference<Store> m_layouts;
};

// Six samples over three laps (time and distance restart with every completed lap), heading
// north throughout.
QByteArray const LAPS = "iCurrentTime,distanceTraveled,heading,completedLaps,carCoordinates x,carCoordinates z,"
                        "numberOfTyresOut\n"
                        "s,m,rad,,,,\n"
                        "\n"
                        "0,0,-3.141592653589793,0,0,0,0\n"
                        "1,10,-3.141592653589793,0,0,0,0\n"
                        "2,20,-3.141592653589793,0,0,0,0\n"
                        "0.5,0,-3.141592653589793,1,0,0,0\n"
                        "1.5,10,-3.141592653589793,1,0,0,0\n"
                        "0.5,0,-3.141592653589793,2,0,0,0\n";

// The units row names a unit for the distance alone, so the conversions checked here do not hang
// on a unit in the file.
TEST_F(AssettoCorsaCSV, SimulatorValuesAreConverted)
{
    auto const parsed = parseText(parser,
        HEAD
            + "iCurrentTime,heading,gear,accG lat,steerAngle,distanceTraveled,completedLaps\n"
              ",,,,,m,\n\n"
              "0,-3.141592653589793,1,0.5,1,0,0\n"
              "1,0,2,-1,0,5,0\n"
              "2,3.141592653589793,3,0,0,10,0\n");
    // Radians become degrees and are shifted by 180: -pi gives 0, 0 gives 180 and pi gives 360,
    // which is not wrapped back to 0.
    QList<double> const heading = parsed->values(Channel::TYPE_HEADING);
    ASSERT_EQ(heading.size(), 3);
    EXPECT_NEAR(heading.at(0), 0.0, 1e-9);
    EXPECT_NEAR(heading.at(1), 180.0, 1e-9);
    EXPECT_NEAR(heading.at(2), 360.0, 1e-9);
    // Gears are stored one lower than the file has them: 1, 2, 3 become 0, 1, 2.
    EXPECT_EQ(parsed->values(Channel::TYPE_GEAR), (QList<double>{0, 1, 2}));
    // The sign is turned round: 0.5 becomes -0.5. The sign of a zero does not matter, as -0 and 0
    // compare equal.
    EXPECT_EQ(parsed->values(Channel::TYPE_LATERAL_ACCELERATION), (QList<double>{-0.5, 1, -0}));
    // One radian, 180 / pi degrees; unlike the heading, the steering angle is not shifted.
    EXPECT_NEAR(parsed->values(Channel::TYPE_STEERING_ANGLE).first(), 57.29577951308232, 1e-9);
    EXPECT_EQ(parsed->run->getTrackLayoutName(), "monza");
    // Without position columns the walk stores nothing, and nothing fails.
    EXPECT_FALSE(parsed->run->getChannelsWithData().containsChannelsWithType(Channel::TYPE_LATITUDE));
    EXPECT_FALSE(parsed->run->getChannelsWithData().containsChannelsWithType(Channel::TYPE_LONGITUDE));
}

TEST_F(AssettoCorsaCSV, LapsAndTheWalkFromTheStartPoint)
{
    // A single layout is taken although its id is not the file's track. Its angle of 0 leaves the
    // heading north.
    auto const parsed = parse(parser, write(HEAD + LAPS), {}, {layout("whatever", Location2D(45.0, 7.0), 0.0)});
    // Laps close where the time falls; the closing row keeps its own time.
    EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{2 * SEC}, {1500 * MS}, {500 * MS}}));
    // Each time is the sum of the laps already closed plus the row's own time: the fourth row is 2
    // s + 0.5 s, the last one 2 s + 1.5 s + 0.5 s.
    EXPECT_EQ(parsed->times(Channel::TYPE_GPS_DISTANCE),
        (QList<qint64>{0, SEC, 2 * SEC, 2500 * MS, 3500 * MS, 4 * SEC}));
    // Distances are stored as the file gives them, not continued over laps.
    EXPECT_EQ(parsed->values(Channel::TYPE_GPS_DISTANCE), (QList<double>{0, 10, 20, 0, 10, 0}));

    // Lap numbers 0,0,0,1,1,2 mark samples 2 and 4: samples 1 and 3 sit on the start point,
    // sample 0 is walked backwards from it.
    QList<double> const expected{
        45.0 + north(-10), 45.0, 45.0 + north(10), 45.0, 45.0 + north(10), 45.0 + north(0)};
    // The file has 0 in both coordinate columns, so values near 45 and 7 can come only from the
    // walk. Each expected offset is the sample's distance less that of the sample on the start
    // point: 0 - 10 for sample 0, 20 - 10 for sample 2, 10 - 0 for sample 4.
    QVector<Measurement> const latitudes = parsed->samples(Channel::TYPE_LATITUDE);
    QVector<Measurement> const longitudes = parsed->samples(Channel::TYPE_LONGITUDE);
    // Stops the test here on a wrong size, since the loop below reads six entries by index.
    ASSERT_EQ(latitudes.size(), 6);
    ASSERT_EQ(longitudes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(latitudes.at(i).value, expected.at(i), 1e-9) << i;
        EXPECT_NEAR(longitudes.at(i).value, 7.0, 1e-9) << i;
    }
    // The walk replaces the values but keeps the times: 0.5 s into the lap after the first one of
    // 2 s.
    EXPECT_EQ(latitudes.at(3).time, 2500 * MS);
}

TEST_F(AssettoCorsaCSV, WalkStartsAtTheMatchingLayout)
{
    // Where the walk begins when no layout is found. Other tests here compare with the same
    // latitude, so the value must change in all of them together.
    Location2D const defaultStart(36.586472, -121.756639);
    struct Case
    {
        char const* name;
        QList<JyxReference<TrackLayout>> layouts;
        Location2D start;
        // Whether the second lap's first step goes east (a layout turned by 90 degrees).
        bool east;
    };
    // With one layout the id is not looked at; with several it must equal the file's "monza", in
    // upper or lower case. The layouts of the "no match" case are turned by 90 degrees, yet the
    // walk goes north: a layout that was not chosen lends neither its point nor its angle.
    Case const cases[] = {
        {"one layout, any id", {layout("spa", Location2D(50.0, 5.0), 90.0)}, Location2D(50.0, 5.0), true},
        {"id in another case",
            {layout("spa", Location2D(50.0, 5.0), 0.0), layout("MONZA", Location2D(45.0, 9.0), 90.0)},
            Location2D(45.0, 9.0), true},
        {"no match", {layout("spa", Location2D(50.0, 5.0), 90.0), layout("imola", Location2D(44.0, 11.0), 90.0)},
            defaultStart, false},
        {"no layouts", {}, defaultStart, false},
    };
    for (Case const& c : cases) {
        auto const parsed = parse(parser, write(HEAD + LAPS), {}, c.layouts);
        QVector<Measurement> const latitudes = parsed->samples(Channel::TYPE_LATITUDE);
        QVector<Measurement> const longitudes = parsed->samples(Channel::TYPE_LONGITUDE);
        ASSERT_EQ(latitudes.size(), 6) << c.name;
        // Sample 1 is the one just before the first lap mark, so it sits on the start point
        // itself.
        EXPECT_NEAR(latitudes.at(1).value, c.start.latitude, 1e-9) << c.name;
        EXPECT_NEAR(longitudes.at(1).value, c.start.longitude, 1e-9) << c.name;
        // Sample 4 lies 10 m from the start point.
        double const dLat = latitudes.at(4).value - c.start.latitude;
        double const dLon = longitudes.at(4).value - c.start.longitude;
        // The file's heading is north in every row, so a step to the east shows that the layout's
        // 90 degrees were added to it.
        if (c.east) {
            // Looser than elsewhere, but still far below the 0.00009 degrees that a step of 10 m
            // north would give.
            EXPECT_NEAR(dLat, 0.0, 1e-7) << c.name;
            // Only the direction is checked, because the degrees of longitude in 10 m depend on
            // the latitude.
            EXPECT_GT(dLon, 0.0) << c.name;
        } else {
            EXPECT_NEAR(dLat, north(10), 1e-9) << c.name;
            EXPECT_NEAR(dLon, 0.0, 1e-9) << c.name;
        }
    }
}

// Calls the walk directly on a run built by hand, so that lap numbers can be tried without a file
// around them.
TEST_F(AssettoCorsaCSV, LapMarksFromLapNumbers)
{
    struct Case
    {
        QList<double> lapNumbers;
        // The samples that sit exactly on the start point.
        QSet<int> onStart;
    };
    // The sample before each mark sits on the start point. In the first case marks 2 and 4 put
    // samples 1 and 3 there; where nothing is marked, sample 0 is the start.
    Case const cases[] = {
        {{0, 0, 0, 1, 1, 2}, {1, 3}},
        // A rise by two marks two consecutive samples.
        {{0, 0, 0, 2, 2, 2}, {1, 2}},
        // The first two samples never mark: the count starts at the third.
        {{0, 1, 1, 1}, {0}},
        {{1, 1, 1, 1}, {0}},
        {{0, 0}, {0}},
    };
    for (Case const& c : cases) {
        JyxReference<Store> const store(new MemoryStore);
        // The leading colons are needed: inside a test body a plain Run would find the member
        // function of the testing::Test base class.
        JyxReference<::Run> const run = store->newRun();
        // Writes one sample per lap number, a second apart. All series thus have equal lengths,
        // without which the walk refuses the run.
        auto series = [&](Channel::Type type, std::function<double(int)> value) {
            QVector<Measurement> samples;
            for (int i = 0; i < c.lapNumbers.size(); ++i)
                samples.append(Measurement(i * SEC, value(i)));
            run->newData(store->createChannel(type), false)->setRawValues(samples);
        };
        series(Channel::TYPE_HEADING, [](int) { return 0.0; });
        // Steps of 10 m keep the samples apart, so one that is walked to does not land on the
        // start point by chance.
        series(Channel::TYPE_GPS_DISTANCE, [](int i) { return 10.0 * i; });
        series(Channel::TYPE_LAP_NUMBER, [&](int i) { return c.lapNumbers.at(i); });
        // Zeros for the walk to replace; it stores no positions for a run that has no position
        // channels.
        series(Channel::TYPE_LATITUDE, [](int) { return 0.0; });
        series(Channel::TYPE_LONGITUDE, [](int) { return 0.0; });
        // No layouts are passed, so the walk begins at the default start, whose latitude is looked
        // for below.
        AssettoCorsaCSVParser::calculateGpsCoordinatesFromRunName(run, {});
        JyxReference<Channel> const latitude = run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_LATITUDE);
        QVector<Measurement> const latitudes = run->getData(latitude, false)->getRawValues();
        ASSERT_EQ(latitudes.size(), c.lapNumbers.size());
        QSet<int> onStart;
        for (int i = 0; i < latitudes.size(); ++i) {
            EXPECT_EQ(latitudes.at(i).time, i * SEC);
            // Compared exactly on purpose: a sample on the start point carries the constant
            // itself, while its neighbours are about 0.00009 degrees away.
            if (latitudes.at(i).value == 36.586472)
                onStart.insert(i);
        }
        EXPECT_EQ(onStart, c.onStart) << c.lapNumbers.size();
        store->close();
    }
}

TEST_F(AssettoCorsaCSV, HeadingDistanceStep)
{
    // The arguments are latitude and longitude in degrees, heading in radians and distance in
    // metres. The distance here is the length of one degree, so the step ends at latitude 1.
    Location2D const point
        = AssettoCorsaCSVParser::convertHeadingDistanceToGps(0.0, 0.0, 0.0, EARTH_RADIUS * PI / 180.0);
    EXPECT_NEAR(point.latitude, 1.0, 1e-12);
    EXPECT_NEAR(point.longitude, 0.0, 1e-12);
    EXPECT_NEAR(EARTH_RADIUS * PI / 180.0, 111195.0, 0.1);
    // East along the equator.
    Location2D const east = AssettoCorsaCSVParser::convertHeadingDistanceToGps(0.0, 10.0, PI / 2, 2 * 111194.93);
    EXPECT_NEAR(east.latitude, 0.0, 1e-9);
    // The distance is rounded to centimetres, so the tolerance is wider than for the step north.
    EXPECT_NEAR(east.longitude, 12.0, 1e-5);
}

// Two samples are too few for a lap mark, so sample 0 is the start and sample 1 is walked forwards
// from it. This also covers columns named Latitude and Longitude.
TEST_F(AssettoCorsaCSV, TwoSamplesWalkFromTheStart)
{
    auto const parsed = parseText(parser,
        HEAD
            + "iCurrentTime,distanceTraveled,heading,completedLaps,Latitude,Longitude\n,,,,,\n\n"
              "0,0,-3.141592653589793,0,0,0\n1,10,-3.141592653589793,0,0,0\n");
    QVector<Measurement> const latitudes = parsed->samples(Channel::TYPE_LATITUDE);
    ASSERT_EQ(latitudes.size(), 2);
    EXPECT_NEAR(latitudes.at(0).value, 36.586472, 1e-9);
    EXPECT_NEAR(latitudes.at(1).value, 36.586472 + north(10), 1e-9);
}

TEST_F(AssettoCorsaCSV, Refusals)
{
    struct Case
    {
        char const* name;
        QByteArray file;
        QString message;
    };
    QString const wrong = QStringLiteral("wrong format: This parser can't parse that file.");
    // The format is judged before the length: the first file has no empty line either, yet is
    // refused as a wrong format. In "series of different lengths" the x is no number, which leaves
    // two headings against three distances and lap numbers.
    Case const cases[] = {
        {"another format", "Format,AIM CSV File\nVenue,Spa\n", wrong},
        {"another format, ended", "Format,AIM CSV File\n\niCurrentTime\n\n", wrong},
        {"truncated after the metadata", "Format,Assetto Corsa CSV File\ntrack,x", "This file is truncated!"},
        {"no units row", HEAD + "iCurrentTime,heading\n", "This file is truncated!"},
        {"no empty line", HEAD + "iCurrentTime,heading\ns,rad\n0,1\n", "This file is truncated!"},
        {"no time column", HEAD + "distanceTraveled,heading\nm,rad\n\n0,1\n",
            "This file needs either a time column or a data rate."},
        {"no heading", HEAD + "iCurrentTime,distanceTraveled,completedLaps\n,,\n\n0,0,0\n1,1,0\n",
            "Heading, GPS_Distance, or lapNumber channels don't have data"},
        {"series of different lengths",
            HEAD + "iCurrentTime,distanceTraveled,heading,completedLaps\n,,,\n\n0,0,0,0\n1,1,x,0\n2,2,0,0\n",
            "Distance, heading and lapNumber channels have a different number of data entries"},
        {"bad date", "Format,Assetto Corsa CSV File\nDate,2017-03-04\n\n",
            "I'm sorry. There is a formatting problem in this file."},
    };
    for (Case const& c : cases) {
        // Cleared so that a case refused before a store is made does not check the store of the
        // case before it.
        parser.lastStore = JyxReference<Store>();
        QString const path = write(c.file);
        EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), c.message) << c.name;
        // A refusal may come before there is a store; one that was made must be closed by the time
        // the error arrives.
        if (parser.lastStore) {
            EXPECT_TRUE(isClosed(parser.lastStore)) << c.name;
        }
    }
}

TEST_F(AssettoCorsaCSV, ChannelMapAndDefaultFolder)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Channel> const heading = store->createChannel(Channel::TYPE_HEADING);
    heading->setAssettoCorsaChannelId(24);
    // Gets no Assetto Corsa id, so it must be missing from the map.
    store->createChannel(Channel::TYPE_RPM);
    EXPECT_EQ(parser.getChannelMap(store->getChannels()), (QMap<int, JyxReference<Channel>>{{24, heading}}));
    store->close();
    EXPECT_EQ(parser.getType(), PARSER_TYPE_ASSETTO_CORSA);
    EXPECT_EQ(parser.getFileTypes(), (QList<QPair<QString, QString>>{{".csv", "Assetto Corsa CSV file"}}));

    // The folder in the documents, made here when missing and then removed again (with the
    // documents folder when that was made here too): the home is left as it was found.
    QString const documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString const folder = documents + "/Quorvane Data";
    // Both are noted before anything is made, as the clean-up decides by them.
    bool const hadDocuments = QFileInfo::exists(documents);
    bool const hadFolder = QFileInfo::exists(folder);
    // Runs on every way out, also when an ASSERT returns early. The inner folder goes first
    // because rmdir removes only empty folders, which also spares any files found in them.
    auto const removeMade = qScopeGuard([&] {
        if (!hadFolder)
            QDir().rmdir(folder);
        if (!hadDocuments)
            QDir().rmdir(documents);
    });
    // The answer for a missing folder can be checked only on a machine that does not have it yet.
    if (!hadFolder) {
        EXPECT_TRUE(AssettoCorsaCSVParser::getDefaultDir().path() == "."
            || AssettoCorsaCSVParser::getDefaultDir().path().isEmpty());
    }
    // mkpath makes the documents folder too when it is missing, hence the two separate flags.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(AssettoCorsaCSVParser::getDefaultDir().absolutePath(), QDir(folder).absolutePath());
}

} // namespace
