// Matching the tracks, layouts, vehicles and drivers of another store, and recognising a layout
// from a GPS position.

#include "model/values/Data.h"
#include "model/values/Location2D.h"
#include "model/storage/MemoryStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// These tests place layouts at known distances due north of this point and ask the store which one
// it recognises from here. Others compare entities of a second MemoryStore, which plays the
// foreign store, with those of the fixture's store, by outside id or by name, or copy them across.
// Since several layouts can qualify at once, the order in which a test creates them is often what
// decides the expected result.
Location2D const HOME(48.0, 11.0);

// A position `metres` north of `from` (a degree of latitude is about 111.2 km).
Location2D north(Location2D const& from, double metres)
{
    // Only the latitude changes, so the whole offset runs along the meridian: 50 m adds about
    // 0.00045 degrees.
    return Location2D(from.latitude + metres / 111194.93, from.longitude);
}

class StoreMatching : public ::testing::Test
{
protected:
    // Every call also creates a new track. The single split point serves as the start/finish
    // position from which the distance to the layout is taken.
    JyxReference<TrackLayout> layoutAt(QString const& name, Location2D const& startFinish)
    {
        JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
        layout->setName(name);
        layout->setSplitPoints({startFinish});
        return layout;
    }

    // The channel comes from the fixture's store, so the run has to belong to that store too.
    void addSeries(JyxReference<::Run> const& run, Channel::Type type, QVector<Measurement> const& values)
    {
        run->newData(store->getChannelByType(type), false)->setRawValues(values);
    }

    // A run of a layout without split points, driven around `centre`, whose GPS distance spans
    // `metres`: under 100 m its GPS quality is 0.
    JyxReference<::Run> runAround(JyxReference<TrackLayout> const& layout, Location2D const& centre, double metres)
    {
        JyxReference<::Run> const run = store->newRun();
        run->setTrackLayout(layout);
        // One sample a second for a minute, standing still, the GPS distance growing evenly.
        QVector<Measurement> latitude, longitude, distance;
        for (int i = 0; i <= 60; ++i) {
            // The cast comes before the multiplication because the product exceeds a 32-bit int
            // from the third second on.
            qint64 const time = qint64(i) * 1000000000;
            latitude.append({time, centre.latitude});
            longitude.append({time, centre.longitude});
            // Starts at 0 and ends exactly at `metres`: with 3000 the distance grows by 50 m per
            // sample.
            distance.append({time, metres * i / 60.0});
        }
        addSeries(run, Channel::TYPE_LATITUDE, latitude);
        addSeries(run, Channel::TYPE_LONGITUDE, longitude);
        addSeries(run, Channel::TYPE_GPS_DISTANCE, distance);
        return run;
    }

    // GoogleTest builds a new fixture object for each test, so layouts of one test cannot become
    // candidates in another.
    JyxReference<MemoryStore> store{new MemoryStore};
};

// The matching tests rely on these distances. The tolerances are small enough that 9000 m stays
// clearly inside the ten kilometre limit.
TEST_F(StoreMatching, DistancesOfTheFixtureAreWhatTheyClaim)
{
    EXPECT_NEAR(50.0, HOME.distanceTo(north(HOME, 50.0)), 0.5);
    EXPECT_NEAR(9000.0, HOME.distanceTo(north(HOME, 9000.0)), 20.0);
}

