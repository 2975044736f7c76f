// Best time, recent sessions and run import of SqliteStore.
//
// The recent-session questions are single statements over the runs table; only live runs of the
// valid parser types with a start time count. The best time on a layout is the model's own
// answer from the runs' laps (the lap rows carry no lap-time column of their own), so that this
// store and the stores built on it agree. A run import is one savepoint: a copy that fails
// leaves no row behind.

#include "store/engine/Savepoint.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/ValidParserTypes.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrackLayout.h"

#include <limits>

qint64 SqliteStore::getBestTime(JyxReference<TrackLayout> const& layout)
{
    return Store::getBestTime(layout);
}

JyxReference<Run> SqliteStore::getMostRecentSession(
    JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver, JyxReference<Run> const& run)
{
    // Without a run there is no upper bound: a null time stands for the largest one.
    return getMostRecentSession(layout, driver, run ? run->getStartTime() : QDateTime(), run);
}

JyxReference<Run> SqliteStore::getMostRecentSession(JyxReference<TrackLayout> const& layout,
    JyxReference<Driver> const& driver, QDateTime const& time, JyxReference<Run> const& run)
{
    JyxReference<SqliteTrackLayout> const layoutRow(layout);
    JyxReference<SqliteDriver> const driverRow(driver);
    if (!layoutRow || (driver && !driverRow))
        return JyxReference<Run>::null;
    QString sql = QStringLiteral("SELECT id FROM runs WHERE trackLayoutId = :trackLayoutId AND removed = 0 AND "
                                 "startTime IS NOT NULL AND startTime <= :startTime AND parserType IN (%1) AND id != "
                                 ":id ")
                      .arg(getValidParserTypesAsString());
    if (driverRow)
        sql += QStringLiteral("AND driverId = :driverId");
    sql += QStringLiteral(" ORDER BY startTime DESC, id DESC LIMIT 1");
    Query query = makeQuery(sql);
    query.bindValue(QStringLiteral(":trackLayoutId"), layoutRow->getId());
    query.bindValue(QStringLiteral(":startTime"),
        time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max());
    query.bindValue(QStringLiteral(":id"), run ? run->getId() : -1);
    if (driverRow)
        query.bindValue(QStringLiteral(":driverId"), driverRow->getId());
    query.setErrorText(QStringLiteral("Could not get the last session on track layout with id %1.").arg(layoutRow->getId()));
    query.exec();
    JyxReference<Run> result;
    if (query.next())
        result = JyxReference<Run>(getObject<SqliteRun>(query.value(0).toInt()));
    query.finish();
    return result;
}

QDateTime SqliteStore::getMostRecentDriven(JyxReference<TrackLayout> const& layout, JyxReference<Driver> const& driver)
{
    JyxReference<SqliteTrackLayout> const layoutRow(layout);
    JyxReference<SqliteDriver> const driverRow(driver);
    if (!layoutRow || (driver && !driverRow))
        return QDateTime();
    QString sql = QStringLiteral("SELECT startTime FROM runs WHERE trackLayoutId = ? AND removed = 0 AND parserType IN "
                                 "(%1) AND startTime IS NOT NULL")
                      .arg(getValidParserTypesAsString());
    if (driverRow)
        sql += QStringLiteral(" AND driverId = ?");
    sql += QStringLiteral(" ORDER BY startTime DESC, id DESC LIMIT 1");
    Query query = makeQuery(sql);
    query.addBindValue(layoutRow->getId());
    if (driverRow)
        query.addBindValue(driverRow->getId());
    query.setErrorText(
        QStringLiteral("Could not get last driven date and time on track with id %1.").arg(layoutRow->getId()));
    query.exec();
    QDateTime result;
    if (query.next()) {
        QVariant const value = query.value(0);
        bool isNumber = false;
        qint64 const ms = value.toLongLong(&isNumber);
        if (!value.isNull() && isNumber)
            result = QDateTime::fromMSecsSinceEpoch(ms);
    }
    query.finish();
    return result;
}

JyxReference<Run> SqliteStore::importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
    JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver, ImportProgress const& progress)
{
    return inSavepoint(*this, QStringLiteral("SqliteStore::importRun"),
        [&] { return Store::importRun(run, layout, vehicle, driver, progress); });
}
