// Copying a run of one store into another: laps, channel data with the channels matched or
// created, logger ids, videos, and the import as one transaction.

#include "TestSupport.h"
#include "model/entities/Video.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using RunRef = JyxReference<::Run>;

namespace {

// Records the transaction calls; can be told to fail while the channels are matched.
class RecordingStore : public MemoryStore
{
public:
    // Filled in the order of the calls, so comparing the whole list also shows a missing, doubled
    // or nested transaction.
    QStringList calls;
    // Read by getMostSimilarChannel, so the failure comes after the transaction has begun and in
    // the middle of the import.
    bool failMatching = false;

    // The three transaction calls are recorded and not passed on to MemoryStore. A rollback
    // therefore undoes nothing here, and what a test finds after a failure is what the import
    // itself left.
    void beginTransaction(QString const& name, long long) override { calls << "begin " + name; }
    void commit(QString const& name, long long) override { calls << "commit " + name; }
    void rollback(QString const& name, long long) override { calls << "rollback " + name; }
    JyxReference<Channel> getMostSimilarChannel(
        JyxReference<Channel> const& channel, ChannelSet const& excluded) override
    {
        if (failMatching)
            throw StoreException("disk full");
        return MemoryStore::getMostSimilarChannel(channel, excluded);
    }
};

// Spaces the values one second apart from 0 on, so {0, 10, 20} gets the times 0, 1 and 2 seconds.
// The index is widened first, so that the product is worked out in 64 bits.
QVector<Measurement> series(QList<double> const& values)
{
    QVector<Measurement> result;
    for (int i = 0; i < values.size(); ++i)
        result.append({qint64(i) * TD_ONE_SECOND, values.at(i)});
    return result;
}

class StoreImport : public ::testing::Test
{
protected:
    // A channel of the scratch store with a series in the source run.
    JyxReference<Channel> record(Channel::Type type, QString const& name, QList<double> const& values)
    {
        // The channel belongs to the scratch store. Callers use the returned reference to put
        // logger ids on the source side before the import.
        JyxReference<Channel> const channel = scratch->createDeviceChannel(type, name, name);
        source->newData(channel, false)->setRawValues(series(values));
        return channel;
    }

    // The imported run's channels by display name.
    QStringList importedChannelNames(RunRef const& run)
    {
        QStringList names;
        for (JyxReference<Channel> const& channel : run->getChannelsWithData())
            names << channel->getDisplayName();
        // Sorted, so that expected lists do not depend on the order in which the channels come.
        names.sort();
        return names;
    }

    // Finds the channel by its name in the target store. A missing channel or series gives an
    // empty vector, which fails the comparison instead of reading through a null reference. Times
    // are left out, so a dropped sample shows as a missing value.
    QVector<double> importedValues(RunRef const& run, QString const& name)
    {
        QVector<double> values;
        JyxReference<Channel> const channel = store->getChannelByName(name);
        JyxReference<Data> const data = channel ? run->getData(channel, false) : JyxReference<Data>();
        if (data) {
            for (Measurement const& m : data->getRawValues())
                values << m.value;
        }
        return values;
    }

    // Imports without layout, vehicle and driver. Every call makes a further run in the same
    // target store, where the channels of earlier imports are still present.
    RunRef import() { return store->importRun(source, {}, {}, {}); }

