/*
 * Holds a store's entities in plain lists in memory and answers queries by scanning them. The
 * factory methods make an object with an id from a counter per type and append it to the list of
 * its kind; queries then copy matching rows into new lists of handles. Removal is a flag on the
 * entity, so a removed row stays in its list and each query decides whether to show it. Run lists
 * go through getRuns(), then the name filters, then a stable sort by a computed key. After
 * close(), methods that call checkOpen() throw.
 */
#include "model/storage/MemoryStore.h"

#include "model/entities/SortPredicates.h"
#include "model/foundation/Exception.h"
#include "model/foundation/NotAvailable.h"
#include "model/foundation/TextUtilities.h"
#include "model/storage/memory/MemoryChannel.h"
#include "model/storage/memory/MemoryData.h"
#include "model/storage/memory/MemoryDriver.h"
#include "model/storage/memory/MemoryInvitation.h"
#include "model/storage/memory/MemoryLap.h"
#include "model/storage/memory/MemoryRun.h"
#include "model/storage/memory/MemoryShare.h"
#include "model/storage/memory/MemoryTeam.h"
#include "model/storage/memory/MemoryTrack.h"
#include "model/storage/memory/MemoryTrackLayout.h"
#include "model/storage/memory/MemoryVehicle.h"
#include "model/values/Data.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>

namespace {
// Turns rows of the concrete type R into handles of the interface type T, in store order. The
// filter sees only rows that passed the removed check; an empty std::function lets every such row
// through.
template <class T, class R>
QList<JyxReference<T>> handles(
    QList<JyxReference<R>> const& rows, bool withRemoved, std::function<bool(R*)> const& filter = nullptr)
{
    QList<JyxReference<T>> result;
    for (JyxReference<R> const& row : rows) {
        if (!withRemoved && row->isRemoved())
            continue;
        if (filter && !filter(row.data()))
            continue;
        result.append(JyxReference<T>(row));
    }
    return result;
}

// Gives the first match in store order, and rows marked as removed are searched too. The stored
// value must be valid, so asking for an invalid QVariant finds nothing rather than the first row
// without the key.
template <class T, class R>
JyxReference<T> withProperty(QList<JyxReference<R>> const& rows, WithProperties::PropertyKey key, QVariant const& value)
{
    for (JyxReference<R> const& row : rows) {
        QVariant const stored = row->getProperties().value(key);
        if (stored.isValid() && stored == value)
            return JyxReference<T>(row);
    }
    return JyxReference<T>::null;
}

// An absent key, a null value and an empty text all count as lacking. A number 0 does not: its
// text is "0". A value that QVariant cannot turn into text counts as lacking as well.
bool lacksProperty(QMap<WithProperties::PropertyKey, QVariant> const& properties, WithProperties::PropertyKey key)
{
    QVariant const stored = properties.value(key);
    return !stored.isValid() || stored.isNull() || stored.toString().isEmpty();
}

// The text is translated, so a name set passed to filteredRuns() must hold it in the program's
// current language to match runs without an entity.
QString unknownName()
{
    return QCoreApplication::translate("QObject", "Unknown");
}

// The name a run's layout, driver or vehicle shows in the name filters: "Unknown" for none, a
// removed one or one without a name.
template <class T> QString filterName(JyxReference<T> const& entity)
{
    // Only a null name is replaced here; a name that is empty but not null is returned as it is.
    if (!entity || entity->isRemoved() || entity->getName().isNull())
        return unknownName();
    return entity->getName();
}

// The sort key of a name: the normalised name; "~" for none, a removed one or an empty name.
template <class T> QString sortKey(JyxReference<T> const& entity)
{
    // "~" comes after the ASCII letters and digits, so among such names these runs are last when
    // ascending and first when descending. A key that starts with a character beyond ASCII still
    // sorts after it.
    if (!entity || entity->isRemoved())
        return QStringLiteral("~");
    return entity->getNormalizedName();
}

// Computes each key once, sorts pairs of key and run, then drops the keys. Runs with equal keys
// keep their incoming order in both directions, because descending swaps the comparison instead of
// reversing the result: runs A, B, C with keys 2, 1, 2 give B, A, C ascending and A, C, B
// descending.
template <class K>
RunList sortedRuns(RunList runs, bool ascending, std::function<K(JyxReference<Run> const&)> const& key)
{
    QList<QPair<K, JyxReference<Run>>> keyed;
    for (JyxReference<Run> const& run : runs)
        keyed.append(qMakePair(key(run), run));
    // Only the keys are compared. Comparing whole pairs would order ties by their run handles and
    // lose the stable order.
    std::stable_sort(keyed.begin(), keyed.end(),
        [ascending](auto const& a, auto const& b) { return ascending ? a.first < b.first : b.first < a.first; });
    RunList result;
    for (auto const& entry : keyed)
        result.append(entry.second);
    return result;
}
} // namespace

MemoryStore::MemoryStore() = default;

