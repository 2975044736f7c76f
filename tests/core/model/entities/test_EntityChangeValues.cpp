// Every setter of the in-memory rows sends the change value of its field (after the updated-on
// stamp of a synchronised row), a setter that changes nothing sends nothing, and the interfaces'
// own computations.

#include "support_StoreFixture.h"

#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// One table row: the label printed on failure, the call to make, and the change value expected
// after the stamp. The call is made twice on the same run, so it has to pass an equal value both
// times.
struct SetterCase
{
    char const* name;
    // The store is handed in as well, because some setters need a related object from the same
    // store as the run.
    std::function<void(RunRef const&, JyxReference<Store> const&)> set;
    int value;
};

class RunSetters : public ::testing::TestWithParam<SetterCase>
{
};

// Compares the whole list, so an extra, missing or reordered message fails as well as a wrong one.
// The monitor is attached after the run is created, which keeps the messages of creation out of
// the list.
TEST_P(RunSetters, SendUpdatedOnThenTheirField)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    GetParam().set(run, store);
    EXPECT_EQ(monitor.values, (QList<int>{Syncable::SYNC_UPDATED_ON, GetParam().value})) << GetParam().name;
    monitor.values.clear();
    // The repeat must not send the updated-on stamp either; a setter that stamped before comparing
    // its value would fail here.
    GetParam().set(run, store); // the same value again
    EXPECT_TRUE(monitor.values.isEmpty()) << GetParam().name;
    // The monitor lives on the stack and is destroyed before the run, so it is detached first;
    // otherwise the run would be left with a pointer to a dead object.
    run->removeMonitor(&monitor);
}

// Gives the same driver on each call by reusing the first one in the store. A new driver each time
// would be a real change and break the repeat check in the test above.
JyxReference<Driver> sharedDriver(JyxReference<Store> const& store)
{
    QList<JyxReference<Driver>> const drivers = store->getDrivers();
    return drivers.isEmpty() ? store->newDriver() : drivers.first();
}

// To cover another setter, add a row. The value it sets must differ from what a new run holds, or
// the first call would send nothing.
SetterCase const RUN_SETTERS[] = {
    {"setRemoved", [](auto const& r, auto const&) { r->setRemoved(true); }, ::Run::REMOVED},
    {"setDriver", [](auto const& r, auto const& s) { r->setDriver(sharedDriver(s)); }, ::Run::DRIVER},
    {"setVehicle",
        [](auto const& r, auto const& s) {
            // Reuses the vehicle made by the first call, for the same reason as sharedDriver.
            QList<JyxReference<Vehicle>> const v = s->getVehicles();
            r->setVehicle(v.isEmpty() ? s->newVehicle() : v.first());
        },
        ::Run::VEHICLE},
    {"setSetup",
        [](auto const& r, auto const&) {
            r->setSetup({{"tyres", "slick"}});
        },
        ::Run::SETUP},
    {"setSetupName", [](auto const& r, auto const&) { r->setSetupName("dry"); }, ::Run::SETUP_NAME},
    {"setTrackLayout",
        [](auto const& r, auto const& s) {
            // A layout is made through a track, so the first call creates both; the second call
            // finds that layout in the store and sets it again.
            QList<JyxReference<TrackLayout>> const l = s->getTrackLayouts();
            r->setTrackLayout(l.isEmpty() ? s->newTrack()->newTrackLayout() : l.first());
        },
        ::Run::TRACK_LAYOUT},
    {"setStartTime", [](auto const& r, auto const&) { r->setStartTime(at(5)); }, ::Run::START_TIME},
    {"setName", [](auto const& r, auto const&) { r->setName("Morning"); }, ::Run::NAME},
    {"setTags", [](auto const& r, auto const&) { r->setTags({"wet"}); }, ::Run::TAGS},
    {"addTag", [](auto const& r, auto const&) { r->addTag("wet"); }, ::Run::TAGS},
    {"setSplitSource",
        [](auto const& r, auto const&) {
            // Each call builds a separate object with equal content, so the setter has to compare
            // split sources by value for the repeat to stay silent.
            SplitSource source;
            source.type = 2;
            r->setSplitSource(source);
        },
        ::Run::SPLIT_SOURCE},
    {"setNotes", [](auto const& r, auto const&) { r->setNotes("grip"); }, ::Run::NOTES},
    {"setSourceFileChecksum", [](auto const& r, auto const&) { r->setSourceFileChecksum("abc"); },
        ::Run::SOURCE_FILE_CHECKSUM},
    {"setParserType", [](auto const& r, auto const&) { r->setParserType(PARSER_TYPE_AIM_DRK); }, ::Run::PARSER_TYPE},
    {"setVisibility", [](auto const& r, auto const&) { r->setVisibility(static_cast<SessionVisibility>(1)); },
        ::Run::VISIBILITY},
};