    JyxReference<MemoryStore> scratch{new MemoryStore};
    // Uses scratch in its initializer, so scratch has to be declared before it.
    RunRef source = scratch->newRun();
    JyxReference<RecordingStore> store{new RecordingStore};
};

TEST_F(StoreImport, RunFieldsAreCopied)
{
    source->setName("Morning");
    source->setNotes("dry");
    source->setTags({"race"});
    source->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
    source->setSourceFileChecksum("abc");
    source->setParserType(PARSER_TYPE_AIM_CSV);
    // Vehicle, driver and layout are made in the target store; those of the source's store would
    // be refused, as the next test shows.
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    JyxReference<Driver> const driver = store->newDriver();
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();

    RunRef const run = store->importRun(source, layout, vehicle, driver);
    EXPECT_EQ("Morning", run->getName());
    EXPECT_EQ("dry", run->getNotes());
    EXPECT_EQ(QSet<QString>({"race"}), run->getTags());
    EXPECT_EQ(source->getStartTime(), run->getStartTime());
    EXPECT_EQ("abc", run->getSourceFileChecksum());
    EXPECT_EQ(PARSER_TYPE_AIM_CSV, run->getParserType());
    EXPECT_EQ(vehicle, run->getVehicle());
    EXPECT_EQ(driver, run->getDriver());
    EXPECT_EQ(layout, run->getTrackLayout());
    // The whole import is one transaction: one begin and one commit under the same name, with
    // nothing between them.
    EXPECT_EQ(QStringList({"begin Store::importRun", "commit Store::importRun"}), store->calls);
}

// Vehicle, layout and driver are passed one at a time with the others null, so each of them has to
// be checked by itself.
TEST_F(StoreImport, EntitiesOfAnotherStoreAreRefusedBeforeAnythingIsMade)
{
    JyxReference<Vehicle> const foreign = scratch->newVehicle();
    try {
        store->importRun(source, {}, foreign, {});
        FAIL() << "no exception";
    } catch (Exception const& e) {
        EXPECT_EQ("invalid parameter", e.getMessage());
    }
    EXPECT_THROW(store->importRun(source, scratch->newTrack()->newTrackLayout(), {}, {}), Exception);
    EXPECT_THROW(store->importRun(source, {}, {}, scratch->newDriver()), Exception);
    // Removed runs are included, so a run that was made and then taken away again would show up
    // too.
    EXPECT_TRUE(store->getRunsWithRemoved().isEmpty());
}

TEST_F(StoreImport, AFailedImportIsRolledBackAndLeavesNoRunInTheList)
{
    // Matching happens for a channel that has data; without this one the import would not reach
    // the failure.
    record(Channel::TYPE_RPM, "RPM", {1000, 2000, 3000});
    store->failMatching = true;
    EXPECT_THROW(import(), StoreException);
    EXPECT_EQ(QStringList({"begin Store::importRun", "rollback Store::importRun"}), store->calls);
    // As the recorded rollback undoes nothing, the list is empty by the import's own doing.
    EXPECT_TRUE(store->getRuns().isEmpty());
}

// A run without laps does not stay that way: the copy gets one lap whose single split is 0.
TEST_F(StoreImport, ARunWithoutLapsGetsOneEmptyLap)
{
    RunRef const run = import();
    ASSERT_EQ(1, run->getLaps().size());
    EXPECT_EQ(QList<qint64>({0}), run->getLaps().first()->getSplitTimes());
}

// There are 16390 laps for a limit of 16384. The first 16383 stay as they are; the last copied
// lap, index 16383, also takes the time of the six laps left over. Every lap has a different
// second split, so a shifted copy would show.
TEST_F(StoreImport, LapsBeyondTheLimitGoIntoTheLastLap)
{
    int const count = 16390;
    LapList const laps = source->newLaps(count);
    for (int i = 0; i < count; ++i)
        laps.at(i)->setSplitTimes({TD_ONE_SECOND, TD_ONE_SECOND + i});
    // Called directly and not through importRun. The run made here is the only one in the store,
    // which is why first() finds it below.
    store->transferLaps(source, store->newRun());
    RunRef const run = store->getRuns().first();
    LapList const copied = run->getLaps();
    ASSERT_EQ(16384, copied.size());
    qint64 leftOver = 0;
    // Lap i lasts 2 seconds plus i. The six laps 16384 to 16389 come to 12 seconds plus 98319, all
    // of it added to the last split of the last lap, so its number of splits stays 2.
    for (int i = 16384; i < count; ++i)
        leftOver += 2 * TD_ONE_SECOND + i;
    EXPECT_EQ(QList<qint64>({TD_ONE_SECOND, TD_ONE_SECOND + 16383 + leftOver}), copied.last()->getSplitTimes());
    EXPECT_EQ(laps.at(100)->getSplitTimes(), copied.at(100)->getSplitTimes());
}

// The best lap takes 60 seconds. One of 90 seconds, one and a half times that, gets hidden, while
// 89.9 seconds stays visible. A lap already hidden in the source remains so even below the limit.
TEST_F(StoreImport, LapsFarSlowerThanTheBestAreHidden)
{
    struct
    {
        qint64 time;
        bool hidden;
        bool expectHidden;
    } const rows[] = {
        {60 * TD_ONE_SECOND, false, false},
        {90 * TD_ONE_SECOND, false, true},
        {89900 * TD_ONE_MSECOND, true, true},
        {89900 * TD_ONE_MSECOND, false, false},
    };
    LapList const laps = source->newLaps(4);
    for (int i = 0; i < 4; ++i) {
        laps.at(i)->setSplitTimes({rows[i].time});
        laps.at(i)->setHidden(rows[i].hidden);
        // Gives the types 0, 1, 2, 0 and, below, a tag of its own to every lap, so that laps
        // swapped in copying would be noticed.
        laps.at(i)->setLapType(Lap::Type(i % 3));
        laps.at(i)->setTags({QString::number(i)});
    }
    LapList const copied = import()->getLaps();
    ASSERT_EQ(4, copied.size());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].expectHidden, copied.at(i)->isHidden());
        EXPECT_EQ(Lap::Type(i % 3), copied.at(i)->getLapType());
        EXPECT_EQ(QSet<QString>({QString::number(i)}), copied.at(i)->getTags());
    }
}

