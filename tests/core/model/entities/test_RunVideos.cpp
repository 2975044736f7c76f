// A run's video sets: stored videos ordered by offset, and writing an edited set of working
// videos back into a run (which rows are kept, updated, removed and created).

#include "model/entities/Run.h"
#include "model/entities/Video.h"
#include "model/storage/MemoryStore.h"
#include "model/storage/memory/MemoryEntity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

using Specifier = QPair<QString, Video::Quality>;

// A specifier other than the default one. Rows under it show whether an operation on the default
// videos leaves the rest alone.
Specifier const OTHER(QStringLiteral("onboard"), Video::QUALITY_ORIGINAL);

// Builds a working video in memory without touching the store. The specifier pair is split into
// its angle and its quality, and the duration of 100 matches the one addVideo() gives to stored
// rows.
WorkingVideo working(QString const& path, qint64 offset, qint64 duration = 100, Specifier const& specifier = Video::DEFAULT_SPECIFIER)
{
    WorkingVideo video;
    video.path = QFileInfo(path);
    video.offset = offset;
    video.duration = duration;
    video.angle = specifier.first;
    video.quality = specifier.second;
    return video;
}

class RunVideosTest : public ::testing::Test
{
public:
    void SetUp() override { run = store->newRun(); }

    // Adds to whatever run the fixture holds at the time of the call, so a test that replaces run
    // must do so before adding videos. The duration is fixed at 100; a test that needs another one
    // sets it on the returned video.
    JyxReference<Video> addVideo(QString const& path, qint64 offset, Specifier const& specifier = Video::DEFAULT_SPECIFIER)
    {
        JyxReference<Video> const video = run->newVideo();
        video->setPath(QFileInfo(path));
        video->setOffset(offset);
        video->setDuration(100);
        video->setSpecifier(specifier);
        return video;
    }
    // "path@offset" of the run's live default videos in path order.
    QStringList defaults()
    {
        QStringList result;
        for (JyxReference<Video> const& video : run->getDefaultVideos())
            result.append(QStringLiteral("%1@%2").arg(video->getPath().fileName()).arg(video->getOffset()));
        return result;
    }

    // Declared before run, so that at the end of a test the handle to the run is released before
    // the handle to the store.
    JyxReference<Store> store{new MemoryStore};
    JyxReference<::Run> run;
};

// A chain of two chapters that touch at 300 and a third after a gap: the chapter of a time, both
// ends included, the earlier one on a shared boundary.
TEST_F(RunVideosTest, ChainGivesTheChapterOfATime)
{
    // The duration is set again here because addVideo() has already stored 100.
    auto chapter = [this](QString const& path, qint64 offset, qint64 duration) {
        JyxReference<Video> const video = addVideo(path, offset);
        video->setDuration(duration);
        return video;
    };
    // The chapters cover 100 to 300, 300 to 400 and 500 to 550, which leaves a gap between 400 and
    // 500.
    JyxReference<Video> const a = chapter(QStringLiteral("/v/a.mp4"), 100, 200);
    JyxReference<Video> const b = chapter(QStringLiteral("/v/b.mp4"), 300, 100);
    JyxReference<Video> const last = chapter(QStringLiteral("/v/c.mp4"), 500, 50);
    VideoList const chain = run->getVideos().getVideos(Video::DEFAULT_SPECIFIER);
    ASSERT_EQ(chain.size(), 3);

    struct Case
    {
        qint64 t;
        Video* expected;
    };
    // Each boundary is tested with its neighbour: 300 ends a and starts b and gives a, 301 is the
    // first time that gives b, and 401 and 499 lie in the gap. The two extreme values need a
    // lookup that does not overflow: the lowest qint64 minus an offset of 100, for example, has no
    // qint64 result.
    for (Case const& entry : {Case{99, nullptr}, Case{100, a.data()}, Case{299, a.data()}, Case{300, a.data()},
                          Case{301, b.data()}, Case{400, b.data()}, Case{401, nullptr}, Case{499, nullptr},
                          Case{500, last.data()}, Case{550, last.data()}, Case{551, nullptr},
                          Case{std::numeric_limits<qint64>::min(), nullptr},
                          Case{std::numeric_limits<qint64>::max(), nullptr}})
        EXPECT_EQ(chain.getVideoAt(entry.t).data(), entry.expected) << entry.t;
    // The sum of the chapter lengths, 200 + 100 + 50. The gap is left out; from the first start to
    // the last end it would be 450.
    EXPECT_EQ(chain.getDuration(), 350);

    VideoList const empty;
    EXPECT_TRUE(empty.getVideoAt(0).isNull());
    EXPECT_EQ(empty.getDuration(), 0);
}

