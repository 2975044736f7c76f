// The track layout row: defaults, the write-through setters (one table), the track it belongs
// to and watches, reads that never write, matching and copying across stores, the receiver
// names, and the package record read from hand-written fixtures.

#include "model/entities/TrackReceiver.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TextUtilities.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace pellwick::test;

namespace {

// Keeps what a layout announces, in the order it arrives. A test clears the list between steps to
// see just the messages of the next one.
struct TrackLayoutRecorder : ChangeMonitor
{
    // Kept as raw variants, since some tests also check the type of a value and not only its
    // number.
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // Ints; an empty value is -1.
    QList<int> fields() const
    {
        QList<int> result;
        for (QVariant const& value : values) {
            // The empty value is checked first because toInt would turn it into 0. Field values
            // carry the type of the enum and are unpacked by it; the stamp's 1 falls through to
            // toInt.
            if (!value.isValid())
                result.append(-1);
            else if (value.userType() == qMetaTypeId<TrackLayout::Fields>())
                result.append(int(value.value<TrackLayout::Fields>()));
            else
                result.append(value.toInt());
        }
        return result;
    }
};

// Each test starts with a store that holds one track, and newLayout puts its layouts on it. Tests
// that count rows or rely on ids build on this.
class SqliteTrackLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        track = store->newTrack();
        track->setName(QStringLiteral("Spa"));
    }
    void TearDown() override
    {
        // The track belongs to the store, so its reference is given up before the store is closed.
        track.clear();
        store->close();
        store.clear();
    }

    JyxReference<SqliteTrackLayout> newLayout()
    {
        return JyxReference<SqliteTrackLayout>(track->newTrackLayout());
    }
    // A second object for the same row, without loaded values (not in the identity map).
    JyxReference<SqliteTrackLayout> fresh(int id)
    {
        // Since this object has loaded nothing, its getters show what is in the row and not what
        // the first object remembers. It is also how the setters are tried on unloaded values.
        return JyxReference<SqliteTrackLayout>(new SqliteTrackLayout(store, id));
    }
    // Returns the first column of the first row, or an invalid value if there is no row. With
    // toInt that becomes 0, so a missing row looks like a stored 0.
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    QVariant column(QString const& name, int id)
    {
        return value(QStringLiteral("SELECT %1 FROM trackLayouts WHERE id = %2").arg(name).arg(id));
    }
    // Counts the UPDATE statements that reach trackLayouts rows from now on.
    void countUpdates()
    {
        // The table and the trigger are temporary: they belong to this connection and do not
        // become part of the store's own schema.
        store->exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS updateCount (n INTEGER)"));
        store->exec(QStringLiteral("DELETE FROM updateCount"));
        // Leaves exactly one row with 0, so a second call starts the count again while the trigger
        // stays as it is.
        store->exec(QStringLiteral("INSERT INTO updateCount VALUES (0)"));
        // SQLite fires such a trigger once per changed row, also when the new value equals the old
        // one. A needless write is therefore counted, and an UPDATE over several rows counts
        // several times.
        store->exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS countUpdates AFTER UPDATE ON trackLayouts "
                                   "BEGIN UPDATE updateCount SET n = n + 1; END"));
    }
    int updates() { return value(QStringLiteral("SELECT n FROM updateCount")).toInt(); }

    JyxReference<SqliteStore> store;
    JyxReference<Track> track;
};

// These values are what a layout reads when nothing but its track is set. The setter cases below
// use other values, so that their first call is a real change.
TEST_F(SqliteTrackLayoutTest, NewLayoutReadsTheDefaults)
{
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    EXPECT_EQ(layout->getName(), QString());
    EXPECT_TRUE(layout->getShape().isEmpty());
    EXPECT_TRUE(layout->getSplitPoints().isEmpty());
    EXPECT_TRUE(layout->getDistanceSplitPoints().isEmpty());
    EXPECT_EQ(layout->getType(), TrackLayout::UNKNOWN);
    // The magnet values keep their -1 for "not set", while the two delays, stored as -1 too, read
    // as 0.
    EXPECT_EQ(layout->getMagnetCount(), -1);
    EXPECT_EQ(layout->getMagnetDelay(), -1);
    EXPECT_EQ(layout->getSplitReceiver(), TrackReceiver::UNKNOWN);
    EXPECT_EQ(layout->getStartFinishReceiver(), TrackReceiver::UNKNOWN);
    EXPECT_EQ(layout->getIrDelayTime(), 0);
    EXPECT_EQ(layout->getLoopDelayTime(), 0);
    EXPECT_FALSE(layout->isOfficial());
    EXPECT_EQ(layout->getDisplayRotation(), 0.0);
    EXPECT_EQ(layout->getSimulatorPlatform(), SIMULATOR_PLATFORM_NONE);
    EXPECT_EQ(layout->getThirdPartyId(), QString());
    EXPECT_EQ(layout->getStartingPointAngle(), 0.0);
    EXPECT_FALSE(layout->isRemoved());
    EXPECT_TRUE(layout->getCreatedOn().isNull());
    EXPECT_TRUE(layout->getUpdatedOn().isValid());
    // Compares addresses: the layout must give the very track object that the store holds, not a
    // second one for the same row.
    EXPECT_EQ(layout->getTrack().data(), track.data());
    // Without shape and split points there is no place to take it from, and the result is the zero
    // location.
    EXPECT_EQ(layout->getStartFinish(), Location2D(0.0, 0.0));
    // The table keeps its -1 delays: reading wrote nothing.
    EXPECT_EQ(column(QStringLiteral("irDelayTime"), layout->getId()).toInt(), -1);
}

