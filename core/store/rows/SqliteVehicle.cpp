/*
 * Reads and writes one row of the vehicles table, together with the rows of the setups table that
 * carry its id. The removal flag, the name and the current setup are loaded together when first
 * needed and kept in m_data; named setups are not kept and are queried at each call. Setters of
 * the loaded columns pass finishWrite a bound UPDATE and a function that puts the same value into
 * the loaded data, while the writers of named setups stamp updatedOn and call the monitors
 * themselves. The package record holds only the id, the name and the two times.
 */
#include "store/rows/SqliteVehicle.h"

#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TextUtilities.h"
#include "store/engine/Savepoint.h"
#include "store/rows/RowRecords.h"

using SqliteRows::cutName;
using SqliteRows::VehicleData;

void SqliteVehicle::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve vehicle with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT removed, name, currentSetup FROM vehicles WHERE id = ?"), getId(), errorText);
    // Declared after the query, so it is destroyed first on every way out, including the throw
    // below.
    SqliteRows::QueryFinisher const finisher{query};
    if (!query.next())
        getStore().throwError(errorText);
    // Filled apart and swapped in only when complete: if a conversion throws, m_data stays null
    // and the next read starts again.
    QScopedPointer<VehicleData> data(new VehicleData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    // Cut on reading too, so that setName compares two names cut by the same rule.
    data->name = cutName(query.value(QStringLiteral("name")).toString());
    data->currentSetup = SqliteStore::parseSetup(query.value(QStringLiteral("currentSetup")));
    m_data.swap(data);
}

void SqliteVehicle::setRemoved(bool removed)
{
    // isRemoved loads the row, so unlike the other setters this one always compares with the
    // stored value, and a missing row fails here before the UPDATE.
    if (isRemoved() == removed)
        return;
    // Removing fires the schema's trigger that clears the vehicle from every run naming it;
    // restoring does not give it back. Named setups stay until the row is purged.
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE vehicles SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(
        QStringLiteral("Could not set removed to %1 on vehicle with id %2.").arg(int(removed)).arg(getId()));
    finishWrite(query, Vehicle::REMOVED, [&](VehicleData& data) { data.removed = removed; });
}

bool SqliteVehicle::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

QString SqliteVehicle::getName()
{
    ensureData();
    return m_data->name;
}

void SqliteVehicle::setName(QString const& name)
{
    QString const cut = cutName(name);
    // Nothing is loaded just to compare: without loaded data the UPDATE runs even for an equal
    // name.
    if (m_data && m_data->name == cut)
        return;
    // Both columns change in one statement because findUniqueName searches normalizedName, which
    // must keep matching name.
    SqliteStore::Query query = getStore().makeCachedQuery(
        QStringLiteral("UPDATE vehicles SET name = :name, normalizedName = :normalizedName WHERE id = :id"));
    query.bindValue(QStringLiteral(":name"), cut);
    query.bindValue(QStringLiteral(":normalizedName"), normalize(cut));
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set name %1 on vehicle with id %2.").arg(cut).arg(getId()));
    finishWrite(query, Vehicle::NAME, [&](VehicleData& data) { data.name = cut; });
}

QMap<QString, QString> SqliteVehicle::getCurrentSetup()
{
    ensureData();
    return m_data->currentSetup;
}

void SqliteVehicle::setCurrentSetup(QMap<QString, QString> const& setup)
{
    if (m_data && m_data->currentSetup == setup)
        return;
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE vehicles SET currentSetup = :setup WHERE id = :id"));
    query.bindValue(QStringLiteral(":setup"), SqliteStore::formatSetup(setup));
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set current setup on vehicle with id %1.").arg(getId()));
    finishWrite(query, Vehicle::CURRENT_SETUP, [&](VehicleData& data) { data.currentSetup = setup; });
}

// ---- Named setups -----------------------------------------------------------------------

QMap<QString, QMap<QString, QString>> SqliteVehicle::getSetups()
{
    SqliteStore::Query query
        = getStore().execWithId(QStringLiteral("SELECT name, setup FROM setups WHERE vehicleId = ?"), getId(),
            QStringLiteral("Could not get setups for vehicle with id %1.").arg(getId()));
    // Stays empty when the vehicle has no named setups. The result is a copy, so changes to it
    // reach the table only through setSetups or addSetup.
    QMap<QString, QMap<QString, QString>> setups;
    while (query.next())
        setups.insert(query.value(0).toString(), SqliteStore::parseSetup(query.value(1)));
    return setups;
}

bool SqliteVehicle::hasSetup(QString const& name)
{
    QString const errorText
        = QStringLiteral("Something went wrong getting a setup for vehicle %1 with name %2.").arg(getId()).arg(name);
    SqliteStore::Query query = getStore().makeQuery(
        QStringLiteral("SELECT COUNT(*) FROM setups WHERE vehicleId = :vehicleId AND name = :name"));
    query.bindValue(QStringLiteral(":vehicleId"), getId());
    query.bindValue(QStringLiteral(":name"), name);
    query.setErrorText(errorText);
    query.exec();
    // COUNT(*) gives one row even when nothing matches, so a missing row means a failure and not
    // an absent setup.
    if (!query.next())
        getStore().throwError(errorText);
    return query.value(0).toLongLong() != 0;
}

