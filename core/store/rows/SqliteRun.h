#pragma once
// SqliteRun: a recorded run, one object per row of the table runs.
//
// Made for a row id, the object holds nothing else. The row's columns (RunData) are loaded
// together on the first getter and kept; each setter writes its column at once (no save step),
// stamps the update time and, when the columns are loaded, keeps the new value and sends its
// Run::Fields value. Before anything was loaded a setter writes and sends the update-time value 1
// and then its field: nobody can have seen the old value, but the edit still counts for the
// observers that look for local edits (the cloud store). The driver, vehicle and track layout setters
// compare with the held reference and so always load first. A missing reference is NULL in the
// file and -1 in memory.
//
// While the columns are loaded the run watches the driver, vehicle and layout it refers to. Its
// channel data map (channel id to data row id, removed rows included; of several rows of one
// channel the one read last) is loaded on first use; while loaded, the run watches every channel
// and data row met in it, and forgetting the map stops those watches again. The distance channel
// is chosen when the map loads and kept with it.
//
// The lap and video lists hold the ids of the live rows, in creation order, loaded on first use;
// while loaded the run watches each listed row, and a member's removal, or a new member, makes
// it forget the list. A lap change (all but a colour change) stamps the run's update time. The
// tags are read once and kept for the object's life.
//
// Removal is soft. The schema's trigger flags the run's laps and data rows; the store remembers
// which were live, so that restoring the run brings exactly those back (shares stay revoked).
//
// GUI thread only; nothing here locks.

#include "model/entities/Run.h"
#include "store/rows/SqliteSyncableObject.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QScopedPointer>
#include <QSet>

class SqliteData;

class SqliteRun : public SqliteStore::SyncableObject, public virtual Run
{
public:
    static constexpr Store::ObjectType s_objectType = Store::RUN;

    static constexpr int MAX_NAME_LENGTH = 256;
    static constexpr int MAX_NOTES_LENGTH = 0x80000;

    // A row object for an existing row; nothing is read.
    SqliteRun(JyxReference<SqliteStore> const& store, int id);
    ~SqliteRun() override;

    // Inserts a row with every column at its default, stamps its update time and returns its
    // object (the store's newObject enters it into the identity map).
    static JyxReference<SqliteRun> createObject(JyxReference<SqliteStore> const& store);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the columns unless loaded; throws when the row does not exist.
    void ensureData() const;
    // Drops the loaded columns and stops watching driver, vehicle and layout.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }

    void setRemoved(bool removed) override;
    bool isRemoved() const override;

    SessionVisibility getVisibility() override;
    void setVisibility(SessionVisibility const& visibility) override;
    JyxReference<Driver> getDriver() override;
    void setDriver(JyxReference<Driver> const& driver) override;
    JyxReference<Vehicle> getVehicle() override;
    void setVehicle(JyxReference<Vehicle> const& vehicle) override;
    QMap<QString, QString> getSetup() override;
    void setSetup(QMap<QString, QString> const& setup) override;
    QString getSetupName() override;
    void setSetupName(QString const& name) override;
    JyxReference<TrackLayout> getTrackLayout() override;
    void setTrackLayout(JyxReference<TrackLayout> const& layout) override;
    QDateTime getStartTime() override;
    void setStartTime(QDateTime const& startTime) override;
    QString getName() override;
    void setName(QString const& name) override;
    bool getPreferGPSDistance() override;
    void setPreferGPSDistance(bool prefer) override;
    SplitSource getSplitSource() override;
    void setSplitSource(SplitSource const& source) override;
    QString getNotes() override;
    void setNotes(QString const& notes) override;
    QString getSourceFileChecksum() override;
    void setSourceFileChecksum(QString const& checksum) override;
    ParserType getParserType() override;
    void setParserType(ParserType type) override;

    // The stored ids of the references; -1 for none.
    int getDriverId();
    int getVehicleId();
    int getTrackLayoutId();

    // Channel data.
    ChannelSet getChannelsWithDataWithRemoved() override;
    ChannelSet getChannelsWithData() override;
    JyxReference<Data> getDataWithRemoved(JyxReference<Channel> const& channel) override;
    JyxReference<Data> getData(JyxReference<Channel> const& channel, bool compute) override;
    JyxReference<Data> newData(JyxReference<Channel> const& channel, bool computed) override;
    JyxReference<Channel> getDistanceChannel() override;
    void resetDistanceChannel() override;
    void ensureDataMap();
    void forgetDataMap();
    bool isDataMapLoaded() const { return !m_dataMap.isNull(); }

