/*
 * Writes one downloaded series into a user's store, as a new data row or over the one that already
 * carries its cloud id. The write function first resolves the run and the row by their cloud ids
 * and lets the replace rule decide; the refusals return before the first statement that changes
 * anything. It then writes the row's properties, its stamps, its bytes and its clean flag, in that
 * order. The run's update time and dirty flag are read before those writes and put back after
 * them, because the writes themselves disturb both.
 */
#include "store/rows/DownloadedSeriesRow.h"

#include "model/entities/WithDirtyFlag.h"
#include "model/entities/WithProperties.h"
#include "store/engine/SqliteStore.h"

#include <QVariant>

namespace DownloadedSeriesRow {

namespace {

// Values are bound by placeholder name, so their order in the list does not matter. The statement
// comes back executed and before its first row; the caller reads it and calls finish().
SqliteStore::Query run(QSqlDatabase const& connection, QString const& sql, QList<QPair<QString, QVariant>> const& values)
{
    SqliteStore::Query query(connection);
    query.prepare(sql);
    for (auto const& value : values)
        query.bindValue(value.first, value.second);
    query.exec();
    return query;
}

// The first row id the statement gives, or -1.
int firstId(SqliteStore::Query query)
{
    bool isInt = false;
    int const id = query.next() ? query.value(0).toInt(&isInt) : -1;
    query.finish();
    // A first column that does not convert to a number gives -1 too, not the 0 that toInt returns
    // on failure.
    return isInt ? id : -1;
}

int objectWithCloudId(QSqlDatabase const& connection, QString const& table, QString const& cloudId)
{
    // The table is one of the two code constants below; the id is bound.
    return firstId(run(connection, QStringLiteral("SELECT objectId FROM %1 WHERE key = :key AND property = :property").arg(table),
        {{QStringLiteral(":key"), int(WithProperties::CLOUD_ID)}, {QStringLiteral(":property"), cloudId}}));
}

} // namespace

Outcome replacing(bool ownRun, int dirtyFlag)
{
    // Ownership is tested first: a row of another run that was also changed here reports OtherRun,
    // not ChangedHere.
    if (!ownRun)
        return Outcome::OtherRun;
    if (dirtyFlag != WithDirtyFlag::PROCESSING && dirtyFlag != WithDirtyFlag::CLEAN)
        return Outcome::ChangedHere;
    return Outcome::Replaced;
}

Result write(QSqlDatabase const& connection, Series const& series)
{
    Result result;
    // Until a later step sets it, the outcome is the default NoRun, which is what the return below
    // reports.
    result.runId = objectWithCloudId(connection, QStringLiteral("runProperties"), series.runCloudId);
    if (result.runId < 0)
        return result;
    // The schema's triggers stamp the run as changed by any change of its data rows; the run's
    // update time and dirty flag are put back at the end.
    QVariant runUpdatedOn;
    {
        SqliteStore::Query query = run(connection, QStringLiteral("SELECT updatedOn FROM runs WHERE id = :id"),
            {{QStringLiteral(":id"), result.runId}});
        runUpdatedOn = query.next() ? query.value(0) : QVariant();
        query.finish();
    }
    QVariant runFlag;
    {
        SqliteStore::Query query = run(connection,
            QStringLiteral("SELECT property FROM runProperties WHERE objectId = :objectId AND key = :key"),
            {{QStringLiteral(":objectId"), result.runId}, {QStringLiteral(":key"), int(WithProperties::DIRTY_FLAG)}});
        runFlag = query.next() ? query.value(0) : QVariant();
        query.finish();
    }

    result.dataId = objectWithCloudId(connection, QStringLiteral("dataProperties"), series.dataCloudId);
    if (result.dataId >= 0) {
        // The owner is -1 when the property names a data row that does not exist; the run id is at
        // least 0 here, so that case ends as OtherRun.
        int const owner = firstId(run(connection, QStringLiteral("SELECT runId FROM data WHERE id = :id"),
            {{QStringLiteral(":id"), result.dataId}}));
        SqliteStore::Query flagQuery = run(connection,
            QStringLiteral("SELECT property FROM dataProperties WHERE objectId = :objectId AND key = :key"),
            {{QStringLiteral(":objectId"), result.dataId}, {QStringLiteral(":key"), int(WithProperties::DIRTY_FLAG)}});
        bool isInt = false;
        int const flag = flagQuery.next() ? flagQuery.value(0).toInt(&isInt) : 0;
        flagQuery.finish();
        // A flag that is missing or not a number counts as MODIFIED, so a row of unknown state is
        // kept rather than overwritten.
        result.dirtyFlag = isInt ? flag : int(WithDirtyFlag::MODIFIED);
        result.outcome = replacing(owner == result.runId, result.dirtyFlag);
        if (result.outcome != Outcome::Replaced)
            return result;
    } else {
        // Only a new row needs the channel; a replaced row keeps the one it has, so a negative id
        // does not stop a replacement.
        if (series.channelId < 0) {
            result.outcome = Outcome::NoChannel;
            return result;
        }
        SqliteStore::Query insert = run(connection,
            QStringLiteral("INSERT INTO data (runId, channelId, isComputed) VALUES (:runId, :channelId, :isComputed)"),
            {{QStringLiteral(":runId"), result.runId}, {QStringLiteral(":channelId"), series.channelId},
                {QStringLiteral(":isComputed"), false}});
        // Taken before any other insert on this connection, since SQLite remembers only the latest
        // row id per connection.
        result.dataId = insert.lastInsertId().toInt();
        insert.finish();
        result.outcome = Outcome::Added;
    }

    // Replacing lets one loop serve both a new row and an existing one, whose cloud id is merely
    // written again with the value it was found by.
    QList<QPair<WithProperties::PropertyKey, QString>> const properties
        = {qMakePair(WithProperties::CLOUD_ID, series.dataCloudId), qMakePair(WithProperties::ROW_VERSION, series.rowVersion),
            qMakePair(WithProperties::OWNER_ID, series.ownerId)};
    for (auto const& property : properties) {
        run(connection, QStringLiteral("INSERT OR REPLACE INTO dataProperties (objectId, key, property) VALUES (:objectId, :key, :prop)"),
            {{QStringLiteral(":objectId"), result.dataId}, {QStringLiteral(":key"), int(property.first)},
                {QStringLiteral(":prop"), property.second}})
            .finish();
    }
    // Formatted once, so the two updates below store identical stamps.
    QVariant const createdOn = SqliteStore::formatDateTime(series.createdOn);
    QVariant const updatedOn = SqliteStore::formatDateTime(series.updatedOn);
    run(connection, QStringLiteral("UPDATE data SET createdOn = :createdOn, updatedOn = :updatedOn, removed = :removed WHERE id = :id"),
        {{QStringLiteral(":createdOn"), createdOn}, {QStringLiteral(":updatedOn"), updatedOn},
            {QStringLiteral(":removed"), series.removed}, {QStringLiteral(":id"), result.dataId}})
        .finish();
    // The bytes are bound where they lie.
    run(connection, QStringLiteral("UPDATE data SET data = :data, createdOn = :createdOn, updatedOn = :updatedOn WHERE id = :id"),
        {{QStringLiteral(":data"), QVariant(series.encoded)}, {QStringLiteral(":createdOn"), createdOn},
            {QStringLiteral(":updatedOn"), updatedOn}, {QStringLiteral(":id"), result.dataId}})
        .finish();
    // Comes after the row's other writes so that CLEAN is the value left standing; a later
    // download then passes the replace rule again.
    run(connection, QStringLiteral("REPLACE INTO dataProperties (key, objectId, property) VALUES (:key, :objectId, :property)"),
        {{QStringLiteral(":key"), int(WithProperties::DIRTY_FLAG)}, {QStringLiteral(":objectId"), result.dataId},
            {QStringLiteral(":property"), int(WithDirtyFlag::CLEAN)}})
        .finish();

    // IS NOT also compares NULL: if the time was NULL before and is set now, the row matches and
    // goes back to NULL, where <> would skip it. An unchanged time matches nothing, so the run is
    // not written.
    run(connection, QStringLiteral("UPDATE runs SET updatedOn = :updatedOn WHERE id = :id AND updatedOn IS NOT :before"),
        {{QStringLiteral(":updatedOn"), runUpdatedOn}, {QStringLiteral(":id"), result.runId},
            {QStringLiteral(":before"), runUpdatedOn}})
        .finish();
    // The last write, so no later statement here can disturb the flag again.
    if (!runFlag.isNull()) {
        run(connection, QStringLiteral("REPLACE INTO runProperties (key, objectId, property) VALUES (:key, :objectId, :property)"),
            {{QStringLiteral(":key"), int(WithProperties::DIRTY_FLAG)}, {QStringLiteral(":objectId"), result.runId},
                {QStringLiteral(":property"), runFlag}})
            .finish();
    }
    // For a replaced row the result's dirty flag is the one found before the write, not CLEAN; for
    // an added row it stays -1.
    return result;
}

} // namespace DownloadedSeriesRow
