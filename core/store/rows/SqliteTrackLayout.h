#pragma once
// SqliteTrackLayout: a layout of a track, one object per row of the table trackLayouts.
//
// The columns are loaded together on the first read and kept (TrackLayoutData); setters write
// one column each (from the store's statement cache) and stamp updatedOn, except the display
// rotation, which is a view setting and leaves updatedOn alone. A setter compares with the
// loaded value and returns when it is equal; before anything was loaded it always writes and
// sends the time stamp's 1 and its field (nothing for the display rotation). setRemoved always
// sends 7.
//
// Getters never write: the split receiver reads as the start/finish receiver (a layout uses one
// kind of receiver) and a negative delay reads as 0, both from memory only, so that reading a
// layout (matching it, exporting it) never changes the user's store or marks it for upload.
//
// The row watches its track while loaded, registered once for the track it holds: when the
// track's removal flag changes, or the track is removed, the loaded values are dropped (the
// schema's triggers change the layout's row) and one empty change value is sent.
// GUI thread only.

#include "model/entities/TrackLayout.h"
#include "store/rows/SqliteSyncableObject.h"
#include "model/storage/Store.h"

#include <QScopedPointer>

class SqliteTrack;

class SqliteTrackLayout : public SqliteStore::SyncableObject, public virtual TrackLayout
{
public:
    static Store::ObjectType const s_objectType = Store::TRACK_LAYOUT;
    // The most positions of a layout's shape or split points that a package or track file may
    // give: 2^20, a shape traced at 10 Hz for over a day. A record with more is refused unread.
    static constexpr quint32 MAX_RECORD_POSITIONS = 1048576;

    // A row object for an existing row; nothing is read.
    SqliteTrackLayout(JyxReference<SqliteStore> const& store, int id);
    ~SqliteTrackLayout() override;

    // Inserts a new row under the track and returns an object for it (not entered into the
    // store's identity map: the store's factory does that); null for a null track.
    static JyxReference<SqliteTrackLayout> createObject(
        JyxReference<SqliteStore> const& store, JyxReference<SqliteTrack> const& track);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the row's values unless they are loaded; throws when the row does not exist.
    void ensureData() const;
    // Drops the loaded values; the next read loads them again. The track watch stays.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }
    // Takes the values from the query's current row, unless values are loaded: the columns of
    // COLUMNS, in that order, from column `first` on. Lists that read many rows at once load them so.
    void loadRow(SqliteStore::Query& query, int first) const;
    static QString const COLUMNS;

    // Changes of the watched track.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    SimulatorPlatform getSimulatorPlatform() override;
    void setSimulatorPlatform(SimulatorPlatform platform) override;
    QString getThirdPartyId() override;
    void setThirdPartyId(QString id) override;
    double getStartingPointAngle() override;
    void setStartingPointAngle(double angle) override;
    QString getName() override;
    void setName(QString const& name) override;
    JyxReference<Track> getTrack() override;
    // A track of this store; a null handle fails ("Could not clear track ..."): a layout always
    // keeps a track.
    void setTrack(JyxReference<Track> const& track) override;
    Type getType() override;
    void setType(Type type) override;
    int getMagnetCount() override;
    void setMagnetCount(int count) override;
    int getMagnetDelay() override;
    void setMagnetDelay(int delay) override;
    TrackReceiver::Type getSplitReceiver() override;
    void setSplitReceiver(TrackReceiver::Type receiver) override;
    TrackReceiver::Type getStartFinishReceiver() override;
    void setStartFinishReceiver(TrackReceiver::Type receiver) override;
    qint64 getIrDelayTime() override;
    // Negative values are written as 0.
    void setIrDelayTime(qint64 time) override;
    qint64 getLoopDelayTime() override;
    void setLoopDelayTime(qint64 time) override;
    QList<double> getDistanceSplitPoints() override;
    void setDistanceSplitPoints(QList<double> const& points) override;
    LocationList getShape() override;
    void setShape(LocationList const& shape) override;
    LocationList getSplitPoints() override;
    void setSplitPoints(LocationList const& points) override;
    bool isOfficial() override;
    void setOfficial(bool official) override;
    double getDisplayRotation() override;
    void setDisplayRotation(double rotation) override;

    // The package record: the track id and the row id first (the package reader consumes both
    // and creates the layout under its track); readFromStream starts after them. A layout
    // without a track cannot be written: DataException.
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

private:
    struct TrackLayoutData
    {
        bool removed = false;
        QString name;
        LocationList shape;
        LocationList splitPoints;
        int type = 0;
        int magnetCount = -1;
        int magnetDelay = -1;
        int splitReceiver = 0;
        int startFinishReceiver = 0;
        qint64 irDelayTime = -1;
        qint64 loopDelayTime = -1;
        QList<double> distanceSplitPoints;
        bool official = false;
        int trackId = -1;
        double displayRotation = 0.0;
        int simulatorPlatform = 0;
        QString thirdPartyId;
        double startingPointAngle = 0.0;
    };

    // Runs the prepared UPDATE, stamps updatedOn (unless told not to) and, when values are
    // loaded, applies the new value and sends the change value.
    template <class Apply>
    void finishWrite(SqliteStore::Query& query, TrackLayout::Fields field, Apply&& apply, bool stamp = true);
    // One column UPDATE with the value under the placeholder and the id under ":id".
    template <class Apply>
    void writeColumn(QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText,
        TrackLayout::Fields field, Apply&& apply, bool stamp = true);
    // Moves the track watch to the track id (nothing when it is already there; none below 0).
    void watchTrack(int trackId) const;

    mutable QScopedPointer<TrackLayoutData> m_data;
    // The track this row is registered to watch, -1 for none.
    mutable int m_watchedTrackId = -1;
};