// One setter with what it must announce. The same list is run against loaded and against unloaded
// layouts, so a new setter needs one entry here for both tests.
struct TrackLayoutSetterCase
{
    char const* label;
    // Takes the second track as well, because the setter for the track needs one that differs from
    // the fixture's. The other entries ignore it.
    std::function<void(TrackLayout&, JyxReference<Track> const& otherTrack)> set;
    int field;
    bool stamps; // writes updatedOn (1) before the field value
};

// Field numbers run from 7 to 24 without a gap. Each entry sets a fixed value, so calling it again
// offers the same value a second time. The display rotation is the one entry that leaves updatedOn
// alone.
QList<TrackLayoutSetterCase> const TRACK_LAYOUT_SETTERS = {
    {"removed", [](TrackLayout& l, auto const&) { l.setRemoved(true); }, 7, true},
    {"name", [](TrackLayout& l, auto const&) { l.setName(QStringLiteral("GP")); }, 8, true},
    {"track", [](TrackLayout& l, JyxReference<Track> const& t) { l.setTrack(t); }, 9, true},
    {"shape", [](TrackLayout& l, auto const&) { l.setShape({Location2D(1, 2), Location2D(3, 4)}); }, 10, true},
    {"split points", [](TrackLayout& l, auto const&) { l.setSplitPoints({Location2D(1, 2)}); }, 11, true},
    {"type", [](TrackLayout& l, auto const&) { l.setType(TrackLayout::KART); }, 12, true},
    {"magnet count", [](TrackLayout& l, auto const&) { l.setMagnetCount(3); }, 13, true},
    {"magnet delay", [](TrackLayout& l, auto const&) { l.setMagnetDelay(40); }, 14, true},
    {"split receiver", [](TrackLayout& l, auto const&) { l.setSplitReceiver(TrackReceiver::IR); }, 15, true},
    {"start/finish receiver", [](TrackLayout& l, auto const&) { l.setStartFinishReceiver(TrackReceiver::LOOP); }, 16,
        true},
    {"IR delay", [](TrackLayout& l, auto const&) { l.setIrDelayTime(5000); }, 17, true},
    {"loop delay", [](TrackLayout& l, auto const&) { l.setLoopDelayTime(6000); }, 18, true},
    {"distance split points", [](TrackLayout& l, auto const&) { l.setDistanceSplitPoints({10.5, 20.5}); }, 19, true},
    {"official", [](TrackLayout& l, auto const&) { l.setOfficial(true); }, 20, true},
    {"display rotation", [](TrackLayout& l, auto const&) { l.setDisplayRotation(45.0); }, 21, false},
    {"simulator platform", [](TrackLayout& l, auto const&) { l.setSimulatorPlatform(SIMULATOR_PLATFORM_IRACING); }, 22,
        true},
    {"third-party id", [](TrackLayout& l, auto const&) { l.setThirdPartyId(QStringLiteral("x-1")); }, 23, true},
    {"starting point angle", [](TrackLayout& l, auto const&) { l.setStartingPointAngle(33.0); }, 24, true},
};

// A setter on a loaded layout writes its column, stamps updatedOn, sends the stamp and then the
// field. With the same value again it must do nothing at all.
TEST_F(SqliteTrackLayoutTest, SettersOnLoadedRows)
{
    JyxReference<Track> const otherTrack = store->newTrack();
    countUpdates();
    for (TrackLayoutSetterCase const& c : TRACK_LAYOUT_SETTERS) {
        SCOPED_TRACE(c.label);
        JyxReference<SqliteTrackLayout> const layout = newLayout();
        // Called for its side effect: it loads the row, so that the setter has a value to compare
        // with.
        layout->isRemoved();
        QList<int> const ownStamp = c.stamps ? QList<int>{1} : QList<int>{};
        TrackLayoutRecorder recorder;
        layout->addMonitor(&recorder);
        int const before = updates();
        c.set(*layout, otherTrack);
        EXPECT_EQ(updates() - before, c.stamps ? 2 : 1); // the column, then updatedOn
        EXPECT_EQ(recorder.fields(), ownStamp + QList<int>{c.field});
        // A monitor can tell a field from the stamp by the type, since the field comes as the enum
        // and not as a plain number.
        EXPECT_EQ(recorder.values.last().userType(), qMetaTypeId<TrackLayout::Fields>());

        // Equal to the loaded value: no statement, no value.
        recorder.values.clear();
        int const again = updates();
        c.set(*layout, otherTrack);
        EXPECT_EQ(updates(), again);
        EXPECT_TRUE(recorder.values.isEmpty());
        // The recorder lives on the stack and ends with this pass, so the layout must let go of it
        // first.
        layout->removeMonitor(&recorder);
    }
}