INSTANTIATE_TEST_SUITE_P(Table, RunSetters, ::testing::ValuesIn(RUN_SETTERS));

// Kept out of the table because three values are sent instead of two. The -1 is how the monitor
// records an empty value. It comes before the field's own value, so whoever reacts to the
// preference already finds the distance channel reset.
TEST(RunSetters, PreferGPSDistanceResetsTheDistanceChannelBeforeItsValue)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    run->setPreferGPSDistance(false);
    EXPECT_EQ(monitor.values, (QList<int>{Syncable::SYNC_UPDATED_ON, -1, ::Run::PREFER_GPS_DISTANCE}));
    run->removeMonitor(&monitor);
}

TEST(RunSetters, ChangeValuesTravelAsTheRegisteredEnumAndReadBack)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    // RecordingMonitor keeps plain ints, which loses the type inside the variant. This one stores
    // the variants untouched so that their type can be checked.
    struct Capture : ChangeMonitor
    {
        QList<QVariant> values;
        void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
        {
            values.append(value);
        }
    } capture;
    run->addMonitor(&capture);
    run->setName("x");
    run->newData(store->newChannel(), false);
    // The three are the stamp and the name from setName, then the data value, which has no stamp
    // in front. It is an ASSERT because the at() calls below would be out of range on a shorter
    // list.
    ASSERT_EQ(capture.values.size(), 3);
    EXPECT_EQ(QString(capture.values.at(1).typeName()), QStringLiteral("Run::Fields"));
    // Change values arrive in more than one form, so receivers should go through toField: it
    // accepts the registered enum and a plain int, and reads an empty variant as GENERAL.
    EXPECT_EQ(::Run::toField(capture.values.at(1)), ::Run::NAME);
    EXPECT_EQ(capture.values.at(2).userType(), QMetaType::Int); // data: a plain int
    EXPECT_EQ(::Run::toField(capture.values.at(2)), ::Run::DATA);
    EXPECT_EQ(::Run::toField(QVariant()), ::Run::GENERAL);
    run->removeMonitor(&capture);
}

TEST(RunSetters, SettingTheSameDriverAgainSendsNothing)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    JyxReference<Driver> const driver = store->newDriver();
    run->setDriver(driver);
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    // Read before the repeated calls, to show that they leave the stored time alone as well as
    // sending no message.
    QDateTime const stamped = run->getUpdatedOn();
    run->setDriver(driver);
    run->setDriver(JyxReference<Driver>(driver)); // another handle to the same object
    EXPECT_TRUE(monitor.values.isEmpty());
    EXPECT_EQ(run->getUpdatedOn(), stamped);
    // A null handle clears the driver. That is a real change, so it is stamped and sent like any
    // other.
    run->setDriver(JyxReference<Driver>());
    EXPECT_EQ(monitor.values, (QList<int>{Syncable::SYNC_UPDATED_ON, ::Run::DRIVER}));
    run->removeMonitor(&monitor);
}

TEST(RunSetters, NewLapsNewVideoAndNewDataSendTheirValues)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    // Creating two laps in one call sends a single stamp and a single LAPS value, not one pair per
    // lap. Videos are stamped in the same way, while new data sends its value without a stamp.
    run->newLaps(2);
    run->newVideo();
    run->newData(store->newChannel(), false);
    EXPECT_EQ(monitor.values,
        (QList<int>{Syncable::SYNC_UPDATED_ON, ::Run::LAPS, Syncable::SYNC_UPDATED_ON, ::Run::VIDEOS, ::Run::DATA}));
    run->removeMonitor(&monitor);
}

