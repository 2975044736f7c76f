/*
 * Represents one row of the runs table as a live object whose columns, laps, channel data, tags
 * and videos are read on first use and kept in separate caches, a null pointer meaning not loaded.
 * Setters write the database first, then stamp the update time, adjust the held copy if there is
 * one, and call the monitors. Loading columns, laps, videos or the data map also registers the run
 * as a monitor of the objects named there; changes to them arrive in objectChanged, which drops or
 * refreshes what they affect. The forget methods undo those registrations, so a cache must be
 * dropped through its forget method and not by resetting the pointer. Lap ids and the best lap are
 * also checked against the store's rollback count, because a rollback can undo rows without any
 * object reporting it.
 */
#include "store/rows/SqliteRun.h"

#include "model/entities/Driver.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/foundation/NotAvailable.h"
#include "store/engine/Savepoint.h"
#include "store/rows/RowRecords.h"
#include "store/rows/RowTags.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVehicle.h"
#include "store/rows/SqliteVideo.h"

#include <QDateTime>
#include <QVariantList>
#include <QtDebug>

namespace {

// Wraps the enumeration itself, not a plain int, as the change value for callMonitors;
// changeNumber is the reading side and accepts either form.
QVariant fieldValue(Run::Fields field)
{
    return QVariant::fromValue(field);
}

// The number a change value carries (a plain int or a registered enumeration); ok tells whether
// it carried one.
int changeNumber(QVariant const& value, bool* ok)
{
    *ok = false;
    // An invalid value is what the one-argument objectChanged passes on. It yields 0 with ok left
    // false, so a caller that has to tell "no number" from a real 0 must look at ok.
    if (!value.isValid())
        return 0;
    int const number = value.toInt(ok);
    return *ok ? number : 0;
}

// Gives execBatch the form it needs: one QVariantList for each placeholder, with one entry for
// each execution.
QVariantList toVariantList(QList<int> const& ids)
{
    QVariantList list;
    for (int id : ids)
        list.append(id);
    return list;
}

// Collects every id and finishes the query before returning, so callers can create objects,
// register watches or write to the same table without a read still open on it.
QList<int> selectIds(SqliteStore& store, QString const& sql, int runId, QString const& errorText)
{
    SqliteStore::Query query = store.execCachedWithId(sql, runId, errorText);
    QList<int> ids;
    while (query.next())
        ids.append(query.value(0).toInt());
    query.finish();
    return ids;
}

} // namespace

