#include "store/engine/SqliteStore.h"

#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"

JyxReference<Run> SqliteStore::newRun()
{
    return JyxReference<Run>(newObject<SqliteRun>());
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