TEST(RunSetters, SharingSendsAnEmptyValue)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    JyxReference<Driver> const driver = store->newDriver();
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    // Sharing is visible from both ends: the run lists the driver and the driver lists the run. Of
    // the three calls here, the first share and the stop each send one empty value, recorded as
    // -1, and neither sends a stamp.
    JyxReference<Share> const share = run->shareWith(driver);
    EXPECT_EQ(run->shareWith(driver), share); // already shared: the same share, nothing sent
    EXPECT_EQ(run->getDriversSharedWith(), (QList<JyxReference<Driver>>{driver}));
    EXPECT_EQ(driver->getRunsSharedWith(), (QList<RunRef>{run}));
    run->stopSharingWith(driver);
    EXPECT_TRUE(run->getDriversSharedWith().isEmpty());
    EXPECT_EQ(monitor.values, (QList<int>{-1, -1}));
    run->removeMonitor(&monitor);
}

// Like SetterCase, but for laps. A lap sends no stamp of its own; touchesRun tells whether the
// setter is expected to renew the updated-on time of the run that owns it.
struct LapCase
{
    char const* name;
    std::function<void(JyxReference<Lap> const&)> set;
    int value;
    bool touchesRun;
};

class LapSetters : public ::testing::TestWithParam<LapCase>
{
};

// Watches the lap and its run together. The first call must send exactly one value from the lap,
// and the repeat must leave both silent, so an unchanged lap doesn't mark its run as updated.
TEST_P(LapSetters, SendTheirFieldAndStampTheRunExceptForColour)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    JyxReference<Lap> const lap = run->newLap();
    // The epoch can't be mistaken for a fresh stamp. Against the creation time, a new stamp within
    // the same clock tick would look like no change.
    QDateTime const old = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // Done before the run's monitor is attached, so this preparation isn't recorded.
    run->setUpdatedOn(old);
    RecordingMonitor lapMonitor;
    RecordingMonitor runMonitor;
    lap->addMonitor(&lapMonitor);
    run->addMonitor(&runMonitor);
    GetParam().set(lap);
    EXPECT_EQ(lapMonitor.values, (QList<int>{GetParam().value})) << GetParam().name;
    // Compares two booleans, so the row for colour also proves that the run was left alone, not
    // just that the others were stamped.
    EXPECT_EQ(run->getUpdatedOn() != old, GetParam().touchesRun) << GetParam().name;
    lapMonitor.values.clear();
    runMonitor.values.clear();
    GetParam().set(lap);
    EXPECT_TRUE(lapMonitor.values.isEmpty()) << GetParam().name;
    EXPECT_TRUE(runMonitor.values.isEmpty()) << GetParam().name;
    lap->removeMonitor(&lapMonitor);
    run->removeMonitor(&runMonitor);
}

// Each value has to differ from a new lap's own: false works for setIsFullLap because a new lap
// starts out as full. Colour is the one row with touchesRun false.
LapCase const LAP_SETTERS[] = {
    {"setIsFullLap", [](auto const& l) { l->setIsFullLap(false); }, Lap::FULL_LAP, true},
    {"setSplitTimes",
        [](auto const& l) {
            l->setSplitTimes({1, 2});
        },
        Lap::SPLIT_TIMES, true},
    {"addSplitTime", [](auto const& l) { l->setSplitTimes({5}); }, Lap::SPLIT_TIMES, true},
    {"setHidden", [](auto const& l) { l->setHidden(true); }, Lap::HIDDEN, true},
    {"setLapType", [](auto const& l) { l->setLapType(Lap::OUT_LAP); }, Lap::LAP_TYPE, true},
    {"setColor", [](auto const& l) { l->setColor(Qt::red); }, Lap::COLOR, false},
    {"setTags", [](auto const& l) { l->setTags({"best"}); }, Lap::TAGS, true},
    {"addTag", [](auto const& l) { l->addTag("best"); }, Lap::TAGS, true},
};

INSTANTIATE_TEST_SUITE_P(Table, LapSetters, ::testing::ValuesIn(LAP_SETTERS));