SqliteRun::SqliteRun(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteRun::~SqliteRun()
{
    store().forgetObject(s_objectType, getId(), this);
    m_bestLap.clear();
    m_distanceChannel.clear();
    m_dataMap.reset();
    m_dataMapWatches.clear();
    m_data.reset();
}

// Inserts a row made only of column defaults and wraps its new id. The id has to be fetched before
// finish(), because a query that is no longer active cannot report its last insert id.
JyxReference<SqliteRun> SqliteRun::createObject(JyxReference<SqliteStore> const& store)
{
    SqliteStore::Query query = store->makeCachedQuery(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    query.setErrorText(QStringLiteral("Could not create run object."));
    query.exec();
    JyxReference<SqliteRun> const run(new SqliteRun(store, query.lastInsertId().toInt()));
    query.finish();
    run->setUpdatedOn(QDateTime::currentDateTimeUtc());
    return run;
}

QString SqliteRun::getObjectTypeName() const
{
    return QStringLiteral("run");
}

QString SqliteRun::getTableName() const
{
    return QStringLiteral("runs");
}

JyxReference<Store> SqliteRun::getStore()
{
    return JyxReference<Store>(getStoreReference());
}

// ---- Loading ----------------------------------------------------------------------------

void SqliteRun::ensureData() const
{
    // Every getter of a column comes through here, so after the first load this test is the whole
    // cost.
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve run with id %1.").arg(getId());
    SqliteStore::Query query = store().execCachedWithId(
        QStringLiteral("SELECT removed, driverId, vehicleId, setup, setupName, trackLayoutId, startTime, name, "
                       "preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, visibility FROM runs "
                       "WHERE id = ?"),
        getId(), errorText);
    SqliteRows::QueryFinisher const finisher{query};
    if (!query.next())
        store().throwError(errorText);
    // The row is parsed into a local object that replaces m_data only once it is complete. If a
    // parse step throws, m_data stays null and the next getter tries again instead of seeing half
    // a row.
    QScopedPointer<RunData> data(new RunData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    data->driverId = SqliteStore::parseInt(query.value(QStringLiteral("driverId")));
    data->vehicleId = SqliteStore::parseInt(query.value(QStringLiteral("vehicleId")));
    data->setup = SqliteStore::parseSetup(query.value(QStringLiteral("setup")));
    data->setupName = query.value(QStringLiteral("setupName")).toString();
    data->trackLayoutId = SqliteStore::parseInt(query.value(QStringLiteral("trackLayoutId")));
    data->startTime = SqliteStore::parseDateTime(query.value(QStringLiteral("startTime")));
    // The limit setName applies is applied on reading too, so a longer name already in the file is
    // held cut, and comparisons in setName are between cut names.
    data->name = query.value(QStringLiteral("name")).toString().left(MAX_NAME_LENGTH);
    data->preferGPSDistance = query.value(QStringLiteral("preferGPSDistance")).toBool();
    try {
        data->splitSource = SqliteStore::parseSplitSource(query.value(QStringLiteral("splitSource")));
    } catch (DataException const& e) {
        // A damaged split source must not keep the whole run from opening. The blob stays as it
        // is until the split source is set again.
        qWarning().noquote() << QStringLiteral("The split source of run with id %1 cannot be read (%2); using the "
                                               "default split source.")
                                    .arg(getId())
                                    .arg(e.getMessage());
        data->splitSource = SplitSource();
    }
    data->notes = query.value(QStringLiteral("notes")).toString();
    data->sourceFileChecksum = query.value(QStringLiteral("sourceFileChecksum")).toString();
    // The number is cast without a range check, and a NULL column reads as 0. setParserType and
    // setVisibility write the same integers, so the enumerators' values are part of the file
    // format.
    data->parserType = ParserType(query.value(QStringLiteral("parserType")).toInt());
    data->visibility = SessionVisibility(query.value(QStringLiteral("visibility")).toInt());
    query.finish();
    m_data.swap(data);
    // Loading is const for the getters, but registering as a monitor needs a non-const run. The
    // watches are taken from the ids just loaded, which are the ones forgetData later releases.
    const_cast<SqliteRun*>(this)->watchReferences(*m_data);
}

// Drops the held columns so that the next getter reads the row again. The watches are released
// first because the ids they were registered under exist only in m_data.
void SqliteRun::forgetData()
{
    if (!m_data)
        return;
    unwatchReferences(*m_data);
    m_data.reset();
}

// A negative id means that the run has no such reference, so there is nothing to watch. Each start
// here needs its matching stop in unwatchReferences or setReference.
void SqliteRun::watchReferences(RunData const& data)
{
    if (data.driverId >= 0)
        store().startMonitoring(this, Store::DRIVER, data.driverId);
    if (data.vehicleId >= 0)
        store().startMonitoring(this, Store::VEHICLE, data.vehicleId);
    if (data.trackLayoutId >= 0)
        store().startMonitoring(this, Store::TRACK_LAYOUT, data.trackLayoutId);
}

// Must be given the ids that were current when the watches were started; with newer ids the old
// watches would stay behind.
void SqliteRun::unwatchReferences(RunData const& data)
{
    if (data.driverId >= 0)
        store().stopMonitoring(this, Store::DRIVER, data.driverId);
    if (data.vehicleId >= 0)
        store().stopMonitoring(this, Store::VEHICLE, data.vehicleId);
    if (data.trackLayoutId >= 0)
        store().stopMonitoring(this, Store::TRACK_LAYOUT, data.trackLayoutId);
}

// ---- Column setters ---------------------------------------------------------------------

template <class Apply, class Extra>
void SqliteRun::writeColumn(QString const& sql, QString const& placeholder, QVariant const& value,
    QString const& errorText, Run::Fields field, Apply&& apply, Extra&& extra)
{
    // The statement must contain the given placeholder and :id. The database is written before
    // anything in memory: should exec() throw, the held column and the update time keep their old
    // values and no monitor is called.
    SqliteStore::Query query = store().makeCachedQuery(sql);
    query.bindValue(placeholder, value);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(errorText);
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTimeUtc());
    // Runs between the write and the change of the held copy. setPreferGPSDistance uses it to drop
    // the distance channel, which calls the monitors on its own, so they hear twice of that edit:
    // first without a value, then with the field. m_data is tested only afterwards, since those
    // calls may run other code on this run.
    extra();
    if (m_data) {
        apply(*m_data);
        callMonitors(fieldValue(field));
    } else {
        // Nobody saw the old value, but the edit itself counts (the cloud store schedules a sync).
        callMonitors(fieldValue(field));
    }
}

// Shorter form for columns whose change affects nothing beyond the held copy; it passes an empty
// extra step.
template <class Apply>
void SqliteRun::writeColumn(QString const& sql, QString const& placeholder, QVariant const& value,
    QString const& errorText, Run::Fields field, Apply&& apply)
{
    writeColumn(sql, placeholder, value, errorText, field, std::forward<Apply>(apply), [] {});
}

bool SqliteRun::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

QString SqliteRun::getName()
{
    ensureData();
    return m_data->name;
}

// The cut name is what gets compared, written and held, so a long name that differs from the held
// one only beyond MAX_NAME_LENGTH counts as no change.
void SqliteRun::setName(QString const& name)
{
    QString const cut = name.left(MAX_NAME_LENGTH);
    // Without loaded columns there is no old value to compare with, and reading the row just for
    // that is avoided: the write then goes ahead and the monitors are called even if the value is
    // the same. Most column setters here follow this pattern.
    if (m_data && m_data->name == cut)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET name = :name WHERE id = :id"), QStringLiteral(":name"), cut,
        QStringLiteral("Could not set name on run with id %1 to '%2'.").arg(getId()).arg(cut), Run::NAME,
        [&](RunData& data) { data.name = cut; });
}

QMap<QString, QString> SqliteRun::getSetup()
{
    ensureData();
    return m_data->setup;
}

void SqliteRun::setSetup(QMap<QString, QString> const& setup)
{
    if (m_data && m_data->setup == setup)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET setup = :setup WHERE id = :id"), QStringLiteral(":setup"),
        SqliteStore::formatSetup(setup), QStringLiteral("Could not set setup on run with id %1.").arg(getId()),
        Run::SETUP, [&](RunData& data) { data.setup = setup; });
}

QString SqliteRun::getSetupName()
{
    ensureData();
    return m_data->setupName;
}

void SqliteRun::setSetupName(QString const& name)
{
    if (m_data && m_data->setupName == name)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET setupName = :setupName WHERE id = :id"), QStringLiteral(":setupName"),
        name, QStringLiteral("Could not set setup name on run with id %1 to '%2'.").arg(getId()).arg(name),
        Run::SETUP_NAME, [&](RunData& data) { data.setupName = name; });
}

QDateTime SqliteRun::getStartTime()
{
    ensureData();
    return m_data->startTime;
}

// Differs from the other column setters in loading the row for its comparison, so setting an equal
// start time is never written, even on a run whose columns had not been read.
void SqliteRun::setStartTime(QDateTime const& startTime)
{
    if (getStartTime() == startTime)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET startTime = :startTime WHERE id = :id"), QStringLiteral(":startTime"),
        SqliteStore::formatDateTime(startTime),
        QStringLiteral("Could not update start time on run with id %1.").arg(getId()), Run::START_TIME,
        [&](RunData& data) { data.startTime = startTime; });
}

bool SqliteRun::getPreferGPSDistance()
{
    ensureData();
    return m_data->preferGPSDistance;
}

void SqliteRun::setPreferGPSDistance(bool prefer)
{
    if (m_data && m_data->preferGPSDistance == prefer)
        return;
    // The choice of the distance channel is made once, while the data map loads. Changing the
    // preference therefore has to discard that choice as well as write the flag, or
    // getDistanceChannel would go on returning the old channel.
    writeColumn(
        QStringLiteral("UPDATE runs SET preferGPSDistance = :preferGPS WHERE id = :id"), QStringLiteral(":preferGPS"),
        prefer ? 1 : 0,
        QStringLiteral("Could not set prefer gps distance flag on run with id %1 to %2.")
            .arg(getId())
            .arg(prefer ? 1 : 0),
        Run::PREFER_GPS_DISTANCE, [&](RunData& data) { data.preferGPSDistance = prefer; },
        [this] { resetDistanceChannel(); });
}