TEST_F(StoreImport, ChannelsWithoutInformationAreLeftOut)
{
    record(Channel::TYPE_SPEED, "Speed", {0, 0, 0, 0});
    record(Channel::TYPE_GPS_SPEED, "GPS Speed", {10, 20, 30, 20});
    record(Channel::TYPE_RPM, "RPM", {1000, 1000, 1000});
    // Falls back to 0 twice, at the fourth and the seventh sample, and is left out whole. The run
    // distance below never falls.
    record(Channel::TYPE_DISTANCE, "Lap Distance", {0, 50, 100, 0, 50, 100, 0, 50});
    record(Channel::TYPE_GPS_DISTANCE, "Run Distance", {0, 50, 100, 150});
    // A time that stands still is dropped like the constant speed.
    record(Channel::TYPE_TIME, "Idle", {5, 5, 5});
    pellwick::test::MessageCatcher catcher;
    RunRef const run = import();
    // A constant speed says nothing; a constant engine speed does. A lap distance cannot be
    // read as run values; a distance over the run can.
    EXPECT_EQ(QStringList({"GPS Speed", "RPM", "Run Distance"}), importedChannelNames(run));
    // Leaving out such channels is the normal course and gives no warning, unlike the channels cut
    // short in the next test.
    EXPECT_TRUE(catcher.problems().isEmpty()) << catcher.problems().join("\n").toStdString();
}

