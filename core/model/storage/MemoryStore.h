#pragma once
// The in-memory store: every entity lives in memory only, in rows of core/model/memory, and
// nothing is written anywhere. It is the store of scratch work and the fixture of the core's
// tests until a store on disk is at hand.
//
// It answers every pure operation of Store honestly from its rows, with the orders and filters
// the SQLite store uses where they can be reproduced (run lists hold only the parser types this
// edition reads, the run browser's name filters and sort keys, the run counts by name). What it
// cannot do, adding the numbered sample package, throws a StoreException saying so. After
// close() every store operation throws StoreClosedException; rows already handed out keep
// answering from memory.
//
// Ownership: the store holds a handle to every run, track, layout, vehicle, driver, channel,
// team, share and invitation it made; laps, data series and videos belong to their runs. Rows
// point back at the store with a plain pointer and are detached when the store is destroyed.
// Ids are counted per kind from 1 and never reused.

#include "model/storage/Store.h"

#include <QList>
#include <QMap>

class Data;
class MemoryChannel;
class MemoryDriver;
class MemoryInvitation;
class MemoryRun;
class MemoryShare;
class MemoryTeam;
class MemoryTrack;
class MemoryTrackLayout;
class MemoryVehicle;

class MemoryStore : public Store
{
    Q_OBJECT

public:
    MemoryStore();
    ~MemoryStore() override;

    // The parser types whose runs the run lists hold (0, 1, 6, 8, 10, 14, 15, 21).
    static QSet<int> validParserTypes();

