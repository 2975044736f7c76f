// Packages of older versions and odd contents, written byte by byte by
// tests/data/package/make_packages.py from the record layouts.

#include "support_PackageFixture.h"

#include "model/channels/Channel.h"
#include "model/entities/Video.h"
#include "model/values/Data.h"

#include <QCoreApplication>

using namespace pellwick::test;

namespace {

class OldPackages : public PackageTest
{
protected:
    static JyxReference<::Run> onlyRun(Parsed const& parsed)
    {
        RunList const runs = parsed.store->getRunsOfAllParsers();
        EXPECT_EQ(runs.size(), 1);
        return runs.isEmpty() ? JyxReference<::Run>() : runs.first();
    }
    static JyxReference<Channel> channel(JyxReference<::Run> const& run, QString const& name)
    {
        for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
            if (channel->getDisplayName() == name)
                return channel;
        }
        ADD_FAILURE() << "no channel " << name.toStdString();
        return {};
    }
    static QVector<Measurement> samples(JyxReference<::Run> const& run, QString const& name)
    {
        JyxReference<Channel> const c = channel(run, name);
        return c ? run->getData(c, false)->getRawValues() : QVector<Measurement>();
    }
};

TEST_F(OldPackages, Version1MergesLapDataIntoTheRun)
{
    Parsed const parsed = parse(fixture("package_v1.jyx"));
    JyxReference<::Run> const run = onlyRun(parsed);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->getLapCount(), 2);
    EXPECT_EQ(int(run->getParserType()), 0);
    EXPECT_EQ(int(run->getVisibility()), 0);
    // The run's layout is the one the old track record carried.
    ASSERT_TRUE(run->getTrackLayout());
    EXPECT_EQ(run->getTrackLayout()->getName(), QStringLiteral("Old Ring"));

    // Water stopped 5 s before the first lap ended: the second lap starts at that end (10 s).
    EXPECT_EQ(samples(run, "Water"),
        (QVector<Measurement>{{0, 50.0}, {5 * SECOND_NS, 55.0}, {10 * SECOND_NS, 60.0}, {11 * SECOND_NS, 61.0}}));
    // Distance (reset each lap) ended 0.5 s before: the lap follows on from its last sample and
    // value (its first sample lands on that last one, which the series keeps once).
    EXPECT_EQ(samples(run, "Distance"),
        (QVector<Measurement>{{0, 0.0}, {9500000000LL, 950.0}, {10500000000LL, 1050.0}}));
}

TEST_F(OldPackages, Version18VideosGetDefaults)
{
    Parsed const parsed = parse(fixture("package_v18.jyx"));
    JyxReference<::Run> const run = onlyRun(parsed);
    ASSERT_TRUE(run);
    VideoMultiMap const videos = run->getVideos();
    ASSERT_EQ(videos.size(), 1);
    JyxReference<Video> const video = videos.cbegin().value();
    EXPECT_EQ(video->getPath().filePath(), QStringLiteral("/Users/someone/Movies/onboard.mp4"));
    EXPECT_EQ(video->getAngle(), QStringLiteral("Front"));
    EXPECT_EQ(video->getDuration(), 60 * SECOND_NS);
    EXPECT_EQ(video->getOffset(), -2 * SECOND_NS);
    EXPECT_EQ(int(video->getQuality()), 0);
    EXPECT_TRUE(video->getProperties().isEmpty());
}

TEST_F(OldPackages, Version22HasNoLayoutSection)
{
    Parsed const parsed = parse(fixture("package_v22.jyx"));
    JyxReference<::Run> const run = onlyRun(parsed);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->getDriver());
    EXPECT_EQ(run->getDriver()->getName(), QStringLiteral("Ann"));
    ASSERT_TRUE(run->getVehicle());
    EXPECT_EQ(run->getVehicle()->getName(), QStringLiteral("Kart"));
    ASSERT_TRUE(run->getTrackLayout());
    JyxReference<Track> const track = run->getTrackLayout()->getTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->getName(), QStringLiteral("Old Ring"));
    EXPECT_EQ(track->getCountry(), QLocale::Germany);
    EXPECT_FALSE(track->isOfficial());
    EXPECT_EQ(track->getLocation().latitude, 50.0);
    EXPECT_EQ(track->getLocation().longitude, 7.0);
    EXPECT_EQ(run->getLapCount(), 1);
}

TEST_F(OldPackages, ChannelTypesAndVisibilityOfVersions25And26)
{
    QString const brakePressure = QCoreApplication::translate("QObject", "Brake Pressure");
    struct Case
    {
        char const* file;
        Channel::Type waterType;
    };
    for (Case const& c : {Case{"package_v25.jyx", Channel::TYPE_WATER_TEMPERATURE}, Case{"package_v26.jyx", Channel::TYPE_OTHER}}) {
        SCOPED_TRACE(c.file);
        Parsed const parsed = parse(fixture(c.file));
        JyxReference<::Run> const run = onlyRun(parsed);
        ASSERT_TRUE(run);
        EXPECT_EQ(channel(run, "Water")->getType(), c.waterType);
        EXPECT_EQ(int(run->getVisibility()), 0);
        ASSERT_TRUE(run->getTrackLayout());
        EXPECT_EQ(run->getTrackLayout()->getName(), QStringLiteral("Ring GP"));
    }
    Parsed const v25 = parse(fixture("package_v25.jyx"));
    JyxReference<::Run> const run = onlyRun(v25);
    ASSERT_TRUE(run);
    EXPECT_TRUE(channel(run, brakePressure));
}

TEST_F(OldPackages, CurrentVersionFiltersAndSetsAside)
{
    Parsed const parsed = parse(fixture("package_v39.jyx"));
    // One message for the run of the simulator parser, which is not live afterwards.
    EXPECT_EQ(parsed.warnings.value(fixture("package_v39.jyx")),
        QStringList{QCoreApplication::translate("QObject", "Cannot import sessions from other lap timers.")});
    JyxReference<::Run> const run = onlyRun(parsed);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->getName(), QStringLiteral("Current"));
    EXPECT_EQ(int(run->getVisibility()), 2);

    // Split times -1, 0 and 9e13 leave nothing: that lap is gone.
    LapList const laps = run->getLaps();
    ASSERT_EQ(laps.size(), 1);
    EXPECT_EQ(laps.first()->getSplitTimes(), QList<qint64>{30 * SECOND_NS});

    // Samples before time 0 are dropped.
    EXPECT_EQ(samples(run, "Water"), (QVector<Measurement>{{0, 3.0}, {SECOND_NS, 4.0}}));

    // The other installation's cloud bookkeeping stays behind; the path is kept as text.
    VideoMultiMap const videos = run->getVideos();
    ASSERT_EQ(videos.size(), 1);
    JyxReference<Video> const video = videos.cbegin().value();
    EXPECT_EQ(video->getProperties().keys(), QList<WithProperties::PropertyKey>{WithProperties::AVATAR_URL});
    EXPECT_EQ(video->getPath().fileName(), QStringLiteral("cam.mp4"));
}

} // namespace
