/*
 * Answers the store's derived queries by scanning what a few basic ones return: the run list, the
 * runs of a layout, the tracks, the channels and the runs with a property. A concrete store
 * supplies those, so their filtering and order decide what is found here. Runs of a driver or
 * vehicle are picked out first, and the counts and layout sets are then built from these lists.
 * Nothing is cached, so every call costs a fresh scan. The best time and most recent session work
 * on the runs of one layout.
 */
#include "model/storage/Store.h"

#include "model/entities/SortPredicates.h"

#include <algorithm>
#include <limits>

Store::Store()
{
    registerMetaTypes();
}

Store::~Store() = default;

// Runs for every store constructed; registering the same type under the same name again is
// harmless in Qt.
void Store::registerMetaTypes()
{
    // The names are given as text because Qt looks up argument types by the spelling used in a
    // signal's signature, and a queued connection cannot copy an argument whose type it does not
    // know.
    qRegisterMetaType<RunRef>("RunRef");
    qRegisterMetaType<LapRef>("LapRef");
    qRegisterMetaType<ChannelRef>("ChannelRef");
    qRegisterMetaType<DriverRef>("DriverRef");
    qRegisterMetaType<VehicleRef>("VehicleRef");
    qRegisterMetaType<TrackLayoutRef>("TrackLayoutRef");
    qRegisterMetaType<StoreRef>("StoreRef");
    qRegisterMetaType<Run::Fields>("Run::Fields");
    qRegisterMetaType<Lap::Fields>("Lap::Fields");
    qRegisterMetaType<Track::Fields>("Track::Fields");
    qRegisterMetaType<TrackLayout::Fields>("TrackLayout::Fields");
    qRegisterMetaType<Team::Fields>("Team::Fields");
    qRegisterMetaType<WithProperties::PropertyPair>("WithProperties::PropertyPair");
}

// Runs and laps by id, driver and vehicle ----------------------------------------------------

RunList Store::getRuns(JyxReference<Driver> const& driver)
{
    RunList result;
    for (JyxReference<Run> const& run : getRuns()) {
        // Keeps the order of getRuns(), since matches are appended as they are met.
        if (run->getDriver() == driver)
            result.append(run);
    }
    return result;
}

RunList Store::getRuns(JyxReference<Vehicle> const& vehicle)
{
    RunList result;
    for (JyxReference<Run> const& run : getRuns()) {
        if (run->getVehicle() == vehicle)
            result.append(run);
    }
    return result;
}

// Searches only what getRuns() lists, so the id of a run left out of that list gives null, just as
// an unknown id does.
JyxReference<Run> Store::getRunById(int id)
{
    for (JyxReference<Run> const& run : getRuns()) {
        if (run->getId() == id)
            return run;
    }
    return JyxReference<Run>::null;
}

// Walks the laps of one run after another until the id matches, so an unknown id costs a pass over
// every lap of every listed run before null is returned.
JyxReference<Lap> Store::getLapById(int id)
{
    for (JyxReference<Run> const& run : getRuns()) {
        for (JyxReference<Lap> const& lap : run->getLaps()) {
            if (lap->getId() == id)
                return lap;
        }
    }
    return JyxReference<Lap>::null;
}

JyxReference<Run> Store::getRunWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    RunList const runs = getRunsWithProperty(key, value);
    // When several runs carry the value, the order of getRunsWithProperty() decides which one is
    // returned.
    return runs.isEmpty() ? JyxReference<Run>::null : runs.first();
}

ChannelSet Store::getDistanceChannels()
{
    QSet<Channel::Type> const types = Channel::getDistanceTypes();
    ChannelSet result;
    for (JyxReference<Channel> const& channel : getChannels()) {
        if (types.contains(channel->getType()))
            result.insert(channel);
    }
    return result;
}

// Counts --------------------------------------------------------------------------------------

namespace {
int lapCountOf(RunList const& runs)
{
    int count = 0;
    for (JyxReference<Run> const& run : runs)
        count += run->getLapCount();
    return count;
}

// Collects the distinct layouts of the runs: five runs on two layouts give two entries. With
// userOnly set, official layouts are dropped.
template <class T> QSet<JyxReference<TrackLayout>> layoutsOf(RunList const& runs, bool userOnly)
{
    QSet<JyxReference<TrackLayout>> result;
    for (JyxReference<Run> const& run : runs) {
        JyxReference<TrackLayout> const layout = run->getTrackLayout();
        // Must come before the isOfficial() call, which needs a layout, and also keeps a null
        // entry out of the set.
        if (!layout)
            continue;
        if (userOnly && layout->isOfficial())
            continue;
        result.insert(layout);
    }
    return result;
}
} // namespace

int Store::getRunCount(JyxReference<TrackLayout> const& layout)
{
    return getRuns(layout).size();
}

int Store::getLapCount(JyxReference<TrackLayout> const& layout)
{
    return lapCountOf(getRuns(layout));
}

QHash<JyxReference<TrackLayout>, int> Store::getRunCountsByTrackLayout()
{
    QHash<JyxReference<TrackLayout>, int> counts;
    for (JyxReference<Run> const& run : getRuns()) {
        // The first access through operator[] creates the entry at 0, which is then raised to 1.
        // Two runs on layout A and one without a layout give just A with 2; a layout without runs
        // has no entry at all, rather than a 0.
        if (JyxReference<TrackLayout> const layout = run->getTrackLayout())
            ++counts[layout];
    }
    return counts;
}

