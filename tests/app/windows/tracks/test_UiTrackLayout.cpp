/*
 * Exercises the working copy of a track layout, which is filled from a stored layout or started
 * with newTrack, edited through plain fields and written back by apply. The first tests look at
 * what a copy holds and when two copies are equal. The later ones follow apply through an
 * unchanged, new, removed, renamed and refused copy. Results are read from the stored objects
 * themselves, and after a failure clearCache comes first so that leftovers in memory cannot decide
 * the outcome.
 */
#include "support_TracksFixture.h"

#include "windows/tracks/UiTrackLayout.h"

#include "model/storage/MemoryStore.h"

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace ui_track_layout_test {

namespace {

using namespace pellwick::test;

class UiTrackLayoutTest : public TracksFixture
{
protected:
    // Counts what the layout and its track tell their monitors while it lives.
    struct Watch
    {
        // The track is taken once, here, so a track given to the layout later would not be
        // watched.
        Watch(JyxReference<TrackLayout> const& layout)
            : layout(layout)
            , track(layout->getTrack())
        {
            layout->addMonitor(&layoutChanges);
            track->addMonitor(&trackChanges);
        }
        // The monitors are registered by address, so they are taken off before the counters are
        // destroyed, which happens after this body.
        ~Watch()
        {
            layout->removeMonitor(&layoutChanges);
            track->removeMonitor(&trackChanges);
        }
        int total() const { return layoutChanges.count + trackChanges.count; }

        JyxReference<TrackLayout> layout;
        JyxReference<Track> track;
        ChangeCounter layoutChanges;
        ChangeCounter trackChanges;
    };
};

TEST_F(UiTrackLayoutTest, CopyOfAStoredLayout)
{
    JyxReference<TrackLayout> const stored = layout(QStringLiteral("Genk"), QLocale::Belgium);
    stored->setMagnetCount(3);
    stored->setMagnetDelay(2);
    stored->setSplitPoints({Location2D(51.0, 5.5), Location2D(51.1, 5.6)});
    UiTrackLayout const copy(stored);
    EXPECT_EQ(copy.layout, stored);
    EXPECT_EQ(copy.name, QStringLiteral("Genk"));
    EXPECT_EQ(copy.country, QLocale::Belgium);
    EXPECT_EQ(copy.receiverInfo, TrackReceiverInfo(stored));
    // Checked field by field as well, because the comparison above would also pass if both sides
    // missed the same value.
    EXPECT_EQ(copy.receiverInfo.magnetDelay, 2);
    EXPECT_EQ(copy.receiverInfo.splitPoints.size(), 2);
    EXPECT_FALSE(copy.isEmpty());

    // A layout without a track (the SQLite store always gives one), and the empty copy.
    JyxReference<Store> const memory(new MemoryStore);
    JyxReference<TrackLayout> const loose = memory->newTrack()->newTrackLayout();
    // Set before the track is detached, so that AnyCountry below cannot be a value that was simply
    // never changed.
    loose->getTrack()->setCountry(QLocale::Belgium);
    loose->setTrack(JyxReference<Track>());
    EXPECT_EQ(UiTrackLayout(loose).country, QLocale::AnyCountry);
    EXPECT_TRUE(UiTrackLayout().isEmpty());
    EXPECT_EQ(UiTrackLayout().receiverInfo, TrackReceiverInfo());
}

TEST_F(UiTrackLayoutTest, EqualityTellsSplitPointOrderAndStoredChangesApart)
{
    JyxReference<TrackLayout> const stored = layout(QStringLiteral("Spa"));
    UiTrackLayout a(stored);
    a.receiverInfo.splitPoints = {Location2D(50.0, 5.0), Location2D(50.1, 5.1)};
    UiTrackLayout b = a;
    EXPECT_EQ(a, b);
    // The same two points, swapped: order alone must make the copies differ.
    b.receiverInfo.splitPoints = {Location2D(50.1, 5.1), Location2D(50.0, 5.0)};
    EXPECT_NE(a, b);

    // A snapshot: the setter below changes the stored layout but not this copy, so a fresh copy
    // differs from it.
    UiTrackLayout const before(stored);
    stored->setMagnetDelay(1);
    EXPECT_NE(before, UiTrackLayout(stored));
    // Same fields on another layout object: not the same working copy.
    JyxReference<TrackLayout> const twin = layout(QStringLiteral("Spa"));
    UiTrackLayout other(twin);
    // Levels the receiver settings, which leaves the layout reference as the difference.
    other.receiverInfo = UiTrackLayout(stored).receiverInfo;
    EXPECT_NE(UiTrackLayout(stored), other);
}

TEST_F(UiTrackLayoutTest, UnchangedCopyWritesAndNotifiesNothing)
{
    JyxReference<TrackLayout> const stored = layout(QStringLiteral("Spa"), QLocale::Belgium);
    UiTrackLayout copy(stored);
    // Created after the setup, so that only notifications caused by apply are counted.
    Watch watch(stored);
    copy.apply(store);
    EXPECT_EQ(watch.total(), 0);
    EXPECT_EQ(copy.layout, stored);
}

TEST_F(UiTrackLayoutTest, NewCopyMakesOneTrackAndLayoutOnce)
{
    UiTrackLayout copy = UiTrackLayout::newTrack(QStringLiteral("Mariembourg"), Jyx::MODE_CAR);
    copy.country = QLocale::Belgium;
    // The track is given no location here; the first split point supplies it, as checked below.
    copy.receiverInfo.splitPoints = {Location2D(50.1, 4.5)};
    copy.apply(store);
    // Fatal, because the lines below dereference the layout that apply has to fill in.
    ASSERT_TRUE(copy.layout);
    ASSERT_EQ(store->getTrackLayouts().size(), 1);
    ASSERT_EQ(store->getTracks().size(), 1);
    JyxReference<Track> const track = copy.layout->getTrack();
    EXPECT_EQ(track->getName(), QStringLiteral("Mariembourg"));
    EXPECT_EQ(track->getCountry(), QLocale::Belgium);
    EXPECT_EQ(track->getLocation(), Location2D(50.1, 4.5));
    EXPECT_EQ(copy.layout->getType(), TrackLayout::CAR);
    EXPECT_EQ(copy.layout->getIrDelayTime(), 60 * TD_ONE_SECOND);
    EXPECT_EQ(UiTrackLayout(copy.layout), copy);

    Watch watch(copy.layout);
    // The copy now refers to its layout, so a second apply must find it and not create another.
    copy.apply(store);
    EXPECT_EQ(watch.total(), 0);
    EXPECT_EQ(store->getTrackLayouts().size(), 1);
}

TEST_F(UiTrackLayoutTest, RemovalsRenamesAndLocations)
{
    // Removed before it was ever stored: nothing happens.
    UiTrackLayout unborn = UiTrackLayout::newTrack(QStringLiteral("Never"), Jyx::MODE_KART);
    unborn.removed = true;
    unborn.apply(store);
    EXPECT_FALSE(unborn.layout);
    EXPECT_TRUE(store->getTracks().isEmpty());

    JyxReference<TrackLayout> const stored = layout(QStringLiteral("Spa"));
    stored->getTrack()->setLocation(Location2D(50.4, 5.9));
    UiTrackLayout copy(stored);
    // One name in the copy ends up on both the layout and its track.
    copy.name = QStringLiteral("Spa-Francorchamps");
    copy.apply(store);
    EXPECT_EQ(stored->getName(), QStringLiteral("Spa-Francorchamps"));
    EXPECT_EQ(stored->getTrack()->getName(), QStringLiteral("Spa-Francorchamps"));
    // No GPS split points: the track keeps its location.
    EXPECT_EQ(stored->getTrack()->getLocation(), Location2D(50.4, 5.9));

    // The same copy is used again. Removal clears its reference and removes the layout, while the
    // track stays.
    copy.removed = true;
    copy.apply(store);
    EXPECT_FALSE(copy.layout);
    EXPECT_TRUE(stored->isRemoved());
    EXPECT_FALSE(stored->getTrack()->isRemoved());
}

TEST_F(UiTrackLayoutTest, FailedApplyWritesNothingAndKeepsTheCopy)
{
    // Makes SQLite refuse a magnet count of 7. ABORT undoes only the failing statement, so
    // anything written earlier in the same apply must be rolled back separately. The trigger is
    // temporary and goes away with the connection.
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON trackLayouts WHEN NEW.magnetCount = 7 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    UiTrackLayout fresh = UiTrackLayout::newTrack(QStringLiteral("Zolder"), Jyx::MODE_KART);
    fresh.receiverInfo.magnetCount = 7;
    {
        MessageCatcher catcher;
        EXPECT_THROW(fresh.apply(store), StoreException);
    }
    EXPECT_FALSE(fresh.layout);
    store->clearCache();
    EXPECT_TRUE(store->getTrackLayouts().isEmpty());
    EXPECT_TRUE(store->getTracks().isEmpty());

    JyxReference<TrackLayout> const stored = layout(QStringLiteral("Spa"));
    UiTrackLayout copy(stored);
    // The name alone would be accepted; paired with the refused count, it shows that apply writes
    // all or nothing.
    copy.name = QStringLiteral("Renamed");
    copy.receiverInfo.magnetCount = 7;
    {
        MessageCatcher catcher;
        EXPECT_THROW(copy.apply(store), StoreException);
    }
    // The copy still points to its layout after the failure, so the edit is not lost.
    EXPECT_EQ(copy.layout, stored);
    store->clearCache();
    EXPECT_EQ(stored->getName(), QStringLiteral("Spa"));
    EXPECT_EQ(stored->getTrack()->getName(), QStringLiteral("Spa"));
}

} // namespace

} // namespace ui_track_layout_test