SplitSource SqliteRun::getSplitSource()
{
    ensureData();
    return m_data->splitSource;
}

void SqliteRun::setSplitSource(SplitSource const& source)
{
    // Type and info are compared one by one, and both must match for the call to count as no
    // change. After a damaged blob was replaced by the default on load, setting that same default
    // returns here and leaves the blob in place.
    if (m_data && m_data->splitSource.type == source.type && m_data->splitSource.info == source.info)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET splitSource = :source WHERE id = :id"), QStringLiteral(":source"),
        SqliteStore::formatSplitSource(source),
        QStringLiteral("Could not set split source on run with id %1.").arg(getId()), Run::SPLIT_SOURCE,
        [&](RunData& data) { data.splitSource = source; });
}

QString SqliteRun::getNotes()
{
    ensureData();
    return m_data->notes;
}

void SqliteRun::setNotes(QString const& notes)
{
    // Cut before the comparison, as in setName, so that the held text and the column agree and a
    // repeated call with the same long text is recognised.
    QString const cut = notes.left(MAX_NOTES_LENGTH);
    if (m_data && m_data->notes == cut)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET notes = :notes WHERE id = :id"), QStringLiteral(":notes"), cut,
        QStringLiteral("Could not set notes on run with id %1.").arg(getId()), Run::NOTES,
        [&](RunData& data) { data.notes = cut; });
}

QString SqliteRun::getSourceFileChecksum()
{
    ensureData();
    return m_data->sourceFileChecksum;
}

void SqliteRun::setSourceFileChecksum(QString const& checksum)
{
    if (m_data && m_data->sourceFileChecksum == checksum)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET sourceFileChecksum = :checksum WHERE id = :id"),
        QStringLiteral(":checksum"), checksum,
        QStringLiteral("Could not set source file checksum on run with id %1.").arg(getId()), Run::SOURCE_FILE_CHECKSUM,
        [&](RunData& data) { data.sourceFileChecksum = checksum; });
}

ParserType SqliteRun::getParserType()
{
    ensureData();
    return m_data->parserType;
}

void SqliteRun::setParserType(ParserType type)
{
    if (m_data && m_data->parserType == type)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET parserType = :parserType WHERE id = :id"),
        QStringLiteral(":parserType"), int(type),
        QStringLiteral("Could not set parser type on run with id %1.").arg(getId()), Run::PARSER_TYPE,
        [&](RunData& data) { data.parserType = type; });
}

SessionVisibility SqliteRun::getVisibility()
{
    ensureData();
    return m_data->visibility;
}

void SqliteRun::setVisibility(SessionVisibility const& visibility)
{
    if (m_data && m_data->visibility == visibility)
        return;
    writeColumn(QStringLiteral("UPDATE runs SET visibility = :visibility WHERE id = :id"),
        QStringLiteral(":visibility"), int(visibility),
        QStringLiteral("Could not set visibility on run with id %1.").arg(getId()), Run::VISIBILITY,
        [&](RunData& data) { data.visibility = visibility; });
}

// ---- References -------------------------------------------------------------------------

int SqliteRun::getDriverId()
{
    ensureData();
    return m_data->driverId;
}

int SqliteRun::getVehicleId()
{
    ensureData();
    return m_data->vehicleId;
}

int SqliteRun::getTrackLayoutId()
{
    ensureData();
    return m_data->trackLayoutId;
}

JyxReference<Driver> SqliteRun::getDriver()
{
    // Only the id is held; the object is asked of the store on each call, so the run keeps no
    // reference to its driver. getVehicle and getTrackLayout work the same way.
    ensureData();
    if (m_data->driverId < 0)
        return JyxReference<Driver>::null;
    return JyxReference<Driver>(store().getObject<SqliteDriver>(m_data->driverId));
}

JyxReference<Vehicle> SqliteRun::getVehicle()
{
    ensureData();
    if (m_data->vehicleId < 0)
        return JyxReference<Vehicle>::null;
    return JyxReference<Vehicle>(store().getObject<SqliteVehicle>(m_data->vehicleId));
}

JyxReference<TrackLayout> SqliteRun::getTrackLayout()
{
    ensureData();
    if (m_data->trackLayoutId < 0)
        return JyxReference<TrackLayout>::null;
    return JyxReference<TrackLayout>(store().getObject<SqliteTrackLayout>(m_data->trackLayoutId));
}

// Shared by the driver, vehicle and track layout setters. The column description supplies the
// watched type, the member of RunData holding the id, the SQL column, the error texts and the
// field reported to monitors.
void SqliteRun::setReference(ReferenceColumn const& column, JyxObject* object)
{
    // Loading comes first because the old id is needed twice: to recognise an unchanged reference
    // and to stop the watch on the object being replaced.
    ensureData();
    int const heldId = (*m_data).*column.id;
    // Equality is identity: the held reference is the live object of this store for the held
    // id, which an object handed in can only be if it is that very object.
    JyxMonitorableObject* const observable = dynamic_cast<JyxMonitorableObject*>(object);
    if (!object && heldId < 0)
        return;
    // Suppose the run holds driver 7. Passing the live object the cache has for 7 ends here, while
    // another object, even one that also reports id 7, is written as a change.
    if (object && heldId >= 0 && observable && store().getObjectCache().findLive(column.type, heldId) == observable)
        return;
    int newId = -1;
    if (!object) {
        // A cleared reference is stored as NULL and held in memory as -1, the negative value the
        // getters test for.
        store()
            .execCachedWithId(
                QStringLiteral("UPDATE runs SET %1 = NULL WHERE id = ?").arg(QLatin1String(column.column)), getId(),
                QString::fromLatin1(column.clearError).arg(getId()))
            .finish();
    } else {
        Identifiable* const row = dynamic_cast<Identifiable*>(object);
        newId = row ? row->getId() : -1;
        // arg() replaces both occurrences of %1, so for driverId the text becomes "UPDATE runs SET
        // driverId = :driverId WHERE id = :id". The first value must therefore be bound under the
        // column's own name, as the next line does.
        SqliteStore::Query query = store().makeCachedQuery(
            QStringLiteral("UPDATE runs SET %1 = :%1 WHERE id = :id").arg(QLatin1String(column.column)));
        query.bindValue(QStringLiteral(":") + QLatin1String(column.column), newId);
        query.bindValue(QStringLiteral(":id"), getId());
        query.setErrorText(QString::fromLatin1(column.setError).arg(getId()).arg(newId));
        query.exec();
        query.finish();
    }
    setUpdatedOn(QDateTime::currentDateTimeUtc());
    if (m_data) {
        int& held = (*m_data).*column.id;
        // The watch moves with the id. Going from driver 7 to 9 stops watching 7, stores 9 and
        // starts watching 9; overwriting the id first would lose the only record of which watch to
        // stop.
        if (held >= 0)
            store().stopMonitoring(this, column.type, held);
        held = newId;
        if (held >= 0)
            store().startMonitoring(this, column.type, held);
        callMonitors(fieldValue(column.field));
    } else {
        callMonitors(fieldValue(column.field));
    }
}