// Entities receive `this` when they are made, and callers may still hold handles to them when the
// store goes. Each row, removed ones included, is therefore detached in this body, while the
// member lists still exist; a new kind of entity list needs its own loop here.
MemoryStore::~MemoryStore()
{
    for (JyxReference<MemoryRun> const& run : m_runs)
        run->detachFromStore();
    for (JyxReference<MemoryChannel> const& channel : m_channels)
        channel->detachFromStore();
    for (JyxReference<MemoryTrack> const& track : m_tracks)
        track->detachFromStore();
    for (JyxReference<MemoryTrackLayout> const& layout : m_layouts)
        layout->detachFromStore();
    for (JyxReference<MemoryVehicle> const& vehicle : m_vehicles)
        vehicle->detachFromStore();
    for (JyxReference<MemoryDriver> const& driver : m_drivers)
        driver->detachFromStore();
    for (JyxReference<MemoryTeam> const& team : m_teams)
        team->detachFromStore();
    for (JyxReference<MemoryShare> const& share : m_shares)
        share->detachFromStore();
    for (JyxReference<MemoryInvitation> const& invitation : m_invitations)
        invitation->detachFromStore();
}

// Runs of other parser types stay in m_runs but are hidden from getRuns() and
// getRunsWithRemoved(), and so from the lists built on them. A new parser type has to be added
// here before its runs show up there. getRunsOfAllParsers(), the property searches and the counted
// lists do not use this set.
QSet<int> MemoryStore::validParserTypes()
{
    return {PARSER_TYPE_NONE, PARSER_TYPE_JYX, PARSER_TYPE_AIM_CSV, PARSER_TYPE_TORVIX, PARSER_TYPE_TVX,
        PARSER_TYPE_AIM_XRK, PARSER_TYPE_AIM_DRK, PARSER_TYPE_TORVIX_CSV};
}

// close() leaves the lists filled, so without this check a closed store would go on answering as
// if it were open.
void MemoryStore::checkOpen() const
{
    if (m_closed)
        throw StoreClosedException();
}

// Ids start at 1 and count up separately for each type: the first run and the first track both get
// 1, the second run gets 2. An id is therefore unique only together with its type, and it is never
// handed out twice by one store.
int MemoryStore::nextId(ObjectType type)
{
    int const id = m_lastIds.value(type, 0) + 1;
    m_lastIds.insert(type, id);
    return id;
}

// Runs ----------------------------------------------------------------------------------------

int MemoryStore::getRunCount(QString ownerId)
{
    checkOpen();
    // No owner id means no restriction: runs without an owner are counted too.
    if (ownerId.isEmpty())
        return getRuns().size();
    int count = 0;
    for (JyxReference<Run> const& run : getRuns()) {
        // The id asked for is not empty at this point, so a run whose owner converts to an empty
        // text cannot match.
        if (run->getProperty(WithProperties::OWNER_ID).toString() == ownerId)
            ++count;
    }
    return count;
}

RunList MemoryStore::getRunsWithRemoved()
{
    checkOpen();
    // Built once for the whole scan. The lambda can hold it by reference because handles() calls
    // the filter only before it returns.
    QSet<int> const valid = validParserTypes();
    return handles<Run, MemoryRun>(
        m_runs, true, [&valid](MemoryRun* run) { return valid.contains(run->getParserType()); });
}

// Searches the result of getRunsWithRemoved(): a removed run is found, but one with a parser type
// outside validParserTypes() gives a null handle even though its id exists.
JyxReference<Run> MemoryStore::getRunWithRemoved(int id)
{
    for (JyxReference<Run> const& run : getRunsWithRemoved()) {
        if (run->getId() == id)
            return run;
    }
    return JyxReference<Run>::null;
}

// Drops removed runs only; the parser type is not looked at, which is the difference from
// getRuns().
RunList MemoryStore::getRunsOfAllParsers()
{
    checkOpen();
    return handles<Run, MemoryRun>(m_runs, false);
}

// The name filters, the sorted lists and the lookups by layout and checksum all start from this
// list, so a run left out here is missing from them as well.
RunList MemoryStore::getRuns()
{
    checkOpen();
    QSet<int> const valid = validParserTypes();
    return handles<Run, MemoryRun>(
        m_runs, false, [&valid](MemoryRun* run) { return valid.contains(run->getParserType()); });
}