// Without loaded values a setter cannot see that nothing changes. It writes again on each call,
// and it must not load the row just to find out.
TEST_F(SqliteTrackLayoutTest, SettersOnUnloadedRowsWriteAndSendTheStampAndTheField)
{
    JyxReference<Track> const otherTrack = store->newTrack();
    countUpdates();
    for (TrackLayoutSetterCase const& c : TRACK_LAYOUT_SETTERS) {
        SCOPED_TRACE(c.label);
        int const id = newLayout()->getId();
        JyxReference<SqliteTrackLayout> const layout = fresh(id);
        TrackLayoutRecorder recorder;
        layout->addMonitor(&recorder);
        int const before = updates();
        c.set(*layout, otherTrack);
        c.set(*layout, otherTrack); // still unloaded: written again
        // Two calls, each writing the column and, where the case says so, updatedOn: 4 in general
        // and 2 for the display rotation.
        EXPECT_EQ(updates() - before, c.stamps ? 4 : 2);
        QList<int> expected;
        // For the case without a stamp the list stays empty: the unloaded display rotation is
        // written twice but announces nothing.
        if (c.stamps)
            expected = {1, c.field, 1, c.field};
        if (c.field == 7)
            expected = {1, 7, 1, 7}; // removal always tells
        EXPECT_EQ(recorder.fields(), expected);
        // Removal is exempt from this check. For the other fields the object must still be
        // unloaded after both calls, or the second would have been compared and skipped.
        EXPECT_FALSE(layout->isDataLoaded() && c.field != 7);
        layout->removeMonitor(&recorder);
    }
    // The values reached the table.
    JyxReference<SqliteTrackLayout> const reread = fresh(value(QStringLiteral("SELECT MAX(id) FROM trackLayouts")).toInt());
    // The highest id belongs to the layout of the last entry in the list, which sets the starting
    // point angle to 33.
    EXPECT_EQ(reread->getStartingPointAngle(), 33.0);
}

TEST_F(SqliteTrackLayoutTest, ValuesAreCutClampedAndNaNsWritten)
{
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    int const id = layout->getId();
    layout->isRemoved();
    // Ten characters repeated 30 times make 300, so the cut at 256 has something to remove. The
    // accented letter takes two bytes in UTF-8, so a cut that counted bytes would end at another
    // place.
    QString const longName = QString::fromUtf8("Ëau Rouge ").repeated(30);
    layout->setName(longName);
    EXPECT_EQ(layout->getName(), longName.left(256));
    EXPECT_EQ(column(QStringLiteral("name"), id).toString(), longName.left(256));
    // The name for searching is made from the cut name, so the two columns stay in step.
    EXPECT_EQ(column(QStringLiteral("normalizedName"), id).toString(), normalize(longName.left(256)));

    // A negative delay becomes 0. The row held -1 before, which reads as 0 as well, so only the
    // column check below shows that 0 was really written.
    layout->setIrDelayTime(-5);
    EXPECT_EQ(layout->getIrDelayTime(), 0);
    EXPECT_EQ(column(QStringLiteral("irDelayTime"), id).toInt(), 0);

    TrackLayoutRecorder recorder;
    layout->addMonitor(&recorder);
    double const nan = std::nan("");
    // NaN is not equal to itself, so the second call counts as a change too and the stamp and the
    // field are sent twice.
    layout->setStartingPointAngle(nan);
    layout->setStartingPointAngle(nan);
    EXPECT_EQ(recorder.fields(), (QList<int>{1, 24, 1, 24}));
    // A NULL angle reads as 0, so 0 is equal to it.
    store->exec(QStringLiteral("UPDATE trackLayouts SET startingPointAngle = NULL WHERE id = %1").arg(id));
    JyxReference<SqliteTrackLayout> const reread = fresh(id);
    EXPECT_EQ(reread->getStartingPointAngle(), 0.0);
    TrackLayoutRecorder quiet;
    reread->addMonitor(&quiet);
    // The angle was read as 0 from a NULL, and 0 is compared with what was read. Nothing is sent,
    // though the column itself holds no number.
    reread->setStartingPointAngle(0.0);
    EXPECT_TRUE(quiet.values.isEmpty());
    layout->removeMonitor(&recorder);
    reread->removeMonitor(&quiet);
}

// The display rotation is treated apart from the other fields: the date of the last change must
// stay, yet the row's dirty flag must change.
TEST_F(SqliteTrackLayoutTest, DisplayRotationKeepsUpdatedOnButMarksTheRowModified)
{
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    layout->setDirtyFlag(WithDirtyFlag::DirtyFlag(2));
    // Gives the stamp a known old value, so that any new stamp would show as something other than
    // 1000.
    store->exec(QStringLiteral("UPDATE trackLayouts SET updatedOn = 1000"));
    layout->setDirtyFlag(WithDirtyFlag::DirtyFlag(2)); // the updatedOn write above reset it
    layout->setDisplayRotation(90.0);
    EXPECT_EQ(layout->getUpdatedOn().toMSecsSinceEpoch(), 1000);
    // The flag was 2 just before the call, so the 0 is the work of setDisplayRotation.
    EXPECT_EQ(int(layout->getDirtyFlag()), 0);
    EXPECT_EQ(fresh(layout->getId())->getDisplayRotation(), 90.0);
}

