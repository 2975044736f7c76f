#pragma once
// SqliteShare: one run shared with one driver or one team, one object per row of the table
// shares. What is shared with whom lives in the link tables runDriverShares and runTeamShares
// (keyed by the share id); the share row holds only its removal flag and time stamps.
//
// Nothing is cached: the removal flag is read from the table on every call, because the
// schema's triggers mark shares removed when their run, driver or team is removed, without
// telling any object; source and destination are read from the link tables on every call.
//
// The share sends no change value of its own; setRemoved causes only the update-time value 1.
// GUI thread only.

#include "model/entities/Share.h"
#include "store/rows/SqliteSyncableObject.h"
#include "model/storage/Store.h"

class SqliteShare : public SqliteStore::SyncableObject, public virtual Share
{
public:
    static Store::ObjectType const s_objectType = Store::SHARE;

    // A row object for an existing row; nothing is read.
    SqliteShare(JyxReference<SqliteStore> const& store, int id);
    ~SqliteShare() override;

    // Inserts a new row without links, stamps its update time and returns an object for it.
    static JyxReference<SqliteShare> createObject(JyxReference<SqliteStore> const& store);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Read from the table; throws when the row does not exist.
    bool isRemoved() const override;
    void setRemoved(bool removed) override;
    // The shared run, or null when the share has no link row.
    JyxReference<JyxObject> getSource() override;
    // The driver or team shared with, or null when the share has no link row.
    JyxReference<JyxObject> getDestination() override;
    // Replaces the share's link row in one savepoint: the source must be a run of this store,
    // the destination a driver or a team. Wrong types throw before anything is written; a
    // failing write rolls back and keeps the old link row.
    void setSourceAndDestination(
        JyxReference<JyxObject> const& source, JyxReference<JyxObject> const& destination) override;
};