// A run must pass all three name sets, and an empty set sets no condition. With the program in
// English, driver names {"Unknown"} and the other two sets empty give the runs whose driver is
// missing, removed or without a name, along with those of a driver really called "Unknown".
RunList MemoryStore::filteredRuns(
    QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
{
    RunList result;
    for (JyxReference<Run> const& run : getRuns()) {
        if (!trackLayoutNames.isEmpty() && !trackLayoutNames.contains(filterName(run->getTrackLayout())))
            continue;
        if (!driverNames.isEmpty() && !driverNames.contains(filterName(run->getDriver())))
            continue;
        if (!vehicleNames.isEmpty() && !vehicleNames.contains(filterName(run->getVehicle())))
            continue;
        result.append(run);
    }
    return result;
}

// Gives exactly what filteredRuns() gives, in store order and without sorting.
RunList MemoryStore::getTDVFilteredRuns(
    QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
{
    return filteredRuns(trackLayoutNames, driverNames, vehicleNames);
}

// The key is the name of the run's layout, not that of the track the layout belongs to.
RunList MemoryStore::getRunsSortedByTrack(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    return sortedRuns<QString>(filteredRuns(layouts, drivers, vehicles), ascending,
        [](JyxReference<Run> const& run) { return sortKey(run->getTrackLayout()); });
}

RunList MemoryStore::getRunsSortedByStartTime(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    return sortedRuns<qint64>(filteredRuns(layouts, drivers, vehicles), ascending, [](JyxReference<Run> const& run) {
        QDateTime const start = run->getStartTime();
        // A run without a valid start time gets the smallest possible key, so it comes first when
        // ascending and last when descending, the opposite of the "~" keys used for names.
        return start.isValid() ? start.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    });
}

RunList MemoryStore::getRunsSortedByBestLap(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    // Runs are ordered by whatever getBestTime() returns. Unlike in getRunsSortedByLapCount(),
    // runs without laps are not taken out first.
    return sortedRuns<qint64>(getTDVFilteredRuns(layouts, drivers, vehicles), ascending,
        [](JyxReference<Run> const& run) { return run->getBestTime(); });
}

// Runs with no laps are left out altogether, so this list can be shorter than the other sorted
// lists for the same name sets.
RunList MemoryStore::getRunsSortedByLapCount(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    RunList withLaps;
    for (JyxReference<Run> const& run : filteredRuns(layouts, drivers, vehicles)) {
        if (run->getLapCount() > 0)
            withLaps.append(run);
    }
    return sortedRuns<int>(withLaps, ascending, [](JyxReference<Run> const& run) { return run->getLapCount(); });
}

// A run stores its owner as an id, not as a driver, so the name to sort by is looked up among the
// drivers by cloud id. The lookup walks the driver list once per run, but not once per comparison,
// as sortedRuns() computes keys beforehand.
RunList MemoryStore::getRunsSortedByOwner(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    return sortedRuns<QString>(
        filteredRuns(layouts, drivers, vehicles), ascending, [this](JyxReference<Run> const& run) {
            QVariant const owner = run->getProperty(WithProperties::OWNER_ID);
            if (!owner.isValid())
                return QStringLiteral("~");
            // The first driver that is not removed and has this cloud id lends its name. An owner
            // without such a driver ends up with "~", in the same group as runs that have no
            // owner.
            for (JyxReference<MemoryDriver> const& driver : m_drivers) {
                if (!driver->isRemoved() && driver->getProperty(WithProperties::CLOUD_ID) == owner)
                    return driver->getNormalizedName();
            }
            return QStringLiteral("~");
        });
}

RunList MemoryStore::getRunsSortedByDriver(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    // sortKey() treats a removed driver like none, so such a run sorts under "~" and not under the
    // driver's old name.
    return sortedRuns<QString>(filteredRuns(layouts, drivers, vehicles), ascending,
        [](JyxReference<Run> const& run) { return sortKey(run->getDriver()); });
}

RunList MemoryStore::getRunsSortedByVehicle(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    return sortedRuns<QString>(filteredRuns(layouts, drivers, vehicles), ascending,
        [](JyxReference<Run> const& run) { return sortKey(run->getVehicle()); });
}

RunList MemoryStore::getRunsSortedByName(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    // Lower case makes the order ignore case, but the comparison goes character by character and
    // knows nothing of numbers: "run 10" comes before "run 2", because '1' is less than '2'.
    return sortedRuns<QString>(filteredRuns(layouts, drivers, vehicles), ascending,
        [](JyxReference<Run> const& run) { return run->getName().toLower(); });
}

RunList MemoryStore::getRunsSortedByTags(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    return sortedRuns<QString>(filteredRuns(layouts, drivers, vehicles), ascending, [](JyxReference<Run> const& run) {
        QStringList tags = run->getTags().values();
        if (tags.isEmpty())
            return QStringLiteral("~");
        // Sorting first gives runs with the same tags the same key, in whatever order the tags are
        // delivered. The tags "wet" and "Dry" become "Dry", "wet" and then the key "dry,wet".
        std::sort(tags.begin(), tags.end());
        return tags.join(QLatin1Char(',')).toLower();
    });
}

RunList MemoryStore::getRunsSortedBySyncState(
    QSet<QString> const& layouts, QSet<QString> const& drivers, QSet<QString> const& vehicles, bool ascending)
{
    // A QPair compares its first part and looks at the second only on a tie, so the dirty flag
    // decides and the download state orders runs within one flag value.
    return sortedRuns<QPair<int, int>>(
        filteredRuns(layouts, drivers, vehicles), ascending, [](JyxReference<Run> const& run) {
            QVariant const flag = run->getProperties().value(WithProperties::DIRTY_FLAG);
            QVariant const downloaded = run->getProperties().value(WithProperties::DATA_DOWNLOADED);
            // A missing flag counts as 4 and a missing download state as -1. A run with neither
            // gets (4, -1): ascending, that is after (0, 1) but before (4, 0).
            return qMakePair(flag.isValid() ? flag.toInt() : 4, downloaded.isValid() ? downloaded.toInt() : -1);
        });
}

// Runs are matched by comparing layout handles, not names, so two layouts with the same name keep
// their runs apart. Whether the layout itself is removed is not checked.
RunList MemoryStore::getRuns(JyxReference<TrackLayout> const& layout)
{
    RunList result;
    for (JyxReference<Run> const& run : getRuns()) {
        if (run->getTrackLayout() == layout)
            result.append(run);
    }
    return result;
}

RunList MemoryStore::getRuns(QString const& checksum)
{
    checkOpen();
    RunList result;
    // An empty checksum identifies no file. Without this return, runs that have no checksum would
    // all be reported as matches.
    if (checksum.isEmpty())
        return result;
    for (JyxReference<Run> const& run : getRuns()) {
        if (run->getSourceFileChecksum() == checksum)
            result.append(run);
    }
    return result;
}

// The run is in the store's list as soon as this returns, before the caller has filled it in.
// Whether getRuns() shows it depends on the parser type it has at that moment.
JyxReference<Run> MemoryStore::newRun()
{
    checkOpen();
    JyxReference<MemoryRun> const run(new MemoryRun(this, nextId(RUN)));
    m_runs.append(run);
    return run;
}

// Channels ------------------------------------------------------------------------------------

ChannelSet MemoryStore::getChannels()
{
    checkOpen();
    ChannelSet result;
    for (JyxReference<MemoryChannel> const& channel : m_channels) {
        if (!channel->isRemoved())
            result.insert(channel);
    }
    return result;
}

ChannelList MemoryStore::getChannelsSortedByName(Qt::SortOrder const& order)
{
    ChannelList channels = handles<Channel, MemoryChannel>(m_channels, false);
    checkOpen();
    std::stable_sort(channels.begin(), channels.end(), Channel::compareByName);
    // Reversing also turns round channels with equal names: X1 and X2 of the same name come as X2,
    // X1 when descending. The run lists differ here, as sortedRuns() keeps ties in their order.
    if (order == Qt::DescendingOrder)
        std::reverse(channels.begin(), channels.end());
    return channels;
}

JyxReference<Channel> MemoryStore::newChannel()
{
    checkOpen();
    JyxReference<MemoryChannel> const channel(new MemoryChannel(this, nextId(CHANNEL)));
    m_channels.append(channel);
    return channel;
}

// Looks for the channel by object identity in every run. Removed runs are searched like the
// others, so a channel counts as having data while any run holds a series for it that is not
// itself removed.
bool MemoryStore::channelHasData(Channel const* channel)
{
    for (JyxReference<MemoryRun> const& run : m_runs) {
        for (JyxReference<Channel> const& each : run->getChannelsWithDataWithRemoved()) {
            if (each.data() != channel)
                continue;
            JyxReference<Data> const data = run->getDataWithRemoved(each);
            if (data && !data->isRemoved())
                return true;
        }
    }
    return false;
}

// Translates a channel into one this store can use. A channel from m_channels, removed or not,
// comes back unchanged, one from elsewhere is replaced by the result of getMostSimilarChannel(),
// and null stays null.
JyxReference<Channel> MemoryStore::matchChannel(JyxReference<Channel> const& channel)
{
    if (!channel)
        return JyxReference<Channel>::null;
    for (JyxReference<MemoryChannel> const& own : m_channels) {
        if (own == channel)
            return channel;
    }
    return getMostSimilarChannel(channel, ChannelSet());
}

// Parser type and header together are the key of a mapping, and the old entry is cleared before
// the new one is appended, so there is at most one per key. Setting the same header twice for a
// parser type leaves only the second mapping. A mapping with a null channel is stored too.
void MemoryStore::setChannelMapping(ManualChannelMapping const& mapping)
{
    checkOpen();
    ManualChannelMapping stored = mapping;
    stored.channel = matchChannel(mapping.channel);
    clearChannelMapping(mapping);
    m_mappings.append(stored);
}

// Not finding a mapping is no error: the result then carries the parser type and header asked for,
// with its other fields left at their defaults.
Store::ManualChannelMapping MemoryStore::getChannelMapping(ParserType parserType, QString header)
{
    checkOpen();
    for (ManualChannelMapping const& mapping : m_mappings) {
        if (mapping.parserType == parserType && mapping.header == header)
            return mapping;
    }
    ManualChannelMapping none;
    none.parserType = parserType;
    none.header = header;
    return none;
}

// Only parser type and header are compared; the channel in the argument plays no part, which lets
// setChannelMapping() pass the new mapping to clear the old one.
void MemoryStore::clearChannelMapping(ManualChannelMapping const& mapping)
{
    checkOpen();
    // Runs from the end because removeAt() shifts the entries behind the removed one; going
    // forward, the next entry would be skipped.
    for (int i = m_mappings.size() - 1; i >= 0; --i) {
        if (m_mappings.at(i).parserType == mapping.parserType && m_mappings.at(i).header == mapping.header)
            m_mappings.removeAt(i);
    }
}

// Clearing comes last, so a key found in both lists ends up without a mapping. Within `toSet` the
// later of two entries with one key wins.
void MemoryStore::syncChannelMappings(
    QList<ManualChannelMapping> const& toSet, QList<ManualChannelMapping> const& toClear)
{
    for (ManualChannelMapping const& mapping : toSet)
        setChannelMapping(mapping);
    for (ManualChannelMapping const& mapping : toClear)
        clearChannelMapping(mapping);
}

// Entries come in the order they were last set: setting a mapping again moves it to the end, as
// the old entry is removed and the new one appended.
QList<Store::ManualChannelMapping> MemoryStore::getAllStoredChannelMappings(ParserType parserType)
{
    checkOpen();
    QList<ManualChannelMapping> result;
    for (ManualChannelMapping const& mapping : m_mappings) {
        if (mapping.parserType == parserType)
            result.append(mapping);
    }
    return result;
}

// Tracks and layouts --------------------------------------------------------------------------

QList<JyxReference<Track>> MemoryStore::getTracksWithRemoved()
{
    checkOpen();
    return handles<Track, MemoryTrack>(m_tracks, true);
}

QList<JyxReference<Track>> MemoryStore::getUserTracksWithRemoved()
{
    checkOpen();
    return handles<Track, MemoryTrack>(m_tracks, true, [](MemoryTrack* track) { return !track->isOfficial(); });
}

QList<JyxReference<Track>> MemoryStore::getOfficialTracksWithRemoved()
{
    checkOpen();
    return handles<Track, MemoryTrack>(m_tracks, true, [](MemoryTrack* track) { return track->isOfficial(); });
}

// isOfficial() splits the tracks in two, so this list and getOfficialTracks() together hold
// exactly the tracks of getTracks().
QList<JyxReference<Track>> MemoryStore::getUserTracks()
{
    checkOpen();
    return handles<Track, MemoryTrack>(m_tracks, false, [](MemoryTrack* track) { return !track->isOfficial(); });
}

QList<JyxReference<Track>> MemoryStore::getTracks()
{
    checkOpen();
    return handles<Track, MemoryTrack>(m_tracks, false);
}

QList<JyxReference<Track>> MemoryStore::getOfficialTracks()
{
    checkOpen();
    return handles<Track, MemoryTrack>(m_tracks, false, [](MemoryTrack* track) { return track->isOfficial(); });
}

JyxReference<Track> MemoryStore::newTrack()
{
    checkOpen();
    JyxReference<MemoryTrack> const track(new MemoryTrack(this, nextId(TRACK)));
    m_tracks.append(track);
    return track;
}

QList<JyxReference<TrackLayout>> MemoryStore::getTrackLayoutsWithRemoved()
{
    checkOpen();
    return handles<TrackLayout, MemoryTrackLayout>(m_layouts, true);
}

namespace {
// Run counts per main entity for the run browser's lists: every run (removed ones and every parser
// type included) whose two other entities pass their name lists; missing ones match the fallback.
template <class T>
QList<QPair<JyxReference<T>, int>> countRuns(QList<JyxReference<MemoryRun>> const& runs,
    std::function<JyxReference<T>(MemoryRun*)> const& main, std::function<QString(MemoryRun*)> const& nameA,
    QStringList const& listA, std::function<QString(MemoryRun*)> const& nameB, QStringList const& listB,
    QString const& fallback, Qt::SortOrder order)
{
    // Keeps the entities in the order they are first met. The map alone would give them back in
    // the order of its keys, and entities with equal names would no longer stay in first-met order
    // after the stable sort.
    QList<JyxReference<T>> keys;
    QMap<JyxReference<T>, int> counts;
    for (JyxReference<MemoryRun> const& run : runs) {
        // The names come from nameOf(), which does not look at the removed flag: a removed driver
        // still counts under its own name here, whereas filterName() turns it into "Unknown".
        QString const a = nameA(run.data());
        QString const b = nameB(run.data());
        if (!listA.isEmpty() && !listA.contains(a.isNull() ? fallback : a))
            continue;
        if (!listB.isEmpty() && !listB.contains(b.isNull() ? fallback : b))
            continue;
        // The key may be a null handle, which gathers the runs without this entity in one entry.
        // Runs with drivers A, none and A give (none, 1) and (A, 2) when ascending.
        JyxReference<T> const key = main(run.data());
        if (!counts.contains(key))
            keys.append(key);
        counts[key] += 1;
    }
    QList<QPair<JyxReference<T>, int>> result;
    for (JyxReference<T> const& key : keys)
        result.append(qMakePair(key, counts.value(key)));
    // Runs without the entity have no name and come first when ascending.
    std::stable_sort(result.begin(), result.end(), [order](auto const& x, auto const& y) {
        QString const nx = x.first ? x.first->getNormalizedName() : QString();
        QString const ny = y.first ? y.first->getNormalizedName() : QString();
        bool const nullX = !x.first;
        bool const nullY = !y.first;
        // Decided before the names, so that an entity with an empty name is not mixed up with the
        // null entry. That entry is first when ascending and last when descending.
        if (nullX != nullY)
            return order == Qt::AscendingOrder ? nullX : nullY;
        return order == Qt::AscendingOrder ? nx < ny : ny < nx;
    });
    return result;
}

// A null string for a missing entity is what makes countRuns() put in the fallback name; an empty
// name that is not null is compared as it stands.
template <class T> QString nameOf(JyxReference<T> const& entity)
{
    return entity ? entity->getName() : QString();
}
} // namespace

QList<QPair<JyxReference<TrackLayout>, int>> MemoryStore::getTrackLayoutsWithCountSortedByName(
    QStringList const& driverNames, QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order)
{
    checkOpen();
    // Each name function must stay next to its own list. The two functions have the same type and
    // so do the two lists, so exchanging only one of them would still compile and match driver
    // names against vehicle names.
    return countRuns<TrackLayout>(
        m_runs, [](MemoryRun* run) { return run->getTrackLayout(); },
        [](MemoryRun* run) { return nameOf(run->getDriver()); }, driverNames,
        [](MemoryRun* run) { return nameOf(run->getVehicle()); }, vehicleNames, fallbackName, order);
}

QList<QPair<JyxReference<Driver>, int>> MemoryStore::getDriversWithCountSortedByName(
    QStringList const& trackLayoutNames, QStringList const& vehicleNames, QString const& fallbackName,
    Qt::SortOrder order)
{
    checkOpen();
    // There is no list of driver names to restrict by: the counts depend only on the layout and
    // vehicle names, and the entries for drivers outside the caller's current choice are still
    // there.
    return countRuns<Driver>(
        m_runs, [](MemoryRun* run) { return run->getDriver(); },
        [](MemoryRun* run) { return nameOf(run->getTrackLayout()); }, trackLayoutNames,
        [](MemoryRun* run) { return nameOf(run->getVehicle()); }, vehicleNames, fallbackName, order);
}

QList<QPair<JyxReference<Vehicle>, int>> MemoryStore::getVehiclesWithCountSortedByName(
    QStringList const& trackLayoutNames, QStringList const& driverNames, QString const& fallbackName,
    Qt::SortOrder order)
{
    checkOpen();
    return countRuns<Vehicle>(
        m_runs, [](MemoryRun* run) { return run->getVehicle(); },
        [](MemoryRun* run) { return nameOf(run->getTrackLayout()); }, trackLayoutNames,
        [](MemoryRun* run) { return nameOf(run->getDriver()); }, driverNames, fallbackName, order);
}

QList<JyxReference<TrackLayout>> MemoryStore::getUserTrackLayouts()
{
    checkOpen();
    return handles<TrackLayout, MemoryTrackLayout>(
        m_layouts, false, [](MemoryTrackLayout* layout) { return !layout->isOfficial(); });
}

QList<JyxReference<TrackLayout>> MemoryStore::getTrackLayouts()
{
    checkOpen();
    return handles<TrackLayout, MemoryTrackLayout>(m_layouts, false);
}

// Matches by the simulator platform derived from the parser type, so parser types that share a
// platform get the same layouts.
QList<JyxReference<TrackLayout>> MemoryStore::getTrackLayoutsForParserType(ParserType parserType)
{
    checkOpen();
    SimulatorPlatform const platform = getSimulatorPlatformFromParserType(parserType);
    return handles<TrackLayout, MemoryTrackLayout>(
        m_layouts, false, [platform](MemoryTrackLayout* layout) { return layout->getSimulatorPlatform() == platform; });
}

QList<JyxReference<TrackLayout>> MemoryStore::getOfficialTrackLayouts()
{
    checkOpen();
    return handles<TrackLayout, MemoryTrackLayout>(
        m_layouts, false, [](MemoryTrackLayout* layout) { return layout->isOfficial(); });
}

// One run that is not removed is enough to list a layout. The run's parser type is not checked, so
// a layout can appear here while getRuns() for it is empty.
QList<JyxReference<TrackLayout>> MemoryStore::getTrackLayoutsWithRuns()
{
    checkOpen();
    return handles<TrackLayout, MemoryTrackLayout>(m_layouts, false, [this](MemoryTrackLayout* layout) {
        for (JyxReference<MemoryRun> const& run : m_runs) {
            if (!run->isRemoved() && run->getTrackLayout().data() == layout)
                return true;
        }
        return false;
    });
}

// Removed layouts are found too, so a caller that needs a live one has to check isRemoved().
JyxReference<TrackLayout> MemoryStore::getTrackLayoutById(int id)
{
    checkOpen();
    for (JyxReference<MemoryTrackLayout> const& layout : m_layouts) {
        if (layout->getId() == id)
            return layout;
    }
    return JyxReference<TrackLayout>::null;
}

// Compares track objects by address. There is no open check, so this still answers after close().
QList<JyxReference<TrackLayout>> MemoryStore::getLayoutsOfTrack(Track const* track)
{
    return handles<TrackLayout, MemoryTrackLayout>(
        m_layouts, false, [track](MemoryTrackLayout* layout) { return layout->getTrack().data() == track; });
}

JyxReference<TrackLayout> MemoryStore::createTrackLayout(JyxReference<Track> const& track)
{
    checkOpen();
    JyxReference<MemoryTrackLayout> const layout(new MemoryTrackLayout(this, nextId(TRACK_LAYOUT)));
    m_layouts.append(layout);
    // The layout is already listed when its track is set, while createShare() completes the share
    // first and lists it last.
    layout->setTrack(track);
    return layout;
}

// Vehicles and drivers ------------------------------------------------------------------------

QList<JyxReference<Vehicle>> MemoryStore::getVehiclesWithRemoved()
{
    checkOpen();
    return handles<Vehicle, MemoryVehicle>(m_vehicles, true);
}

QList<JyxReference<Vehicle>> MemoryStore::getVehicles()
{
    checkOpen();
    return handles<Vehicle, MemoryVehicle>(m_vehicles, false);
}

JyxReference<Vehicle> MemoryStore::newVehicle()
{
    checkOpen();
    JyxReference<MemoryVehicle> const vehicle(new MemoryVehicle(this, nextId(VEHICLE)));
    m_vehicles.append(vehicle);
    return vehicle;
}

QList<JyxReference<Driver>> MemoryStore::getDrivers()
{
    checkOpen();
    return handles<Driver, MemoryDriver>(m_drivers, false);
}

QList<JyxReference<Driver>> MemoryStore::getDriversWithRemoved()
{
    checkOpen();
    return handles<Driver, MemoryDriver>(m_drivers, true);
}

JyxReference<Driver> MemoryStore::newDriver()
{
    checkOpen();
    JyxReference<MemoryDriver> const driver(new MemoryDriver(this, nextId(DRIVER)));
    m_drivers.append(driver);
    return driver;
}

// Sharing -------------------------------------------------------------------------------------

QList<JyxReference<Team>> MemoryStore::getTeamsOfDriver(JyxReference<Driver> const& driver)
{
    checkOpen();
    // A missing or removed driver belongs to no team, even if a team still has it among its
    // members.
    if (!driver || driver->isRemoved())
        return QList<JyxReference<Team>>();
    return handles<Team, MemoryTeam>(
        m_teams, false, [&driver](MemoryTeam* team) { return team->getMembers().contains(driver); });
}

QList<JyxReference<Team>> MemoryStore::getTeams()
{
    checkOpen();
    return handles<Team, MemoryTeam>(m_teams, false);
}

QList<JyxReference<Team>> MemoryStore::getTeamsWithRemoved()
{
    checkOpen();
    return handles<Team, MemoryTeam>(m_teams, true);
}

JyxReference<Team> MemoryStore::newTeam()
{
    checkOpen();
    JyxReference<MemoryTeam> const team(new MemoryTeam(this, nextId(TEAM)));
    m_teams.append(team);
    return team;
}

QList<JyxReference<Share>> MemoryStore::getShares()
{
    checkOpen();
    return handles<Share, MemoryShare>(m_shares, false);
}

QList<JyxReference<Share>> MemoryStore::getSharesWithRemoved()
{
    checkOpen();
    return handles<Share, MemoryShare>(m_shares, true);
}

// Like getTrackLayoutById(), this also returns a share that is marked as removed.
JyxReference<Share> MemoryStore::getShareById(int id)
{
    checkOpen();
    for (JyxReference<MemoryShare> const& share : m_shares) {
        if (share->getId() == id)
            return share;
    }
    return JyxReference<Share>::null;
}

// The source is a run, but it is passed on as a general object handle; getRunsSharedWith() has to
// cast it back.
JyxReference<Share> MemoryStore::createShare(
    JyxReference<Run> const& source, JyxReference<JyxObject> const& destination)
{
    checkOpen();
    JyxReference<MemoryShare> const share(new MemoryShare(this, nextId(SHARE)));
    share->setSourceAndDestination(JyxReference<JyxObject>(source), destination);
    m_shares.append(share);
    return share;
}

// Follows the shares that are not removed to their sources. A run shared twice with the same
// destination is listed twice, and the run's own removed flag is not checked.
QList<JyxReference<Run>> MemoryStore::getRunsSharedWith(JyxObject const* destination)
{
    QList<JyxReference<Run>> runs;
    for (JyxReference<MemoryShare> const& share : m_shares) {
        if (share->isRemoved() || share->getDestination().data() != destination)
            continue;
        // The cast gives null for a source that is missing or is not a run, and such a share is
        // passed over.
        JyxReference<Run> const run = share->getSource().dynamicCast<Run>();
        if (run)
            runs.append(run);
    }
    return runs;
}

QList<JyxReference<Invitation>> MemoryStore::getInvitations()
{
    checkOpen();
    return handles<Invitation, MemoryInvitation>(m_invitations, false);
}

JyxReference<Invitation> MemoryStore::newInvitation()
{
    checkOpen();
    JyxReference<MemoryInvitation> const invitation(new MemoryInvitation(this, nextId(INVITATION)));
    m_invitations.append(invitation);
    return invitation;
}

// Data series and properties ------------------------------------------------------------------

QList<JyxReference<Data>> MemoryStore::getData(JyxReference<Channel> const& channel)
{
    checkOpen();
    QList<JyxReference<Data>> result;
    for (JyxReference<MemoryRun> const& run : m_runs) {
        // A run holds one series per channel, so each run adds at most one entry. Removed runs are
        // not skipped; only the series' own flag counts.
        JyxReference<Data> const data = run->getDataWithRemoved(channel);
        if (data && !data->isRemoved())
            result.append(data);
    }
    return result;
}

// Visits the series of all runs, channel by channel, and stops at the first match. Removed runs
// and removed series are searched as well, so the result may itself be removed.
JyxReference<Data> MemoryStore::getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    for (JyxReference<MemoryRun> const& run : m_runs) {
        for (JyxReference<Channel> const& channel : run->getChannelsWithDataWithRemoved()) {
            JyxReference<Data> const data = run->getDataWithRemoved(channel);
            QVariant const stored = data->getProperties().value(key);
            if (stored.isValid() && stored == value)
                return data;
        }
    }
    return JyxReference<Data>::null;
}

QList<JyxReference<Data>> MemoryStore::getDataWithoutProperty(WithProperties::PropertyKey const& key)
{
    checkOpen();
    QList<JyxReference<Data>> result;
    for (JyxReference<MemoryRun> const& run : m_runs) {
        for (JyxReference<Channel> const& channel : run->getChannelsWithDataWithRemoved()) {
            // The series is used without a null check, which relies on the run listing only
            // channels for which it holds a series, removed or not.
            JyxReference<Data> const data = run->getDataWithRemoved(channel);
            if (lacksProperty(data->getProperties(), key))
                result.append(data);
        }
    }
    return result;
}

// Covers removed runs and all parser types, so the result can hold runs that getRuns() does not
// show.
RunList MemoryStore::getRunsWithoutProperty(WithProperties::PropertyKey const& key)
{
    checkOpen();
    return handles<Run, MemoryRun>(
        m_runs, true, [key](MemoryRun* run) { return lacksProperty(run->getProperties(), key); });
}

RunList MemoryStore::getRunsWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return handles<Run, MemoryRun>(m_runs, true, [key, &value](MemoryRun* run) {
        QVariant const stored = run->getProperties().value(key);
        // The validity test keeps runs without the key out, even when the value asked for is
        // itself invalid.
        return stored.isValid() && stored == value;
    });
}

