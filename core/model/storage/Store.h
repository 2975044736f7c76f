#pragma once
// The abstract store through which every window, parser, device link and the cloud sync reach
// the user's data.
//
// Ownership: every entity comes back as a JyxReference handle; a store keeps one object per
// stored entity while any handle to it exists. Not found is always the null handle, an empty
// collection, 0 or -1, never an exception; exceptions (StoreException) are for failures of the
// store itself, and every operation of a closed store throws StoreClosedException.
//
// The operations left pure are supplied by a store implementation (the SQLite store, the cloud
// store, the in-memory store); the others are implemented here on top of them, and an
// implementation may replace them with faster versions of the same answer. The transaction
// hooks (beginTransaction, commit, rollback) do nothing in the base; a store with transactions
// replaces them, and a caller that must change several things atomically goes through them.
// A Store is itself reference counted (StoreRef) and observable; it declares no signals or slots
// of its own. GUI thread only.

#include "model/channels/Channel.h"
#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/entities/Lap.h"
#include "model/values/Location2D.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/Run.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/values/Units.h"
#include "model/entities/Vehicle.h"
#include "model/entities/WithProperties.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class Data;

class Store : public QObject, public virtual JyxMonitorableObject
{
    Q_OBJECT

public:
    // One kind of stored entity; the numbers index per-kind tables of the store implementations.
    enum ObjectType : int {
        RUN = 0,
        LAP = 1,
        TRACK = 2,
        TRACK_LAYOUT = 3,
        VEHICLE = 4,
        DATA = 5,
        DRIVER = 6,
        CHANNEL = 7,
        VIDEO = 8,
        TEAM = 9,
        SHARE = 10,
        INVITATION = 11,
    };

    // How the user mapped one unrecognised column of a logger file to a channel. A mapping is
    // identified by (header, parserType).
    struct ManualChannelMapping
    {
        // The channel of this store that receives the column; null when it no longer exists.
        JyxReference<Channel> channel;
        ParserType parserType = PARSER_TYPE_NONE;
        // The column header as the file names it.
        QString header;
        // The unit of the values in the file; never null when stored.
        Unit const* parserUnit = nullptr;
        // True for a stored decision to ignore the column (stored without a channel); false for a
        // header that was never decided.
        bool ignored = false;
    };

    Store();
    ~Store() override;

