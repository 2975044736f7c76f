#pragma once
// SqliteTeam: a team of drivers, one object per row of the table teams.
//
// Two caches, each absent until first used and loaded on its own: the columns (TeamData:
// removed, name, description, owner id; -1 for no owner) and the member ids (rows of
// teamMembers). While the columns are loaded the team watches its owner; while the member ids
// are loaded it watches every member. When a watched driver turns removed the team stamps its
// update time and, if its columns were loaded, drops both caches and sends one empty change
// value (the schema has cleared the owner column meanwhile).
//
// The runs shared with the team are read anew on every call, joined with the live shares, so
// that shares made or removed by others (the run's sharing, the schema's removal triggers) are
// always seen.
//
// Setters write one column, stamp updatedOn (change value 1) and, when the columns are loaded,
// keep the new value and send their Team::Fields value. GUI thread only.

#include "model/entities/Team.h"
#include "store/rows/SqliteSyncableObject.h"
#include "model/storage/Store.h"

#include <QScopedPointer>
#include <QSet>

class SqliteTeam : public SqliteStore::SyncableObject, public virtual Team
{
public:
    static Store::ObjectType const s_objectType = Store::TEAM;
    // Name and description are cut to this many characters when written.
    static constexpr int MAX_TEXT_LENGTH = 256;

    // A row object for an existing row; nothing is read.
    SqliteTeam(JyxReference<SqliteStore> const& store, int id);
    ~SqliteTeam() override;

    // Inserts a new row with the table's defaults, stamps its update time and returns an object
    // for it (not entered into the store's identity map: the store's factory does that).
    static JyxReference<SqliteTeam> createObject(JyxReference<SqliteStore> const& store);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the columns unless loaded and starts watching the owner; throws when the row does
    // not exist.
    void ensureData() const;
    // Drops the columns and stops watching the owner.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }
    // Loads the member ids unless loaded and starts watching each member.
    void ensureMemberIds() const;
    // Drops the member ids and stops watching the members.
    void forgetMemberIds();
    bool areMemberIdsLoaded() const { return !m_memberIds.isNull(); }

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    QString getName() override;
    void setName(QString const& name) override;
    QString getDescription() override;
    void setDescription(QString const& description) override;
    // Null when the owner column is NULL (or names no row id above 0).
    JyxReference<Driver> getOwner() override;
    void setOwner(JyxReference<Driver> const& owner) override;
    // Removed drivers that still have a member row are included.
    QSet<JyxReference<Driver>> getMembers() override;
    void addMember(JyxReference<Driver> const& member) override;
    void removeMember(JyxReference<Driver> const& member) override;
    // The runs of the team's live shares, one entry per share (a run shared twice is listed twice).
    QList<JyxReference<Run>> getRunsSharedWith() override;

    // Changes of the watched owner and members.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

private:
    struct TeamData
    {
        bool removed = false;
        QString name;
        QString description;
        int ownerId = -1;
    };

    // Writes name or description: cut, compared with the loaded value, written, stamped and,
    // when loaded, kept and announced.
    void setText(QString const& column, QString const& text, QString TeamData::*member, Team::Fields field,
        QString const& errorFormat);
    // Inserts or deletes the member row of the driver (the statement binds :teamId and :memberId).
    void changeMember(JyxReference<Driver> const& member, bool add);

    mutable QScopedPointer<TeamData> m_data;
    mutable QScopedPointer<QSet<int>> m_memberIds;
};