    // Laps: the ids of the live laps in creation order, loaded on first use and never more than
    // MAX_LAPS (a longer list is cut on loading, the surplus laps' time added to the last lap
    // kept). While loaded the run watches each of them.
    static constexpr int MAX_LAPS = 0x4000;
    // getLaps reads the rows of this many laps without their columns, or more, with one statement.
    static constexpr int LOAD_LAPS_TOGETHER = 64;
    LapList getLaps() override;
    LapList newLaps(int count) override;
    // Each lap's row inserted with its split times: one statement per lap.
    LapList newLapsWithSplitTimes(QList<QList<qint64>> const& splitTimes) override;
    int getLapCount() override;
    JyxReference<Lap> getFirstLap() override;
    JyxReference<Lap> getLastLap() override;
    JyxReference<Lap> getLapAt(int index) override;
    using Run::getLapAt;
    void ensureLapIds();
    void forgetLapIds();
    bool areLapIdsLoaded() const { return !m_lapIds.isNull(); }
    // Tags: read once, then kept for the object's life.
    QSet<QString> getTags() override;
    void setTags(QSet<QString> const& tags) override;
    void addTag(QString const& tag) override;
    // Videos: the ids of the live videos in creation order, loaded on first use; while loaded
    // the run watches each of them.
    VideoMultiMap getVideos() override;
    JyxReference<Video> newVideo() override;
    void ensureVideoIds();
    void forgetVideoIds();
    bool areVideoIdsLoaded() const { return !m_videoIds.isNull(); }
    // Sharing is not carried by this row yet.
    JyxReference<Share> shareWith(JyxReference<Driver> const& driver) override;
    void stopSharingWith(JyxReference<Driver> const& driver) override;
    JyxReference<Share> shareWith(JyxReference<Team> const& team) override;
    void stopSharingWith(JyxReference<Team> const& team) override;
    QList<JyxReference<Driver>> getDriversSharedWith() override;
    QList<JyxReference<Team>> getTeamsSharedWith() override;
    // The package record (SqliteRunRecord.cpp).
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

    JyxReference<Store> getStore() override;

    // Reactions to the rows it watches (laps, videos, driver, vehicle, layout, channels, data).
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

private:
    struct RunData
    {
        bool removed = false;
        int driverId = -1;
        int vehicleId = -1;
        QMap<QString, QString> setup;
        QString setupName;
        int trackLayoutId = -1;
        QDateTime startTime;
        QString name;
        bool preferGPSDistance = false;
        SplitSource splitSource;
        QString notes;
        QString sourceFileChecksum;
        ParserType parserType = ParserType(0);
        SessionVisibility visibility = SessionVisibility(0);
    };

    SqliteStore& store() const { return *getStoreReference(); }
    // newLaps, and with `splitTimes` (one list per lap) newLapsWithSplitTimes.
    LapList addLaps(int count, QList<QList<qint64>> const* splitTimes);
    // One column UPDATE with the value under the placeholder and the id under ":id"; stamps the
    // update time, runs the extra step and, when the columns are loaded, applies the value and
    // sends the change value.
    template <class Apply, class Extra>
    void writeColumn(QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText,
        Run::Fields field, Apply&& apply, Extra&& extra);
    template <class Apply>
    void writeColumn(QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText,
        Run::Fields field, Apply&& apply);
    // The reference setters: the object's identity decides equality; null writes NULL.
    struct ReferenceColumn
    {
        Store::ObjectType type;
        int RunData::*id;
        char const* column;
        char const* clearError;
        char const* setError;
        Run::Fields field;
    };
    void setReference(ReferenceColumn const& column, JyxObject* object);
    // The package record after the channel blocks (split source, notes, videos, checksum, parser
    // type, time stamps, visibility), as far as the version holds; false when the version ends
    // before the parser type.
    bool readRest(QDataStream& stream, int version);
    // Holds the base run's best lap; sends the empty value when a held best lap was replaced.
    // `changed`: the one lap whose split times changed since the held best was found, when it
    // is not that best; then only the two are compared.
    void checkBestLap(Lap* changed = nullptr);
    void watchReferences(RunData const& data);
    void unwatchReferences(RunData const& data);

    mutable QScopedPointer<RunData> m_data;
    // Channel id to data row id; null when not loaded.
    QScopedPointer<QMap<int, int>> m_dataMap;
    // The watches started by loading the data map: (channel id, data row id) per row read.
    QList<QPair<int, int>> m_dataMapWatches;
    JyxReference<Channel> m_distanceChannel;
    // Ids of the live laps and videos; null when not loaded.
    QScopedPointer<QList<int>> m_lapIds;
    // The store's rollback count when newLaps last added ids to the loaded lap list; -1 while
    // the list holds only what was read from the file.
    int m_lapIdsGrownAt = -1;
    QScopedPointer<QList<int>> m_videoIds;
    // The best lap last seen by the reactions to lap changes; kept until the lap ids are forgotten.
    JyxReference<Lap> m_bestLap;
    // Whether m_bestLap was found from the laps as they are, every change since having been
    // checked: false after a lap change that is not checked, new laps, or a rollback (the store's
    // rollback count when it was found is kept beside).
    bool m_bestLapCurrent = false;
    int m_bestLapRollbacks = -1;
    QScopedPointer<QSet<QString>> m_tags;
};