TEST(LapSetters, CommentsSendNothing)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Lap> const lap = store->newRun()->newLap();
    RecordingMonitor monitor;
    lap->addMonitor(&monitor);
    lap->addComment(5, "apex");
    lap->addComment(9, "exit");
    // The end of the range is inclusive: removing 0 to 5 takes the comment at 5 and leaves the one
    // at 9.
    lap->removeComments(0, 5);
    EXPECT_EQ(lap->getComments(), (QMap<qint64, QString>{{9, "exit"}}));
    EXPECT_TRUE(monitor.values.isEmpty());
    lap->removeMonitor(&monitor);
}

TEST(LapSetters, ARemovedLapLeavesItsRunsListAtOnce)
{
    JyxReference<Store> const store(new MemoryStore);
    // Laps of 10, 20 and 30 start at 0, 10 and 30.
    RunRef const run = makeRun(store, {10, 20, 30});
    JyxReference<Lap> const second = run->getLapAt(1);
    // Asking for a start time before the removal matters: if the run kept the computed times, the
    // check at the end would catch a stale one.
    EXPECT_EQ(run->getLapStartInRun(run->getLapAt(2)), 30);
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    // The run reports the removal itself, with one stamp and one LAPS value. The last lap moves
    // from index 2 to index 1 and its start from 30 to 10, since just the first lap is left ahead
    // of it.
    second->remove();
    EXPECT_EQ(run->getLapCount(), 2);
    EXPECT_EQ(monitor.values, (QList<int>{Syncable::SYNC_UPDATED_ON, ::Run::LAPS}));
    // The start times follow the lap list, also after a removal.
    EXPECT_EQ(run->getLapStartInRun(run->getLapAt(1)), 10);
    run->removeMonitor(&monitor);
}