void SqliteVehicle::setSetups(QMap<QString, QMap<QString, QString>> const& setups)
{
    // Parallel lists for execBatch: entry i of each makes row i, so they must stay equally long.
    // For vehicle 7 with setups "dry" and "wet", the ids are 7, 7 and the names "dry", "wet".
    QVariantList vehicleIds;
    QVariantList names;
    QVariantList blobs;
    for (auto it = setups.constBegin(); it != setups.constEnd(); ++it) {
        vehicleIds.append(getId());
        names.append(it.key());
        blobs.append(SqliteStore::formatSetup(it.value()));
    }
    SqliteStore& store = getStore();
    // The delete and the insert belong to one savepoint, so that a failed insert does not cost the
    // vehicle its former setups.
    inSavepoint(store, QStringLiteral("SqliteVehicle::setSetups"), [&] {
        store.execWithId(QStringLiteral("DELETE FROM setups WHERE vehicleId = ?"), getId(),
            QStringLiteral("Could not delete setups on vehicle with id %1.").arg(getId()));
        // Leaves only the lambda. An empty map therefore clears the setups and is still stamped
        // and announced below.
        if (vehicleIds.isEmpty())
            return;
        SqliteStore::Query insert = store.makeQuery(
            QStringLiteral("INSERT INTO setups (vehicleId, name, setup) VALUES (:vehicleId, :name, :setup)"));
        insert.bindValue(QStringLiteral(":vehicleId"), vehicleIds);
        insert.bindValue(QStringLiteral(":name"), names);
        insert.bindValue(QStringLiteral(":setup"), blobs);
        insert.setErrorText(QStringLiteral("Could not insert setups on vehicle with id %1.").arg(getId()));
        insert.execBatch();
    });
    // Reached only when the savepoint block did not throw, so monitors that read the setups find
    // the new rows.
    setUpdatedOn(QDateTime::currentDateTime());
    callMonitors(QVariant(int(Vehicle::SETUPS)));
}

void SqliteVehicle::addSetup(QString const& name, QMap<QString, QString> const& setup)
{
    // The table replaces a setup of the same name (UNIQUE ... ON CONFLICT REPLACE).
    SqliteStore::Query query = getStore().makeQuery(
        QStringLiteral("INSERT INTO setups (vehicleId, name, setup) VALUES (:vehicleId, :name, :setup)"));
    query.bindValue(QStringLiteral(":vehicleId"), getId());
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":setup"), SqliteStore::formatSetup(setup));
    query.setErrorText(QStringLiteral("Could not add setup %1 on vehicle with id %2").arg(name).arg(getId()));
    query.exec();
    // Releases the statement before the time stamp is written and monitors run code of their own.
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    callMonitors(QVariant(int(Vehicle::SETUPS)));
}

// Tries the name itself, then the pattern with 2, 3 and so on. With "Kart" and "Kart (%1)", if
// "Kart" and "Kart (2)" are taken, the result is "Kart (3)". The pattern must contain %1, since
// otherwise the candidate stays the same from 2 on and the loop cannot get past a taken one.
QString SqliteVehicle::findUniqueName(QString const& name, QString const& pattern)
{
    for (int i = 1;; ++i) {
        QString const candidate = i == 1 ? name : QString(pattern).replace(QStringLiteral("%1"), QString::number(i));
        QString const errorText = QStringLiteral("Failed during finding vehicle with name '%1'.").arg(candidate);
        // The removal flag is not asked for, so a removed vehicle still occupies its name until
        // its row is gone.
        SqliteStore::Query query = getStore().makeQuery(QStringLiteral("SELECT COUNT(*) FROM vehicles WHERE normalizedName = ?"));
        query.addBindValue(normalize(candidate));
        query.setErrorText(errorText);
        query.exec();
        if (!query.next())
            getStore().throwError(errorText);
        if (query.value(0).toLongLong() == 0)
            return candidate;
    }
}

// ---- Package record ---------------------------------------------------------------------

void SqliteVehicle::writeToStream(JyxDataStream& stream)
{
    // The order is the record's format. readFromStream begins at the name, so its caller must
    // already have consumed the id.
    stream << qint32(getId()) << getName() << SqliteStore::formatDateTime(getCreatedOn())
           << SqliteStore::formatDateTime(getUpdatedOn());
}

bool SqliteVehicle::readFromStream(QDataStream& stream, ExportablePackage&, int version)
{
    using SqliteRows::readChecked;
    setName(readChecked<QString>(stream, recordName()));
    // A version 14 record ends after the name for this reader, and the vehicle keeps the times it
    // has; from 15 on, both times follow, creation first.
    if (version >= 15) {
        setCreatedOn(SqliteStore::parseDateTime(readChecked<QVariant>(stream, recordName())));
        // Last, so that the record's time replaces the one setName stamped.
        setUpdatedOn(SqliteStore::parseDateTime(readChecked<QVariant>(stream, recordName())));
    }
    return true;
}
