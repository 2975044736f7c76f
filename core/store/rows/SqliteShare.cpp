/*
 * Reads and writes one row of shares together with the link row that ties it to a run and to a
 * driver or a team. Both getters try the driver link table first and the team link table second,
 * and the first hit decides. setSourceAndDestination keeps that search unambiguous by emptying
 * both tables for this share before it inserts a single link. Link changes run in a savepoint,
 * while a changed removal flag is a single update followed by a new update time.
 */
#include "store/rows/SqliteShare.h"

#include "model/entities/Driver.h"
#include "model/entities/Run.h"
#include "model/entities/Team.h"
#include "model/foundation/Exception.h"
#include "store/engine/Savepoint.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTeam.h"

SqliteShare::SqliteShare(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteShare::~SqliteShare()
{
    // Type, id and address together tell the store which object is going away.
    getStore().forgetObject(s_objectType, getId(), this);
}

JyxReference<SqliteShare> SqliteShare::createObject(JyxReference<SqliteStore> const& store)
{
    SqliteStore::Query query = store->exec(
        QStringLiteral("INSERT INTO shares DEFAULT VALUES"), QStringLiteral("Could not create SqliteShare object."));
    // The new id has to be taken from the insert first, because setting the update time already
    // addresses the row by it.
    JyxReference<SqliteShare> const share(new SqliteShare(store, query.lastInsertId().toInt()));
    share->setUpdatedOn(QDateTime::currentDateTime());
    return share;
}

QString SqliteShare::getObjectTypeName() const
{
    return QStringLiteral("share");
}

QString SqliteShare::getTableName() const
{
    return QStringLiteral("shares");
}

bool SqliteShare::isRemoved() const
{
    QString const errorText = QStringLiteral("Could not retrieve share with id %1.").arg(getId());
    SqliteStore::Query query
        = getStore().execWithId(QStringLiteral("SELECT removed FROM shares WHERE id = ?"), getId(), errorText);
    // A missing row is an error here; it must not be mistaken for a share that is not removed.
    if (!query.next())
        getStore().throwError(errorText);
    return query.value(0).toBool();
}

void SqliteShare::setRemoved(bool removed)
{
    // Setting the flag to its present value writes nothing and leaves the update time alone. The
    // read also raises the error for a missing row, which the UPDATE below would pass over in
    // silence.
    if (isRemoved() == removed)
        return;
    SqliteStore::Query query = getStore().makeQuery(QStringLiteral("UPDATE shares SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set removed to %1 on share with id %2.").arg(int(removed)).arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
}

JyxReference<JyxObject> SqliteShare::getSource()
{
    for (QString const& sql : {QStringLiteral("SELECT runId FROM runDriverShares WHERE shareId = ?"),
             QStringLiteral("SELECT runId FROM runTeamShares WHERE shareId = ?")}) {
        SqliteStore::Query query = execWithId(sql);
        if (query.next())
            return getStore().getObject<SqliteRun>(SqliteStore::parseInt(query.value(0)));
    }
    return JyxReference<JyxObject>::null;
}

JyxReference<JyxObject> SqliteShare::getDestination()
{
    {
        // The inner block ends this query before the team query is opened.
        SqliteStore::Query query = execWithId(QStringLiteral("SELECT driverId FROM runDriverShares WHERE shareId = ?"));
        if (query.next())
            return getStore().getObject<SqliteDriver>(SqliteStore::parseInt(query.value(0)));
    }
    SqliteStore::Query query = execWithId(QStringLiteral("SELECT teamId FROM runTeamShares WHERE shareId = ?"));
    if (query.next())
        return getStore().getObject<SqliteTeam>(SqliteStore::parseInt(query.value(0)));
    return JyxReference<JyxObject>::null;
}

void SqliteShare::setSourceAndDestination(
    JyxReference<JyxObject> const& source, JyxReference<JyxObject> const& destination)
{
    // Types are checked before the savepoint opens: a refused call changes nothing.
    auto* const run = dynamic_cast<Run*>(source.data());
    if (!run)
        throw StoreException(QStringLiteral("Only allowed to share Run objects"), QString());
    auto* const team = dynamic_cast<Team*>(destination.data());
    auto* const driver = dynamic_cast<Driver*>(destination.data());
    if (!team && !driver)
        throw StoreException(QStringLiteral("Only allowed to share to Team or Driver objects"), QString());

    SqliteStore& store = getStore();
    int const id = getId();
    inSavepoint(store, QStringLiteral("setShareSourceAndDestination"), [&] {
        // Both tables are cleared because the share may change its kind of destination. If a share
        // moved from a driver to a team kept its driver link, getDestination would still find the
        // driver first.
        store.execWithId(QStringLiteral("DELETE FROM runDriverShares WHERE shareId = ?"), id);
        store.execWithId(QStringLiteral("DELETE FROM runTeamShares WHERE shareId = ?"), id);
        SqliteStore::Query query = store.makeQuery(team
                ? QStringLiteral("INSERT INTO runTeamShares (shareId, runId, teamId) VALUES (:shareId, :runId, :teamId)")
                : QStringLiteral(
                    "INSERT INTO runDriverShares (shareId, runId, driverId) VALUES (:shareId, :runId, :driverId)"));
        query.bindValue(QStringLiteral(":shareId"), id);
        query.bindValue(QStringLiteral(":runId"), run->getId());
        // The placeholder bound here must belong to the statement chosen above, so both choices
        // test the same pointer.
        if (team)
            query.bindValue(QStringLiteral(":teamId"), team->getId());
        else
            query.bindValue(QStringLiteral(":driverId"), driver->getId());
        try {
            query.exec();
        } catch (StoreClosedException const&) {
            // Passed on unchanged so that callers can still catch it by its own type; this clause
            // has to stand before the StoreException one.
            throw;
        } catch (StoreException const& e) {
            // Throwing out of the lambda is what makes the savepoint roll back the two deletes.
            // The database's own detail is kept beside the more general message.
            throw StoreException(
                QStringLiteral("Could not set source and destination on share with id %1").arg(id), e.getDetail());
        }
    });
}