// A single monitor serves one object after another, so each block clears the recorded values and
// detaches when done. The literal 1 in the expected lists is the updated-on stamp that comes
// before each field value.
TEST(LibrarySetters, SendTheirFields)
{
    JyxReference<Store> const store(new MemoryStore);
    RecordingMonitor monitor;

    JyxReference<Track> const track = store->newTrack();
    track->addMonitor(&monitor);
    track->setName("Spa");
    track->setOfficial(true);
    track->setLocation(Location2D(50.4, 5.9));
    track->setCountry(QLocale::Belgium);
    track->setRemoved(true);
    // Sends nothing, not even a stamp, which is why the expected list ends with REMOVED. The names
    // are read back in lower case.
    track->setAlternateNames({"Spa-Francorchamps"});
    EXPECT_EQ(monitor.values,
        (QList<int>{1, Track::NAME, 1, Track::OFFICIAL, 1, Track::LOCATION, 1, Track::COUNTRY, 1, Track::REMOVED}));
    EXPECT_EQ(track->getAlternateNames(), (QSet<QString>{"spa-francorchamps"}));
    track->removeMonitor(&monitor);

    monitor.values.clear();
    // Made under a track of its own, so that setTrack(track) below is a real change and gets sent.
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
    layout->addMonitor(&monitor);
    layout->setName("GP");
    layout->setTrack(track);
    layout->setShape({Location2D(1, 2)});
    layout->setSplitPoints({Location2D(1, 2)});
    layout->setType(TrackLayout::KART);
    layout->setMagnetCount(2);
    layout->setMagnetDelay(3);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setIrDelayTime(4);
    layout->setLoopDelayTime(5);
    layout->setDistanceSplitPoints({100.0});
    layout->setOfficial(true);
    layout->setDisplayRotation(90.0);
    layout->setSimulatorPlatform(SIMULATOR_PLATFORM_IRACING);
    layout->setThirdPartyId("x");
    layout->setStartingPointAngle(1.5);
    layout->setRemoved(true);
    QList<int> expected;
    // Works because the setters above are called in the order of the enum: seventeen fields, each
    // behind a stamp, and then REMOVED, 36 values in all. A field added inside this range needs
    // its setter call at the matching place, or the lists no longer line up.
    for (int field = TrackLayout::NAME; field <= TrackLayout::STARTING_POINT_ANGLE; ++field)
        expected << 1 << field;
    expected << 1 << TrackLayout::REMOVED;
    EXPECT_EQ(monitor.values, expected);
    layout->removeMonitor(&monitor);

    monitor.values.clear();
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->addMonitor(&monitor);
    vehicle->setCurrentSetup({{"a", "1"}});
    // Named setups are kept apart from the current one and have their own change value. Looking up
    // a name that doesn't exist gives an empty map.
    vehicle->addSetup("wet", {{"a", "2"}});
    vehicle->setName("Kart");
    vehicle->setRemoved(true);
    EXPECT_EQ(monitor.values,
        (QList<int>{1, Vehicle::CURRENT_SETUP, 1, Vehicle::SETUPS, 1, Vehicle::NAME, 1, Vehicle::REMOVED}));
    EXPECT_EQ(vehicle->getSetup("wet"), (QMap<QString, QString>{{"a", "2"}}));
    EXPECT_TRUE(vehicle->getSetup("dry").isEmpty());
    vehicle->removeMonitor(&monitor);

    monitor.values.clear();
    JyxReference<Driver> const driver = store->newDriver();
    driver->addMonitor(&monitor);
    driver->setIcon("helmet");
    driver->setName("Ana");
    driver->setRemoved(true);
    EXPECT_EQ(monitor.values, (QList<int>{1, Driver::ICON, 1, Driver::NAME, 1, Driver::REMOVED}));
    driver->removeMonitor(&monitor);

    monitor.values.clear();
    JyxReference<Team> const team = store->newTeam();
    team->addMonitor(&monitor);
    team->setName("Red");
    team->setDescription("d");
    // Uses the driver from the block above, which is already marked removed. The flag doesn't stop
    // the object from being used as owner or member.
    team->setOwner(driver);
    // Adding and removing a member send the same MEMBERS value, so a receiver has to read the list
    // to learn which of the two happened.
    team->addMember(driver);
    team->removeMember(driver);
    team->setRemoved(true);
    EXPECT_EQ(monitor.values,
        (QList<int>{1, Team::NAME, 1, Team::DESCRIPTION, 1, Team::OWNER, 1, Team::MEMBERS, 1, Team::MEMBERS, 1,
            Team::REMOVED}));
    team->removeMonitor(&monitor);

    monitor.values.clear();
    JyxReference<Video> const video = store->newRun()->newVideo();
    video->addMonitor(&monitor);
    video->setOffset(5);
    // The two calls produce three stamped changes, each with an empty value, so a receiver can't
    // tell from the message what changed in a video.
    video->setSpecifier(qMakePair(QStringLiteral("front"), static_cast<Video::Quality>(1)));
    EXPECT_EQ(monitor.values, (QList<int>{1, -1, 1, -1, 1, -1}));
    EXPECT_EQ(video->getSpecifier(), qMakePair(QStringLiteral("front"), static_cast<Video::Quality>(1)));
    video->removeMonitor(&monitor);

    monitor.values.clear();
    JyxReference<Invitation> const invitation = store->newInvitation();
    invitation->addMonitor(&monitor);
    invitation->setMessage("hi");
    EXPECT_EQ(monitor.values, (QList<int>{1})); // the stamp only; no value of its own
    invitation->removeMonitor(&monitor);
}

TEST(LibrarySetters, PropertiesAndSyncBookkeeping)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Driver> const driver = store->newDriver();
    RecordingMonitor monitor;
    driver->addMonitor(&monitor);
    // Properties are sent as 1000 plus their key, which keeps them clear of the small numbers used
    // for fields and bookkeeping.
    driver->setProperty(WithProperties::HANDLE, "ana");
    driver->setDirtyFlag(WithDirtyFlag::CLEAN);
    driver->setUnsyncableReason("failed");
    driver->incrementUnsyncableCount();
    driver->incrementUnsyncableCount();
    EXPECT_EQ(driver->getUnsyncableCount(), 2);
    driver->clearUnsyncableCount();
    EXPECT_EQ(driver->getUnsyncableCount(), 0);
    // Dirty flag, reason and count send 3, 4 and 5, and clearing the count sends 5 like the two
    // increments. No stamp appears among them: sync bookkeeping doesn't count as a change to the
    // driver. Checked before setName, which would add its own values.
    EXPECT_EQ(monitor.values, (QList<int>{1000 + WithProperties::HANDLE, 3, 4, 5, 5, 5}));
    EXPECT_EQ(driver->getDirtyFlag(), WithDirtyFlag::CLEAN);
    driver->setName("Ana"); // a change marks the row modified again, as a stored row's trigger does
    EXPECT_EQ(driver->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    // The second argument is returned when the property has not been set.
    EXPECT_EQ(driver->getProperty(WithProperties::AVATAR_URL, "none").toString(), QStringLiteral("none"));
    driver->removeMonitor(&monitor);
}

