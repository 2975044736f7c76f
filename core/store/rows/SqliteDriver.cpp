/*
 * Reads and writes a row of the drivers table through the store's prepared statements. The getters
 * go through ensureData. The setters skip a value known to be unchanged, bind an UPDATE for their
 * own column and hand it to finishWrite with a field constant and a lambda that brings the loaded
 * copy up to date. writeToStream and readFromStream carry the same values through a package
 * record, the reading side by way of the setters, so an imported record is stored like an edit.
 */
#include "store/rows/SqliteDriver.h"

#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TextUtilities.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteRun.h"

using SqliteRows::cutName;
using SqliteRows::DriverData;

void SqliteDriver::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve driver with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT removed, name, icon FROM drivers WHERE id=?"), getId(), errorText);
    // Stands before the first next(), so its scope covers the throw below as well as the normal
    // return.
    SqliteRows::QueryFinisher const finisher{query};
    if (!query.next())
        getStore().throwError(errorText);
    // Filled apart from m_data and swapped in last: if reading a column throws, m_data stays null
    // and the next getter reads the row again.
    QScopedPointer<DriverData> data(new DriverData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    // Cut on loading too, because setName compares the loaded name with a cut one.
    data->name = cutName(query.value(QStringLiteral("name")).toString());
    data->icon = query.value(QStringLiteral("icon")).toString();
    m_data.swap(data);
}

void SqliteDriver::setRemoved(bool removed)
{
    // isRemoved loads the row first, so a missing row throws here before anything is written.
    if (isRemoved() == removed)
        return;
    // Removing fires the schema's trigger that clears the driver from every run naming it;
    // restoring does not give it back.
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE drivers SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set removed to %1 on driver with id %2.").arg(int(removed)).arg(getId()));
    finishWrite(query, Driver::REMOVED, [&](DriverData& data) { data.removed = removed; });
}

bool SqliteDriver::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

QString SqliteDriver::getName()
{
    ensureData();
    return m_data->name;
}

void SqliteDriver::setName(QString const& name)
{
    QString const cut = cutName(name);
    // While nothing is loaded there is no value to compare with, and the name is written without a
    // read, even if it is the stored one.
    if (m_data && m_data->name == cut)
        return;
    SqliteStore::Query query = getStore().makeCachedQuery(
        QStringLiteral("UPDATE drivers SET name = :name, normalizedName = :normalizedName WHERE id = :id"));
    query.bindValue(QStringLiteral(":name"), cut);
    // Made from the cut name and written in the same statement, so the two columns cannot drift
    // apart.
    query.bindValue(QStringLiteral(":normalizedName"), normalize(cut));
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set name on driver with id %1 to '%2'.").arg(getId()).arg(cut));
    finishWrite(query, Driver::NAME, [&](DriverData& data) { data.name = cut; });
}

QString SqliteDriver::getIcon()
{
    ensureData();
    return m_data->icon;
}

void SqliteDriver::setIcon(QString const& icon)
{
    // Compared and stored as given; unlike the name, the icon is not cut.
    if (m_data && m_data->icon == icon)
        return;
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE drivers SET icon = :icon WHERE id = :id"));
    query.bindValue(QStringLiteral(":icon"), icon);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set icon on driver with id %1 to '%2'.").arg(getId()).arg(icon));
    finishWrite(query, Driver::ICON, [&](DriverData& data) { data.icon = icon; });
}

QList<JyxReference<Run>> SqliteDriver::getRunsSharedWith()
{
    // One joined statement per call, nothing kept: shares made later, and shares the removal
    // triggers marked (which tell no object), are seen at once.
    SqliteStore::Query query = getStore().execWithId(
        QStringLiteral("SELECT runDriverShares.runId FROM runDriverShares, shares WHERE runDriverShares.driverId = ? "
                       "AND shares.id = runDriverShares.shareId AND shares.removed = 0 ORDER BY runDriverShares.shareId"),
        getId(), QStringLiteral("Could not retrieve shares for driver with id %1").arg(getId()));
    // Follows the order of the share ids and stays empty when no share is live. The statement has
    // no DISTINCT, so a run joined through two live shares would stand here twice.
    QList<JyxReference<Run>> runs;
    while (query.next())
        runs.append(getStore().getObject<SqliteRun>(SqliteStore::parseInt(query.value(0))));
    return runs;
}

void SqliteDriver::writeToStream(JyxDataStream& stream)
{
    // The order of the fields is the format: readFromStream takes them back in this order, after
    // the id.
    stream << qint32(getId()) << getName() << getIcon() << SqliteStore::formatDateTime(getCreatedOn())
           << SqliteStore::formatDateTime(getUpdatedOn());
}

bool SqliteDriver::readFromStream(QDataStream& stream, ExportablePackage&, int version)
{
    using SqliteRows::readChecked;
    // Each setter writes to the row before the next field is read.
    setName(readChecked<QString>(stream, recordName()));
    setIcon(readChecked<QString>(stream, recordName()));
    // A record of version 14 or lower is read only as far as the icon, and the row keeps the time
    // stamps it has after the setters.
    if (version >= 15) {
        setCreatedOn(SqliteStore::parseDateTime(readChecked<QVariant>(stream, recordName())));
        // Last, so that the record's time replaces the one the setters stamped.
        setUpdatedOn(SqliteStore::parseDateTime(readChecked<QVariant>(stream, recordName())));
    }
    return true;
}
