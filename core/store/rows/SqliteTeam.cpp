/*
 * Keeps one team row, its member rows and the drivers it watches in step. Reads go through
 * ensureData or ensureMemberIds, which fill a cache on demand and start the watches that belong to
 * it; forgetData and forgetMemberIds end those watches before dropping the cache, since the cache
 * is the only record of whom the team watches. Writes change the database first, then stamp the
 * update time, then bring cache and watches in line, and send their own change value last, so a
 * monitor that reads back gets the new state. News of a watched driver arrives in objectChanged.
 */
#include "store/rows/SqliteTeam.h"

#include "model/entities/Driver.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"

SqliteTeam::SqliteTeam(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteTeam::~SqliteTeam()
{
    // The base's destructor ends every watch; only the identity-map entry is ours to remove.
    getStore().forgetObject(s_objectType, getId(), this);
}

JyxReference<SqliteTeam> SqliteTeam::createObject(JyxReference<SqliteStore> const& store)
{
    SqliteStore::Query query
        = store->exec(QStringLiteral("INSERT INTO teams DEFAULT VALUES"), QStringLiteral("Could not create SqliteTeam object."));
    JyxReference<SqliteTeam> const team(new SqliteTeam(store, query.lastInsertId().toInt()));
    team->setUpdatedOn(QDateTime::currentDateTime());
    return team;
}

QString SqliteTeam::getObjectTypeName() const
{
    return QStringLiteral("team");
}

QString SqliteTeam::getTableName() const
{
    return QStringLiteral("teams");
}

void SqliteTeam::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve team with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execWithId(
        QStringLiteral("SELECT removed, name, description, ownerId FROM teams WHERE id = ?"), getId(), errorText);
    // The same text serves the statement and a missing row. When the row is missing m_data stays
    // empty, so a later call tries the read again.
    if (!query.next())
        getStore().throwError(errorText);
    QScopedPointer<TeamData> data(new TeamData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    data->name = query.value(QStringLiteral("name")).toString();
    data->description = query.value(QStringLiteral("description")).toString();
    data->ownerId = SqliteStore::parseInt(query.value(QStringLiteral("ownerId")));
    // The values move into m_data only once all are read; the watch below takes the owner id from
    // there. An id below 1 counts as no owner and starts no watch.
    m_data.swap(data);
    if (m_data->ownerId > 0)
        getStore().startMonitoring(const_cast<SqliteTeam*>(this), Store::DRIVER, m_data->ownerId);
}

void SqliteTeam::forgetData()
{
    if (!m_data)
        return;
    if (m_data->ownerId > 0)
        getStore().stopMonitoring(this, Store::DRIVER, m_data->ownerId);
    m_data.reset();
}

void SqliteTeam::ensureMemberIds() const
{
    if (m_memberIds)
        return;
    SqliteStore::Query query
        = getStore().execWithId(QStringLiteral("SELECT memberId FROM teamMembers WHERE teamId = ?"), getId(),
            QStringLiteral("Could not retrieve team members for team with id %1").arg(getId()));
    // Built aside and swapped in whole: a team without members gets an empty set, which still
    // counts as loaded and is not queried again.
    QScopedPointer<QSet<int>> ids(new QSet<int>);
    while (query.next())
        ids->insert(query.value(0).toInt());
    m_memberIds.swap(ids);
    for (int id : qAsConst(*m_memberIds))
        getStore().startMonitoring(const_cast<SqliteTeam*>(this), Store::DRIVER, id);
}

void SqliteTeam::forgetMemberIds()
{
    if (!m_memberIds)
        return;
    for (int id : qAsConst(*m_memberIds))
        getStore().stopMonitoring(this, Store::DRIVER, id);
    m_memberIds.reset();
}

void SqliteTeam::setRemoved(bool removed)
{
    if (m_data && m_data->removed == removed)
        return;
    // Removing fires the schema's trigger that marks every share with this team removed.
    SqliteStore::Query query = getStore().makeQuery(QStringLiteral("UPDATE teams SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set removed to %1 on team with id %2.").arg(int(removed)).arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    if (m_data)
        m_data->removed = removed;
    // Sent whether or not the columns are loaded, unlike the values of setText and setOwner.
    callMonitors(QVariant::fromValue(Team::REMOVED));
}

bool SqliteTeam::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

QString SqliteTeam::getName()
{
    ensureData();
    return m_data->name;
}

QString SqliteTeam::getDescription()
{
    ensureData();
    return m_data->description;
}

void SqliteTeam::setText(QString const& column, QString const& text, QString TeamData::*member, Team::Fields field,
    QString const& errorFormat)
{
    // Cut before the comparison, so that setting the same 300-character text twice on a loaded
    // team compares 256 with 256 characters and writes once.
    QString const cut = text.left(MAX_TEXT_LENGTH);
    if (m_data && (*m_data).*member == cut)
        return;
    // The column is one of the two code constants of the callers.
    SqliteStore::Query query
        = getStore().makeQuery(QStringLiteral("UPDATE teams SET %1 = :%1 WHERE id = :id").arg(column));
    // The statement names its placeholder after the column: for "name" it reads SET name = :name,
    // so the same name must be bound here.
    query.bindValue(QStringLiteral(":") + column, cut);
    query.bindValue(QStringLiteral(":id"), getId());
    // The id goes in first and the free text last: a name containing %1 or %2 is then not filled
    // in by a later arg call.
    query.setErrorText(errorFormat.arg(getId()).arg(cut));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    if (m_data) {
        (*m_data).*member = cut;
        callMonitors(QVariant::fromValue(field));
    }
}

void SqliteTeam::setName(QString const& name)
{
    setText(QStringLiteral("name"), name, &TeamData::name, Team::NAME,
        QStringLiteral("Could not set name on team with id %1 to '%2'."));
}

void SqliteTeam::setDescription(QString const& description)
{
    setText(QStringLiteral("description"), description, &TeamData::description, Team::DESCRIPTION,
        QStringLiteral("Could not set description on team with id %1 to '%2'."));
}

JyxReference<Driver> SqliteTeam::getOwner()
{
    ensureData();
    if (m_data->ownerId < 1)
        return JyxReference<Driver>::null;
    return getStore().getObject<SqliteDriver>(m_data->ownerId);
}

void SqliteTeam::setOwner(JyxReference<Driver> const& owner)
{
    int newOwnerId = -1;
    if (owner) {
        newOwnerId = owner->getId();
        if (m_data && m_data->ownerId == newOwnerId)
            return;
        SqliteStore::Query query
            = getStore().makeQuery(QStringLiteral("UPDATE teams SET ownerId = :ownerId WHERE id = :id"));
        query.bindValue(QStringLiteral(":ownerId"), newOwnerId);
        query.bindValue(QStringLiteral(":id"), getId());
        query.setErrorText(QStringLiteral("Could not set owner id on team with id %1 to %2.").arg(getId()).arg(newOwnerId));
        query.exec();
        query.finish();
    } else {
        if (m_data && m_data->ownerId < 1)
            return;
        getStore().execWithId(QStringLiteral("UPDATE teams SET ownerId = NULL WHERE id = ?"), getId(),
            QStringLiteral("Could not clear owner on team with id %1.").arg(getId()));
    }
    setUpdatedOn(QDateTime::currentDateTime());
    // Without loaded columns there is no owner watch to move and no OWNER value is sent; the next
    // ensureData reads the new owner and watches it.
    if (!m_data)
        return;
    // The old owner's watch ends while m_data still holds its id. Changing the owner from 7 to 12
    // stops 7, stores 12 and watches 12; clearing it stops 7, stores -1 and watches nobody.
    if (m_data->ownerId > 0)
        getStore().stopMonitoring(this, Store::DRIVER, m_data->ownerId);
    m_data->ownerId = newOwnerId;
    if (newOwnerId > 0)
        getStore().startMonitoring(this, Store::DRIVER, newOwnerId);
    callMonitors(QVariant::fromValue(Team::OWNER));
}

QSet<JyxReference<Driver>> SqliteTeam::getMembers()
{
    ensureMemberIds();
    QSet<JyxReference<Driver>> members;
    members.reserve(m_memberIds->size());
    for (int id : qAsConst(*m_memberIds))
        members.insert(getStore().getObject<SqliteDriver>(id));
    return members;
}

void SqliteTeam::changeMember(JyxReference<Driver> const& member, bool add)
{
    // Nothing to do for a null driver, when adding one who is in (true == true) or removing one
    // who is not (false == false). getMembers loads the member ids for this test.
    if (!member || getMembers().contains(member) == add)
        return;
    // The insert names no columns, so it counts on teamMembers having exactly teamId and memberId,
    // in that order.
    SqliteStore::Query query = getStore().makeQuery(add
            ? QStringLiteral("INSERT INTO teamMembers VALUES (:teamId, :memberId)")
            : QStringLiteral("DELETE FROM teamMembers WHERE teamId = :teamId AND memberId = :memberId"));
    query.bindValue(QStringLiteral(":teamId"), getId());
    query.bindValue(QStringLiteral(":memberId"), member->getId());
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    // Dropped rather than edited, so the next getMembers reads the rows and sets up the watches
    // anew. This comes before the monitors are called, or one asking for the members would get the
    // old set.
    forgetMemberIds();
    callMonitors(QVariant::fromValue(Team::MEMBERS));
}

void SqliteTeam::addMember(JyxReference<Driver> const& member)
{
    changeMember(member, true);
}

void SqliteTeam::removeMember(JyxReference<Driver> const& member)
{
    changeMember(member, false);
}

QList<JyxReference<Run>> SqliteTeam::getRunsSharedWith()
{
    // One joined statement per call: shares made later, and shares the removal triggers marked,
    // are seen at once.
    SqliteStore::Query query = getStore().execWithId(
        QStringLiteral("SELECT runTeamShares.runId FROM runTeamShares, shares WHERE runTeamShares.teamId = ? AND "
                       "shares.id = runTeamShares.shareId AND shares.removed = 0 ORDER BY runTeamShares.shareId"),
        getId(), QStringLiteral("Could not retrieve shares for team with id %1").arg(getId()));
    QList<JyxReference<Run>> runs;
    while (query.next())
        runs.append(getStore().getObject<SqliteRun>(SqliteStore::parseInt(query.value(0))));
    return runs;
}

void SqliteTeam::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const&)
{
    auto* const driver = dynamic_cast<Driver*>(object.data());
    // Tests the driver's present state, not the change value: a rename is ignored as long as the
    // driver is not removed.
    if (!driver || !driver->isRemoved())
        return;
    setUpdatedOn(QDateTime::currentDateTime());
    if (!m_data)
        return;
    forgetData();
    forgetMemberIds();
    callMonitors(QVariant());
}

void SqliteTeam::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    objectChanged(object, QVariant());
}
