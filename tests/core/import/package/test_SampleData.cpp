// The sample session of a new store: read from the package in the sample folder (a temporary
// folder here) and copied in with its library objects.

#include "support_PackageFixture.h"

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/values/Units.h"
#include "model/views/DeltaDataView.h"
#include "store/engine/SampleData.h"
#include "store/engine/SqliteStore.h"

using namespace pellwick::test;

namespace {

// Checks what adding the sample session does to a store: which objects are copied, which existing
// ones are reused, where the videos point and when nothing is added. SetUp writes a package from
// one store into a temporary folder and opens a second store, target, for the tests to import
// into. The sample folder is static state shared by all the tests here, so it has to be set before
// each import and reset afterwards. Several tests compare object counts from before and after the
// import, while the last two switch to the built sample first.
class SampleDataTest : public PackageTest
{
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        SampleData::setFolder(m_dir.path());
        // maker lives only until the end of SetUp, so the tests reach this session through the
        // package file alone.
        ClosingStore const maker(JyxReference<Store>(SqliteStore::getStore(true)));
        Session const session = buildSession(maker.store, 1);
        JyxReference<Video> const rear = session.run->newVideo();
        rear->setAngle(QStringLiteral("Rear"));
        // Where QFileInfo splits only at "/", this whole text is one file name, so the import
        // itself has to cut at the backslashes.
        rear->setPath(QFileInfo(QStringLiteral("C:\\Users\\maker\\Videos\\rear.mp4")));
        writePackage({session.run}, SampleData::fileName(1));
        target.store = SqliteStore::getStore(true);
    }
    // The static folder outlives the fixture; left set, it would still name this test's temporary
    // folder in the next one.
    void TearDown() override { SampleData::setFolder(QString()); }

    struct Counts
    {
        int tracks, layouts, vehicles, drivers, runs;
        bool operator==(Counts const& o) const
        {
            return tracks == o.tracks && layouts == o.layouts && vehicles == o.vehicles && drivers == o.drivers
                && runs == o.runs;
        }
    };
    Counts counts() const
    {
        // The values are matched to the fields of Counts by position, so both lists must keep the
        // same order.
        return {target->getTracks().size(), target->getTrackLayouts().size(), target->getVehicles().size(),
            target->getDrivers().size(), target->getRunsOfAllParsers().size()};
    }
    // gtest prints a failed comparison with this; being a friend of the class that encloses
    // Counts, it is found by argument-dependent lookup.
    friend std::ostream& operator<<(std::ostream& os, Counts const& c)
    {
        return os << c.tracks << "/" << c.layouts << "/" << c.vehicles << "/" << c.drivers << "/" << c.runs;
    }

    ClosingStore target;
};

TEST_F(SampleDataTest, EmptyStoreGetsTheSessionWithCopiesOfItsObjects)
{
    Counts const before = counts();
    target->addSampleData(1);
    Counts const after = counts();
    EXPECT_EQ(after, (Counts{before.tracks + 1, before.layouts + 1, before.vehicles + 1, before.drivers + 1, before.runs + 1}));

    JyxReference<::Run> const run = target->getRunsOfAllParsers().last();
    ASSERT_TRUE(run->getTrackLayout());
    EXPECT_EQ(run->getTrackLayout()->getName(), QStringLiteral("Lakeside Full"));
    EXPECT_EQ(run->getTrackLayout()->getTrack()->getName(), QStringLiteral("Lakeside"));
    EXPECT_EQ(run->getVehicle()->getName(), QStringLiteral("Kart 12"));
    EXPECT_EQ(run->getDriver()->getName(), QStringLiteral("Ann Example"));
    EXPECT_EQ(run->getLapCount(), 1);

    // Videos recorded elsewhere point at the same file names in the sample folder.
    QStringList paths;
    VideoMultiMap const videos = run->getVideos();
    for (auto it = videos.cbegin(); it != videos.cend(); ++it)
        paths.append(it.value()->getPath().filePath());
    // Sorted so that the order in which the map yields the videos does not matter.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{SampleData::getFolder() + "onboard.mp4", SampleData::getFolder() + "rear.mp4"}));
}

TEST_F(SampleDataTest, MatchingNamesAreReused)
{
    JyxReference<Track> const track = target->newTrack();
    track->setName(QStringLiteral("Lakeside"));
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(QStringLiteral("Lakeside Full"));
    target->newVehicle()->setName(QStringLiteral("Kart 12"));
    // The package's driver is "Ann Example": the lower-case spelling must still count as the same
    // driver.
    target->newDriver()->setName(QStringLiteral("ann example"));
    Counts const before = counts();

    target->addSampleData(0);
    Counts const after = counts();
    EXPECT_EQ(after, (Counts{before.tracks, before.layouts, before.vehicles, before.drivers, before.runs + 1}));
    JyxReference<::Run> const run = target->getRunsOfAllParsers().last();
    // Compared with the reference made above, because an equal name would not rule out a copy.
    EXPECT_EQ(run->getTrackLayout(), layout);
}