void SqliteRun::setDriver(JyxReference<Driver> const& driver)
{
    // The column name goes into the SQL text itself, since a column cannot be bound as a value, so
    // it must stay a fixed literal. In the error texts %1 is the run id and %2 the new reference
    // id, which the clearing text does not use.
    static ReferenceColumn const column{Store::DRIVER, &RunData::driverId, "driverId",
        "Could not clear driver on run with id %1.", "Could not set driver id on run with id %1 to %2.", Run::DRIVER};
    setReference(column, driver.data());
}

void SqliteRun::setVehicle(JyxReference<Vehicle> const& vehicle)
{
    static ReferenceColumn const column{Store::VEHICLE, &RunData::vehicleId, "vehicleId",
        "Could not clear vehicle on run with id %1.", "Could not set vehicle id on run with id %1 to %2.",
        Run::VEHICLE};
    setReference(column, vehicle.data());
}

void SqliteRun::setTrackLayout(JyxReference<TrackLayout> const& layout)
{
    static ReferenceColumn const column{Store::TRACK_LAYOUT, &RunData::trackLayoutId, "trackLayoutId",
        "Could not clear track layout on run with id %1.", "Could not set track layout id on run with id %1 to %2.",
        Run::TRACK_LAYOUT};
    setReference(column, layout.data());
}

// ---- Removal ----------------------------------------------------------------------------

void SqliteRun::setRemoved(bool removed)
{
    // isRemoved loads the columns if needed, so a repeated removal or restore ends here and leaves
    // the remembered row ids alone.
    if (isRemoved() == removed)
        return;
    SqliteStore& store = this->store();
    int const id = getId();
    // When restoring, this is the list recorded by the removal; when removing, the ids gathered
    // below are added to whatever the store already remembers for the run.
    SqliteStore::RowsRemovedWithRun taken = store.getRowsRemovedWithRun(id);
    // Gathering the ids, flagging the run and restoring its rows form one unit, so a failure in a
    // later statement does not leave the run restored without its laps or data.
    inSavepoint(store, QStringLiteral("SqliteRun::setRemoved"), [&] {
        if (removed) {
            // The rows the removal trigger is about to flag, so that restoring the run can bring
            // back exactly these and never a row that had been removed on its own.
            taken.lapIds += selectIds(store, QStringLiteral("SELECT id FROM laps WHERE runId = ? AND removed = 0"), id,
                QStringLiteral("Could not fetch lap ids on run with id %1.").arg(id));
            taken.dataIds += selectIds(store, QStringLiteral("SELECT id FROM data WHERE runId = ? AND removed = 0"), id,
                QStringLiteral("Could not select channels with data on run with id %1.").arg(id));
        }
        // The ids must already be gathered at this point: once this update has flagged the rows,
        // the removed = 0 condition of the selects would no longer find them.
        SqliteStore::Query query = store.makeQuery(QStringLiteral("UPDATE runs SET removed = :removed WHERE id = :id"));
        query.bindValue(QStringLiteral(":removed"), removed);
        query.bindValue(QStringLiteral(":id"), id);
        query.setErrorText(
            QStringLiteral("Could not set removed to %1 on run with id %2.").arg(removed ? 1 : 0).arg(id));
        query.exec();
        if (!removed && !taken.lapIds.isEmpty()) {
            // The batch takes one value from each list per execution, so the run id is repeated
            // for every lap. Laps 4 and 5 of run 2 give the lists (4, 5) and (2, 2), executed as
            // (4, 2) and (5, 2). The runId condition keeps a remembered id from touching a lap of
            // another run.
            QVariantList runIds;
            for (int i = 0; i < taken.lapIds.size(); ++i)
                runIds.append(id);
            SqliteStore::Query restore
                = store.makeQuery(QStringLiteral("UPDATE laps SET removed = 0 WHERE id = ? AND runId = ?"));
            restore.addBindValue(toVariantList(taken.lapIds));
            restore.addBindValue(runIds);
            restore.setErrorText(QStringLiteral("Could not restore the laps of run with id %1.").arg(id));
            restore.execBatch();
        }
        if (!removed && !taken.dataIds.isEmpty()) {
            // A series whose channel is removed stays removed with its channel.
            QVariantList runIds;
            for (int i = 0; i < taken.dataIds.size(); ++i)
                runIds.append(id);
            SqliteStore::Query restore = store.makeQuery(
                QStringLiteral("UPDATE data SET removed = 0 WHERE id = ? AND runId = ? AND channelId IN (SELECT id "
                               "FROM channels WHERE removed = 0)"));
            restore.addBindValue(toVariantList(taken.dataIds));
            restore.addBindValue(runIds);
            restore.setErrorText(QStringLiteral("Could not restore the data of run with id %1.").arg(id));
            restore.execBatch();
        }
    });
    // Recorded only after the savepoint block has succeeded. A restore leaves an empty record, so
    // the same ids cannot be brought back a second time after a later removal of single rows.
    store.setRowsRemovedWithRun(id, removed ? taken : SqliteStore::RowsRemovedWithRun());
    setUpdatedOn(QDateTime::currentDateTimeUtc());
    if (m_data)
        m_data->removed = removed;
    if (removed) {
        // The laps the trigger flagged that have objects hear of it (they do not watch the run).
        for (int lapId : qAsConst(taken.lapIds)) {
            // Only laps that currently have an object are told; findLive looks them up without
            // creating objects for the rest, which would otherwise mean one object for every lap
            // of the run.
            JyxMonitorableObject* const live = store.getObjectCache().findLive(SqliteLap::s_objectType, lapId);
            if (JyxReference<SqliteLap> const lap{dynamic_cast<SqliteLap*>(live)})
                lap->runRemoved();
        }
        // The loop walks a set of its own, not the map. That matters because setRemoved can come
        // back through objectChanged and forgetDataMap while the loop is running; the next getData
        // call then simply loads the map again.
        for (JyxReference<Channel> const& channel : getChannelsWithDataWithRemoved()) {
            JyxReference<Data> const data = getData(channel, false);
            if (data)
                data->setRemoved(true);
        }
    } else {
        // The restored rows read their flag again; their observers hear of it.
        for (int dataId : qAsConst(taken.dataIds)) {
            JyxMonitorableObject* const live = store.getObjectCache().findLive(SqliteData::s_objectType, dataId);
            JyxReference<SqliteData> const data(dynamic_cast<SqliteData*>(live));
            // A series without loaded columns has no stale flag to correct and reads the restored
            // row when it is first asked.
            if (data && data->isDataLoaded()) {
                data->forgetData();
                data->callMonitors(QVariant());
            }
        }
        // Drops the distance channel along with the map, so that it is chosen again with the
        // restored series available.
        forgetDataMap();
    }
    // Comes last, when the row, the remembered ids and the held flag agree, so a monitor that
    // queries the run from its callback sees the finished state.
    callMonitors(fieldValue(Run::REMOVED));
}

