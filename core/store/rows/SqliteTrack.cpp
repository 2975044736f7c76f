/*
 * Holds a row of tracks in memory, writes its columns back one at a time and carries a removal
 * over to the layouts below. Getters call ensureData, which reads the row through loadRow; the
 * column setters return on an equal loaded value, run one cached statement and pass finishWrite a
 * lambda that puts the value into the cache. setRemoved instead runs its statements in one
 * savepoint and leaves the list of affected layouts with the store. Package records are written
 * and read field by field, and reading goes through the same setters, so the order of steps there
 * matters.
 */
#include "store/rows/SqliteTrack.h"

#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TextUtilities.h"
#include "store/engine/Savepoint.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteTrackLayout.h"

using SqliteRows::cutName;
using SqliteRows::TrackData;

// loadRow reads by offset from its first column: removed at 0, country at 4. A column added here
// needs its line at the same place there.
QString const SqliteTrack::COLUMNS = QStringLiteral("removed, name, official, location, country");

void SqliteTrack::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve track with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT %1 FROM tracks WHERE id = ?").arg(COLUMNS), getId(), errorText);
    // Set up before the row check, so that it also goes out of scope when the missing row throws.
    SqliteRows::QueryFinisher const finisher{query};
    if (!query.next())
        getStore().throwError(errorText);
    loadRow(query, 0);
}

void SqliteTrack::loadRow(SqliteStore::Query& query, int first) const
{
    // Loaded values win over the query's row, so a list read leaves an object already in use as it
    // is.
    if (m_data)
        return;
    // By position, in the order of COLUMNS: a look-up by name builds the query's record each time.
    QScopedPointer<TrackData> data(new TrackData);
    data->removed = query.value(first).toBool();
    data->name = cutName(query.value(first + 1).toString());
    data->official = query.value(first + 2).toBool();
    data->location = SqliteStore::parseLocation2D(query.value(first + 3));
    data->country = query.value(first + 4).toInt();
    m_data.swap(data);
}

// ---- Removal ----------------------------------------------------------------------------

void SqliteTrack::setRemoved(bool removed)
{
    // isRemoved loads the row, which is why m_data can be used further down without a check.
    if (isRemoved() == removed)
        return;
    SqliteStore& store = getStore();
    int const id = getId();
    // Ids the store keeps from an earlier removal; a restore works from this list alone and a
    // removal adds to it.
    QList<int> layoutIds = store.getLayoutsRemovedWithTrack(id);
    inSavepoint(store, QStringLiteral("SqliteTrack::setRemoved"), [&] {
        // Has to run before the update: once the trigger has marked the layouts, the query for
        // removed = 0 finds none. With layouts 4, 5 and 6, of which 5 is already removed, the list
        // gains 4 and 6, and a later restore leaves 5 removed.
        if (removed) {
            // The layouts this removal is about to mark (the trigger marks every layout).
            SqliteStore::Query live = store.execWithId(
                QStringLiteral("SELECT id FROM trackLayouts WHERE trackId = ? AND removed = 0"), id,
                QStringLiteral("Could not get layouts of track with id %1.").arg(id));
            while (live.next())
                layoutIds.append(live.value(0).toInt());
        }
        SqliteStore::Query query = store.makeQuery(QStringLiteral("UPDATE tracks SET removed = :removed WHERE id = :id"));
        query.bindValue(QStringLiteral(":removed"), removed);
        query.bindValue(QStringLiteral(":id"), id);
        query.setErrorText(QStringLiteral("Could not set removed to %1 on track with id %2").arg(int(removed)).arg(id));
        query.exec();
        query.finish();
        // Restoring brings back the layouts the removal took; those removed on their own stay.
        if (!removed && !layoutIds.isEmpty()) {
            // execBatch runs the statement once per list position, so both lists need the same
            // length and the track id is repeated for each layout. The trackId condition keeps out
            // a layout that has moved to another track since the removal.
            QVariantList ids;
            QVariantList trackIds;
            for (int const layoutId : qAsConst(layoutIds)) {
                ids.append(layoutId);
                trackIds.append(id);
            }
            SqliteStore::Query restore = store.makeQuery(
                QStringLiteral("UPDATE trackLayouts SET removed = 0 WHERE id = ? AND trackId = ? AND removed != 0"));
            restore.addBindValue(ids);
            restore.addBindValue(trackIds);
            restore.setErrorText(QStringLiteral("Could not restore the layouts of track with id %1.").arg(id));
            restore.execBatch();
        }
    });
    // Outside the savepoint: an exception from the statements skips these lines, and list, time
    // stamp and cached flag stay as they were. A restore stores an empty list, so the next removal
    // starts afresh.
    store.setLayoutsRemovedWithTrack(id, removed ? layoutIds : QList<int>());
    setUpdatedOn(QDateTime::currentDateTime());
    m_data->removed = removed;
    callMonitors(QVariant::fromValue(Track::REMOVED));
}

bool SqliteTrack::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

// ---- Layouts ----------------------------------------------------------------------------

QList<JyxReference<TrackLayout>> SqliteTrack::getLayouts()
{
    // The statement has no ORDER BY, so callers get no promised order.
    SqliteStore::Query query = execWithId(QStringLiteral("SELECT id FROM trackLayouts WHERE trackId = ?"));
    QList<JyxReference<TrackLayout>> layouts;
    while (query.next()) {
        int const id = query.value(QStringLiteral("id")).toInt();
        if (id >= 0)
            layouts.append(JyxReference<TrackLayout>(getStore().getObject<SqliteTrackLayout>(id)));
    }
    return layouts;
}