TEST_F(RunVideosTest, StoredVideosComeByOffset)
{
    // Added with offsets 300, 100 and 200, so the rising order expected below cannot be the order
    // of creation.
    addVideo(QStringLiteral("/v/c.mp4"), 300);
    JyxReference<Video> const first = addVideo(QStringLiteral("/v/a.mp4"), 100);
    addVideo(QStringLiteral("/v/b.mp4"), 200);
    VideoMultiMap const videos = run->getVideos();
    QList<qint64> offsets;
    for (JyxReference<Video> const& video : videos.getVideos(Video::DEFAULT_SPECIFIER))
        offsets.append(video->getOffset());
    EXPECT_EQ(offsets, (QList<qint64>{100, 200, 300}));
    EXPECT_EQ(videos.first(Video::DEFAULT_SPECIFIER).data(), first.data());
    EXPECT_TRUE(videos.getVideos(OTHER).isEmpty());
    EXPECT_TRUE(videos.first(OTHER).isNull());

    WorkingVideoMultiMap map;
    map.insert(working(QStringLiteral("/v/b"), 20));
    map.insert(working(QStringLiteral("/v/a"), 10));
    // This entry has the lowest offset of the three. It would come first in the list below if the
    // lookup ignored the specifier.
    map.insert(working(QStringLiteral("/v/c"), 5, 100, OTHER));
    QList<WorkingVideo> const specific = map.getSpecificVideos(Video::DEFAULT_SPECIFIER);
    ASSERT_EQ(specific.size(), 2);
    EXPECT_EQ(specific[0].offset, 10);
    EXPECT_TRUE(map.getSpecificVideos(qMakePair(QStringLiteral("none"), Video::QUALITY_ORIGINAL)).isEmpty());
}