// ---- Channel data -----------------------------------------------------------------------

void SqliteRun::ensureDataMap()
{
    if (m_dataMap)
        return;
    SqliteStore& store = this->store();
    // Removed series are included on purpose: getDataWithRemoved and
    // getChannelsWithDataWithRemoved need them, and the other accessors filter by the flag of the
    // object.
    SqliteStore::Query query = store.execCachedWithId(QStringLiteral("SELECT channelId, id FROM data WHERE runId = ?"),
        getId(), QStringLiteral("Could not select channels with data on run with id %1.").arg(getId()));
    QScopedPointer<QMap<int, int>> map(new QMap<int, int>);
    QList<QPair<int, int>> watches;
    while (query.next()) {
        int const channelId = query.value(0).toInt();
        int const dataId = query.value(1).toInt();
        // A later row for the same channel replaces the earlier one in the map, but the watch list
        // keeps both. Rows (3, 10) and (3, 11) leave 3 mapped to 11 and two pairs to watch, so
        // forgetDataMap must work from the list and not from the map to stop every watch.
        map->insert(channelId, dataId);
        watches.append(qMakePair(channelId, dataId));
    }
    query.finish();
    for (auto const& watch : qAsConst(watches)) {
        store.startMonitoring(this, SqliteChannel::s_objectType, watch.first);
        store.startMonitoring(this, SqliteData::s_objectType, watch.second);
    }
    m_dataMapWatches = watches;
    // Installed before the distance channel is chosen: the choice asks for the channels with data.
    m_dataMap.swap(map);
    try {
        // The base class makes the choice. The qualified call is essential: this class's own
        // getDistanceChannel would find the map installed and return the still empty
        // m_distanceChannel.
        m_distanceChannel = Run::getDistanceChannel();
    } catch (...) {
        // With the map left in place the next call would return early and take the missing
        // distance channel for the result. Forgetting it also stops the watches just started, so a
        // retry begins from nothing.
        forgetDataMap();
        throw;
    }
}

void SqliteRun::forgetDataMap()
{
    // Stop the watches of the load first: a run that loads its map again must not hear every
    // change once more per load.
    QList<QPair<int, int>> const watches = m_dataMapWatches;
    // The member is emptied before the first stop, so a nested call during the loop finds no
    // watches left to stop a second time.
    m_dataMapWatches.clear();
    for (auto const& watch : watches) {
        store().stopMonitoring(this, SqliteChannel::s_objectType, watch.first);
        store().stopMonitoring(this, SqliteData::s_objectType, watch.second);
    }
    // The map and the distance channel are released together because the channel was chosen from
    // this map, and only loading the map chooses one again.
    m_dataMap.reset();
    m_distanceChannel.clear();
}

JyxReference<Data> SqliteRun::getDataWithRemoved(JyxReference<Channel> const& channel)
{
    if (!channel)
        return JyxReference<Data>::null;
    ensureDataMap();
    // The key is the channel's id, so any object for that channel finds the series. A channel
    // without a row gives null, not an empty series.
    auto const found = m_dataMap->constFind(channel->getId());
    if (found == m_dataMap->constEnd())
        return JyxReference<Data>::null;
    return JyxReference<Data>(store().getObject<SqliteData>(found.value()));
}

JyxReference<Data> SqliteRun::getData(JyxReference<Channel> const& channel, bool compute)
{
    // The base class is asked first, and the stored row serves only when it returns null. The
    // removed filter below therefore applies to the stored row, not to what the base class
    // supplies.
    if (JyxReference<Data> const computed = Run::getData(channel, compute))
        return computed;
    JyxReference<Data> const data = getDataWithRemoved(channel);
    if (data && !data->isRemoved())
        return data;
    return JyxReference<Data>::null;
}

ChannelSet SqliteRun::getChannelsWithDataWithRemoved()
{
    ensureDataMap();
    ChannelSet channels;
    // The ids are copied out of the map before any channel object is fetched, so the loop does not
    // depend on the map surviving those calls.
    QList<int> const ids = m_dataMap->keys();
    for (int channelId : ids)
        channels.insert(JyxReference<Channel>(store().getObject<SqliteChannel>(channelId)));
    return channels;
}

