// Library entity queries of SqliteStore for sharing: teams, shares and invitations, listed,
// looked up and created. Lists run one statement and hand out the rows' live objects without
// reading their columns.

#include "model/entities/Driver.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteInvitation.h"
#include "store/rows/SqliteShare.h"
#include "store/rows/SqliteTeam.h"

namespace {

// The statement must put the row id in its first column; each id is exchanged for the store's
// object of type Row and handed out as an Entity reference. Neither type can be deduced from the
// arguments, so callers name both. The list keeps the order of the result, and a statement without
// ORDER BY promises none.
template <class Row, class Entity>
QList<JyxReference<Entity>> listIds(SqliteStore& store, QString const& sql, QString const& errorText)
{
    SqliteStore::Query query = store.exec(sql, errorText);
    QList<JyxReference<Entity>> result;
    while (query.next())
        result.append(store.getObject<Row>(query.value(0).toInt()));
    return result;
}

} // namespace

// Joins memberships to both tables so that the removed flags of the team and of the driver count:
// a driver marked as removed gets an empty list even while membership rows remain.
QList<JyxReference<Team>> SqliteStore::getTeamsOfDriver(JyxReference<Driver> const& driver)
{
    // This has to come before the binding below, which reads the id through the reference.
    if (!driver)
        return {};
    Query query = makeQuery(QStringLiteral(
        "SELECT teamId FROM teamMembers, teams, drivers WHERE teams.id = teamMembers.teamId AND drivers.id = "
        "teamMembers.memberId AND teams.removed = 0 AND drivers.removed = 0 AND drivers.id = :driverId"));
    query.bindValue(QStringLiteral(":driverId"), driver->getId());
    query.exec();
    QList<JyxReference<Team>> teams;
    while (query.next()) {
        bool isNumber = false;
        // Without the flag, a value that is not a number would turn into 0 and be looked up as id
        // 0; such a row is skipped instead.
        int const id = query.value(0).toInt(&isNumber);
        if (isNumber)
            teams.append(getObject<SqliteTeam>(id));
    }
    return teams;
}

QList<JyxReference<Team>> SqliteStore::getTeams()
{
    return listIds<SqliteTeam, Team>(
        *this, QStringLiteral("SELECT id FROM teams WHERE removed = 0"), QStringLiteral("Could not get teams."));
}

// Leaves out the filter on removed, so teams marked as removed are listed next to the live ones.
QList<JyxReference<Team>> SqliteStore::getTeamsWithRemoved()
{
    return listIds<SqliteTeam, Team>(*this, QStringLiteral("SELECT id FROM teams"), QStringLiteral("Could not get teams."));
}

JyxReference<Team> SqliteStore::newTeam()
{
    return newObject<SqliteTeam>();
}

QList<JyxReference<Share>> SqliteStore::getShares()
{
    return listIds<SqliteShare, Share>(
        *this, QStringLiteral("SELECT id FROM shares WHERE removed = 0"), QStringLiteral("Could not get shares"));
}

QList<JyxReference<Share>> SqliteStore::getSharesWithRemoved()
{
    return listIds<SqliteShare, Share>(
        *this, QStringLiteral("SELECT id FROM shares"), QStringLiteral("Could not get shares with removed"));
}

// The removed flag is not tested here, whereas getShares filters on it.
JyxReference<Share> SqliteStore::getShareById(int id)
{
    return getObject<SqliteShare>(id);
}

QList<JyxReference<Invitation>> SqliteStore::getInvitations()
{
    return listIds<SqliteInvitation, Invitation>(*this,
        QStringLiteral("SELECT id FROM invitations WHERE removed = 0"), QStringLiteral("Could not get invitations"));
}

JyxReference<Invitation> SqliteStore::newInvitation()
{
    return newObject<SqliteInvitation>();
}
