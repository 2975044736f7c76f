/*
 * Creates the store's run, lap and data objects, computes the best lap times for a list of runs,
 * lists the data of a channel and records which rows were removed along with a run. The best times
 * take most of the code: laps are read in batches of runs with cached statements, so that the runs
 * of this store need not be asked one by one. New laps and data go through createObject of their
 * own class and then through enterNewObject.
 */
#include "store/engine/SqliteStore.h"

#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"

#include "model/foundation/TimeConstants.h"

#include <QHash>
#include <QStringList>

JyxReference<Run> SqliteStore::newRun()
{
    return JyxReference<Run>(newObject<SqliteRun>());
}

// Returns one time per entry of runs, in the same order, with repeated runs repeated in the
// result. A null entry gives -1, as does a run of this store whose laps are all hidden or that has
// none.
QList<qint64> SqliteStore::getBestPreRoundedTimes(RunList const& runs)
{
    // Per run of this store: its best lap so far and its number of laps, in row order (the order
    // of the run's lap list), hidden laps left out as Run::getBestLap(false) leaves them.
    struct Best
    {
        bool found = false;
        BestLapKey key{Lap::NORMAL_LAP, 0};
        QList<qint64> splits;
        int laps = 0;
    };
    QHash<int, Best> bests;
    QList<int> ids;
    for (JyxReference<Run> const& run : runs) {
        JyxReference<SqliteRun> const row(run);
        // A repeated run is queried once; in two batches its laps would be counted twice.
        if (!row || row->getStoreReference().data() != this || bests.contains(row->getId()))
            continue;
        // Entered before the query, so a run without laps is still found below and gives -1.
        bests.insert(row->getId(), Best());
        ids.append(row->getId());
    }
    // One cached statement per size of batch (8, 16, 32 or 64 ids: a screenful or so), the
    // unused places -1: a batch of a few rows neither prepares nor probes 64 places. In the order
    // of the run id index, each run's laps in row order.
    constexpr int MAX_IDS_PER_QUERY = 64;
    static QHash<int, QString> const statements = [] {
        QHash<int, QString> sql;
        for (int places = 8; places <= MAX_IDS_PER_QUERY; places *= 2) {
            QStringList marks;
            for (int i = 0; i < places; ++i)
                marks.append(QStringLiteral("?"));
            // The unary plus keeps SQLite off an index on the removed flag, so laps are found by
            // run id.
            sql.insert(places, QStringLiteral("SELECT runId, splitTimes, isHidden, lapType FROM laps WHERE runId IN (%1) "
                                              "AND +removed = 0 ORDER BY runId, ROWID")
                                   .arg(marks.join(QLatin1Char(','))));
        }
        return sql;
    }();
    for (int first = 0; first < ids.size(); first += MAX_IDS_PER_QUERY) {
        int places = 8;
        // With 70 ids, the first batch fills 64 places and the second needs 8 for the remaining 6,
        // leaving two at -1.
        while (places < MAX_IDS_PER_QUERY && places < ids.size() - first)
            places *= 2;
        Query query = makeCachedQuery(statements.value(places));
        for (int i = 0; i < places; ++i)
            query.bindValue(i, first + i < ids.size() ? ids.at(first + i) : -1);
        query.setErrorText(QStringLiteral("Could not fetch the laps of %1 runs.").arg(ids.size()));
        query.exec();
        while (query.next()) {
            Best& best = bests[query.value(0).toInt()];
            // Hidden laps count too, as the total is compared with MAX_LAPS below.
            ++best.laps;
            if (query.value(2).toBool())
                continue;
            QList<qint64> const splits = parseSplitTimes(query.value(1));
            qint64 time = 0;
            for (qint64 split : splits)
                time += split;
            BestLapKey const key{Lap::Type(query.value(3).toInt()), time};
            // The first visible lap is taken without comparison, because the initial key with time
            // 0 belongs to no lap.
            if (!best.found || isBetterBestLap(key, best.key)) {
                best.found = true;
                best.key = key;
                best.splits = splits;
            }
        }
        query.finish();
    }
    QList<qint64> times;
    times.reserve(runs.size());
    for (JyxReference<Run> const& run : runs) {
        auto const found = run ? bests.constFind(run->getId()) : bests.constEnd();
        JyxReference<SqliteRun> const row(run);
        // The store is checked again because a run of another store can share an id with one in
        // bests. Such runs, and those with more than MAX_LAPS laps, compute their own time.
        if (!row || row->getStoreReference().data() != this || found == bests.constEnd()
            || found->laps > SqliteRun::MAX_LAPS)
            times.append(run ? run->getBestPreRoundedTime() : -1);
        else
            times.append(found->found ? Lap::preRoundedLapTime(found->splits, TD_ONE_MSECOND) : -1);
    }
    return times;
}

JyxReference<SqliteData> SqliteStore::newDataObject(
    JyxReference<SqliteRun> const& run, JyxReference<SqliteChannel> const& channel, bool isComputed)
{
    return enterNewObject(SqliteData::createObject(JyxReference<SqliteStore>(this), run, channel, isComputed), false);
}

JyxReference<SqliteLap> SqliteStore::newLapObject(JyxReference<SqliteRun> const& run, QList<qint64> const& splitTimes)
{
    return enterNewObject(SqliteLap::createObject(JyxReference<SqliteStore>(this), run, splitTimes), false);
}

QList<JyxReference<Data>> SqliteStore::getData(JyxReference<Channel> const& channel)
{
    QList<JyxReference<Data>> result;
    // No channel means an empty list, without a query.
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
    // Two empty lists clear the run's entry, so the map holds only runs with recorded rows;
    // otherwise the new record replaces the earlier one.
    if (rows.lapIds.isEmpty() && rows.dataIds.isEmpty())
        m_rowsRemovedWithRun.remove(runId);
    else
        m_rowsRemovedWithRun.insert(runId, rows);
}