int Store::getRunCount(JyxReference<Vehicle> const& vehicle)
{
    return getRuns(vehicle).size();
}

int Store::getLapCount(JyxReference<Vehicle> const& vehicle)
{
    return lapCountOf(getRuns(vehicle));
}

int Store::getRunCount(JyxReference<Driver> const& driver)
{
    return getRuns(driver).size();
}

int Store::getLapCount(JyxReference<Driver> const& driver)
{
    return lapCountOf(getRuns(driver));
}

QSet<JyxReference<TrackLayout>> Store::getTrackLayouts(JyxReference<Driver> const& driver)
{
    return layoutsOf<Driver>(getRuns(driver), false);
}

QSet<JyxReference<TrackLayout>> Store::getTrackLayouts(JyxReference<Vehicle> const& vehicle)
{
    return layoutsOf<Vehicle>(getRuns(vehicle), false);
}

QSet<JyxReference<TrackLayout>> Store::getUserTrackLayouts(JyxReference<Driver> const& driver)
{
    return layoutsOf<Driver>(getRuns(driver), true);
}

QSet<JyxReference<TrackLayout>> Store::getUserTrackLayouts(JyxReference<Vehicle> const& vehicle)
{
    return layoutsOf<Vehicle>(getRuns(vehicle), true);
}

QList<JyxReference<Driver>> Store::getDrivers(JyxReference<TrackLayout> const& layout)
{
    // The set lists a driver with several runs on the layout once; the order of the returned list
    // is that of the hash and must not be relied on.
    QSet<JyxReference<Driver>> drivers;
    for (JyxReference<Run> const& run : getRuns(layout))
        drivers.insert(run->getDriver());
    return drivers.values();
}

QList<JyxReference<Vehicle>> Store::getVehicles(JyxReference<TrackLayout> const& layout)
{
    // Removes duplicates as for drivers, again with no defined order.
    QSet<JyxReference<Vehicle>> vehicles;
    for (JyxReference<Run> const& run : getRuns(layout))
        vehicles.insert(run->getVehicle());
    return vehicles.values();
}

// Tracks and countries ------------------------------------------------------------------------

QList<JyxReference<Track>> Store::getTracksByCountry(QLocale::Country const& country)
{
    QList<JyxReference<Track>> result;
    for (JyxReference<Track> const& track : getTracks()) {
        if (track->getCountry() == country)
            result.append(track);
    }
    return result;
}

QSet<QLocale::Country> Store::getCountriesWithTracks(bool withRemoved)
{
    QSet<QLocale::Country> result;
    for (JyxReference<Track> const& track : getTracks()) {
        if (track->isRemoved() && !withRemoved)
            continue;
        result.insert(track->getCountry());
    }
    return result;
}

// Best time and recent sessions ---------------------------------------------------------------

qint64 Store::getBestTime(JyxReference<TrackLayout> const& layout)
{
    // A run's best time of 0 or less (a zero-length lap, or no lap: -1) is no time at all: were it
    // kept, no real lap could ever beat it.
    qint64 best = -1;
    for (JyxReference<Run> const& run : getRuns(layout)) {
        qint64 const time = run->getBestTime();
        if (time <= 0)
            continue;
        // A negative best means that no valid time has been seen yet. Run times of -1, 0, 65000
        // and 64000 skip the first two, take 65000, then 64000; with no valid time the result
        // stays -1.
        if (best < 0 || time < best)
            best = time;
    }
    return best;
}

JyxReference<Run> Store::getMostRecentSession(
    JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver, JyxReference<Run> const& run)
{
    // Without a reference run the bound is the largest millisecond count, so no start time lies
    // beyond it and the latest session wins. With one, the search goes back from that run's start.
    QDateTime const time
        = run ? run->getStartTime() : QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), Qt::UTC);
    return getMostRecentSession(layout, driver, time, run);
}

JyxReference<Run> Store::getMostRecentSession(JyxReference<TrackLayout> const& layout,
    JyxReference<Driver> const& driver, QDateTime const& time, JyxReference<Run> const& run)
{
    if (!layout)
        return JyxReference<Run>::null;
    RunList runs = getRuns(layout);
    // Sorts a local list by start time, with the id settling ties, so that walking it from the end
    // meets the latest session first and the first candidate to pass every filter is the answer.
    std::sort(runs.begin(), runs.end(), Run::compareByStartTimeThenId);
    for (int i = runs.size() - 1; i >= 0; --i) {
        JyxReference<Run> const& candidate = runs.at(i);
        // A null driver switches this filter off and lets sessions of any driver through.
        if (driver && !(candidate->getDriver() == driver))
            continue;
        // The reference run has to be excluded by identity: its start equals the bound, which the
        // time check below lets through, so it could otherwise be returned as its own predecessor.
        if (run && candidate == run)
            continue;
        // The bound is inclusive, and a null time means no bound. With starts at 10:00, 11:00 and
        // 12:00 and the 11:00 run as reference, 12:00 is too late, 11:00 is the run itself, and
        // 10:00 is returned.
        if (!time.isNull() && time < candidate->getStartTime())
            continue;
        return candidate;
    }
    return JyxReference<Run>::null;
}

QDateTime Store::getMostRecentDriven(JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver)
{
    // The null run means no time bound and no excluded run; if no session matches, the caller gets
    // a null QDateTime.
    JyxReference<Run> const run = getMostRecentSession(layout, driver, JyxReference<Run>::null);
    return run ? run->getStartTime() : QDateTime();
}