ChannelSet SqliteRun::getChannelsWithData()
{
    ChannelSet channels;
    for (JyxReference<Channel> const& channel : getChannelsWithDataWithRemoved()) {
        JyxReference<Data> const data = getData(channel, false);
        // A channel counts only if its series can be had without computing it, is not removed and
        // holds something; a row with an empty series is left out here but appears in
        // getChannelsWithDataWithRemoved.
        if (data && !data->isRemoved() && !data->isEmpty())
            channels.insert(channel);
    }
    return channels;
}

JyxReference<Data> SqliteRun::newData(JyxReference<Channel> const& channel, bool computed)
{
    JyxReference<SqliteChannel> const row(channel);
    // Null both when no channel was given and when the channel is not one of this store's kind;
    // nothing is created or reported then.
    if (!row)
        return JyxReference<Data>::null;
    // The held map would not know the new row. Dropping it before the monitors are called means
    // that a listener asking for the channels reads the table again and finds the new series.
    forgetDataMap();
    JyxReference<SqliteData> const data = store().newDataObject(JyxReference<SqliteRun>(this), row, computed);
    callMonitors(QVariant(int(Run::DATA)));
    return JyxReference<Data>(data);
}

JyxReference<Channel> SqliteRun::getDistanceChannel()
{
    ensureDataMap();
    return m_distanceChannel;
}

void SqliteRun::resetDistanceChannel()
{
    // The whole map has to go, not just the channel: getDistanceChannel relies on ensureDataMap to
    // choose, and that returns at once while a map is held.
    forgetDataMap();
    callMonitors(QVariant());
}

// ---- Reactions --------------------------------------------------------------------------

void SqliteRun::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    // The kind of the changed object is found by casting, and each branch handles one kind. A
    // change without a number leaves n at 0, so it passes the n != 1 tests below and the removed
    // flag is looked at.
    JyxMonitorableObject* const changed = object.data();
    if (!changed)
        return;
    bool carriesNumber = false;
    int const n = changeNumber(value, &carriesNumber);
    if (Lap* const lap = dynamic_cast<Lap*>(changed)) {
        // A new colour affects neither the times nor the best lap, and it does not count as an
        // edit of the run.
        if (n == Lap::COLOR)
            return;
        setUpdatedOn(QDateTime::currentDateTimeUtc());
        bool const removed = lap->isRemoved();
        // The list holds only laps that are not removed, so it is discarded and read again on
        // demand. forgetLapIds also releases the held best lap, which may be the one removed. With
        // no list loaded there is nothing to correct.
        if (removed && m_lapIds) {
            forgetLapIds();
            callMonitors(fieldValue(Run::LAPS));
        }
        if (n == Lap::SPLIT_TIMES)
            clearLapStartTimeCache();
        // New split times can be judged against the held best lap alone. Hiding or removing a lap
        // may take away the best itself, so all laps are searched. Other changes only mark the
        // best as not current, which makes the next check do the full search.
        if (n == Lap::SPLIT_TIMES && !removed)
            checkBestLap(lap);
        else if (n == Lap::HIDDEN || removed)
            checkBestLap();
        else
            m_bestLapCurrent = false;
    } else if (Video* const video = dynamic_cast<Video*>(changed)) {
        if (n != 1 && video->isRemoved()) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
            forgetVideoIds();
        }
    } else if (Driver* const driver = dynamic_cast<Driver*>(changed)) {
        // A change without a number becomes 6, which matches neither 8 nor 9 below, so such a
        // change updates the run's time only through the removed branch.
        int const d = carriesNumber ? n : 6;
        if (n != 1 && driver->isRemoved()) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
            // The held id may no longer match the row, so the columns are dropped and read again
            // on demand. Monitors get an empty value because no single field is known to have
            // changed. The vehicle and track layout branches do the same.
            if (m_data && m_data->driverId >= 0) {
                forgetData();
                callMonitors(QVariant());
            }
        } else if (d == 8 || d == 9) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
        }
    } else if (Vehicle* const vehicle = dynamic_cast<Vehicle*>(changed)) {
        int const d = carriesNumber ? n : 6;
        if (n != 1 && vehicle->isRemoved()) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
            if (m_data && m_data->vehicleId >= 0) {
                forgetData();
                callMonitors(QVariant());
            }
        } else if (d == 10) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
        }
    } else if (TrackLayout* const layout = dynamic_cast<TrackLayout*>(changed)) {
        if (n != 1 && layout->isRemoved()) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
            if (m_data && m_data->trackLayoutId >= 0) {
                forgetData();
                callMonitors(QVariant());
            }
        }
    } else if (Channel* const channel = dynamic_cast<Channel*>(changed)) {
        // The removed channel may be the chosen distance channel, so the choice is dropped with
        // the map and made again on the next request.
        if (n != 1 && channel->isRemoved())
            forgetDataMap();
    } else if (Data* const data = dynamic_cast<Data*>(changed)) {
        // Done for every change of a series, before the removed test, since new values alone can
        // make the cached result outdated.
        resetRunTimeCache();
        if (n != 1 && data->isRemoved()) {
            setUpdatedOn(QDateTime::currentDateTimeUtc());
            forgetDataMap();
        }
    }
}

void SqliteRun::checkBestLap(Lap* changed)
{
    // Taken before the search, so a rollback that happens during it leaves an older count in
    // m_bestLapRollbacks and the next check searches again.
    int const rollbacks = store().getRollbackCount();
    // The short way compares a single pair and is valid only if another lap than the held best
    // changed, the held best is current and nothing was rolled back since. If the best lap itself
    // changed it may have become worse, and then every lap is a possible successor.
    if (changed && changed != m_bestLap.data() && m_bestLap && m_bestLapCurrent && m_bestLapRollbacks == rollbacks) {
        // The other laps are as they were when the held best was found, the first of its
        // equals: the changed lap takes its place when better, or equal and earlier (the list
        // runs in id order).
        JyxReference<Lap> const candidate(changed);
        if (candidate->isHidden() || isBetterBestLap(m_bestLap, candidate))
            return;
        // Neither lap is better here, so the lower id wins. With lap 5 held, an equal lap 8
        // changes nothing, while an equal lap 3 takes its place, which is what a full search in
        // list order would give.
        if (!isBetterBestLap(candidate, m_bestLap) && candidate->getId() > m_bestLap->getId())
            return;
        m_bestLap = candidate;
        callMonitors(QVariant());
        return;
    }
    JyxReference<Lap> const best = getBestLap(false);
    m_bestLapCurrent = true;
    m_bestLapRollbacks = rollbacks;
    if (best.data() == m_bestLap.data())
        return;
    // Finding a best lap when none was held is a first lookup, not a change, so monitors are not
    // called for it. Going from a held lap to another one, or to none, is reported.
    bool const held = !m_bestLap.isNull();
    m_bestLap = best;
    if (held)
        callMonitors(QVariant());
}