    int getRunCount(QString ownerId) override;
    RunList getRunsWithRemoved() override;
    JyxReference<Run> getRunWithRemoved(int id) override;
    RunList getRunsOfAllParsers() override;
    RunList getRuns() override;
    RunList getTDVFilteredRuns(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames) override;
    RunList getRunsSortedByTrack(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByStartTime(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByBestLap(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByLapCount(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByOwner(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByDriver(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByVehicle(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByName(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedByTags(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    RunList getRunsSortedBySyncState(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending) override;
    using Store::getRuns;
    RunList getRuns(JyxReference<TrackLayout> const& layout) override;
    RunList getRuns(QString const& checksum) override;
    JyxReference<Run> newRun() override;

    ChannelSet getChannels() override;
    ChannelList getChannelsSortedByName(Qt::SortOrder const& order) override;
    JyxReference<Channel> newChannel() override;
    void setChannelMapping(ManualChannelMapping const& mapping) override;
    ManualChannelMapping getChannelMapping(ParserType parserType, QString header) override;
    void clearChannelMapping(ManualChannelMapping const& mapping) override;
    void syncChannelMappings(
        QList<ManualChannelMapping> const& toSet, QList<ManualChannelMapping> const& toClear) override;
    QList<ManualChannelMapping> getAllStoredChannelMappings(ParserType parserType) override;

    QList<JyxReference<Track>> getTracksWithRemoved() override;
    QList<JyxReference<Track>> getUserTracksWithRemoved() override;
    QList<JyxReference<Track>> getOfficialTracksWithRemoved() override;
    QList<JyxReference<Track>> getUserTracks() override;
    QList<JyxReference<Track>> getTracks() override;
    QList<JyxReference<Track>> getOfficialTracks() override;
    using Store::newTrack;
    JyxReference<Track> newTrack() override;
    QList<JyxReference<TrackLayout>> getTrackLayoutsWithRemoved() override;
    QList<QPair<JyxReference<TrackLayout>, int>> getTrackLayoutsWithCountSortedByName(QStringList const& driverNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order) override;
    QList<QPair<JyxReference<Driver>, int>> getDriversWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order) override;
    QList<QPair<JyxReference<Vehicle>, int>> getVehiclesWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& driverNames, QString const& fallbackName, Qt::SortOrder order) override;
    using Store::getUserTrackLayouts;
    QList<JyxReference<TrackLayout>> getUserTrackLayouts() override;
    using Store::getTrackLayouts;
    QList<JyxReference<TrackLayout>> getTrackLayouts() override;
    QList<JyxReference<TrackLayout>> getTrackLayoutsForParserType(ParserType parserType) override;
    QList<JyxReference<TrackLayout>> getOfficialTrackLayouts() override;
    QList<JyxReference<TrackLayout>> getTrackLayoutsWithRuns() override;
    JyxReference<TrackLayout> getTrackLayoutById(int id) override;

    QList<JyxReference<Vehicle>> getVehiclesWithRemoved() override;
    using Store::getVehicles;
    QList<JyxReference<Vehicle>> getVehicles() override;
    using Store::newVehicle;
    JyxReference<Vehicle> newVehicle() override;
    using Store::getDrivers;
    QList<JyxReference<Driver>> getDrivers() override;
    QList<JyxReference<Driver>> getDriversWithRemoved() override;
    using Store::newDriver;
    JyxReference<Driver> newDriver() override;

    QList<JyxReference<Team>> getTeamsOfDriver(JyxReference<Driver> const& driver) override;
    QList<JyxReference<Team>> getTeams() override;
    QList<JyxReference<Team>> getTeamsWithRemoved() override;
    JyxReference<Team> newTeam() override;
    QList<JyxReference<Share>> getShares() override;
    QList<JyxReference<Share>> getSharesWithRemoved() override;
    JyxReference<Share> getShareById(int id) override;
    QList<JyxReference<Invitation>> getInvitations() override;
    JyxReference<Invitation> newInvitation() override;
    QList<JyxReference<Data>> getData(JyxReference<Channel> const& channel) override;
    JyxReference<Data> getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    QList<JyxReference<Data>> getDataWithoutProperty(WithProperties::PropertyKey const& key) override;
    RunList getRunsWithoutProperty(WithProperties::PropertyKey const& key) override;
    RunList getRunsWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Track> getTrackWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Vehicle> getVehicleWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Driver> getDriverWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<TrackLayout> getTrackLayoutWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Share> getShareWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Team> getTeamWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) override;
    JyxReference<Invitation> getInvitationWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value) override;

    // Nothing to make durable.
    void save() override;
    // Nothing is cached apart from the rows themselves.
    void clearCache() override;
    void close() override;
    // The sample packages are not available in memory: throws StoreException.
    void addSampleData(int number) override;

    bool isClosed() const { return m_closed; }

    // Services of the rows.
    int nextId(ObjectType type);
    QList<JyxReference<TrackLayout>> getLayoutsOfTrack(Track const* track);
    JyxReference<TrackLayout> createTrackLayout(JyxReference<Track> const& track);
    JyxReference<Share> createShare(JyxReference<Run> const& source, JyxReference<JyxObject> const& destination);
    // The non-removed shares whose destination is the object.
    QList<JyxReference<Run>> getRunsSharedWith(JyxObject const* destination);
    bool channelHasData(Channel const* channel);

private:
    void checkOpen() const;
    RunList filteredRuns(
        QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames);
    // Matches the mapping's channel into this store (null when it cannot be matched).
    JyxReference<Channel> matchChannel(JyxReference<Channel> const& channel);

    bool m_closed = false;
    QMap<int, int> m_lastIds;
    QList<JyxReference<MemoryRun>> m_runs;
    QList<JyxReference<MemoryChannel>> m_channels;
    QList<JyxReference<MemoryTrack>> m_tracks;
    QList<JyxReference<MemoryTrackLayout>> m_layouts;
    QList<JyxReference<MemoryVehicle>> m_vehicles;
    QList<JyxReference<MemoryDriver>> m_drivers;
    QList<JyxReference<MemoryTeam>> m_teams;
    QList<JyxReference<MemoryShare>> m_shares;
    QList<JyxReference<MemoryInvitation>> m_invitations;
    QList<ManualChannelMapping> m_mappings;
};
