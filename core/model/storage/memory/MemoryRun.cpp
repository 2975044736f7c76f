/*
 * Implements a run that owns its laps, data series and videos, and keeps them, its caches and its
 * monitors in step. Field setters go through assign, which stamps the run and then notifies. Laps
 * and series report their own changes back through lapChanged and dataChanged, which reset the
 * caches that depend on them. Shares are not kept here but looked up in the store, so creating
 * rows and sharing need an attached store.
 */
#include "model/storage/memory/MemoryRun.h"

#include "model/entities/Driver.h"
#include "model/storage/memory/MemoryData.h"
#include "model/storage/memory/MemoryLap.h"
#include "model/storage/MemoryStore.h"
#include "model/storage/memory/MemoryVideo.h"
#include "model/foundation/NotAvailable.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"

namespace {
// In QString characters, which are UTF-16 units; longer names are cut, not refused.
int const MAXIMUM_NAME_LENGTH = 256;
// 0x80000 is 524288 UTF-16 units.
int const MAXIMUM_NOTES_LENGTH = 0x80000;
} // namespace

MemoryRun::MemoryRun(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

// Handles held elsewhere can keep laps, series and videos alive after the run, so their plain
// pointers to it must be cleared here.
MemoryRun::~MemoryRun()
{
    detachFromStoreAndRows();
}

void MemoryRun::detachFromStoreAndRows()
{
    detachFromStore();
    for (JyxReference<MemoryLap> const& lap : m_laps)
        lap->detachFromRun();
    // Reaches only the current series of each channel; newData has already detached those it
    // replaced.
    for (JyxReference<MemoryData> const& data : m_data)
        data->detachFromRun();
    for (JyxReference<MemoryVideo> const& video : m_videos)
        video->detachFromRun();
}

template <class T> void MemoryRun::assign(T& field, T const& value, Run::Fields change)
{
    if (field == value)
        return;
    field = value;
    // Sends the updated-on change, so monitors get that before the field's own change, and both
    // after the new value is stored.
    touch();
    callMonitors(QVariant::fromValue(change));
}

void MemoryRun::setRemoved(bool removed)
{
    if (m_removed == removed)
        return;
    m_removed = removed;
    touch();
    // Only removal is passed on. Clearing the flag later leaves series, laps and shares as they
    // are.
    if (removed) {
        // As a stored run's removal takes its data series, laps and shares with it.
        for (JyxReference<MemoryData> const& data : m_data) {
            // Each series notifies its own monitors and calls back dataChanged, which resets the
            // run time cache and sends an empty change.
            if (!data->isRemoved())
                data->setRemoved(true);
        }
        for (JyxReference<MemoryLap> const& lap : m_laps)
            lap->markRemovedWithRun();
        // Needed because markRemovedWithRun bypasses lapChanged, which would otherwise clear this
        // cache.
        clearLapStartTimeCache();
        // stopSharingWithObject uses the store without checking it; null as destination ends every
        // share of this run.
        if (m_store)
            stopSharingWithObject(nullptr);
    }
    callMonitors(QVariant::fromValue(Run::REMOVED));
}

void MemoryRun::setVisibility(SessionVisibility const& visibility)
{
    assign(m_visibility, visibility, Run::VISIBILITY);
}

void MemoryRun::setDriver(JyxReference<Driver> const& driver)
{
    assign(m_driver, driver, Run::DRIVER);
}

void MemoryRun::setVehicle(JyxReference<Vehicle> const& vehicle)
{
    assign(m_vehicle, vehicle, Run::VEHICLE);
}

void MemoryRun::setSetup(QMap<QString, QString> const& setup)
{
    assign(m_setup, setup, Run::SETUP);
}

void MemoryRun::setSetupName(QString const& name)
{
    assign(m_setupName, name, Run::SETUP_NAME);
}

void MemoryRun::setTrackLayout(JyxReference<TrackLayout> const& layout)
{
    assign(m_layout, layout, Run::TRACK_LAYOUT);
}

void MemoryRun::setStartTime(QDateTime const& startTime)
{
    assign(m_startTime, startTime, Run::START_TIME);
}

LapList MemoryRun::getLaps()
{
    LapList laps;
    for (JyxReference<MemoryLap> const& lap : m_laps) {
        // Removed laps stay in m_laps and are only left out of the answer; the others keep the
        // order in which they were created.
        if (!lap->isRemoved())
            laps.append(lap);
    }
    return laps;
}

LapList MemoryRun::newLaps(int count)
{
    LapList laps;
    // Comes before the store check, so asking for no laps never throws, and it sends nothing.
    if (count <= 0)
        return laps;
    if (!m_store)
        throw StoreException(QStringLiteral("Could not create laps on a run without a store."));
    // Each lap gets its own id, but the run is stamped and notified once for the whole batch: a
    // count of 3 gives three laps and one LAPS change.
    for (int i = 0; i < count; ++i) {
        JyxReference<MemoryLap> const lap(new MemoryLap(m_store, m_store->nextId(Store::LAP), this));
        m_laps.append(lap);
        laps.append(lap);
    }
    // Laps were added: the start times held for the laps may no longer hold.
    clearLapStartTimeCache();
    touch();
    callMonitors(QVariant::fromValue(Run::LAPS));
    return laps;
}

void MemoryRun::setTags(QSet<QString> const& tags)
{
    assign(m_tags, tags, Run::TAGS);
}

void MemoryRun::addTag(QString const& tag)
{
    QSet<QString> tags = m_tags;
    tags.insert(tag);
    assign(m_tags, tags, Run::TAGS);
}

void MemoryRun::setName(QString const& name)
{
    // Cut before the comparison, so setting the same 300-character name twice stores 256
    // characters and sends a change only the first time.
    assign(m_name, name.left(MAXIMUM_NAME_LENGTH), Run::NAME);
}

void MemoryRun::setSplitSource(SplitSource const& source)
{
    assign(m_splitSource, source, Run::SPLIT_SOURCE);
}

void MemoryRun::setNotes(QString const& notes)
{
    assign(m_notes, notes.left(MAXIMUM_NOTES_LENGTH), Run::NOTES);
}

// Lists every channel that has a series, even one that is removed or holds no samples.
ChannelSet MemoryRun::getChannelsWithDataWithRemoved()
{
    ChannelSet channels;
    for (auto it = m_data.constBegin(); it != m_data.constEnd(); ++it)
        channels.insert(it.key());
    return channels;
}

ChannelSet MemoryRun::getChannelsWithData()
{
    ChannelSet channels;
    for (auto it = m_data.constBegin(); it != m_data.constEnd(); ++it) {
        // A series counts only when it is neither removed nor empty.
        if (!it.value()->isRemoved() && !it.value()->isEmpty())
            channels.insert(it.key());
    }
    return channels;
}

void MemoryRun::setPreferGPSDistance(bool prefer)
{
    if (m_preferGPSDistance == prefer)
        return;
    touch();
    resetDistanceChannel();
    m_preferGPSDistance = prefer;
    callMonitors(QVariant::fromValue(Run::PREFER_GPS_DISTANCE));
}

// Creates an empty series for the channel and makes it the current one. An earlier series of the
// same channel is replaced, not merged. The run's updated-on time is not changed.
JyxReference<Data> MemoryRun::newData(JyxReference<Channel> const& channel, bool computed)
{
    if (!channel)
        throw StoreException(QStringLiteral("Could not create data without a channel on run with id %1.").arg(m_id));
    if (!m_store)
        throw StoreException(QStringLiteral("Could not create data on a run without a store."));
    JyxReference<MemoryData> const data(new MemoryData(m_store, m_store->nextId(Store::DATA), this, channel, computed));
    JyxReference<MemoryData> const previous = m_data.value(channel);
    // Without this, later changes to the replaced series would still reset this run's cache and
    // notify its monitors.
    if (previous)
        previous->detachFromRun();
    m_data.insert(channel, data);
    resetRunTimeCache();
    callMonitors(QVariant(static_cast<int>(Run::DATA)));
    return data;
}

JyxReference<Data> MemoryRun::getDataWithRemoved(JyxReference<Channel> const& channel)
{
    return m_data.value(channel);
}

JyxReference<Data> MemoryRun::getData(JyxReference<Channel> const& channel, bool compute)
{
    // The base class answers first; the series stored here is used only when it returns null.
    JyxReference<Data> const computed = Run::getData(channel, compute);
    if (computed)
        return computed;
    JyxReference<MemoryData> const data = m_data.value(channel);
    // A removed series is treated like a missing one, while an empty one is still returned.
    if (!data || data->isRemoved())
        return JyxReference<Data>::null;
    return data;
}

void MemoryRun::resetDistanceChannel()
{
    callMonitors(QVariant());
}

VideoMultiMap MemoryRun::getVideos()
{
    VideoMultiMap videos;
    for (JyxReference<MemoryVideo> const& video : m_videos) {
        if (!video->isRemoved())
            videos.insert(video->getAngle(), video->getQuality(), video);
    }
    return videos;
}

JyxReference<Video> MemoryRun::newVideo()
{
    // The new video needs an id from the store, so a detached run cannot make one.
    if (!m_store)
        throw StoreException(QStringLiteral("Could not create a video on a run without a store."));
    JyxReference<MemoryVideo> const video(new MemoryVideo(m_store, m_store->nextId(Store::VIDEO), this));
    m_videos.append(video);
    touch();
    callMonitors(QVariant::fromValue(Run::VIDEOS));
    return video;
}

void MemoryRun::setSourceFileChecksum(QString const& checksum)
{
    assign(m_sourceFileChecksum, checksum, Run::SOURCE_FILE_CHECKSUM);
}

void MemoryRun::setParserType(ParserType type)
{
    assign(m_parserType, type, Run::PARSER_TYPE);
}

// Finds or creates the share of this run with the destination. An existing share is returned as it
// is, without a notification; only a newly created one sends an empty change.
JyxReference<Share> MemoryRun::shareWithObject(JyxReference<JyxObject> const& destination)
{
    if (!m_store)
        throw StoreException(QStringLiteral("Could not share a run without a store."));
    for (JyxReference<Share> const& share : m_store->getShares()) {
        // Both ends are compared by identity; the cast gives this run's address as a JyxObject,
        // the type the source handle yields.
        if (share->getSource().data() == static_cast<JyxObject*>(this) && share->getDestination() == destination)
            return share;
    }
    JyxReference<Share> const share = m_store->createShare(JyxReference<Run>(this), destination);
    callMonitors(QVariant());
    return share;
}

// Removes the shares of this run with the destination, or all of them when it is null. The caller
// must make sure that the store is set.
void MemoryRun::stopSharingWithObject(JyxObject const* destination)
{
    bool changed = false;
    for (JyxReference<Share> const& share : m_store->getShares()) {
        if (share->getSource().data() != static_cast<JyxObject*>(this))
            continue;
        if (destination && share->getDestination().data() != destination)
            continue;
        share->setRemoved(true);
        changed = true;
    }
    // Sent once after the loop: ending three shares flags three rows but sends one empty change,
    // and none when nothing matched.
    if (changed)
        callMonitors(QVariant());
}

JyxReference<Share> MemoryRun::shareWith(JyxReference<Driver> const& driver)
{
    if (!driver)
        return JyxReference<Share>::null;
    return shareWithObject(JyxReference<JyxObject>(driver));
}

void MemoryRun::stopSharingWith(JyxReference<Driver> const& driver)
{
    // The driver check is essential: a null handle passed on as a null destination would end all
    // shares of the run.
    if (driver && m_store)
        stopSharingWithObject(driver.object());
}

JyxReference<Share> MemoryRun::shareWith(JyxReference<Team> const& team)
{
    if (!team)
        return JyxReference<Share>::null;
    return shareWithObject(JyxReference<JyxObject>(team));
}

void MemoryRun::stopSharingWith(JyxReference<Team> const& team)
{
    // As for drivers, a null team must not get through, since null stands for every destination.
    if (team && m_store)
        stopSharingWithObject(team.object());
}

QList<JyxReference<Driver>> MemoryRun::getDriversSharedWith()
{
    QList<JyxReference<Driver>> drivers;
    if (!m_store)
        return drivers;
    for (JyxReference<Share> const& share : m_store->getShares()) {
        if (share->getSource().data() != static_cast<JyxObject*>(this))
            continue;
        // Destinations can be drivers or teams; the cast gives null for anything but a driver,
        // which is then skipped.
        JyxReference<Driver> const driver = share->getDestination().dynamicCast<Driver>();
        if (driver)
            drivers.append(driver);
    }
    return drivers;
}

QList<JyxReference<Team>> MemoryRun::getTeamsSharedWith()
{
    QList<JyxReference<Team>> teams;
    if (!m_store)
        return teams;
    for (JyxReference<Share> const& share : m_store->getShares()) {
        if (share->getSource().data() != static_cast<JyxObject*>(this))
            continue;
        // The counterpart for teams: shares with drivers fail this cast.
        JyxReference<Team> const team = share->getDestination().dynamicCast<Team>();
        if (team)
            teams.append(team);
    }
    return teams;
}

JyxReference<Store> MemoryRun::getStore()
{
    return JyxReference<Store>(m_store);
}

void MemoryRun::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("Run::writeToStream");
}

// Called by a lap after it has stored its change and told its own monitors. Depending on the
// field, it resets the start time cache, stamps the run and announces a changed lap list.
void MemoryRun::lapChanged(MemoryLap* lap, Lap::Fields field)
{
    // A colour change does not count as a change of the run, so its updated-on time and dirty flag
    // stay.
    if (field == Lap::COLOR)
        return;
    // Cached lap start times are dropped when a lap's split times change or a lap is removed or
    // restored; other fields leave them valid.
    if (field == Lap::SPLIT_TIMES || field == Lap::REMOVED)
        clearLapStartTimeCache();
    touch();
    // Other fields, such as tags or the hidden flag, reach the run's monitors only as the
    // updated-on change from touch.
    if (field == Lap::REMOVED)
        callMonitors(QVariant::fromValue(Run::LAPS));
    Q_UNUSED(lap);
}

// Called by an attached series when its samples or removed flag change. The cache is reset first,
// so a monitor asking for the run time does not get the old one. The run itself is not stamped;
// only the series is.
void MemoryRun::dataChanged()
{
    resetRunTimeCache();
    callMonitors(QVariant());
}