// Interface computations ----------------------------------------------------------------------

TEST(TrackInterface, NonIdMatchesComparesExactlyAndANaNNeverMatches)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Track> const track = store->newTrack();
    track->setName("Genk");
    track->setLocation(Location2D(51.0, 5.5));
    EXPECT_TRUE(track->nonIdMatches(track));
    EXPECT_FALSE(track->nonIdMatches(JyxReference<Track>()));
    JyxReference<Track> const other = store->newTrack();
    // Copies what nonIdMatches compares, so two separate tracks match straight after it.
    other->overwriteFrom(track);
    EXPECT_TRUE(track->nonIdMatches(other));
    other->setName("genk");
    EXPECT_FALSE(track->nonIdMatches(other));
    track->setLocation(Location2D(std::nan(""), 5.5));
    EXPECT_FALSE(track->nonIdMatches(track));
}

TEST(TrackInterface, OverwriteFromNullChangesAndSendsNothing)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Track> const track = store->newTrack();
    track->setName("Genk");
    // Attached after setName, so an empty list really means that overwriteFrom sent nothing.
    RecordingMonitor monitor;
    track->addMonitor(&monitor);
    track->overwriteFrom(JyxReference<Track>());
    EXPECT_TRUE(monitor.values.isEmpty());
    EXPECT_EQ(track->getName(), QStringLiteral("Genk"));
    track->removeMonitor(&monitor);
}

TEST(TrackLayoutInterface, StartFinishTypeNamesAndMatching)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
    // Without split points the start/finish falls back to 0, 0, which can't be told apart from a
    // real point there. Otherwise it is the first split point.
    EXPECT_EQ(layout->getStartFinish(), Location2D(0.0, 0.0));
    layout->setSplitPoints({Location2D(1.5, 2.5), Location2D(3, 4)});
    EXPECT_EQ(layout->getStartFinish(), Location2D(1.5, 2.5));
    EXPECT_EQ(TrackLayout::getTypeName(TrackLayout::KART), QStringLiteral("Kart"));
    EXPECT_EQ(TrackLayout::getTypeName(TrackLayout::SPEEDWAY), QStringLiteral("Speedway"));
    // A number without a name gives an empty string, so callers have to cope with a blank type
    // name.
    EXPECT_TRUE(TrackLayout::getTypeName(static_cast<TrackLayout::Type>(4)).isEmpty());

    JyxReference<TrackLayout> const copy = store->newTrack()->newTrackLayout();
    // Rotation is neither copied nor compared: the two layouts match with 45 on one and 0 on the
    // other.
    layout->setDisplayRotation(45.0);
    copy->overwriteFrom(layout);
    EXPECT_TRUE(copy->nonIdMatches(layout));
    EXPECT_EQ(copy->getDisplayRotation(), 0.0); // not copied
    // The match reaches through to the tracks, so a different country there is enough to make two
    // otherwise equal layouts differ.
    copy->getTrack()->setCountry(QLocale::France);
    EXPECT_FALSE(copy->nonIdMatches(layout));
}