// A layout must belong to a track. The refusal has to come before the column, the stamp, the
// loaded values and the monitors are touched, and each of these is checked.
TEST_F(SqliteTrackLayoutTest, ClearingTheTrackFailsAndChangesNothing)
{
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    int const id = layout->getId();
    layout->isRemoved();
    store->exec(QStringLiteral("UPDATE trackLayouts SET updatedOn = 1000"));
    TrackLayoutRecorder recorder;
    layout->addMonitor(&recorder);
    {
        MessageCatcher catcher;
        // Caught by hand because the text of the message is checked as well, with the id of the
        // layout in it.
        try {
            layout->setTrack(JyxReference<Track>::null);
            ADD_FAILURE() << "nothing thrown";
        } catch (StoreException const& e) {
            EXPECT_EQ(e.getMessage(), QStringLiteral("Could not clear track on track layout with id %1.").arg(id));
        }
    }
    EXPECT_EQ(column(QStringLiteral("trackId"), id).toInt(), track->getId());
    EXPECT_EQ(layout->getTrack().data(), track.data());
    EXPECT_EQ(layout->getUpdatedOn().toMSecsSinceEpoch(), 1000);
    EXPECT_TRUE(recorder.values.isEmpty());
    layout->removeMonitor(&recorder);
}

// Whether a layout counts as removed also depends on its track, so a loaded layout watches the
// track and drops its values when the track is removed or restored.
TEST_F(SqliteTrackLayoutTest, TrackRemovalDropsLoadedValuesOnce)
{
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    layout->isRemoved();
    // Reloading keeps one watch of the track, not one per load.
    layout->forgetData();
    layout->getName();
    layout->forgetData();
    layout->getName();
    // The row has been loaded three times by now. With one watch per load, the removal below would
    // be announced three times.
    EXPECT_EQ(store->getObjectCache().getRegistrations(layout.data()).size(), 1);

    TrackLayoutRecorder recorder;
    layout->addMonitor(&recorder);
    track->remove();
    EXPECT_EQ(recorder.fields(), (QList<int>{-1}));
    EXPECT_FALSE(layout->isDataLoaded());
    // This read loads the row again, and it now tells that the layout is removed with its track.
    // It also makes the layout loaded once more, which the restoring below needs in order to be
    // heard.
    EXPECT_TRUE(layout->isRemoved());

    // Restoring the track brings the layout back, and the loaded layout hears of it.
    recorder.values.clear();
    track->setRemoved(false);
    EXPECT_EQ(recorder.fields(), (QList<int>{-1}));
    EXPECT_FALSE(layout->isRemoved());

    // Other changes of the track leave the layout alone.
    recorder.values.clear();
    track->setName(QStringLiteral("Spa-Francorchamps"));
    EXPECT_TRUE(recorder.values.isEmpty());
    // The values were loaded by the read of isRemoved above and must survive the renaming.
    EXPECT_TRUE(layout->isDataLoaded());

    // Moving to another track moves the watch.
    JyxReference<Track> const other = store->newTrack();
    // Setting another track has to give up the watch on the old one. The single registration and
    // the silence after the old track's removal show it together.
    layout->setTrack(other);
    QList<ObjectCache::Key> const registrations = store->getObjectCache().getRegistrations(layout.data());
    ASSERT_EQ(registrations.size(), 1);
    recorder.values.clear();
    track->remove();
    EXPECT_TRUE(recorder.values.isEmpty());
    layout->removeMonitor(&recorder);
}

TEST_F(SqliteTrackLayoutTest, TrackListsItsLayoutsRemovedOnesIncluded)
{
    EXPECT_TRUE(track->getLayouts().isEmpty());
    JyxReference<SqliteTrackLayout> const a = newLayout();
    JyxReference<SqliteTrackLayout> const b = newLayout();
    JyxReference<SqliteTrackLayout> const c = newLayout();
    // A removed layout keeps its place in the list, so three are expected and the third stays at
    // index 2.
    b->remove();
    // A layout on another track, which must not turn up in the list.
    store->newTrack()->newTrackLayout();
    QList<JyxReference<TrackLayout>> const layouts = track->getLayouts();
    ASSERT_EQ(layouts.size(), 3);
    EXPECT_EQ(layouts[0].data(), a.data()); // the live objects
    EXPECT_EQ(layouts[2].data(), c.data());
}

// ---- Reads never write --------------------------------------------------------------------

