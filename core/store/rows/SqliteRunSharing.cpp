// The run's sharing with drivers and teams. A share is a row of shares plus one link row in
// runDriverShares or runTeamShares; stopping a share marks the share row removed and keeps the
// link row until the purge at the next opening. Nothing is cached: every list is read anew.

#include "store/rows/SqliteRun.h"

#include "model/entities/Driver.h"
#include "model/entities/Team.h"
#include "store/engine/Savepoint.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteShare.h"
#include "store/rows/SqliteTeam.h"

namespace {

// The statements of one kind of destination; all are code constants.
struct ShareLink
{
    QString listSql;
    QString listError;
    QString transaction;
    QString insertSql;
    QString destinationPlaceholder;
    QString liveSharesSql;
};

ShareLink const& driverLink()
{
    static ShareLink const link{
        QStringLiteral("SELECT driverId FROM runDriverShares, shares WHERE runId = ? AND shares.id = shareId AND "
                       "shares.removed = 0"),
        QStringLiteral("Couldn't get drivers that run with id %1 is shared with."),
        QStringLiteral("shareWithDriverTransaction"),
        QStringLiteral("INSERT INTO runDriverShares (shareId, runId, driverId) VALUES (:shareId, :runId, :driverId)"),
        QStringLiteral(":driverId"),
        QStringLiteral("SELECT runDriverShares.shareId FROM runDriverShares, shares WHERE runDriverShares.runId = "
                       ":runId AND runDriverShares.driverId = :driverId AND shares.id = runDriverShares.shareId AND "
                       "shares.removed = 0"),
    };
    return link;
}

ShareLink const& teamLink()
{
    static ShareLink const link{
        QStringLiteral("SELECT teamId FROM runTeamShares, shares WHERE runId = ? AND shares.id = shareId AND "
                       "shares.removed = 0"),
        QStringLiteral("Couldn't get teams that run with id %1 is shared with."),
        QStringLiteral("shareWithTeamTransaction"),
        QStringLiteral("INSERT INTO runTeamShares (shareId, runId, teamId) VALUES (:shareId, :runId, :teamId)"),
        QStringLiteral(":teamId"),
        QStringLiteral("SELECT runTeamShares.shareId FROM runTeamShares, shares WHERE runTeamShares.runId = :runId "
                       "AND runTeamShares.teamId = :teamId AND shares.id = runTeamShares.shareId AND "
                       "shares.removed = 0"),
    };
    return link;
}

// The destination ids of the run's live shares of one kind, in the database's order.
QList<int> sharedIds(SqliteStore& store, ShareLink const& link, int runId)
{
    SqliteStore::Query query = store.execWithId(link.listSql, runId, link.listError.arg(runId));
    QList<int> ids;
    while (query.next())
        ids.append(SqliteStore::parseInt(query.value(0)));
    return ids;
}

// Creates the share row and its link row in one savepoint; returns the new share id.
int createShare(SqliteStore& store, ShareLink const& link, int runId, int destinationId)
{
    return inSavepoint(store, link.transaction, [&] {
        SqliteStore::Query insert = store.exec(QStringLiteral("INSERT INTO shares DEFAULT VALUES"));
        int const shareId = insert.lastInsertId().toInt();
        SqliteStore::Query query = store.makeQuery(link.insertSql);
        query.bindValue(QStringLiteral(":shareId"), shareId);
        query.bindValue(QStringLiteral(":runId"), runId);
        query.bindValue(link.destinationPlaceholder, destinationId);
        query.exec();
        return shareId;
    });
}

// The ids of the live shares between the run and the destination. Earlier shares of the same
// pair that were stopped keep their link rows, so the removed flag must be part of the choice.
QList<int> liveShareIds(SqliteStore& store, ShareLink const& link, int runId, int destinationId)
{
    SqliteStore::Query query = store.makeQuery(link.liveSharesSql);
    query.bindValue(QStringLiteral(":runId"), runId);
    query.bindValue(link.destinationPlaceholder, destinationId);
    query.exec();
    QList<int> ids;
    while (query.next()) {
        bool isNumber = false;
        int const id = query.value(0).toInt(&isNumber);
        if (isNumber)
            ids.append(id);
    }
    return ids;
}

} // namespace

QList<JyxReference<Driver>> SqliteRun::getDriversSharedWith()
{
    QList<JyxReference<Driver>> drivers;
    for (int id : sharedIds(store(), driverLink(), getId()))
        drivers.append(store().getObject<SqliteDriver>(id));
    return drivers;
}

QList<JyxReference<Team>> SqliteRun::getTeamsSharedWith()
{
    QList<JyxReference<Team>> teams;
    for (int id : sharedIds(store(), teamLink(), getId()))
        teams.append(store().getObject<SqliteTeam>(id));
    return teams;
}

JyxReference<Share> SqliteRun::shareWith(JyxReference<Driver> const& driver)
{
    if (!driver || getDriversSharedWith().contains(driver))
        return JyxReference<Share>::null;
    int const shareId = createShare(store(), driverLink(), getId(), driver->getId());
    JyxReference<Share> const share = store().getObject<SqliteShare>(shareId);
    callMonitors(QVariant());
    return share;
}

JyxReference<Share> SqliteRun::shareWith(JyxReference<Team> const& team)
{
    if (!team || getTeamsSharedWith().contains(team))
        return JyxReference<Share>::null;
    int const shareId = createShare(store(), teamLink(), getId(), team->getId());
    JyxReference<Share> const share = store().getObject<SqliteShare>(shareId);
    callMonitors(QVariant());
    return share;
}

void SqliteRun::stopSharingWith(JyxReference<Driver> const& driver)
{
    if (!driver || !getDriversSharedWith().contains(driver))
        return;
    QList<int> const ids = liveShareIds(store(), driverLink(), getId(), driver->getId());
    for (int id : ids)
        store().getShareById(id)->remove();
    if (!ids.isEmpty())
        callMonitors(QVariant());
}

void SqliteRun::stopSharingWith(JyxReference<Team> const& team)
{
    if (!team || !getTeamsSharedWith().contains(team))
        return;
    QList<int> const ids = liveShareIds(store(), teamLink(), getId(), team->getId());
    for (int id : ids)
        store().getShareById(id)->remove();
    if (!ids.isEmpty())
        callMonitors(QVariant());
}