TEST_F(StoreImport, ARunDistanceWithAGapOrOneRestartKeepsItsGoodPartAndSaysSo)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // The sample that is not a number is dropped and the other four stay.
    record(Channel::TYPE_DISTANCE, "Wheel Distance", {0, 10, nan, 30, 40});
    // With one restart the longer part is kept: two samples stand before it and four from it on,
    // so the first two go.
    record(Channel::TYPE_GPS_DISTANCE, "GPS Distance", {100, 110, 0, 10, 20, 30});
    // The other way round: four samples before the restart stay and the two from there on go.
    record(Channel::TYPE_TIME, "Early Reset", {0, 1, 2, 3, 0, 1});
    pellwick::test::MessageCatcher catcher;
    RunRef const run = import();
    EXPECT_EQ(QVector<double>({0, 10, 30, 40}), importedValues(run, "Wheel Distance"));
    EXPECT_EQ(QVector<double>({0, 10, 20, 30}), importedValues(run, "GPS Distance"));
    EXPECT_EQ(QVector<double>({0, 1, 2, 3}), importedValues(run, "Early Reset"));
    QStringList const problems = catcher.problems();
    ASSERT_EQ(3, problems.size()) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems.filter("Wheel Distance").first().contains("1 samples without a number"));
    EXPECT_TRUE(problems.filter("GPS Distance").first().contains("the 2 samples before"));
    EXPECT_TRUE(problems.filter("Early Reset").first().contains("the 2 samples from there on"));
}

// With values of 60 and more throughout, the latitude goes and so does the PDOP channel itself,
// while the engine speed is untouched.
TEST_F(StoreImport, PoorDilutionOfPrecisionDropsTheGpsChannels)
{
    record(Channel::TYPE_POSITIONAL_DOP, "PDOP", {60, 70, 80});
    record(Channel::TYPE_LATITUDE, "Latitude", {48.0, 48.1, 48.2});
    record(Channel::TYPE_RPM, "RPM", {1000, 2000, 3000});
    EXPECT_EQ(QStringList({"RPM"}), importedChannelNames(import()));

    // One good value keeps them.
    JyxReference<Data> const pdop = source->getData(scratch->getChannelByName("PDOP"), false);
    // Changes the source run in place. A single 5 between 60 and 70 is enough to keep the GPS
    // channels in the second import.
    pdop->setRawValues(series({60, 5, 70}));
    EXPECT_EQ(QStringList({"Latitude", "PDOP", "RPM"}), importedChannelNames(import()));
}

TEST_F(StoreImport, GpsDistanceIsPreferredWhenTheGpsSpeedIsTrustworthy)
{
    record(Channel::TYPE_GPS_SPEED, "GPS Speed", {10, 20, 30});
    EXPECT_TRUE(import()->getPreferGPSDistance());
    record(Channel::TYPE_SPEED, "Speed", {11, 21, 31});
    // One value of 25 between good ones is enough to lose the preference, although a single good
    // value was enough to keep the channels in the test before. The GPS speed itself differs from
    // the other by 1 throughout.
    record(Channel::TYPE_POSITIONAL_DOP, "PDOP", {1, 25, 2});
    EXPECT_FALSE(import()->getPreferGPSDistance());
    // With a low dilution throughout, GPS is preferred again, even though the run has another
    // speed channel.
    source->getData(scratch->getChannelByName("PDOP"), false)->setRawValues(series({1, 2, 3}));
    EXPECT_TRUE(import()->getPreferGPSDistance());
}

// Two speed channels meet one in the target store. One source channel takes it, and the other must
// not share it, so a new one is made: two channels in all.
TEST_F(StoreImport, EverySourceChannelGetsItsOwnTarget)
{
    JyxReference<Channel> const speed = store->createChannel(Channel::TYPE_SPEED);
    record(Channel::TYPE_SPEED, "Speed", {1, 2, 3});
    record(Channel::TYPE_SPEED, "Front Speed", {2, 3, 4});
    RunRef const run = import();
    EXPECT_EQ(QStringList({"Front Speed", "Speed"}), importedChannelNames(run));
    EXPECT_TRUE(run->getChannelsWithData().contains(speed));
    EXPECT_EQ(2, store->getChannels().size());
    // A second import finds both.
    import();
    EXPECT_EQ(2, store->getChannels().size());
}