TEST_F(StoreMatching, ALayoutCloseEnoughIsTakenAtOnceInListOrder)
{
    JyxReference<TrackLayout> const at50 = layoutAt("Fifty", north(HOME, 50.0));
    layoutAt("Ten", north(HOME, 10.0));
    // The layout at 10 m is nearer, but the one at 50 m was created first and is already close
    // enough, so the search stops there.
    EXPECT_EQ(at50, store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
}

TEST_F(StoreMatching, TheNearestLayoutWithinTenKilometresOtherwise)
{
    layoutAt("Twelve", north(HOME, 12000.0));
    // Twelve kilometres is beyond the limit, so the only layout is no match.
    EXPECT_FALSE(store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
    JyxReference<TrackLayout> const at9k = layoutAt("Nine", north(HOME, 9000.0));
    EXPECT_EQ(at9k, store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
    JyxReference<TrackLayout> const at5k = layoutAt("Five", north(HOME, 5000.0));
    // Five was created after Nine and still wins: at these distances the nearest layout is taken,
    // not the first in the list.
    EXPECT_EQ(at5k, store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
    // Layouts of a simulator are not candidates for a logger file.
    at5k->setSimulatorPlatform(SIMULATOR_PLATFORM_IRACING);
    // With the nearest layout ruled out, the search falls back to the next one in range instead of
    // giving up.
    EXPECT_EQ(at9k, store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
}

TEST_F(StoreMatching, ALayoutWithoutSplitPointsIsFoundThroughItsRuns)
{
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
    layout->setName("No splits");
    // A run 80 m away with too poor a GPS trace is no evidence.
    runAround(layout, north(HOME, 80.0), 50.0);
    // The GPS distance spans only 50 m, so the quality is 0 and the run does not count, although
    // its position is near enough.
    EXPECT_FALSE(store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
    // One with a good trace is.
    runAround(layout, north(HOME, 80.0), 3000.0);
    // The poor run is still in the store; one good run is enough for the layout to be found.
    EXPECT_EQ(layout, store->getTrackLayoutByLocationAndParser(HOME, PARSER_TYPE_AIM_CSV));
}

TEST_F(StoreMatching, MostSimilarEntities)
{
    JyxReference<TrackLayout> const first = layoutAt(QString::fromUtf8("Nürburgring GP"), HOME);
    // Equal to the first name once case and accents are ignored, so both match the foreign layout
    // below.
    JyxReference<TrackLayout> const second = layoutAt("nurburgring gp", HOME);
    JyxReference<TrackLayout> const withId = layoutAt("Somewhere", HOME);
    withId->setThirdPartyId("ext-7");

    JyxReference<MemoryStore> const other(new MemoryStore);
    JyxReference<TrackLayout> const foreign = other->newTrack()->newTrackLayout();
    foreign->setName("NURBURGRING GP");
    // The later of two equal names.
    EXPECT_EQ(second, store->getMostSimilarTrackLayout(foreign));
    // The same outside id beats any name.
    foreign->setThirdPartyId("ext-7");
    // The foreign name still matches the first two layouts, which shows that the id is compared
    // ahead of names.
    EXPECT_EQ(withId, store->getMostSimilarTrackLayout(foreign));
    // A layout that is already in this store is its own best match, even though the later layout
    // has an equal name.
    EXPECT_EQ(first, store->getMostSimilarTrackLayout(first));
    EXPECT_FALSE(store->getMostSimilarTrackLayout(JyxReference<TrackLayout>::null));

    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(QString::fromUtf8("José"));
    JyxReference<Driver> const foreignDriver = other->newDriver();
    foreignDriver->setName("JOSE");
    EXPECT_EQ(driver, store->getMostSimilarDriver(foreignDriver));
    // A mere beginning of a name is no match; whole names are compared.
    foreignDriver->setName("Jo");
    EXPECT_FALSE(store->getMostSimilarDriver(foreignDriver));

    // The searched text is normalised as well as the stored names, so an accented query also finds
    // the unaccented name.
    EXPECT_EQ(2, store->getTrackLayoutsByName("NÜRBURGRING gp").size());
    EXPECT_TRUE(store->getTrackLayoutsByName("Nurburgring").isEmpty());
}

TEST_F(StoreMatching, ExistenceTests)
{
    JyxReference<MemoryStore> const other(new MemoryStore);
    // A null layout counts as existing, whereas a null vehicle or driver does not.
    EXPECT_TRUE(store->trackLayoutExists(JyxReference<TrackLayout>::null));
    EXPECT_FALSE(store->vehicleExists(JyxReference<Vehicle>::null));
    EXPECT_FALSE(store->driverExists(JyxReference<Driver>::null));
    EXPECT_TRUE(store->vehicleExists(store->newVehicle()));
    // Existence is judged per store: an entity that lives in the other store does not count here.
    EXPECT_FALSE(store->vehicleExists(other->newVehicle()));
    EXPECT_FALSE(store->trackLayoutExists(other->newTrack()->newTrackLayout()));
}

TEST_F(StoreMatching, CopiesOfTracksVehiclesAndDrivers)
{
    // With a null source there is nothing to copy: the track gets the given name and no alternate
    // names.
    JyxReference<Track> const plain = store->newTrack(JyxReference<Track>::null, "Empty");
    EXPECT_EQ("Empty", plain->getName());
    EXPECT_TRUE(plain->getAlternateNames().isEmpty());

    JyxReference<MemoryStore> const other(new MemoryStore);
    JyxReference<Track> const track = other->newTrack();
    track->setName("Circuit");
    track->setAlternateNames({"circuito"});
    track->setOfficial(true);
    track->setLocation(HOME);
    track->setCountry(QLocale::Italy);
    // Gives the source a layout, so that the empty list checked on the copy shows that layouts are
    // not copied along.
    track->newTrackLayout();
    JyxReference<Track> const copy = store->newTrack(track);
    EXPECT_EQ("Circuit", copy->getName());
    EXPECT_EQ(QSet<QString>({"circuito"}), copy->getAlternateNames());
    EXPECT_TRUE(copy->isOfficial());
    EXPECT_EQ(QLocale::Italy, copy->getCountry());
    EXPECT_TRUE(copy->getLayouts().isEmpty());

    JyxReference<Vehicle> const vehicle = other->newVehicle();
    vehicle->setName("Kart");
    vehicle->setCurrentSetup({{"Tyres", "Slick"}});
    vehicle->setSetups({{"Rain", {{"Tyres", "Wet"}}}});
    JyxReference<Vehicle> const vehicleCopy = store->newVehicle(vehicle);
    EXPECT_EQ("Kart", vehicleCopy->getName());
    EXPECT_EQ(vehicle->getCurrentSetup(), vehicleCopy->getCurrentSetup());
    EXPECT_EQ(vehicle->getSetups(), vehicleCopy->getSetups());

    JyxReference<Driver> const driver = other->newDriver();
    driver->setName("Ann");
    driver->setIcon("helmet");
    JyxReference<Driver> const driverCopy = store->newDriver(driver);
    EXPECT_EQ("Ann", driverCopy->getName());
    EXPECT_EQ("helmet", driverCopy->getIcon());
}

} // namespace

TEST_F(StoreMatching, NameLookupsIgnoreCaseAndAccentsButNeverMatchPartOfAName)
{
    JyxReference<Track> const accented
        = store->newTrack(JyxReference<Track>::null, QString::fromUtf8("Zolder Pétanque"));
    JyxReference<Track> const plain = store->newTrack(JyxReference<Track>::null, "ZOLDER PETANQUE");
    store->newTrack(JyxReference<Track>::null, "Zolder");
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(QString::fromUtf8("Kärt"));
    JyxReference<Driver> const driver = store->newDriver();
    driver->setName("Ann");

    // Two of the three tracks have equal names once case and accents are ignored. "ZOLDER" finds
    // only the track with exactly that name, not the two longer ones that begin with it.
    struct Case
    {
        char const* searched;
        int tracks;
    } const cases[] = {
        {"zolder petanque", 2},
        {"Zolder Pétanque", 2},
        {"ZOLDER", 1},
        {"Zolder Pétanque Circuit", 0},
        {"Zold", 0},
        {"", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.searched);
        // The searched texts contain accented letters, so they have to be decoded as UTF-8.
        EXPECT_EQ(c.tracks, store->getTracksByName(QString::fromUtf8(c.searched)).size());
    }
    // In the order of getTracks().
    QList<JyxReference<Track>> const found = store->getTracksByName("zolder petanque");
    // An ASSERT, because the element accesses that follow would be out of range on a shorter list.
    ASSERT_EQ(2, found.size());
    // Compares positions in getTracks(), so the test does not depend on which order that is.
    EXPECT_EQ(store->getTracks().indexOf(found.at(0)) < store->getTracks().indexOf(found.at(1)), true);
    EXPECT_TRUE(found.contains(accented));
    EXPECT_TRUE(found.contains(plain));

    EXPECT_EQ(QList<JyxReference<Vehicle>>({vehicle}), store->getVehiclesByName("KART"));
    EXPECT_TRUE(store->getVehiclesByName("Kar").isEmpty());
    // The accent is in the query this time and the stored name is plain, the reverse of the
    // vehicle case above.
    EXPECT_EQ(QList<JyxReference<Driver>>({driver}), store->getDriversByName(QString::fromUtf8("ÄNN")));
    EXPECT_TRUE(store->getDriversByName("An").isEmpty());
}
