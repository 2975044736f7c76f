#pragma once
// SyncStateBuilder: gathers the client state of a sync cycle from the inner SQLite store.
//
// For every row of the syncable tables (shares, layouts, teams, data, runs, vehicles, tracks,
// drivers) it records the cloud id, owner, cloud type, row version, state ("modified",
// "unchanged" or "deleted") and update time; rows without a cloud id get one (drivers and
// vehicles without one are left out), and a run whose imported source files are kept (or that
// is removed) adds a row for its original data files. Each step reads one page of 50 rows in
// the store transaction "syncStateBuilder", run from a zero-delay timer; pages follow the row
// id, so rows added or removed between steps never shift a page.
//
// The finished document holds exactly the seven arrays "layout", "session", "share", "team",
// "track", "user" and "vehicle" (entity-file rows take part in getSyncObjects() only) and is
// also written to "SyncStateSent.json" in the current directory.
//
// A step whose store work fails is rolled back and ends the build with syncStateBuildFailed().
// GUI thread only.

#include "cloud/sync/DirtyFlagSnapshot.h"
#include "model/entities/WithProperties.h"
#include "model/foundation/JyxReference.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

class SqliteStore;

class SyncStateBuilder : public QObject
{
    Q_OBJECT

public:
    using IdGenerator = QString (*)();

    static int const PAGE_SIZE = 50;

    SyncStateBuilder(JyxReference<SqliteStore> const& store, IdGenerator generateId,
        WithProperties::PropertyKey const& idKey, WithProperties::PropertyKey const& rowVersionKey,
        WithProperties::PropertyKey const& ownerIdKey, QString const& userId, QObject* parent = nullptr);
    ~SyncStateBuilder() override;

    // (cloud type text, cloud id) of every gathered row, entity-file rows included.
    QSet<QPair<QString, QString>> getSyncObjects() const;
    // The finished document (empty before syncStateBuilt()).
    QJsonDocument getClientState() const { return m_clientState; }
    int getTotalSyncObjectCount() const { return m_totalSyncObjectCount; }
    // The dirty flags of the rows read so far.
    DirtyFlagSnapshot const& getDirtyFlagSnapshot() const { return m_dirtyFlags; }

    // Rows of all syncable tables, removed ones included.
    int calculateTotalSyncObjectCount();

public slots:
    // One step; arms the next with a zero-delay timer.
    void run();
    // The next step stops.
    void stop();

signals:
    void syncObjectsAdded();
    void syncStateBuilt();
    void syncStateBuildStopped();
    // A step failed in the store; it was rolled back and the build ends.
    void syncStateBuildFailed();

private:
    void readPage();
    void finalize();
    void prepareOriginalSourceDataFiles(
        int localRunId, bool removed, QString const& ownerId, QDateTime const& updatedOn);
    void scheduleNext();

    JyxReference<SqliteStore> m_store;
    IdGenerator m_generateId;
    WithProperties::PropertyKey m_idKey;
    WithProperties::PropertyKey m_rowVersionKey;
    WithProperties::PropertyKey m_ownerIdKey;
    QString m_userId;
    int m_totalSyncObjectCount = 0;
    int m_tableIndex = 0;
    // Largest row id read so far in the table in hand.
    int m_lastId = 0;
    bool m_stopRequested = false;
    bool m_ended = false;
    QMap<QString, QJsonArray> m_objectArrays;
    QJsonDocument m_clientState;
    DirtyFlagSnapshot m_dirtyFlags;
};