// An id is handed over when the target channel has none and no other channel of the store uses it.
// An id of 0 means none.
TEST_F(StoreImport, LoggerIdsGoOnlyWhereTheyAreFree)
{
    JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);
    rpm->setAIMChannelId(5);
    JyxReference<Channel> const water = store->createDeviceChannel(Channel::TYPE_TEMPERATURE, "Water", "W");
    JyxReference<Channel> const oil = store->createDeviceChannel(Channel::TYPE_TEMPERATURE, "Oil", "O");

    // The source wants 9 but the target already has 5. The 9 is then given to nobody, as the set
    // of used ids at the end shows.
    record(Channel::TYPE_RPM, rpm->getDisplayName(), {1, 2, 3})->setAIMChannelId(9);
    record(Channel::TYPE_TEMPERATURE, "Water", {1, 2, 3})->setAIMChannelId(5);
    record(Channel::TYPE_TEMPERATURE, "Oil", {1, 2, 3})->setAIMChannelId(12);
    JyxReference<Channel> const gear = record(Channel::TYPE_GEAR, "Gear", {1, 2, 3});
    gear->setAIMChannelId(5);
    // Ids are judged separately for each kind of logger: the AiM id 5 is refused while the MoTeC
    // id 40 goes to the same new channel.
    gear->setMotecChannelId(40);
    import();

    EXPECT_EQ(5, rpm->getAIMChannelId()); // keeps its own
    EXPECT_EQ(0, water->getAIMChannelId()); // 5 is taken
    EXPECT_EQ(12, oil->getAIMChannelId());
    JyxReference<Channel> const newGear = store->getChannelByName("Gear");
    ASSERT_TRUE(newGear);
    EXPECT_EQ(0, newGear->getAIMChannelId()); // a new channel does not take a used id either
    EXPECT_EQ(40, newGear->getMotecChannelId());
    EXPECT_EQ(QSet<int>({5, 12}), store->getUsedAIMChannelIds());
}

TEST_F(StoreImport, AnIdWantedTwiceGoesToTheFirstChannelInIdOrder)
{
    // Many candidates, so that a hash-ordered walk would pick differently from run to run.
    QList<JyxReference<Channel>> targets;
    for (int i = 0; i < 30; ++i) {
        QString const name = QStringLiteral("Sensor %1").arg(i);
        targets << store->createDeviceChannel(Channel::TYPE_RIDE_HEIGHT_FRONT_LEFT, name, name);
        // All thirty ask for the same id 7. Source and target channels are made in the same order,
        // so the first source channel belongs to the first target.
        record(Channel::TYPE_RIDE_HEIGHT_FRONT_LEFT, name, {1, 2, 3})->setPEChannelId(7);
    }
    import();
    EXPECT_EQ(7, targets.first()->getPEChannelId());
    for (int i = 1; i < 30; ++i)
        EXPECT_EQ(0, targets.at(i)->getPEChannelId()) << i;
}

TEST_F(StoreImport, VideosAreCopiedWithTheirProperties)
{
    JyxReference<Video> const video = source->newVideo();
    video->setAngle("Front");
    video->setDuration(90 * TD_ONE_SECOND);
    // A negative offset has to come through with its sign.
    video->setOffset(-2 * TD_ONE_SECOND);
    video->setPath(QFileInfo("/videos/front.mp4"));
    video->setQuality(Video::QUALITY_ORIGINAL);
    // A property stored under a bare key has to be copied like the fields that have setters.
    video->setProperty(WithProperties::PropertyKey(20), "owner");
    VideoMultiMap const videos = import()->getVideos();
    // Has to hold before cbegin() is read, as an empty map has no first value.
    ASSERT_EQ(1, videos.size());
    JyxReference<Video> const copy = videos.cbegin().value();
    EXPECT_EQ("Front", copy->getAngle());
    EXPECT_EQ(90 * TD_ONE_SECOND, copy->getDuration());
    EXPECT_EQ(-2 * TD_ONE_SECOND, copy->getOffset());
    EXPECT_EQ(QFileInfo("/videos/front.mp4"), copy->getPath());
    EXPECT_EQ(QVariant("owner"), copy->getProperty(WithProperties::PropertyKey(20)));
}

} // namespace