void SqliteRun::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    // The invalid value marks a change of unknown kind, which the other overload treats as
    // carrying no number.
    objectChanged(object, QVariant());
}

// ---- Laps -------------------------------------------------------------------------------

void SqliteRun::ensureLapIds()
{
    // m_lapIdsGrownAt is -1 for a list that came entirely from the table, and otherwise the
    // rollback count at the time addLaps last extended it. A list grown at count 4 is used as long
    // as the count is 4 and read again once it is 5.
    SqliteStore& store = this->store();
    if (m_lapIds) {
        // Ids added by newLaps stand for rows a rollback may have taken away since.
        if (m_lapIdsGrownAt < 0 || m_lapIdsGrownAt == store.getRollbackCount())
            return;
        forgetLapIds();
    }
    // Row order defines which lap is first and last and which ones exceed the limit. The unary
    // plus keeps SQLite from using an index on removed for this condition, leaving the choice of
    // index to runId.
    QList<int> ids = selectIds(store,
        QStringLiteral("SELECT id FROM laps WHERE runId = ? AND +removed = 0 ORDER BY ROWID ASC"), getId(),
        QStringLiteral("Could not fetch lap ids on run with id %1.").arg(getId()));
    if (ids.size() > MAX_LAPS) {
        // Fold the surplus into the last lap kept, all or nothing: a failure leaves every lap as
        // it was, in the file and in the laps' loaded columns.
        QList<JyxReference<SqliteLap>> touched;
        try {
            inSavepoint(store, QStringLiteral("SqliteRun::ensureLapIds"), [&] {
                // Summed in 64 bits and carried over as one additional split time, so the run's
                // total time survives the folding. With two laps too many, the ones at MAX_LAPS
                // and MAX_LAPS + 1 are added to the one at MAX_LAPS - 1.
                qint64 sum = 0;
                for (int i = MAX_LAPS; i < ids.size(); ++i) {
                    JyxReference<SqliteLap> const lap = store.getObject<SqliteLap>(ids.at(i));
                    // Noted before the lap is changed, so the handler below also reaches the lap
                    // whose own step failed.
                    touched.append(lap);
                    sum += lap->getLapTime();
                    lap->remove();
                }
                JyxReference<SqliteLap> const last = store.getObject<SqliteLap>(ids.at(MAX_LAPS - 1));
                touched.append(last);
                last->appendSplitTime(sum);
            });
        } catch (...) {
            for (JyxReference<SqliteLap> const& lap : qAsConst(touched))
                lap->forgetData();
            throw;
        }
        ids = ids.mid(0, MAX_LAPS);
    }
    // Watching starts only after the folding, so the removals and the added split time do not come
    // back to objectChanged through these watches while the list is still being built.
    for (int id : qAsConst(ids))
        store.startMonitoring(this, SqliteLap::s_objectType, id);
    m_lapIds.reset(new QList<int>(ids));
}

void SqliteRun::forgetLapIds()
{
    if (!m_lapIds)
        return;
    // Needs the list that is about to be released: the ids in it are the ones being watched,
    // whether they were read by ensureLapIds or added by addLaps.
    store().stopMonitoring(this, SqliteLap::s_objectType, *m_lapIds);
    m_lapIds.reset();
    // Back to the mark for a list read from the table. A leftover count would make the next list
    // look grown and have it read again after an unrelated rollback.
    m_lapIdsGrownAt = -1;
    m_bestLap.clear();
}

LapList SqliteRun::getLaps()
{
    ensureLapIds();
    SqliteStore& store = this->store();
    LapList laps;
    laps.reserve(m_lapIds->size());
    // Plain pointers are enough because laps holds a reference to each of these objects until
    // after the rows have been loaded.
    QList<SqliteLap*> unloaded;
    for (int id : qAsConst(*m_lapIds)) {
        JyxReference<SqliteLap> const lap = store.getObject<SqliteLap>(id);
        if (!lap->isDataLoaded())
            unloaded.append(lap.data());
        laps.append(JyxReference<Lap>(lap));
    }
    // The laps of a long run, read for the first time or again once the store let go of them,
    // are most often asked for their times next: their rows are read together.
    if (unloaded.size() >= LOAD_LAPS_TOGETHER)
        SqliteLap::loadColumns(store, getId(), unloaded);
    return laps;
}

// Without split times each new lap starts with an empty list of them.
LapList SqliteRun::newLaps(int count)
{
    return addLaps(count, nullptr);
}

// Creates one lap for each inner list, in the given order; when the limit is reached, the lists at
// the end are left unused.
LapList SqliteRun::newLapsWithSplitTimes(QList<QList<qint64>> const& splitTimes)
{
    return addLaps(splitTimes.size(), &splitTimes);
}