TEST_F(SqliteTrackLayoutTest, MatchingAndExportingLeaveTheStoreAlone)
{
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    int const id = layout->getId();
    // Stores two different receivers by SQL, a state in which the getter answers with the
    // start/finish receiver. The test shows that this is done in reading and that the row keeps
    // its 1.
    store->exec(QStringLiteral("UPDATE trackLayouts SET splitReceiver = 1, startFinishReceiver = 2, updatedOn = 1000 "
                               "WHERE id = %1")
                    .arg(id));
    // Set after the UPDATE, since a write of updatedOn resets the flag.
    layout->setDirtyFlag(WithDirtyFlag::DirtyFlag(2));
    // The next read must take the values written by SQL and not ones held from before.
    layout->forgetData();
    countUpdates();

    JyxReference<SqliteTrackLayout> const twin = newLayout();
    twin->setStartFinishReceiver(TrackReceiver::GPS);
    twin->setSplitReceiver(TrackReceiver::GPS);
    // Taken after the twin has been set up, because its setters write to the same table and are
    // counted as well.
    int const before = updates();
    EXPECT_EQ(layout->getSplitReceiver(), TrackReceiver::GPS);
    EXPECT_TRUE(layout->nonIdMatches(twin));
    QByteArray bytes;
    {
        // The stream has its own block, so it is finished before the bytes are looked at.
        JyxDataStream stream(&bytes, QIODevice::WriteOnly);
        layout->writeToStream(stream);
    }
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(updates(), before);
    // Reading, comparing and exporting all saw GPS, but the column still holds what was stored.
    EXPECT_EQ(column(QStringLiteral("splitReceiver"), id).toInt(), 1);
    EXPECT_EQ(layout->getUpdatedOn().toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(int(layout->getDirtyFlag()), 2);
}

// ---- Matching and copying across stores -----------------------------------------------------

class LayoutMatchingTest : public SqliteTrackLayoutTest
{
protected:
    // Sets up the same layout twice, in two stores and on two tracks of the same name. The two
    // match at the start, so a test can change one thing and see whether it matters.
    void SetUp() override
    {
        SqliteTrackLayoutTest::SetUp();
        other = SqliteStore::getStore(true);
        otherTrack = other->newTrack();
        otherTrack->setName(QStringLiteral("Spa"));
        a = newLayout();
        b = JyxReference<SqliteTrackLayout>(otherTrack->newTrackLayout());
        // Both get their values from the same lines, so they cannot drift apart when a value is
        // changed here.
        for (JyxReference<SqliteTrackLayout> const& layout : {a, b}) {
            layout->setName(QStringLiteral("GP"));
            layout->setShape({Location2D(50.1, 5.1), Location2D(50.2, 5.2)});
            layout->setSplitPoints({Location2D(50.1, 5.1)});
            layout->setStartFinishReceiver(TrackReceiver::GPS);
            layout->setSplitReceiver(TrackReceiver::GPS);
            layout->setDistanceSplitPoints({100.0});
        }
    }
    void TearDown() override
    {
        // References into the second store go first, then that store, and the base class closes
        // the first store at the end. The base SetUp ran first, so this is the reverse order.
        a.clear();
        b.clear();
        otherTrack.clear();
        other->close();
        other.clear();
        SqliteTrackLayoutTest::TearDown();
    }

    JyxReference<SqliteStore> other;
    JyxReference<Track> otherTrack;
    JyxReference<SqliteTrackLayout> a;
    JyxReference<SqliteTrackLayout> b;
};

// What lies outside the comparison is changed on either side, and the match must hold. A later
// change to nonIdMatches that takes in one of these values fails here.
TEST_F(LayoutMatchingTest, MatchesIgnoreViewSettingsIdentityAndTimes)
{
    EXPECT_TRUE(a->nonIdMatches(b));
    EXPECT_FALSE(a->nonIdMatches(JyxReference<TrackLayout>::null));
    a->setDisplayRotation(30.0);
    a->setStartingPointAngle(12.0);
    a->setCreatedOn(QDateTime::fromMSecsSinceEpoch(5));
    b->remove();
    EXPECT_TRUE(a->nonIdMatches(b));

    // A stored delay of -1 reads as 0.
    store->exec(QStringLiteral("UPDATE trackLayouts SET irDelayTime = -1 WHERE id = %1").arg(a->getId()));
    // The SQL went past the object, which would otherwise still compare its loaded delay.
    a->forgetData();
    b->setIrDelayTime(0);
    EXPECT_TRUE(a->nonIdMatches(b));

    // A stored split receiver differing from the start/finish receiver compares as the latter.
    store->exec(QStringLiteral("UPDATE trackLayouts SET splitReceiver = 1 WHERE id = %1").arg(a->getId()));
    a->forgetData();
    EXPECT_TRUE(a->nonIdMatches(b));
}

// Shows how strict the comparison is: no tolerance for coordinates, case matters in names, and the
// country of the track counts too.
TEST_F(LayoutMatchingTest, DifferencesThatBreakAMatch)
{
    struct Case
    {
        char const* label;
        std::function<void()> change;
    };
    // The functions hold this and look up the layouts when they are called. They therefore work on
    // the objects that SetUp has made anew, not on those present when the list was built.
    QList<Case> const cases = {
        {"track country", [this] { otherTrack->setCountry(QLocale::Belgium); }},
        {"last bit of the shape",
            [this] { b->setShape({Location2D(50.1, 5.1), Location2D(50.2, std::nextafter(5.2, 6.0))}); }},
        {"NaN distance", [this] {
             // Both sides get the same NaN, yet the match breaks, because NaN does not compare
             // equal to itself.
             a->setDistanceSplitPoints({std::nan("")});
             b->setDistanceSplitPoints({std::nan("")});
         }},
        {"name case", [this] { b->setName(QStringLiteral("gp")); }},
    };
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        // The first case uses the fixture as the framework set it up. Later ones rebuild it by
        // hand, and the final TearDown is left to the framework, so the calls stay in pairs.
        if (i > 0) {
            TearDown();
            SetUp();
        }
        // The match must hold before the change, or the failed match afterwards would say nothing
        // about its cause.
        ASSERT_TRUE(a->nonIdMatches(b));
        cases[i].change();
        EXPECT_FALSE(a->nonIdMatches(b));
    }
}