TEST(LapInterface, LapTimesNumbersAndNeighbours)
{
    JyxReference<Store> const store(new MemoryStore);
    // Four laps of zero length, with a run start time set because getStartTime is checked at the
    // end.
    RunRef const run = makeRun(store, {0, 0, 0, 0}, JyxReference<TrackLayout>(), at(0));
    LapList const laps = run->getLaps();
    laps.at(0)->setLapType(Lap::OUT_LAP);
    laps.at(1)->setLapType(Lap::OUT_LAP);
    laps.at(3)->setLapType(Lap::IN_LAP);
    QList<int> numbers;
    for (JyxReference<Lap> const& lap : laps)
        numbers << lap->getLapNumberInRun();
    // The first lap after the leading out laps is number 1, and out laps count back from 0. With
    // out, out, normal, in that gives -1, 0, 1, 2. getLapNumber differs at the front: it gives 0
    // for the first lap, not -1.
    EXPECT_EQ(numbers, (QList<int>{-1, 0, 1, 2}));
    EXPECT_EQ(run->getLapNumber(laps.at(2)), 1);
    EXPECT_EQ(run->getLapNumber(laps.at(0)), 0);
    // The neighbours at both ends of the run are null handles.
    EXPECT_EQ(laps.at(0)->getPreviousLap(), JyxReference<Lap>());
    EXPECT_EQ(laps.at(0)->getNextLap(), laps.at(1));
    EXPECT_EQ(laps.at(3)->getNextLap(), JyxReference<Lap>());

    laps.at(0)->setSplitTimes({1000, 2000});
    // Adds no entry: the time is added to the last split, 2000 + 500 = 2500. The lap with an empty
    // list below has no split to extend, so there the value becomes the first one.
    laps.at(0)->appendSplitTime(500);
    EXPECT_EQ(laps.at(0)->getSplitTimes(), (QList<qint64>{1000, 2500}));
    laps.at(1)->setSplitTimes({});
    laps.at(1)->appendSplitTime(500);
    EXPECT_EQ(laps.at(1)->getSplitTimes(), (QList<qint64>{500}));
    // A rounding unit of 0 means no rounding; the times come back as they are.
    EXPECT_EQ(laps.at(0)->getPreRoundedSplitTimes(0), (QList<qint64>{1000, 2500}));

    // Exactly half a millisecond rounds up to 12346 ms, and one unit less rounds down to 12345 ms.
    // The rounded list is a copy, the lap keeps its exact time.
    laps.at(0)->setSplitTimes({12345500000LL});
    EXPECT_EQ(laps.at(0)->getPreRoundedSplitTimes(TD_ONE_MSECOND), (QList<qint64>{12346000000LL}));
    laps.at(0)->setSplitTimes({12345499999LL});
    EXPECT_EQ(laps.at(0)->getPreRoundedSplitTimes(TD_ONE_MSECOND), (QList<qint64>{12345000000LL}));
    // The laps ahead last 12345499999 and 500, together just over 12345.5 ms. The start time must
    // still be 12345 ms after the run's, so the sum isn't rounded up.
    EXPECT_EQ(laps.at(2)->getStartTime(), at(0).addMSecs(12345 + 0));
}

TEST(LapInterface, ColourHelpers)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Lap> const lap = store->newRun()->newLap();
    lap->setColor(QColor(10, 20, 30, 255));
    // A quarter of the alpha, rounded down: 255 becomes 63, and 2 becomes 0, which is fully
    // transparent.
    EXPECT_EQ(lap->getSemiTransparentColor().alpha(), 63);
    lap->setColor(QColor(10, 20, 30, 2));
    EXPECT_EQ(lap->getSemiTransparentColor().alpha(), 0);
    // Unsetting leaves an invalid QColor, so isValid() tells whether a lap has a colour of its
    // own.
    lap->unsetColor();
    EXPECT_FALSE(lap->getColor().isValid());
}

TEST(RunInterface, NamesFallBackToUnknown)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    // A new run has no driver, vehicle or layout. The name getters still return display text, so
    // callers need no null check of their own.
    EXPECT_EQ(run->getDriverName(), QStringLiteral("Unknown"));
    EXPECT_EQ(run->getVehicleName(), QStringLiteral("Unknown"));
    EXPECT_EQ(run->getTrackLayoutName(), QStringLiteral("Unknown"));
    JyxReference<Driver> const driver = store->newDriver();
    driver->setName("Ana");
    run->setDriver(driver);
    EXPECT_EQ(run->getDriverName(), QStringLiteral("Ana"));
}

TEST(RunInterface, LapCreationFailures)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    JyxReference<Lap> const first = run->newFirstLap();
    ASSERT_TRUE(first);
    // Written out by hand rather than with EXPECT_THROW because the message and the empty detail
    // are checked too. FAIL doesn't throw, it records the failure and returns, so it never ends up
    // in the catch.
    try {
        run->newFirstLap();
        FAIL() << "no exception";
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Can't create first lap on non-empty run"));
        EXPECT_TRUE(e.getDetail().isEmpty());
    }
}

