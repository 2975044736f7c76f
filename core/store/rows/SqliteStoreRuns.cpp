// Run queries of SqliteStore: runs by id, all runs, the runs of a layout or a source file, the run
// count, and the filtered and sorted lists of the run browser.
//
// Every list is one statement that yields run ids; each id becomes the store's live run object
// without reading the row's columns. Apart from getRunWithRemoved, getRunsWithRemoved and
// getRunsOfAllParsers, only live runs of the valid parser types are listed.
//
// Names from the run browser's filters and owner ids are bound as values, never written into the
// statement; only code constants, numbers and the digits-and-commas parser-type list are.

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/ValidParserTypes.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrackLayout.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

// The joins that supply the names the filters compare; removed entities do not match, so a run
// whose layout, driver or vehicle is removed counts as having none.
QString const TDV_JOINS = QStringLiteral(
    "LEFT JOIN tracklayouts ON runs.tracklayoutid = tracklayouts.id AND tracklayouts.removed = 0 "
    "LEFT JOIN vehicles ON runs.vehicleid = vehicles.id AND vehicles.removed = 0 "
    "LEFT JOIN drivers ON runs.driverid = drivers.id AND drivers.removed = 0");

QString direction(bool ascending)
{
    return ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
}

// Sorted for a statement text and an order of bound values that do not depend on hashing.
QStringList sortedNames(QSet<QString> const& names)
{
    QStringList list = names.values();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// The filter's WHERE part with "?" for every name, and the values to bind in order. The translated
// "Unknown" stands for a missing, removed or unnamed entity.
struct SqliteStoreRunFilter
{
    QString wherePart;
    QVariantList values;

    QString insertion() const { return wherePart.isEmpty() ? QString() : QStringLiteral("AND %1").arg(wherePart); }

    void bind(SqliteStore::Query& query) const
    {
        for (QVariant const& value : values)
            query.addBindValue(value);
    }
};

namespace {

SqliteStoreRunFilter makeFilter(
    QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
{
    SqliteStoreRunFilter filter;
    QString const unknown = QCoreApplication::translate("QObject", "Unknown");
    QStringList fragments;
    auto add = [&](QString const& table, QSet<QString> const& names) {
        if (names.isEmpty())
            return;
        QStringList const list = sortedNames(names);
        QStringList marks;
        filter.values.append(unknown);
        for (QString const& name : list) {
            marks.append(QStringLiteral("?"));
            // A null text stays NULL, which matches nothing.
            filter.values.append(name.isNull() ? QVariant(QVariant::String) : QVariant(name));
        }
        fragments.append(QStringLiteral("IFNULL(%1.name, ?) IN (%2)").arg(table, marks.join(QLatin1Char(','))));
    };
    add(QStringLiteral("tracklayouts"), trackLayoutNames);
    add(QStringLiteral("drivers"), driverNames);
    add(QStringLiteral("vehicles"), vehicleNames);
    if (!fragments.isEmpty())
        filter.wherePart = QStringLiteral("(%1)").arg(fragments.join(QStringLiteral(") AND (")));
    return filter;
}

} // namespace

RunList SqliteStore::innerGetRuns(Query& query)
{
    query.exec();
    RunList runs;
    while (query.next())
        runs.append(JyxReference<Run>(getObject<SqliteRun>(query.value(0).toInt())));
    query.finish();
    return runs;
}

RunList SqliteStore::innerGetRuns(QString const& sql)
{
    Query query = makeQuery(sql);
    query.setErrorText(QStringLiteral("Could not get runs."));
    return innerGetRuns(query);
}

RunList SqliteStore::getFilteredRuns(QString const& sql, QSet<QString> const& trackLayoutNames,
    QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
{
    SqliteStoreRunFilter const filter = makeFilter(trackLayoutNames, driverNames, vehicleNames);
    // The statement holds "%FILTER%" once; the filter part holds only "?" marks and code text.
    QString statement = sql;
    statement.replace(QStringLiteral("%FILTER%"), filter.insertion());
    Query query = makeQuery(statement);
    filter.bind(query);
    query.setErrorText(QStringLiteral("Could not get runs."));
    return innerGetRuns(query);
}

JyxReference<Run> SqliteStore::getRunWithRemoved(int id)
{
    Query query = makeQuery(
        QStringLiteral("SELECT id FROM runs WHERE parserType IN (%1) AND id = :id").arg(getValidParserTypesAsString()));
    query.bindValue(QStringLiteral(":id"), id);
    query.setErrorText(QStringLiteral("Could not find the run with id %1.").arg(id));
    query.exec();
    JyxReference<Run> run;
    if (query.next())
        run = JyxReference<Run>(getObject<SqliteRun>(query.value(0).toInt()));
    query.finish();
    return run;
}

RunList SqliteStore::getRunsWithRemoved()
{
    return innerGetRuns(QStringLiteral("SELECT id FROM runs WHERE parserType IN (%1)").arg(getValidParserTypesAsString()));
}

RunList SqliteStore::getRunsOfAllParsers()
{
    return innerGetRuns(QStringLiteral("SELECT id FROM runs WHERE removed = 0"));
}

RunList SqliteStore::getRuns()
{
    return innerGetRuns(
        QStringLiteral("SELECT id FROM runs WHERE removed = 0 AND parserType IN (%1)").arg(getValidParserTypesAsString()));
}

int SqliteStore::getRunCount(QString ownerId)
{
    Query query(m_connection);
    if (ownerId.isEmpty()) {
        query = makeQuery(QStringLiteral("SELECT COUNT(*) FROM runs WHERE removed = 0 AND parserType IN (%1)")
                              .arg(getValidParserTypesAsString()));
    } else {
        // The owner id is a bound value: whatever it holds, it cannot change the statement.
        query = makeQuery(QStringLiteral("SELECT COUNT(*) FROM runs LEFT JOIN runProperties on runs.id = "
                                         "runProperties.objectId WHERE runs.removed = 0 AND runs.parserType IN (%1) "
                                         "AND runProperties.key = %2 AND runProperties.property = ?")
                              .arg(getValidParserTypesAsString())
                              .arg(int(WithProperties::OWNER_ID)));
        query.addBindValue(ownerId);
    }
    QString const errorText = QStringLiteral("Could not get run count.");
    query.setErrorText(errorText);
    query.exec();
    bool isInt = false;
    int const count = query.next() ? query.value(0).toInt(&isInt) : 0;
    query.finish();
    if (!isInt)
        throw StoreException(errorText, QString());
    return count;
}

RunList SqliteStore::getTDVFilteredRuns(
    QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames, QSet<QString> const& vehicleNames)
{
    return getFilteredRuns(
        QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 and parserType IN (%2) %FILTER%")
            .arg(TDV_JOINS, getValidParserTypesAsString()),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByTrack(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 AND parserType IN (%2) "
                                          "%FILTER% ORDER BY IFNULL(tracklayouts.normalizedname, '~') %3")
                               .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByStartTime(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 AND parserType IN (%2) "
                                          "%FILTER% ORDER BY startTime %3")
                               .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByBestLap(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    RunList const runs = getTDVFilteredRuns(trackLayoutNames, driverNames, vehicleNames);
    // One best time per run and sort: a run's best lap is worked out from all its laps, far too
    // dear to repeat for every comparison.
    QVector<std::pair<qint64, int>> keys;
    keys.reserve(runs.size());
    for (int i = 0; i < runs.size(); ++i)
        keys.append({runs.at(i)->getBestTime(), i});
    std::stable_sort(keys.begin(), keys.end(), [ascending](auto const& a, auto const& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    RunList sorted;
    sorted.reserve(runs.size());
    for (auto const& key : qAsConst(keys))
        sorted.append(runs.at(key.second));
    return sorted;
}

RunList SqliteStore::getRunsSortedByLapCount(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    // Each run's live laps are counted through the index on the run id, so a run without live
    // laps is listed with the count 0. The unary plus keeps SQLite from reading the laps through
    // the index on the removed flag instead (every live lap for every run).
    return getFilteredRuns(QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 AND parserType IN (%2) "
                                          "%FILTER% ORDER BY (SELECT COUNT(*) FROM laps WHERE laps.runId = runs.id AND "
                                          "+laps.removed = 0) %3")
                               .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByOwner(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(
        QStringLiteral("SELECT runs.id FROM runs LEFT JOIN runproperties ON runproperties.key = %1 AND runs.id = "
                       "runproperties.objectid LEFT JOIN driverproperties ON driverproperties.key = %2 AND "
                       "driverproperties.property = runproperties.property LEFT JOIN drivers as owners ON "
                       "owners.removed = 0 AND owners.id = driverproperties.objectid %3 WHERE runs.removed = 0 AND "
                       "parserType IN (%4) %FILTER% ORDER BY IFNULL(owners.normalizedname, '~') %5")
            .arg(QString::number(int(WithProperties::OWNER_ID)), QString::number(int(WithProperties::CLOUD_ID)),
                TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByDriver(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 AND parserType IN (%2) "
                                          "%FILTER% ORDER BY IFNULL(drivers.normalizedname, '~') %3")
                               .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByVehicle(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 AND parserType IN (%2) "
                                          "%FILTER% ORDER BY IFNULL(vehicles.normalizedname, '~') %3")
                               .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByName(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(QStringLiteral("SELECT runs.id FROM runs %1 WHERE runs.removed = 0 AND parserType IN (%2) "
                                          "%FILTER% ORDER BY runs.name COLLATE NOCASE %3")
                               .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedByTags(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(
        QStringLiteral("SELECT runs.id FROM runs LEFT JOIN (SELECT runId, GROUP_CONCAT(tag) as tagList FROM (SELECT "
                       "runId, tag FROM runTags ORDER BY runId, tag)GROUP BY runId) ON runId = runs.id %1 WHERE "
                       "runs.removed = 0 AND parserType IN (%2) %FILTER% ORDER BY IFNULL(tagList, '~') COLLATE "
                       "NOCASE %3")
            .arg(TDV_JOINS, getValidParserTypesAsString(), direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRunsSortedBySyncState(QSet<QString> const& trackLayoutNames, QSet<QString> const& driverNames,
    QSet<QString> const& vehicleNames, bool ascending)
{
    return getFilteredRuns(
        QStringLiteral("SELECT runs.id FROM runs LEFT JOIN runProperties dirtyFlagProperties ON runs.id = "
                       "dirtyFlagProperties.objectId AND dirtyFlagProperties.key = %1 LEFT JOIN runProperties "
                       "downloadedProperties ON runs.id = downloadedProperties.objectId AND downloadedProperties.key "
                       "= %2 %3 WHERE runs.removed = 0 AND parserType IN (%4) %FILTER% ORDER BY "
                       "IFNULL(dirtyFlagProperties.property, 4) %5, downloadedProperties.property %5")
            .arg(QString::number(int(WithProperties::DIRTY_FLAG)),
                QString::number(int(WithProperties::DATA_DOWNLOADED)), TDV_JOINS, getValidParserTypesAsString(),
                direction(ascending)),
        trackLayoutNames, driverNames, vehicleNames);
}

RunList SqliteStore::getRuns(JyxReference<TrackLayout> const& layout)
{
    JyxReference<SqliteTrackLayout> const row(layout);
    QString const types = getValidParserTypesAsString();
    if (!row) {
        Query query = makeQuery(
            QStringLiteral("SELECT id FROM runs WHERE trackLayoutId is NULL AND removed = 0 AND parserType IN (%1)")
                .arg(types));
        query.setErrorText(QStringLiteral("Could not get runs where track layout id is %1.").arg(QStringLiteral("NULL")));
        return innerGetRuns(query);
    }
    Query query = makeQuery(
        QStringLiteral("SELECT id FROM runs WHERE trackLayoutId = ? AND removed = 0 AND parserType IN (%1)").arg(types));
    query.addBindValue(row->getId());
    query.setErrorText(QStringLiteral("Could not get runs where track layout id is %1.").arg(row->getId()));
    return innerGetRuns(query);
}

RunList SqliteStore::getRuns(QString const& checksum)
{
    if (checksum.isEmpty())
        return RunList();
    Query query = makeQuery(QStringLiteral("SELECT id FROM runs WHERE sourceFileChecksum = ? AND removed = 0 AND "
                                           "parserType IN (%1)")
                                .arg(getValidParserTypesAsString()));
    query.addBindValue(checksum);
    query.setErrorText(QStringLiteral("Could not get runs where checksum is %1").arg(checksum));
    return innerGetRuns(query);
}

void SqliteStore::save()
{
    // Every change is written as it is made: there is nothing left to save.
}