// Overwriting copies the content of a layout and of its track, but the target keeps its own track
// row and its own display rotation.
TEST_F(LayoutMatchingTest, OverwriteFromCopiesAcrossStores)
{
    otherTrack->setCountry(QLocale::Belgium);
    otherTrack->setLocation(Location2D(50.4, 5.9));
    b->setName(QStringLiteral("Short"));
    b->setType(TrackLayout::CAR);
    b->setMagnetCount(2);
    b->setIrDelayTime(700);
    b->setOfficial(true);
    b->setSimulatorPlatform(SIMULATOR_PLATFORM_ASSETTO_CORSA);
    b->setThirdPartyId(QStringLiteral("ext"));
    b->setDisplayRotation(180.0);
    // Set to a value unlike the source's 180, so that the 15 read at the end shows that it was
    // left alone.
    a->setDisplayRotation(15.0);
    // A null source is taken without an error and changes nothing; the name is still the one from
    // SetUp.
    a->overwriteFrom(JyxReference<TrackLayout>::null);
    EXPECT_EQ(a->getName(), QStringLiteral("GP"));

    a->overwriteFrom(b);
    // Read through a new object, so that the copied values are known to have reached the table.
    JyxReference<SqliteTrackLayout> const reread = fresh(a->getId());
    EXPECT_EQ(reread->getName(), QStringLiteral("Short"));
    EXPECT_EQ(reread->getType(), TrackLayout::CAR);
    EXPECT_EQ(reread->getMagnetCount(), 2);
    EXPECT_EQ(reread->getIrDelayTime(), 700);
    EXPECT_TRUE(reread->isOfficial());
    EXPECT_EQ(reread->getSimulatorPlatform(), SIMULATOR_PLATFORM_ASSETTO_CORSA);
    EXPECT_EQ(reread->getThirdPartyId(), QStringLiteral("ext"));
    EXPECT_EQ(reread->getDisplayRotation(), 15.0);
    // The layout is still on its old track. It is this track that has taken over country and
    // location, which the next two lines check.
    EXPECT_EQ(reread->getTrack().data(), track.data());
    EXPECT_EQ(track->getCountry(), QLocale::Belgium);
    EXPECT_EQ(track->getLocation(), Location2D(50.4, 5.9));
    EXPECT_TRUE(a->nonIdMatches(b));
}

// The key texts are made to be read back, the display texts are not. They differ for unknown
// numbers: the key text is "Unknown", the display text is empty.
TEST(TrackReceiverNames, KeyTextsAndDisplayTexts)
{
    EXPECT_EQ(TrackReceiver::toString(TrackReceiver::Type(0)), QStringLiteral("Unknown"));
    EXPECT_EQ(TrackReceiver::toString(TrackReceiver::Type(9)), QStringLiteral("Unknown"));
    // The numbers 0 to 4 survive the way to text and back. For 0 this works because "Unknown",
    // like any text in the list below, leads to UNKNOWN.
    for (int t = 0; t <= 4; ++t)
        EXPECT_EQ(TrackReceiver::fromString(TrackReceiver::toString(TrackReceiver::Type(t))), t);
    // The reading is exact: lower case or a leading blank is enough to miss GPS.
    for (QString const& text : {QStringLiteral("gps"), QStringLiteral(" GPS"), QStringLiteral("Unknown"), QString()})
        EXPECT_EQ(TrackReceiver::fromString(text), TrackReceiver::UNKNOWN) << text.toStdString();
    EXPECT_EQ(TrackReceiver::toTranslatedString(TrackReceiver::IR), QStringLiteral("IR"));
    EXPECT_TRUE(TrackReceiver::toTranslatedString(TrackReceiver::Type(5)).isEmpty());
    EXPECT_TRUE(TrackLayout::getTypeName(TrackLayout::Type(4)).isEmpty());
    EXPECT_EQ(TrackLayout::getTypeName(TrackLayout::SPEEDWAY), QStringLiteral("Speedway"));
}

// ---- Package record ---------------------------------------------------------------------