TEST_F(RunVideosTest, ApplyToRun)
{
    // One row of the table: stored fills a fresh run, workingVideos go into the map that is
    // applied to it, and expected is what defaults() must give afterwards.
    struct Case
    {
        char const* label;
        // Takes the fixture as a parameter because the lambdas in the table capture nothing;
        // through it they add to the run that is current when the case is executed.
        std::function<void(RunVideosTest&)> stored;
        QList<WorkingVideo> workingVideos;
        QStringList expected;
    };
    QList<Case> const cases = {
        {"empty map removes every default video",
            [](RunVideosTest& t) {
                t.addVideo(QStringLiteral("/v/a.mp4"), 0);
                t.addVideo(QStringLiteral("/v/b.mp4"), 0);
            },
            {}, {}},
        {"only other specifiers", [](RunVideosTest& t) { t.addVideo(QStringLiteral("/v/a.mp4"), 0); },
            {working(QStringLiteral("/v/x.mp4"), 0, 100, OTHER)}, {}},
        {"two working videos with one key give one row", [](RunVideosTest&) {},
            {working(QStringLiteral("/v/a.mp4"), 5, 10), working(QStringLiteral("/v/a.mp4"), 5, 20)},
            {QStringLiteral("a.mp4@5")}},
        {"new rows in key order", [](RunVideosTest&) {},
            {working(QStringLiteral("/v/b.mp4"), 1), working(QStringLiteral("/v/a.mp4"), 9),
                working(QStringLiteral("/v/a.mp4"), 2)},
            {QStringLiteral("a.mp4@2"), QStringLiteral("a.mp4@9"), QStringLiteral("b.mp4@1")}},
        {"two stored rows with one key: one stays",
            [](RunVideosTest& t) {
                t.addVideo(QStringLiteral("/v/a.mp4"), 7);
                t.addVideo(QStringLiteral("/v/a.mp4"), 7);
            },
            {working(QStringLiteral("/v/a.mp4"), 7)}, {QStringLiteral("a.mp4@7")}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        // A new run for each case, so that rows left by the case before cannot show up in
        // defaults().
        run = store->newRun();
        // Present in every case and checked at the end of the loop: applying a map must not remove
        // a row under another specifier, not even when the map is empty or holds a different video
        // under that specifier.
        JyxReference<Video> const other = addVideo(QStringLiteral("/v/other.mp4"), 0, OTHER);
        c.stored(*this);
        WorkingVideoMultiMap map;
        for (WorkingVideo const& video : c.workingVideos)
            map.insert(video);
        map.applyToRun(run);
        EXPECT_EQ(defaults(), c.expected);
        // Rows are created in key order (path, then offset), so their row ids rise that way.
        QList<JyxReference<Video>> videos = run->getDefaultVideos();
        // Sorts by the full key. In the case of new rows the map is filled as b@1, a@9, a@2 and
        // the sorted list is a@2, a@9, b@1; the row ids must rise along that list, so creation
        // followed the key and not the order of insertion.
        std::sort(videos.begin(), videos.end(), [](JyxReference<Video> const& a, JyxReference<Video> const& b) {
            return qMakePair(a->getPath().absoluteFilePath(), a->getOffset())
                < qMakePair(b->getPath().absoluteFilePath(), b->getOffset());
        });
        // Compares neighbours, so a case that leaves no row or a single one passes without a
        // comparison.
        for (int i = 1; i < videos.size(); ++i) {
            // The row id belongs to the memory store's entities and not to the Video interface. A
            // cast to a reference throws std::bad_cast if a video is of another kind, which fails
            // the test.
            EXPECT_LT(dynamic_cast<MemoryEntity&>(*videos[i - 1]).getRowId(),
                dynamic_cast<MemoryEntity&>(*videos[i]).getRowId());
        }
        EXPECT_FALSE(other->isRemoved());
    }
}

TEST_F(RunVideosTest, ApplyToRunUpdatesMatchingRowsInPlace)
{
    // This row and the next have the same path and offset, so nothing in the key says which of
    // them a working video matches. The checks below accept either one.
    JyxReference<Video> const kept = addVideo(QStringLiteral("/v/a.mp4"), 7);
    JyxReference<Video> const twin = addVideo(QStringLiteral("/v/a.mp4"), 7);
    JyxReference<Video> const moved = addVideo(QStringLiteral("/v/b.mp4"), 100);
    // No working video has this path, so the row has to go.
    JyxReference<Video> const gone = addVideo(QStringLiteral("/v/c.mp4"), 0);

    WorkingVideoMultiMap map;
    // Durations 55 and 66 differ from the 100 that addVideo() stored, so a row that was kept but
    // not updated is noticed.
    map.insert(working(QStringLiteral("/v/a.mp4"), 7, 55));
    // Only the offset of b was edited: the row stays and takes the new offset.
    map.insert(working(QStringLiteral("/v/b.mp4"), 250, 66));
    map.applyToRun(run);

    EXPECT_NE(kept->isRemoved(), twin->isRemoved()); // of two rows with one key, one is updated
    // The check above makes sure that exactly one of the two is removed, so this picks the
    // survivor.
    JyxReference<Video> const updated = kept->isRemoved() ? twin : kept;
    EXPECT_EQ(updated->getDuration(), 55);
    EXPECT_FALSE(moved->isRemoved());
    EXPECT_EQ(moved->getOffset(), 250);
    EXPECT_EQ(moved->getDuration(), 66);
    EXPECT_TRUE(gone->isRemoved());
    EXPECT_EQ(defaults(), (QStringList{QStringLiteral("a.mp4@7"), QStringLiteral("b.mp4@250")}));
}

} // namespace