LapList SqliteRun::addLaps(int count, QList<QList<qint64>> const* splitTimes)
{
    SqliteStore& store = this->store();
    QString const name = QStringLiteral("SqliteRun::newLaps");
    // Name and token together identify this transaction, so the begin, commit and rollback calls
    // must all receive the same pair.
    long long const token = QDateTime::currentMSecsSinceEpoch();
    store.beginTransaction(name, token);
    LapList laps;
    try {
        // Counting may load the list and fold surplus laps, and that work belongs to this
        // transaction too.
        int const existing = getLapCount();
        int const room = MAX_LAPS - existing;
        // With MAX_LAPS - 2 laps present and 5 requested, room and number are both 2: the call
        // creates what fits and logs a warning instead of failing.
        int const number = qMin(count, room);
        // Added in 64 bits, because a very large count plus the existing laps could overflow an
        // int and hide that the limit is exceeded.
        if (qint64(count) + existing > MAX_LAPS)
            qWarning("Cannot create more than %d laps. Creating only %d.", MAX_LAPS, number);
        // Reached when the run is full and also when count is 0 or negative. The open transaction
        // has to be ended before returning, and monitors are not called since no lap was added.
        if (number < 1) {
            store.rollback(name, token);
            return LapList();
        }
        JyxReference<SqliteRun> const self(this);
        for (int i = 0; i < number; ++i)
            laps.append(JyxReference<Lap>(store.newLapObject(self, splitTimes ? splitTimes->at(i) : QList<qint64>())));
        // Stamped before the commit, so the new laps and the update time are kept or undone
        // together.
        setUpdatedOn(QDateTime::currentDateTimeUtc());
        store.commit(name, token);
    } catch (...) {
        store.rollback(name, token);
        throw;
    }
    // The new rows come last in row order, so the loaded list grows by them instead of being
    // read again: a lap added to a long run costs no more than one added to a short one.
    if (m_lapIds) {
        for (JyxReference<Lap> const& lap : qAsConst(laps)) {
            int const id = JyxReference<SqliteLap>(lap)->getId();
            m_lapIds->append(id);
            store.startMonitoring(this, SqliteLap::s_objectType, id);
        }
        m_lapIdsGrownAt = store.getRollbackCount();
    }
    // A new lap may beat the held best, but no search is done here: the next checkBestLap does not
    // trust the held one and looks at all laps.
    m_bestLapCurrent = false;
    callMonitors(fieldValue(Run::LAPS));
    return laps;
}

int SqliteRun::getLapCount()
{
    ensureLapIds();
    return m_lapIds->size();
}

JyxReference<Lap> SqliteRun::getFirstLap()
{
    return getLapAt(0);
}

JyxReference<Lap> SqliteRun::getLastLap()
{
    // A run without laps asks for index -1, which getLapAt answers with null.
    return getLapAt(getLapCount() - 1);
}

JyxReference<Lap> SqliteRun::getLapAt(int index)
{
    ensureLapIds();
    if (index < 0 || index >= m_lapIds->size())
        return JyxReference<Lap>::null;
    return JyxReference<Lap>(store().getObject<SqliteLap>(m_lapIds->at(index)));
}

// ---- Tags -------------------------------------------------------------------------------

namespace {
// getTags and setTags take the table and key column from here, while addTag spells out its own
// INSERT; a change of the table has to be made in both places.
TagTable const s_tagTable{QStringLiteral("runTags"), QStringLiteral("runId"),
    QStringLiteral("Could not get tags on run with id %1."), QStringLiteral("Could not clear tags on run with id %1."),
    QStringLiteral("Could not set tags on run with id %1."), QStringLiteral("SqliteRun::setTags")};
} // namespace

QSet<QString> SqliteRun::getTags()
{
    // A null pointer means not read yet, whereas an empty set means read and without tags, so a
    // run that has no tags is not queried again.
    if (!m_tags)
        m_tags.reset(new QSet<QString>(readTags(store(), s_tagTable, getId())));
    return *m_tags;
}

void SqliteRun::setTags(QSet<QString> const& tags)
{
    if (m_tags && *m_tags == tags)
        return;
    // The table is changed first and the held set afterwards, so if replacing fails the held tags
    // still describe what is stored.
    replaceTags(store(), s_tagTable, getId(), tags);
    setUpdatedOn(QDateTime::currentDateTimeUtc());
    m_tags.reset(new QSet<QString>(tags));
    callMonitors(fieldValue(Run::TAGS));
}

void SqliteRun::addTag(QString const& tag)
{
    if (m_tags && m_tags->contains(tag))
        return;
    SqliteStore::Query query
        = store().makeCachedQuery(QStringLiteral("INSERT INTO runTags (runId, tag) VALUES (:runId, :tag)"));
    query.bindValue(QStringLiteral(":runId"), getId());
    query.bindValue(QStringLiteral(":tag"), tag);
    query.setErrorText(QStringLiteral("Could not add tag '%1' to run with id %2.").arg(tag).arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTimeUtc());
    // Only a set that is already loaded is extended. Creating one here with just this tag would
    // make getTags take it for the complete set and never read the others.
    if (m_tags)
        m_tags->insert(tag);
    callMonitors(fieldValue(Run::TAGS));
}

// ---- Videos -----------------------------------------------------------------------------

void SqliteRun::ensureVideoIds()
{
    // An empty list counts as loaded as well, so a run without videos is queried once and not on
    // every call.
    if (m_videoIds)
        return;
    QList<int> const ids = selectIds(store(),
        QStringLiteral("SELECT id FROM videos WHERE runId = ? AND +removed = 0 ORDER BY ROWID ASC"), getId(),
        QStringLiteral("Could not fetch video ids on run with id %1.").arg(getId()));
    for (int id : ids)
        store().startMonitoring(this, SqliteVideo::s_objectType, id);
    m_videoIds.reset(new QList<int>(ids));
}

void SqliteRun::forgetVideoIds()
{
    if (!m_videoIds)
        return;
    // Must come before the reset, as the list is the only record of which videos are being
    // watched.
    store().stopMonitoring(this, SqliteVideo::s_objectType, *m_videoIds);
    m_videoIds.reset();
}

VideoMultiMap SqliteRun::getVideos()
{
    ensureVideoIds();
    VideoMultiMap videos;
    for (int id : qAsConst(*m_videoIds)) {
        // The objects are fetched anew for each call and only their ids are held, so angle and
        // quality are filed as they are now, not as they were when the list was read.
        JyxReference<Video> const video(store().getObject<SqliteVideo>(id));
        videos.insert(video->getAngle(), video->getQuality(), video);
    }
    return videos;
}

JyxReference<Video> SqliteRun::newVideo()
{
    JyxReference<SqliteVideo> const video = store().newVideoObject(JyxReference<Run>(this));
    // The held list lacks the new video. It is dropped instead of extended, so it needs no
    // rollback check like the lap list, and it is dropped before the monitors are called so that a
    // listener asking for the videos finds the new one.
    forgetVideoIds();
    setUpdatedOn(QDateTime::currentDateTimeUtc());
    callMonitors(fieldValue(Run::VIDEOS));
    return JyxReference<Video>(video);
}