    // 1-23: runs and laps.
    virtual int getRunCount(QString ownerId) = 0;
    virtual RunList getRunsWithRemoved() = 0;
    virtual JyxReference<Run> getRunWithRemoved(int id) = 0;
    virtual RunList getRunsOfAllParsers() = 0;
    virtual RunList getRuns() = 0;
    virtual RunList getTDVFilteredRuns(
        QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
        = 0;
    virtual RunList getRunsSortedByTrack(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByStartTime(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByBestLap(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByLapCount(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByOwner(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByDriver(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByVehicle(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByName(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedByTags(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    virtual RunList getRunsSortedBySyncState(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
        QSet<QString> const& vehicleNames, bool ascending)
        = 0;
    // The runs of the layout; a null layout gives the runs without one.
    virtual RunList getRuns(JyxReference<TrackLayout> const& layout) = 0;
    // The runs of getRuns() whose driver is this one (a null driver: the runs without a driver).
    virtual RunList getRuns(JyxReference<Driver> const& driver);
    virtual RunList getRuns(JyxReference<Vehicle> const& vehicle);
    // The runs whose source-file checksum equals the text.
    virtual RunList getRuns(QString const& checksum) = 0;
    virtual JyxReference<Run> newRun() = 0;
    // The first run of getRuns() with this id; null when none (removed runs are not found).
    virtual JyxReference<Run> getRunById(int id);
    // The first lap with this id, going through getRuns() and their laps in order.
    virtual JyxReference<Lap> getLapById(int id);
    // Run::getBestPreRoundedTime of each run, in the order of `runs` (-1 for a run without a best
    // lap). A store that keeps its laps in a file reads them for many runs at once (a
    // screenful of a run list); here each run answers itself.
    virtual QList<qint64> getBestPreRoundedTimes(RunList const& runs);

    // 24-89: channels.
    virtual ChannelSet getChannels() = 0;
    virtual ChannelList getChannelsSortedByName(Qt::SortOrder const& order) = 0;
    virtual JyxReference<Channel> getChannelByName(QString const& name);
    virtual JyxReference<Channel> getChannelById(int id);
    virtual JyxReference<Channel> getMostSimilarChannel(
        JyxReference<Channel> const& channel, ChannelSet const& excluded);
    virtual bool channelExists(JyxReference<Channel> const& channel);
    // Every channel of getChannels() whose type is a distance type.
    virtual ChannelSet getDistanceChannels();
    virtual JyxReference<Channel> newChannel() = 0;
    virtual JyxReference<Channel> createDeviceChannel(
        Channel::Type type, QString const& name, QString const& shortName);
    // The channel of the type with the lowest id, made when there is none.
    virtual JyxReference<Channel> getChannelByType(Channel::Type type);
    // The channel getChannelByType answers when the store has one of the type; null otherwise,
    // and nothing is made.
    JyxReference<Channel> findChannelByType(Channel::Type type);
    virtual JyxReference<Channel> createChannel(Channel::Type type);
    virtual JyxReference<Channel> getChannelByAIMId(int id, QString name);
    virtual JyxReference<Channel> createAIMChannel(int id, QString name);
    virtual QSet<int> getUsedAIMChannelIds();
    virtual JyxReference<Channel> getChannelByIRacingId(int id);
    virtual JyxReference<Channel> createIRacingChannel(int id);
    virtual QSet<int> getUsedIRacingChannelIds();
    virtual JyxReference<Channel> getChannelByMotecId(int id, QString name);
    virtual JyxReference<Channel> createMotecChannel(int id, QString name);
    virtual QSet<int> getUsedMotecChannelIds();
    virtual JyxReference<Channel> getChannelByAssettoCorsaId(int id, QString name);
    virtual JyxReference<Channel> createAssettoCorsaChannel(int id, QString name);
    virtual QSet<int> getUsedAssettoCorsaChannelIds();
    virtual JyxReference<Channel> getChannelByDramoChannelId(DramoChannels::DramoChannelId id);
    virtual JyxReference<Channel> createDramoChannel(int id);
    virtual QSet<int> getUsedDramoChannelIds();
    virtual JyxReference<Channel> getChannelByHarvelChannelId(int id);
    virtual JyxReference<Channel> createHarvelChannel(int id);
    virtual QSet<int> getUsedHarvelChannelIds();
    virtual JyxReference<Channel> getChannelByTorvixId(TorvixChannels::ChannelIdUnion const& id, bool model);
    virtual JyxReference<Channel> createTorvixChannel(TorvixChannels::ChannelIdUnion const& id, bool model);
    virtual QSet<int> getUsedTorvixChannelIds();
    virtual QSet<int> getUsedRacepakChannelIds();
    virtual JyxReference<Channel> getChannelByPEId(int id, QString name);
    virtual JyxReference<Channel> createPEChannel(int id, QString name);
    virtual QSet<int> getUsedPEChannelIds();
    virtual JyxReference<Channel> getChannelByBoschCSVChannelId(int id, QString name);
    virtual JyxReference<Channel> createBoschCSVChannel(int id, QString name);
    virtual QSet<int> getUsedBoschCSVChannelIds();
    virtual JyxReference<Channel> getChannelByRaceLogicVBOId(int id, QString name);
    virtual JyxReference<Channel> createRaceLogicVBOChannel(int id, QString name);
    virtual QSet<int> getUsedRaceLogicVBOChannelIds();
    virtual JyxReference<Channel> getChannelByASLabsId(int id, QString name);
    virtual JyxReference<Channel> createASLabsChannel(int id, QString name);
    virtual QSet<int> getUsedASLabsChannelIds();
    virtual JyxReference<Channel> getChannelByTraqmateId(int id, QString name);
    virtual JyxReference<Channel> createTraqmateChannel(int id, QString name);
    virtual QSet<int> getUsedTraqmateChannelIds();
    virtual JyxReference<Channel> getChannelByApexProId(int id, QString name);
    virtual JyxReference<Channel> createApexProChannel(int id, QString name);
    virtual QSet<int> getUsedApexProChannelIds();
    virtual JyxReference<Channel> getChannelByCmsLapTimerId(int id, QString name);
    virtual JyxReference<Channel> createCmsLapTimerChannel(int id, QString name);
    virtual QSet<int> getUsedCmsLapTimerChannelIds();
    virtual JyxReference<Channel> getChannelByRaceTechnologyId(int id, QString name);
    virtual JyxReference<Channel> createRaceTechnologyChannel(int id, QString name);
    virtual QSet<int> getUsedRaceTechnologyChannelIds();
    virtual JyxReference<Channel> getChannelByGenericTextParserId(int id, QString name);
    virtual JyxReference<Channel> createGenericTextParserChannel(int id, QString name);
    virtual QSet<int> getUsedGenericTextParserChannelIds();
    // Stores the mapping for its header and parser type, replacing an earlier one; its channel is
    // first matched into this store.
    virtual void setChannelMapping(ManualChannelMapping const& mapping) = 0;
    // The stored mapping of the header and parser type; its channel is null when there is none.
    virtual ManualChannelMapping getChannelMapping(ParserType parserType, QString header) = 0;
    virtual void clearChannelMapping(ManualChannelMapping const& mapping) = 0;
    // Sets every mapping of the first list, then clears every mapping of the second.
    virtual void syncChannelMappings(
        QList<ManualChannelMapping> const& toSet, QList<ManualChannelMapping> const& toClear)
        = 0;
    virtual QList<ManualChannelMapping> getAllStoredChannelMappings(ParserType parserType) = 0;
    virtual void importChannels(ChannelList const& channels);

    // 90-123: tracks and track layouts.
    virtual QList<JyxReference<Track>> getTracksWithRemoved() = 0;
    virtual QList<JyxReference<Track>> getUserTracksWithRemoved() = 0;
    virtual QList<JyxReference<Track>> getOfficialTracksWithRemoved() = 0;
    virtual QList<JyxReference<Track>> getUserTracks() = 0;
    virtual QList<JyxReference<Track>> getTracks() = 0;
    virtual QList<JyxReference<Track>> getOfficialTracks() = 0;
    virtual QList<JyxReference<Track>> getTracksByName(QString const& name);
    virtual JyxReference<Track> newTrack() = 0;
    virtual JyxReference<Track> newTrack(JyxReference<Track> const& other);
    virtual JyxReference<Track> getMostSimilarTrack(JyxReference<Track> const& track);
    virtual JyxReference<Track> newTrack(JyxReference<Track> const& other, QString const& name);
    virtual QList<JyxReference<TrackLayout>> getTrackLayoutsWithRemoved() = 0;
    virtual QList<QPair<JyxReference<TrackLayout>, int>> getTrackLayoutsWithCountSortedByName(
        QStringList const& driverNames, QStringList const& vehicleNames, QString const& fallbackName,
        Qt::SortOrder order)
        = 0;
    virtual QList<QPair<JyxReference<Driver>, int>> getDriversWithCountSortedByName(QStringList const& trackLayoutNames,
        QStringList const& vehicleNames, QString const& fallbackName, Qt::SortOrder order)
        = 0;
    virtual QList<QPair<JyxReference<Vehicle>, int>> getVehiclesWithCountSortedByName(
        QStringList const& trackLayoutNames, QStringList const& driverNames, QString const& fallbackName,
        Qt::SortOrder order)
        = 0;
    virtual QList<JyxReference<TrackLayout>> getUserTrackLayouts() = 0;
    virtual QList<JyxReference<TrackLayout>> getTrackLayouts() = 0;
    virtual QList<JyxReference<TrackLayout>> getTrackLayoutsForParserType(ParserType parserType) = 0;
    // The layouts of the driver's (vehicle's) runs.
    virtual QSet<JyxReference<TrackLayout>> getTrackLayouts(JyxReference<Driver> const& driver);
    virtual QSet<JyxReference<TrackLayout>> getTrackLayouts(JyxReference<Vehicle> const& vehicle);
    virtual QList<JyxReference<TrackLayout>> getOfficialTrackLayouts() = 0;
    // The same without the official layouts.
    virtual QSet<JyxReference<TrackLayout>> getUserTrackLayouts(JyxReference<Driver> const& driver);
    virtual QSet<JyxReference<TrackLayout>> getUserTrackLayouts(JyxReference<Vehicle> const& vehicle);
    virtual QList<JyxReference<TrackLayout>> getUserTrackLayoutsByName(QString const& name);
    virtual QList<JyxReference<TrackLayout>> getTrackLayoutsByName(QString const& name);
    virtual QList<JyxReference<TrackLayout>> getTrackLayoutsWithRuns() = 0;
    virtual JyxReference<TrackLayout> getTrackLayoutById(int id) = 0;
    virtual JyxReference<TrackLayout> getTrackLayoutByLocationAndParser(
        Location2D const& location, ParserType parserType);
    virtual JyxReference<TrackLayout> getMostSimilarTrackLayout(JyxReference<TrackLayout> const& layout);
    virtual bool trackLayoutExists(JyxReference<TrackLayout> const& layout);
    virtual int getRunCount(JyxReference<TrackLayout> const& layout);
    virtual int getLapCount(JyxReference<TrackLayout> const& layout);
    // getRunCount(layout) of every layout at once: the layouts that have runs, each with its
    // count (runs without a layout are not counted). One pass over the runs, where asking layout
    // by layout costs a look-up per layout.
    virtual QHash<JyxReference<TrackLayout>, int> getRunCountsByTrackLayout();
    virtual QList<JyxReference<Track>> getTracksByCountry(QLocale::Country const& country);
    // The countries of the tracks; a removed track counts only when the flag is set.
    virtual QSet<QLocale::Country> getCountriesWithTracks(bool withRemoved);

    // 124-143: vehicles and drivers.
    virtual QList<JyxReference<Vehicle>> getVehiclesWithRemoved() = 0;
    virtual QList<JyxReference<Vehicle>> getVehicles() = 0;
    virtual QList<JyxReference<Vehicle>> getVehiclesByName(QString const& name);
    // The distinct vehicles of the layout's runs; a run without a vehicle adds the null handle.
    virtual QList<JyxReference<Vehicle>> getVehicles(JyxReference<TrackLayout> const& layout);
    virtual JyxReference<Vehicle> getMostSimilarVehicle(JyxReference<Vehicle> const& vehicle);
    virtual bool vehicleExists(JyxReference<Vehicle> const& vehicle);
    virtual JyxReference<Vehicle> newVehicle() = 0;
    virtual JyxReference<Vehicle> newVehicle(JyxReference<Vehicle> const& other);
    virtual int getRunCount(JyxReference<Vehicle> const& vehicle);
    virtual int getLapCount(JyxReference<Vehicle> const& vehicle);
    virtual QList<JyxReference<Driver>> getDrivers() = 0;
    virtual QList<JyxReference<Driver>> getDriversWithRemoved() = 0;
    // The distinct drivers of the layout's runs; a run without a driver adds the null handle.
    virtual QList<JyxReference<Driver>> getDrivers(JyxReference<TrackLayout> const& layout);
    virtual QList<JyxReference<Driver>> getDriversByName(QString const& name);
    virtual JyxReference<Driver> getMostSimilarDriver(JyxReference<Driver> const& driver);
    virtual bool driverExists(JyxReference<Driver> const& driver);
    virtual JyxReference<Driver> newDriver() = 0;
    virtual JyxReference<Driver> newDriver(JyxReference<Driver> const& other);
    virtual int getRunCount(JyxReference<Driver> const& driver);
    virtual int getLapCount(JyxReference<Driver> const& driver);

    // 144-165: sharing, data series and properties.
    virtual QList<JyxReference<Team>> getTeamsOfDriver(JyxReference<Driver> const& driver) = 0;
    virtual QList<JyxReference<Team>> getTeams() = 0;
    virtual QList<JyxReference<Team>> getTeamsWithRemoved() = 0;
    virtual JyxReference<Team> newTeam() = 0;
    virtual QList<JyxReference<Share>> getShares() = 0;
    virtual QList<JyxReference<Share>> getSharesWithRemoved() = 0;
    virtual JyxReference<Share> getShareById(int id) = 0;
    virtual QList<JyxReference<Invitation>> getInvitations() = 0;
    virtual JyxReference<Invitation> newInvitation() = 0;
    // The non-removed data series of the channel over all runs.
    virtual QList<JyxReference<Data>> getData(JyxReference<Channel> const& channel) = 0;
    virtual JyxReference<Data> getDataWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) = 0;
    virtual QList<JyxReference<Data>> getDataWithoutProperty(WithProperties::PropertyKey const& key) = 0;
    // The first run of getRunsWithProperty(key, value); null when there is none.
    virtual JyxReference<Run> getRunWithProperty(WithProperties::PropertyKey const& key, QVariant const& value);
    virtual RunList getRunsWithoutProperty(WithProperties::PropertyKey const& key) = 0;
    virtual RunList getRunsWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) = 0;
    virtual JyxReference<Track> getTrackWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) = 0;
    virtual JyxReference<Vehicle> getVehicleWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
        = 0;
    virtual JyxReference<Driver> getDriverWithProperty(WithProperties::PropertyKey const& key, QVariant const& value)
        = 0;
    virtual JyxReference<TrackLayout> getTrackLayoutWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value)
        = 0;
    virtual JyxReference<Share> getShareWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) = 0;
    virtual JyxReference<Team> getTeamWithProperty(WithProperties::PropertyKey const& key, QVariant const& value) = 0;
    virtual JyxReference<Invitation> getInvitationWithProperty(
        WithProperties::PropertyKey const& key, QVariant const& value)
        = 0;

    // 166-169: best time and recent sessions.
    // The best lap time on the layout in ns, or -1. Times of 0 or less count as no time.
    virtual qint64 getBestTime(JyxReference<TrackLayout> const& layout);
    // The session on the layout driven last before `run` (any driver when `driver` is null).
    virtual JyxReference<Run> getMostRecentSession(
        JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver, JyxReference<Run> const& run);
    // The session on the layout driven last at or before `time` (any time when it is null),
    // never `run` itself; among equal start times the larger id.
    virtual JyxReference<Run> getMostRecentSession(JyxReference<TrackLayout> const& layout,
        JyxReference<Driver> const& driver, QDateTime const& time, JyxReference<Run> const& run);
    // The start time of the most recent session on the layout, or a null QDateTime.
    virtual QDateTime getMostRecentDriven(JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver);

    // 170-177
    virtual void save() = 0;
    virtual void clearCache() = 0;
    virtual void close() = 0;
    // Tells a long copy how far it has come (a fraction from 0 to 1); it stops the copy by
    // throwing, which undoes the copy as a failure does.
    using ImportProgress = std::function<void(double)>;
    // Copies the run into this store, attached to the layout, vehicle and driver of this store,
    // in one transaction: a failure, or a progress that throws, leaves the store as it was. The
    // progress hears after each series copied, and 1 once the laps and videos are copied too.
    virtual JyxReference<Run> importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
        JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver,
        ImportProgress const& progress = ImportProgress());
    virtual void addSampleData(int number) = 0;
    virtual UnitScheme getCurrentUnitScheme();
    virtual UnitScheme getUnitSchemeForChannelType(Channel::Type type);
    virtual bool areAllChannelsInScheme(UnitScheme scheme);

    // A display name not used yet in this store, and the short name that goes with it.
    QPair<QString, QString> getNewChannelName(QString const& name, QString const& shortName);
    // The steps of importRun.
    void transferData(JyxReference<Run> const& source, JyxReference<Run> const& destination,
        ImportProgress const& progress = ImportProgress());
    void transferLaps(JyxReference<Run> const& source, JyxReference<Run> const& destination);
    void transferVideos(JyxReference<Run> const& source, JyxReference<Run> const& destination);

    // Grouping of changes, for the model's own operations that change several rows while they
    // answer a question (offering computed channels, storing a derived distance series): a store
    // with transactions makes such a group all or nothing. The name is a code constant (letters,
    // digits, '_' and ':'), the id the caller's current time in ms; groups may nest. The base
    // versions do nothing: a store without transactions applies each change as it comes. Use
    // inStoreTransaction (StoreTransaction.h) rather than calling these directly.
    virtual void beginTransaction(QString const& name, long long id);
    virtual void commit(QString const& name, long long id);
    virtual void rollback(QString const& name, long long id);

    // Registers the QVariant type names of the entity handles and change values ("RunRef",
    // "Run::Fields", ...). Every store calls it on construction; calling it again is harmless.
    static void registerMetaTypes();
};

JYX_DECLARE_REFERENCE(Store)
Q_DECLARE_METATYPE(Store::ManualChannelMapping)
