#include "store/engine/SqliteStore.h"

#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"

#include <QHash>
#include <QStringList>

JyxReference<Run> SqliteStore::newRun()
{
    return JyxReference<Run>(newObject<SqliteRun>());
}

LapList SqliteStore::prefetchLaps(RunList const& runs)
{
    QHash<int, JyxReference<SqliteRun>> byId;
    QStringList ids;
    for (JyxReference<Run> const& run : runs) {
        JyxReference<SqliteRun> const row(run);
        if (!row || row->getStoreReference().data() != this || byId.contains(row->getId()))
            continue;
        byId.insert(row->getId(), row);
        ids.append(QString::number(row->getId()));
    }
    LapList laps;
    if (ids.isEmpty())
        return laps;
    // Row ids are numbers written by this function, never outside text.
    Query query = makeQuery(QStringLiteral("SELECT id, runId, removed, isFullLap, splitTimes, isHidden, lapType FROM laps "
                                           "WHERE runId IN (%1) AND +removed = 0 ORDER BY ROWID ASC")
                                .arg(ids.join(QLatin1Char(','))));
    query.setErrorText(QStringLiteral("Could not fetch the laps of %1 runs.").arg(ids.size()));
    query.exec();
    QHash<int, QList<int>> lapIds;
    while (query.next()) {
        int const id = query.value(0).toInt();
        lapIds[query.value(1).toInt()].append(id);
        JyxReference<SqliteLap> const lap = getObject<SqliteLap>(id);
        lap->takeData(query);
        laps.append(JyxReference<Lap>(lap));
    }
    query.finish();
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        it.value()->takeLapIds(lapIds.value(it.key()));
    return laps;
}

JyxReference<SqliteData> SqliteStore::newDataObject(
    JyxReference<SqliteRun> const& run, JyxReference<SqliteChannel> const& channel, bool isComputed)
{
    return enterNewObject(SqliteData::createObject(JyxReference<SqliteStore>(this), run, channel, isComputed), false);
}

JyxReference<SqliteLap> SqliteStore::newLapObject(JyxReference<SqliteRun> const& run)
{
    return enterNewObject(SqliteLap::createObject(JyxReference<SqliteStore>(this), run), false);
}

QList<JyxReference<Data>> SqliteStore::getData(JyxReference<Channel> const& channel)
{
    QList<JyxReference<Data>> result;
    if (!channel)
        return result;
    Query query = makeQuery(QStringLiteral("SELECT id FROM data WHERE removed = 0 AND channelId = ?"));
    query.bindValue(0, channel->getId());
    query.setErrorText(QStringLiteral("Could not get data for channel."));
    query.exec();
    while (query.next())
        result.append(JyxReference<Data>(getObject<SqliteData>(query.value(0).toInt())));
    query.finish();
    return result;
}

void SqliteStore::setRowsRemovedWithRun(int runId, RowsRemovedWithRun const& rows)
{
    if (rows.lapIds.isEmpty() && rows.dataIds.isEmpty())
        m_rowsRemovedWithRun.remove(runId);
    else
        m_rowsRemovedWithRun.insert(runId, rows);
}