JyxReference<TrackLayout> SqliteTrack::newTrackLayout()
{
    JyxReference<SqliteTrackLayout> const layout
        = getStore().newTrackLayoutObject(JyxReference<SqliteTrack>(this));
    return layout ? JyxReference<TrackLayout>(layout) : JyxReference<TrackLayout>::null;
}

// ---- Columns ----------------------------------------------------------------------------

Location2D SqliteTrack::getLocation()
{
    ensureData();
    return m_data->location;
}

void SqliteTrack::setLocation(Location2D const& location)
{
    // Exact comparison: a NaN coordinate is never equal, so it is written every time.
    if (m_data && m_data->location.latitude == location.latitude
        && m_data->location.longitude == location.longitude)
        return;
    QVariant const blob = SqliteStore::formatLocation2D(location);
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE tracks SET location = :location WHERE id = :id"));
    query.bindValue(QStringLiteral(":location"), blob);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(
        QStringLiteral("Could not set location on track with id %1 to %2.").arg(getId()).arg(blob.toString()));
    finishWrite(query, Track::LOCATION, [&](TrackData& data) { data.location = location; });
}

QString SqliteTrack::getName()
{
    ensureData();
    return m_data->name;
}

void SqliteTrack::setName(QString const& name)
{
    QString const cut = cutName(name);
    if (m_data && m_data->name == cut)
        return;
    SqliteStore::Query query = getStore().makeCachedQuery(
        QStringLiteral("UPDATE tracks SET name = :name, normalizedName = :normalizedName WHERE id = :id"));
    query.bindValue(QStringLiteral(":name"), cut);
    // Made from the cut name, so both columns describe the same text.
    query.bindValue(QStringLiteral(":normalizedName"), normalize(cut));
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set name on track with id %1 to '%2'.").arg(getId()).arg(cut));
    finishWrite(query, Track::NAME, [&](TrackData& data) { data.name = cut; });
}

bool SqliteTrack::isOfficial()
{
    ensureData();
    return m_data->official;
}

void SqliteTrack::setOfficial(bool official)
{
    if (m_data && m_data->official == official)
        return;
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE tracks SET official = ? WHERE id = ?"));
    query.addBindValue(official);
    query.addBindValue(getId());
    query.setErrorText(
        QStringLiteral("Could not set official on track with id %1 to %2.").arg(getId()).arg(int(official)));
    finishWrite(query, Track::OFFICIAL, [&](TrackData& data) { data.official = official; });
}

QLocale::Country SqliteTrack::getCountry()
{
    ensureData();
    return static_cast<QLocale::Country>(m_data->country);
}

void SqliteTrack::setCountry(QLocale::Country const& country)
{
    // Row and cache hold the enum's number; the package record uses formatCountry and parseCountry
    // instead.
    int const number = int(country);
    if (m_data && m_data->country == number)
        return;
    SqliteStore::Query query = getStore().makeCachedQuery(QStringLiteral("UPDATE tracks SET country = ? WHERE id = ?"));
    query.addBindValue(number);
    query.addBindValue(getId());
    query.setErrorText(QStringLiteral("Could not set country on track with id %1 to %2.").arg(getId()).arg(number));
    finishWrite(query, Track::COUNTRY, [&](TrackData& data) { data.country = number; });
}

// ---- Package record ---------------------------------------------------------------------

void SqliteTrack::writeToStream(JyxDataStream& stream)
{
    // The order after the id is the one the version 23 branch of readFromStream takes; a change
    // here needs the same change there and a new version.
    stream << qint32(getId()) << getName() << SqliteStore::formatDateTime(getCreatedOn())
           << SqliteStore::formatDateTime(getUpdatedOn()) << isOfficial() << getLocation()
           << SqliteStore::formatCountry(getCountry());
}

bool SqliteTrack::readFromStream(QDataStream& stream, ExportablePackage& package, int version)
{
    using SqliteRows::readChecked;
    // Kept aside until the end, because the setters stamp the current time.
    QDateTime updatedOn;
    QLocale::Country country = QLocale::AnyCountry;
    if (version >= 23) {
        setName(readChecked<QString>(stream, recordName()));
        setCreatedOn(SqliteStore::parseDateTime(readChecked<QVariant>(stream, recordName())));
        updatedOn = SqliteStore::parseDateTime(readChecked<QVariant>(stream, recordName()));
        setOfficial(readChecked<bool>(stream, recordName()));
        setLocation(readChecked<Location2D>(stream, recordName()));
        country = SqliteStore::parseCountry(readChecked<QVariant>(stream, recordName()));
    } else {
        // Older files hold a layout record in place of the track's: the layout reads it, and the
        // track takes its name, flag, time stamps and first split point.
        JyxReference<TrackLayout> const layout = newTrackLayout();
        if (!layout)
            throw DataException(QStringLiteral("The track record could not be read into a track layout."));
        layout->readFromStream(stream, package, version);
        SqliteRows::checkRecord(stream, recordName());
        setName(layout->getName());
        setOfficial(layout->isOfficial());
        setCreatedOn(layout->getCreatedOn());
        updatedOn = layout->getUpdatedOn();
        LocationList const splitPoints = layout->getSplitPoints();
        // A layout without split points puts the track at 0, 0.
        setLocation(splitPoints.isEmpty() ? Location2D(0.0, 0.0) : splitPoints.first());
        // Versions 21 and 22 carry the country after the layout record; version 20 and older have
        // none and the track gets AnyCountry.
        if (version >= 21)
            country = SqliteStore::parseCountry(readChecked<QVariant>(stream, recordName()));
    }
    setCountry(country);
    // Last of the writes, so that the recorded time replaces the stamps of the setters above.
    setUpdatedOn(updatedOn);
    SqliteRows::checkRecord(stream, recordName());
    return true;
}