TEST_F(SampleDataTest, LaterVersionsAndMissingFilesChangeNothing)
{
    Counts const before = counts();
    // The package is still in the folder here, so it is the argument 2 and not a missing file that
    // stops the import; 0 and 1 both import it.
    target->addSampleData(2);
    EXPECT_EQ(counts(), before);

    QFile::remove(path(SampleData::fileName(1)));
    EXPECT_THROW(target->addSampleData(1), DataException);
    EXPECT_EQ(counts(), before);
}

TEST_F(SampleDataTest, OnlyFileNamesReachTheSampleFolder)
{
    QString const folder = SampleData::getFolder();
    struct Case
    {
        QString path;
        QString expected;
    };
    // Both separators count: "C:\x\..\c.mov" gives the folder plus "c.mov", while a path ending in
    // ".." or in a separator has no file name and gives an empty string.
    for (Case const& c : {Case{"/Users/a/b.mp4", folder + "b.mp4"}, Case{"C:\\x\\..\\c.mov", folder + "c.mov"},
             Case{"../../etc/passwd", folder + "passwd"}, Case{"/a/..", QString()}, Case{"/a/", QString()}}) {
        EXPECT_EQ(SampleData::repointToFolder(c.path), c.expected) << c.path.toStdString();
    }
}

} // namespace

namespace {

// The session the build writes: three full laps of the made-up circuit and an in lap, with its
// GPS trace.
TEST_F(SampleDataTest, BuiltSampleSessionImports)
{
    // Replaces the temporary folder of SetUp, and must come before addSampleData.
    SampleData::setFolder(QStringLiteral(PELLWICK_BUILT_SAMPLE_FOLDER));
    int const before = target->getRunsOfAllParsers().size();
    target->addSampleData(1);
    RunList const runs = target->getRunsOfAllParsers();
    ASSERT_EQ(runs.size(), before + 1);
    JyxReference<::Run> const run = runs.last();
    ASSERT_TRUE(run->getTrackLayout());
    EXPECT_EQ(run->getTrackLayout()->getName(), QStringLiteral("Kestrel Valley Full"));
    EXPECT_EQ(run->getTrackLayout()->getSplitPoints().size(), 2);
    EXPECT_EQ(run->getDriver()->getName(), QStringLiteral("Sample Driver"));
    EXPECT_EQ(run->getVehicle()->getName(), QStringLiteral("Sample Kart"));
    EXPECT_GE(run->getLapCount(), 3);
    EXPECT_TRUE(run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_LATITUDE));
    EXPECT_TRUE(run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_RPM));
}

TEST_F(SampleDataTest, TimeLostAtTheEndOfTheSampleLapsIsTheirLapTimeDifference)
{
    // Every lap of the built session ends between two samples, where the import's distance (GPS
    // speed integrated in steps of 1/60 s) reaches the same length of the loop to a few
    // centimetres: at the end of two laps the time lost is their lap-time difference within the
    // 2 ms those centimetres take at the line.
    SampleData::setFolder(QStringLiteral(PELLWICK_BUILT_SAMPLE_FOLDER));
    target->addSampleData(1);
    JyxReference<::Run> const run = target->getRunsOfAllParsers().last();
    LapList const laps = run->getNonHiddenLaps();
    ASSERT_EQ(laps.size(), 3);
    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
    // Each pair is taken once: with three laps (0,1), (0,2) and (1,2).
    for (int a = 0; a < laps.size(); ++a) {
        for (int b = a + 1; b < laps.size(); ++b) {
            JyxReference<DataView> const delta = DeltaDataView::getDeltaDataView(laps[a], laps[b], {}, metres, false);
            ASSERT_TRUE(delta);
            double const end = delta->getMaxX();
            EXPECT_NEAR(end, 1652.0, 0.5) << "laps " << a << ", " << b;
            // value(0) gives 0.0 if the view returns no values, so that case fails the comparison
            // below instead of reading out of range.
            double const lost = delta->getValues(QVector<double>{end}).value(0);
            // Lap times are in nanoseconds. Laps of 75.25 s and 75 s, for example, differ by 0.25,
            // so lost may lie between 0.248 and 0.252; it must be positive whichever lap is the
            // faster.
            double const difference = double(std::abs(laps[a]->getLapTime() - laps[b]->getLapTime())) / 1e9;
            EXPECT_NEAR(lost, difference, 0.002) << "laps " << a << ", " << b;
        }
    }
}

} // namespace