class LayoutRecordTest : public SqliteTrackLayoutTest
{
protected:
    // Returns the whole file, or an empty array with a failed check if it cannot be opened.
    QByteArray fixture(QString const& name)
    {
        QFile file(testDataPath(QStringLiteral("store/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    // Reads as the package reader does: the track id and the id first.
    JyxReference<SqliteTrackLayout> read(QByteArray const& bytes, int version)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream stream(&buffer);
        // Fixes the format in which QDataStream encodes its types, so the stored bytes mean the
        // same whichever Qt library reads them.
        stream.setVersion(17);
        qint32 trackId = 0;
        qint32 id = 0;
        // The two ids are 4 bytes each and are taken off before the layout reads its part. They
        // are not used: the record goes into a new layout with an id of its own.
        stream >> trackId >> id;
        JyxReference<SqliteTrackLayout> const layout = newLayout();
        ExportablePackage package;
        EXPECT_TRUE(layout->readFromStream(stream, package, version));
        // A reader that takes too few bytes would leave the next record in a package to start at
        // the wrong place, so the end must be reached exactly.
        EXPECT_TRUE(stream.atEnd()) << "record not read to its end";
        // Returns an unloaded object, so the checks of the callers read the row and not what
        // readFromStream left in memory.
        return fresh(layout->getId());
    }
    // Reads a version-39 record into the layout, which must refuse it as damaged.
    void expectDamagedRecord(QByteArray const& bytes, JyxReference<SqliteTrackLayout> const& layout)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream stream(&buffer);
        stream.setVersion(17);
        // Takes off the two leading ids, 8 bytes, so the bytes given must be at least that long
        // for the damage to lie in the layout's own part.
        qint32 ids[2];
        stream >> ids[0] >> ids[1];
        ExportablePackage package;
        try {
            layout->readFromStream(stream, package, 39);
            ADD_FAILURE() << "nothing thrown";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), QStringLiteral("The track layout record is damaged or incomplete."));
        }
    }
};

// Reads a record and writes it again; the bytes must be the same. For this the ids must agree with
// those in the fixture, which the inserts below bring about.
TEST_F(LayoutRecordTest, Version39ReadsEveryFieldAndWritesTheSameBytes)
{
    QByteArray const bytes = fixture(QStringLiteral("layout_v39.bin"));
    // The fixture's track is 3 and the layout 9.
    store->exec(QStringLiteral("INSERT INTO tracks DEFAULT VALUES"));
    // SetUp made track 1, so these two inserts give tracks 2 and 3.
    store->exec(QStringLiteral("INSERT INTO tracks DEFAULT VALUES"));
    // Eight rows take the ids 1 to 8, which leaves 9 for the layout that read makes.
    for (int i = 0; i < 8; ++i)
        store->exec(QStringLiteral("INSERT INTO trackLayouts (trackId) VALUES (1)"));
    // newLayout puts its layout on the fixture's track, so the member is exchanged for track 3
    // before the record is read.
    track = JyxReference<Track>(store->getObject<SqliteTrack>(3));
    JyxReference<SqliteTrackLayout> const l = read(bytes, 39);
    // Stops the test here if the ids are off, since the comparison of the bytes would then fail
    // for a reason unrelated to the format.
    ASSERT_EQ(l->getId(), 9);
    EXPECT_EQ(l->getName(), QStringLiteral("Grand Prix"));
    EXPECT_EQ(l->getSplitPoints(), (LocationList{Location2D(50.1, 5.1), Location2D(50.2, 5.2)}));
    EXPECT_EQ(l->getShape().size(), 3);
    EXPECT_EQ(l->getType(), TrackLayout::CAR);
    EXPECT_EQ(l->getMagnetCount(), 4);
    EXPECT_EQ(l->getMagnetDelay(), 250);
    EXPECT_EQ(l->getStartFinishReceiver(), TrackReceiver::GPS);
    EXPECT_EQ(l->getIrDelayTime(), 5000000);
    EXPECT_EQ(l->getLoopDelayTime(), 7000000);
    EXPECT_EQ(l->getDistanceSplitPoints(), (QList<double>{400.5, 1200.25}));
    EXPECT_EQ(l->getCreatedOn(), QDateTime::fromMSecsSinceEpoch(1500000000000));
    EXPECT_EQ(l->getUpdatedOn(), QDateTime::fromMSecsSinceEpoch(1600000000123));
    EXPECT_TRUE(l->isOfficial());
    EXPECT_EQ(l->getDisplayRotation(), 90.0);
    EXPECT_EQ(l->getSimulatorPlatform(), SIMULATOR_PLATFORM_ASSETTO_CORSA);
    EXPECT_EQ(l->getThirdPartyId(), QStringLiteral("ext-77"));
    EXPECT_EQ(l->getStartingPointAngle(), 12.5);

    QByteArray out;
    {
        JyxDataStream stream(&out, QIODevice::WriteOnly);
        l->writeToStream(stream);
    }
    // Compared as hex text, so that a difference can be read in the output.
    EXPECT_EQ(out.toHex(), bytes.toHex());
}