JyxReference<Track> MemoryStore::getTrackWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    // Only the handle type is written out; the row type follows from the list. The track returned
    // may be a removed one, and the same holds for the other lookups built on withProperty().
    return withProperty<Track>(m_tracks, key, value);
}

JyxReference<Vehicle> MemoryStore::getVehicleWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return withProperty<Vehicle>(m_vehicles, key, value);
}

JyxReference<Driver> MemoryStore::getDriverWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return withProperty<Driver>(m_drivers, key, value);
}

JyxReference<TrackLayout> MemoryStore::getTrackLayoutWithProperty(
    WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return withProperty<TrackLayout>(m_layouts, key, value);
}

JyxReference<Share> MemoryStore::getShareWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return withProperty<Share>(m_shares, key, value);
}

JyxReference<Team> MemoryStore::getTeamWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return withProperty<Team>(m_teams, key, value);
}

JyxReference<Invitation> MemoryStore::getInvitationWithProperty(
    WithProperties::PropertyKey const& key, QVariant const& value)
{
    checkOpen();
    return withProperty<Invitation>(m_invitations, key, value);
}

// Life cycle ----------------------------------------------------------------------------------

void MemoryStore::save()
{
    // The lists are the only place the entities live, so there is nothing to write out; a closed
    // store still throws.
    checkOpen();
}

// The lists are the data itself and not a copy that could be read again, so nothing can be dropped
// here.
void MemoryStore::clearCache()
{
}

// Sets the flag and nothing more: entities stay listed, and are detached only by the destructor. A
// second call changes nothing.
void MemoryStore::close()
{
    m_closed = true;
}

void MemoryStore::addSampleData(int)
{
    // Checked first so that a closed store reports being closed, not that the function is
    // unavailable.
    checkOpen();
    throwNotAvailableInStore("Store::addSampleData");
}