TEST(RunInterface, LapLookupsAndBestLap)
{
    JyxReference<Store> const store(new MemoryStore);
    // Laps of 70, 60, 60 and 80 start at 0, 70, 130 and 190, and the run ends at 270.
    RunRef const run = makeRun(store, {70, 60, 60, 80});
    LapList const laps = run->getLaps();
    EXPECT_EQ(run->getBestLap(false), laps.at(1)); // the earlier of two equal times
    EXPECT_EQ(run->getBestTime(), 60);
    // The LL suffix matters: a 64-bit argument is a time within the run, a plain int is a lap
    // index. Dropping it would compile and test the other overload.
    EXPECT_EQ(run->getLapAt(0LL), laps.at(0));
    EXPECT_EQ(run->getLapAt(70LL), laps.at(1)); // the end of a lap belongs to the next lap
    // 270 is the end of the last lap and there is no next lap to own it, so the result is null.
    // The two calls below do the same for indices just outside 0 to 3.
    EXPECT_EQ(run->getLapAt(270LL), JyxReference<Lap>());
    EXPECT_EQ(run->getLapAt(-1), JyxReference<Lap>());
    EXPECT_EQ(run->getLapAt(4), JyxReference<Lap>());
    EXPECT_EQ(run->getLapStartInRun(laps.at(3)), 190);
    EXPECT_EQ(run->getLapEndInRun(laps.at(3)), 270);
    EXPECT_EQ(run->getSplitTimes(), (QList<qint64>{70, 60, 60, 80}));
    // With every lap hidden, getBestLap(false) finds nothing, the best time becomes -1 and the
    // split count 0. Passing true brings hidden laps back in, and LapList::getBestLap counts them
    // as well.
    for (JyxReference<Lap> const& lap : laps)
        lap->setHidden(true);
    EXPECT_EQ(run->getBestLap(false), JyxReference<Lap>());
    EXPECT_EQ(run->getBestTime(), -1);
    EXPECT_EQ(run->getSplitCount(false), 0);
    EXPECT_EQ(run->getBestLap(true), laps.at(1));
    EXPECT_EQ(LapList(laps).getBestLap(), laps.at(1));
}

TEST(RunInterface, RunTimeOfARunWithoutChannelsIsZeroAndTagsSortCaseInsensitively)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    // Without channels there is nothing to take a length from, and the answer is 0 rather than an
    // error.
    EXPECT_EQ(run->getRunTime(), 0);
    run->setTags({"b", "A", "c"});
    EXPECT_EQ(run->getSortedTags(), (QStringList{"A", "b", "c"}));
}

TEST(RunInterface, InvitationsAreMadeOnceAndNotifyOnce)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    RecordingMonitor monitor;
    run->addMonitor(&monitor);
    JyxReference<Invitation> const first = run->inviteToShare("run1", "ana", "user", "hello");
    // Source, recipient and recipient type are the same as before, so the existing invitation
    // comes back. Its message stays "hello", the new text is dropped, and no second notification
    // goes out.
    JyxReference<Invitation> const second = run->inviteToShare("run1", "ana", "user", "again");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getMessage(), QStringLiteral("hello"));
    EXPECT_EQ(first->getSourceType(), QStringLiteral("session"));
    EXPECT_EQ(monitor.values, (QList<int>{-1}));
    EXPECT_EQ(run->getInvitations("run1").size(), 1);
    run->removeMonitor(&monitor);
}

TEST(RunInterface, VideosBySpecifierAndPath)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    JyxReference<Video> const b = run->newVideo();
    b->setPath(QFileInfo("/videos/b.mp4"));
    JyxReference<Video> const a = run->newVideo();
    a->setPath(QFileInfo("/videos/a.mp4"));
    JyxReference<Video> const side = run->newVideo();
    // Giving it an angle takes this video out of the default ones.
    side->setAngle("side");
    side->setPath(QFileInfo("/videos/c.mp4"));
    // Sorted by path, not by creation: b was made first but comes second.
    EXPECT_EQ(run->getDefaultVideos(), (QList<JyxReference<Video>>{a, b}));
    // The search by path covers videos of any angle, not just the default ones.
    EXPECT_EQ(run->getVideoByPath(QFileInfo("/videos/c.mp4")), side);
    // A missing file matches no video, although QFileInfo calls any two missing files equal.
    EXPECT_EQ(run->getVideoByPath(QFileInfo("/videos/d.mp4")), JyxReference<Video>());
}

} // namespace