// Older records lack some of the fields, and the reader has to fill the gaps. The two versions
// give different results, so each is checked with its own fixture.
TEST_F(LayoutRecordTest, OlderVersionsTakeTheirDefaults)
{
    // Taken before reading: this record brings no date of its last change, so the time of reading
    // is expected, which cannot be earlier than this.
    qint64 const before = QDateTime::currentMSecsSinceEpoch();
    JyxReference<SqliteTrackLayout> const v5 = read(fixture(QStringLiteral("layout_v5.bin")), 5);
    EXPECT_EQ(v5->getName(), QStringLiteral("Club"));
    EXPECT_EQ(v5->getType(), TrackLayout::KART);
    EXPECT_EQ(v5->getMagnetCount(), 2);
    EXPECT_EQ(column(QStringLiteral("splitReceiver"), v5->getId()).toInt(), 0); // 4 was read, 0 taken
    EXPECT_EQ(v5->getStartFinishReceiver(), TrackReceiver::MAGNET);
    EXPECT_EQ(v5->getIrDelayTime(), 3000000);
    EXPECT_TRUE(v5->getCreatedOn().isNull());
    EXPECT_GE(v5->getUpdatedOn().toMSecsSinceEpoch(), before);
    EXPECT_FALSE(v5->isOfficial());

    JyxReference<SqliteTrackLayout> const v4 = read(fixture(QStringLiteral("layout_v4.bin")), 4);
    EXPECT_EQ(v4->getName(), QStringLiteral("Old"));
    EXPECT_EQ(v4->getType(), TrackLayout::UNKNOWN);
    EXPECT_EQ(v4->getMagnetCount(), 1);
    // The delay is 0 here, not the -1 that a new layout has, so the reader sets it and does not
    // leave the default of the row.
    EXPECT_EQ(v4->getMagnetDelay(), 0);
    EXPECT_EQ(v4->getIrDelayTime(), 1000000000);
    EXPECT_EQ(v4->getLoopDelayTime(), 1000000000);
    EXPECT_EQ(v4->getSplitPoints(), (LocationList{Location2D(1.5, 2.5)}));
}

TEST_F(LayoutRecordTest, OldTrackRecordHoldsALayoutRecord)
{
    // A version-5 track record: a layout record without its two ids (version 5 has no country).
    QByteArray const bytes = fixture(QStringLiteral("layout_v5.bin")).mid(8);
    // One record feeds two objects: the name "Club" is found both on the track and on the single
    // layout made with it.
    JyxReference<Track> const old = store->newTrack();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(17);
    ExportablePackage package;
    EXPECT_TRUE(old->readFromStream(stream, package, 5));
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(old->getName(), QStringLiteral("Club"));
    EXPECT_EQ(old->getLocation(), Location2D(50.1, 5.1));
    EXPECT_EQ(old->getCountry(), QLocale::AnyCountry);
    ASSERT_EQ(old->getLayouts().size(), 1);
    EXPECT_EQ(old->getLayouts().first()->getName(), QStringLiteral("Club"));
}

// A record that breaks off must end in a DataException with a readable text, wherever the cut
// falls.
TEST_F(LayoutRecordTest, CutRecordThrowsAReadableDataException)
{
    QByteArray const bytes = fixture(QStringLiteral("layout_v39.bin"));
    // Starts at 8 because the helper reads the two ids before the layout's part begins. The last
    // length is one byte short of the whole, so every cut in between is tried, also those inside a
    // field.
    for (int length = 8; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        // A new layout is made for each length, so a cut record never meets values left by the one
        // before.
        expectDamagedRecord(bytes.left(length), newLayout());
    }
}

TEST_F(LayoutRecordTest, NaNDisplayRotationIsADamagedRecord)
{
    // The column takes no NULL (SQLite's NaN): the record is refused instead of failing in the store.
    QByteArray bytes = fixture(QStringLiteral("layout_v39.bin"));
    // The eight bytes of the number 90 as a double, high byte first, which is the order
    // QDataStream uses by default. 90 is the display rotation in the fixture.
    QByteArray const ninety = QByteArray::fromHex("4056800000000000");
    int const at = bytes.indexOf(ninety);
    // If the bytes are not found the position is -1, and the replacement below must not be tried.
    ASSERT_GE(at, 0);
    // A NaN, also eight bytes long, so the rest of the record stays where it was and this field
    // alone is changed.
    bytes.replace(at, ninety.size(), QByteArray::fromHex("7ff8000000000000"));
    JyxReference<SqliteTrackLayout> const layout = newLayout();
    expectDamagedRecord(bytes, layout);
    // The row still has the rotation of a new layout.
    EXPECT_EQ(fresh(layout->getId())->getDisplayRotation(), 0.0);
}

// A layout whose track does not exist cannot give a valid record, and the message must name it so
// that it can be found.
TEST_F(LayoutRecordTest, LayoutWithoutTrackRefusesToBeWritten)
{
    // With foreign keys checked, SQLite would refuse a row that points to track -1. The check is
    // switched off for this one insert and on again after it.
    store->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    store->exec(QStringLiteral("INSERT INTO trackLayouts (trackId, name) VALUES (-1, 'Lost')"));
    store->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The inserted row is the first layout in this store, hence the id 1.
    JyxReference<TrackLayout> const layout = store->getTrackLayoutById(1);
    QByteArray out;
    JyxDataStream stream(&out, QIODevice::WriteOnly);
    try {
        layout->writeToStream(stream);
        ADD_FAILURE() << "nothing thrown";
    } catch (DataException const& e) {
        EXPECT_TRUE(e.getMessage().contains(QStringLiteral("'Lost'"))) << e.getMessage().toStdString();
    }
    // The refusal must come before the first byte is written, so that no half record ends up in a
    // package.
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
