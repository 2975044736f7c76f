/*
 * Maps a row of trackLayouts to values in memory and keeps them in step with the track above.
 * Getters load the row through ensureData and loadRow, which also puts a watch on the track; a
 * removal or restoring of that track reaches objectChanged, which drops the values so that the
 * next getter reads the row again. The value setters return on an equal loaded value and otherwise
 * end in finishWrite, which runs the statement before it touches cache or monitors. readFromStream
 * feeds a package record through those setters, with steps chosen by the record's version.
 */
#include "store/rows/SqliteTrackLayout.h"

#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TextUtilities.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteTrack.h"

#include <algorithm>
#include <cmath>

using SqliteRows::cutName;
using SqliteRows::readChecked;

namespace {

QString const RECORD_NAME = QStringLiteral("track layout");

// Delays and magnet settings of records older than the timing fields.
constexpr qint64 OLD_RECORD_DELAY_NS = 1000000000;

// Compares point by point and exactly, so the same points in another order are a change. A NaN
// coordinate equals nothing, itself included: a list holding one is never the same and gets
// written on every set.
bool sameLocations(LocationList const& a, LocationList const& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a[i].latitude == b[i].latitude && a[i].longitude == b[i].longitude))
            return false;
    }
    return true;
}

// Same rule for plain numbers: a NaN makes the lists differ, while 0.0 and -0.0 count as equal, so
// a change of that sign alone is not written to a loaded layout.
bool sameDoubles(QList<double> const& a, QList<double> const& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// A list of positions: the count, then the elements read one by one, so a damaged count can
// never make the reader allocate more than the bytes present hold; nor more than a layout has.
LocationList readLocations(QDataStream& stream)
{
    quint32 const count = readChecked<quint32>(stream, RECORD_NAME);
    // A count equal to the limit passes. The number in the message is written out by hand and has
    // to follow the constant.
    if (count > SqliteTrackLayout::MAX_RECORD_POSITIONS)
        throw DataException(QStringLiteral("The track layout record lists more than 1,048,576 positions."));
    LocationList locations;
    for (quint32 i = 0; i < count; ++i)
        locations.append(readChecked<Location2D>(stream, RECORD_NAME));
    return locations;
}

} // namespace

SqliteTrackLayout::SqliteTrackLayout(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteTrackLayout::~SqliteTrackLayout()
{
    getStore().forgetObject(s_objectType, getId(), this);
}

JyxReference<SqliteTrackLayout> SqliteTrackLayout::createObject(
    JyxReference<SqliteStore> const& store, JyxReference<SqliteTrack> const& track)
{
    if (!track)
        return JyxReference<SqliteTrackLayout>::null;
    SqliteStore::Query query = store->makeCachedQuery(QStringLiteral("INSERT INTO trackLayouts (trackId) VALUES (:trackId)"));
    query.bindValue(QStringLiteral(":trackId"), track->getId());
    query.setErrorText(QStringLiteral("Could not create track layout object."));
    query.exec();
    // Read before finish: a Qt query that is no longer active gives no last insert id.
    int const id = query.lastInsertId().toInt();
    query.finish();
    JyxReference<SqliteTrackLayout> const layout(new SqliteTrackLayout(store, id));
    layout->setUpdatedOn(QDateTime::currentDateTime());
    return layout;
}

QString SqliteTrackLayout::getObjectTypeName() const
{
    return QStringLiteral("trackLayout");
}

QString SqliteTrackLayout::getTableName() const
{
    return QStringLiteral("trackLayouts");
}

// loadRow takes these by position, one next() per name: removed is 0, trackId is 13,
// startingPointAngle is 17. Add, move or drop a name only together with its line in loadRow.
QString const SqliteTrackLayout::COLUMNS = QStringLiteral(
    "removed, name, shape, splitPoints, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, "
    "irDelayTime, loopDelayTime, distanceSplitPoints, official, trackId, displayRotation, simulatorPlatform, "
    "thirdPartyId, startingPointAngle");

void SqliteTrackLayout::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve track layout with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT %1 FROM trackLayouts WHERE id = ?").arg(COLUMNS), getId(), errorText);
    SqliteRows::QueryFinisher const finisher{query};
    if (!query.next())
        getStore().throwError(errorText);
    loadRow(query, 0);
}

void SqliteTrackLayout::loadRow(SqliteStore::Query& query, int first) const
{
    if (m_data)
        return;
    // By position, in the order of COLUMNS: a look-up by name builds the query's record each time.
    int column = first;
    // Each call moves on by one column, so the order of the lines below is part of the code:
    // swapping two would swap two values without an error. With first = 3, trackId comes from
    // column 16.
    auto next = [&query, &column] { return query.value(column++); };
    // A delay that cannot be read as a number becomes 0.
    auto int64 = [](QVariant const& value) {
        bool ok = false;
        qint64 const number = value.toLongLong(&ok);
        return ok ? number : qint64(0);
    };
    QScopedPointer<TrackLayoutData> data(new TrackLayoutData);
    data->removed = next().toBool();
    data->name = cutName(next().toString());
    data->shape = SqliteStore::parseLocationList(next());
    data->splitPoints = SqliteStore::parseLocationList(next());
    data->type = next().toInt();
    data->magnetCount = next().toInt();
    data->magnetDelay = next().toInt();
    data->splitReceiver = next().toInt();
    data->startFinishReceiver = next().toInt();
    data->irDelayTime = int64(next());
    data->loopDelayTime = int64(next());
    data->distanceSplitPoints = SqliteStore::parseDoubleList(next());
    data->official = next().toBool();
    data->trackId = SqliteStore::parseInt(next());
    data->displayRotation = next().toDouble();
    data->simulatorPlatform = next().toInt();
    data->thirdPartyId = next().toString();
    data->startingPointAngle = next().toDouble();
    m_data.swap(data);
    // Only after the swap: objectChanged compares the track with m_data->trackId and ignores it
    // while nothing is loaded.
    watchTrack(m_data->trackId);
}

// Leaves the track's watch in place, as m_watchedTrackId is kept apart from the values.
// objectChanged ignores news while nothing is loaded, and the next loadRow finds the watch already
// there if the track is the same.
void SqliteTrackLayout::forgetData()
{
    m_data.reset();
}

// Keeps the layout on at most one track. Going from 4 to 9 stops 4, records 9 and starts 9; any
// negative id is taken as -1 and only stops. The early return for an unchanged id keeps repeated
// loads from starting a second watch. The const_cast is needed because loading happens in const
// methods.
void SqliteTrackLayout::watchTrack(int trackId) const
{
    if (trackId < 0)
        trackId = -1;
    if (trackId == m_watchedTrackId)
        return;
    auto* const self = const_cast<SqliteTrackLayout*>(this);
    if (m_watchedTrackId >= 0)
        getStore().stopMonitoring(self, SqliteTrack::s_objectType, m_watchedTrackId);
    m_watchedTrackId = trackId;
    if (trackId >= 0)
        getStore().startMonitoring(self, SqliteTrack::s_objectType, trackId);
}

void SqliteTrackLayout::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    // Lets pass only the track the loaded values name; with no values loaded there is nothing to
    // go stale.
    auto* const track = dynamic_cast<SqliteTrack*>(object.data());
    if (!track || !m_data || m_data->trackId < 0 || track->getId() != m_data->trackId)
        return;
    // Removing the track marks its layouts removed; restoring it brings back those the removal
    // took. Either way the row changed under the loaded values.
    bool const removalChanged = value.userType() == qMetaTypeId<Track::Fields>() && value.value<Track::Fields>() == Track::REMOVED;
    // The REMOVED value catches both directions. Without it only a track that is removed now
    // matters, so a rename of a live track ends here and the values stay.
    if (!removalChanged && !track->isRemoved())
        return;
    // Dropped first, so a monitor that asks for a value reads the changed row. The change value is
    // empty because the row has not been read again and no single field can be named.
    forgetData();
    callMonitors(QVariant());
}

void SqliteTrackLayout::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    objectChanged(object, QVariant());
}

// The common end of the setters. With loaded values the cache is changed and the field sent, stamp
// or not; without them the field is sent only for a stamped write. setDisplayRotation passes
// false, so on an unloaded layout it changes the row and sends nothing from here.
template <class Apply>
void SqliteTrackLayout::finishWrite(SqliteStore::Query& query, TrackLayout::Fields field, Apply&& apply, bool stamp)
{
    query.exec();
    query.finish();
    if (stamp)
        setUpdatedOn(QDateTime::currentDateTime());
    if (m_data) {
        // Ahead of callMonitors, so a monitor reads the new value; setTrack moves its watch in
        // here too.
        apply(*m_data);
        callMonitors(QVariant::fromValue(field));
    } else if (stamp) {
        // Nobody saw the old value, but the edit itself counts (the cloud store schedules a sync);
        // a view setting that leaves the stamp alone is no edit.
        callMonitors(QVariant::fromValue(field));
    }
}

// Serves statements with two placeholders: placeholder must be spelled as in sql, colon included,
// and sql must name the row as :id. setMagnetCount(3), for instance, binds 3 to :count and the row
// id to :id.
template <class Apply>
void SqliteTrackLayout::writeColumn(QString const& sql, QString const& placeholder, QVariant const& value,
    QString const& errorText, TrackLayout::Fields field, Apply&& apply, bool stamp)
{
    SqliteStore::Query query = getStore().makeCachedQuery(sql);
    query.bindValue(placeholder, value);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(errorText);
    finishWrite(query, field, std::forward<Apply>(apply), stamp);
}

// ---- Removal and track ------------------------------------------------------------------

void SqliteTrackLayout::setRemoved(bool removed)
{
    // On an unloaded layout the statement runs even when the row already holds the value, and the
    // change is stamped and sent. A layout removed this way before its track is not in the list
    // the track's removal builds, which is why restoring the track leaves it removed.
    if (m_data && m_data->removed == removed)
        return;
    SqliteStore::Query query
        = getStore().makeCachedQuery(QStringLiteral("UPDATE trackLayouts SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(
        QStringLiteral("Could not set removed to %1 on track layout with id %2").arg(int(removed)).arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    if (m_data)
        m_data->removed = removed;
    callMonitors(QVariant::fromValue(TrackLayout::REMOVED));
}

bool SqliteTrackLayout::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

JyxReference<Track> SqliteTrackLayout::getTrack()
{
    ensureData();
    if (m_data->trackId < 0)
        return JyxReference<Track>::null;
    return JyxReference<Track>(getStore().getObject<SqliteTrack>(m_data->trackId));
}

void SqliteTrackLayout::setTrack(JyxReference<Track> const& track)
{
    SqliteStore& store = getStore();
    if (!track) {
        if (m_data && m_data->trackId < 0)
            return;
        // trackId is NOT NULL: the database refuses, and nothing of the row changes.
        store.execWithId(QStringLiteral("UPDATE trackLayouts SET trackId = NULL WHERE id = ?"), getId(),
            QStringLiteral("Could not clear track on track layout with id %1.").arg(getId()));
        return;
    }
    JyxReference<SqliteTrack> const row(track);
    // An id means something only inside its own database: track 5 of another store would point
    // this layout at whatever track is 5 here.
    if (!row || &row->getStore() != &store)
        throw StoreException(
            QStringLiteral("Could not set track on track layout with id %1 to a track of another store.").arg(getId()));
    int const trackId = row->getId();
    if (m_data && m_data->trackId == trackId)
        return;
    SqliteStore::Query query
        = store.makeCachedQuery(QStringLiteral("UPDATE trackLayouts SET trackId = :trackId WHERE id = :id"));
    query.bindValue(QStringLiteral(":trackId"), trackId);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set track on track layout with id %1 to %2.").arg(getId()).arg(trackId));
    // The watch moves only along with loaded values. An unloaded layout is put on the new track by
    // its next loadRow.
    finishWrite(query, TrackLayout::TRACK, [&](TrackLayoutData& data) {
        data.trackId = trackId;
        watchTrack(trackId);
    });
}

// ---- Names and identifiers --------------------------------------------------------------

QString SqliteTrackLayout::getName()
{
    ensureData();
    return m_data->name;
}

void SqliteTrackLayout::setName(QString const& name)
{
    QString const cut = cutName(name);
    if (m_data && m_data->name == cut)
        return;
    SqliteStore::Query query = getStore().makeCachedQuery(
        QStringLiteral("UPDATE trackLayouts SET name = :name, normalizedName = :normalizedName WHERE id = :id"));
    query.bindValue(QStringLiteral(":name"), cut);
    // Derived from the cut text, not from the argument, so that both columns belong together for a
    // name over the limit.
    query.bindValue(QStringLiteral(":normalizedName"), normalize(cut));
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set name on track layout with id %1 to '%2'.").arg(getId()).arg(cut));
    finishWrite(query, TrackLayout::NAME, [&](TrackLayoutData& data) { data.name = cut; });
}

SimulatorPlatform SqliteTrackLayout::getSimulatorPlatform()
{
    ensureData();
    return static_cast<SimulatorPlatform>(m_data->simulatorPlatform);
}

void SqliteTrackLayout::setSimulatorPlatform(SimulatorPlatform platform)
{
    // Row, cache and package record hold the enum's number, so renumbering SimulatorPlatform would
    // change what stored layouts mean. The same goes for the type and receiver setters.
    int const value = int(platform);
    if (m_data && m_data->simulatorPlatform == value)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET simulatorPlatform = :platform WHERE id = :id"),
        QStringLiteral(":platform"), value,
        QStringLiteral("Could not set simulator platform on track layout with id %1 to %2.").arg(getId()).arg(value),
        TrackLayout::SIMULATOR_PLATFORM, [&](TrackLayoutData& data) { data.simulatorPlatform = value; });
}

QString SqliteTrackLayout::getThirdPartyId()
{
    ensureData();
    return m_data->thirdPartyId;
}

void SqliteTrackLayout::setThirdPartyId(QString id)
{
    // Compared and stored as given; unlike the name, this text is not cut.
    if (m_data && m_data->thirdPartyId == id)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET thirdPartyId = :thirdPartyId WHERE id = :id"),
        QStringLiteral(":thirdPartyId"), id,
        QStringLiteral("Could not set third party id on track layout with id %1 to %2.").arg(getId()).arg(id),
        TrackLayout::THIRD_PARTY_ID, [&](TrackLayoutData& data) { data.thirdPartyId = id; });
}

double SqliteTrackLayout::getStartingPointAngle()
{
    ensureData();
    return m_data->startingPointAngle;
}

void SqliteTrackLayout::setStartingPointAngle(double angle)
{
    // Exact comparison: a NaN is never equal and is written every time.
    if (m_data && m_data->startingPointAngle == angle)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET startingPointAngle = :startingPointAngle WHERE id = :id"),
        QStringLiteral(":startingPointAngle"), angle,
        QStringLiteral("Could not set starting point angle on track layout with id %1 to %2.").arg(getId()).arg(angle),
        TrackLayout::STARTING_POINT_ANGLE, [&](TrackLayoutData& data) { data.startingPointAngle = angle; });
}

// ---- Timing set-up ----------------------------------------------------------------------

TrackLayout::Type SqliteTrackLayout::getType()
{
    ensureData();
    return static_cast<Type>(m_data->type);
}

void SqliteTrackLayout::setType(Type type)
{
    int const value = int(type);
    if (m_data && m_data->type == value)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET type = :type WHERE id = :id"), QStringLiteral(":type"), value,
        QStringLiteral("Could not set type on track layout with id %1.").arg(getId()), TrackLayout::TYPE,
        [&](TrackLayoutData& data) { data.type = value; });
}

int SqliteTrackLayout::getMagnetCount()
{
    ensureData();
    return m_data->magnetCount;
}

void SqliteTrackLayout::setMagnetCount(int count)
{
    if (m_data && m_data->magnetCount == count)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET magnetCount = :count WHERE id = :id"), QStringLiteral(":count"),
        count, QStringLiteral("Could not set magnet count on track layout with id %1 to %2.").arg(getId()).arg(count),
        TrackLayout::MAGNET_COUNT, [&](TrackLayoutData& data) { data.magnetCount = count; });
}

int SqliteTrackLayout::getMagnetDelay()
{
    ensureData();
    return m_data->magnetDelay;
}

void SqliteTrackLayout::setMagnetDelay(int delay)
{
    if (m_data && m_data->magnetDelay == delay)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET magnetDelay = :delay WHERE id = :id"), QStringLiteral(":delay"),
        delay, QStringLiteral("Could not set magnet delay on track layout with id %1 to %2.").arg(getId()).arg(delay),
        TrackLayout::MAGNET_DELAY, [&](TrackLayoutData& data) { data.magnetDelay = delay; });
}

TrackReceiver::Type SqliteTrackLayout::getSplitReceiver()
{
    // A layout uses one kind of receiver: the split receiver is the start/finish receiver,
    // whatever an older row stores. Read from memory only; nothing is written.
    ensureData();
    return static_cast<TrackReceiver::Type>(m_data->startFinishReceiver);
}

void SqliteTrackLayout::setSplitReceiver(TrackReceiver::Type receiver)
{
    // Compares and writes a column of its own, although getSplitReceiver answers with the
    // start/finish receiver. The value set here therefore stays in the row and does not show in
    // the getter or in a written record.
    int const value = int(receiver);
    if (m_data && m_data->splitReceiver == value)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET splitReceiver = :receiver WHERE id = :id"),
        QStringLiteral(":receiver"), value,
        QStringLiteral("Could not set split receiver on track layout with id %1.").arg(getId()),
        TrackLayout::SPLIT_RECEIVER, [&](TrackLayoutData& data) { data.splitReceiver = value; });
}

TrackReceiver::Type SqliteTrackLayout::getStartFinishReceiver()
{
    ensureData();
    return static_cast<TrackReceiver::Type>(m_data->startFinishReceiver);
}

void SqliteTrackLayout::setStartFinishReceiver(TrackReceiver::Type receiver)
{
    // Also decides what getSplitReceiver returns, as both getters read this one value.
    int const value = int(receiver);
    if (m_data && m_data->startFinishReceiver == value)
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET startFinishReceiver = :receiver WHERE id = :id"),
        QStringLiteral(":receiver"), value,
        QStringLiteral("Could not set start finish receiver on track layout with id %1.").arg(getId()),
        TrackLayout::START_FINISH_RECEIVER, [&](TrackLayoutData& data) { data.startFinishReceiver = value; });
}

qint64 SqliteTrackLayout::getIrDelayTime()
{
    ensureData();
    // A negative stored delay is raised to 0 in memory only: a row holding -500 gives 0 here, and
    // the column keeps -500 until a setter writes it.
    m_data->irDelayTime = std::max<qint64>(0, m_data->irDelayTime);
    return m_data->irDelayTime;
}

void SqliteTrackLayout::setIrDelayTime(qint64 time)
{
    if (m_data && m_data->irDelayTime == time)
        return;
    // Clamped before it reaches statement, error text and cache: -20 is stored as 0. The column
    // and the loaded value thus agree after a write.
    qint64 const clamped = std::max<qint64>(0, time);
    writeColumn(QStringLiteral("UPDATE trackLayouts SET irDelayTime = :irDelayTime WHERE id = :id"),
        QStringLiteral(":irDelayTime"), clamped,
        QStringLiteral("Could not set IR delay time on track layout with id %1 to %2.").arg(getId()).arg(clamped),
        TrackLayout::IR_DELAY_TIME, [&](TrackLayoutData& data) { data.irDelayTime = clamped; });
}

qint64 SqliteTrackLayout::getLoopDelayTime()
{
    ensureData();
    // Same treatment as the IR delay: raised in memory, with no statement, stamp or change value.
    m_data->loopDelayTime = std::max<qint64>(0, m_data->loopDelayTime);
    return m_data->loopDelayTime;
}

void SqliteTrackLayout::setLoopDelayTime(qint64 time)
{
    if (m_data && m_data->loopDelayTime == time)
        return;
    qint64 const clamped = std::max<qint64>(0, time);
    writeColumn(QStringLiteral("UPDATE trackLayouts SET loopDelayTime = :delayTime WHERE id = :id"),
        QStringLiteral(":delayTime"), clamped,
        QStringLiteral("Could not set loop delay time on track layout with id %1 to %2.").arg(getId()).arg(clamped),
        TrackLayout::LOOP_DELAY_TIME, [&](TrackLayoutData& data) { data.loopDelayTime = clamped; });
}

QList<double> SqliteTrackLayout::getDistanceSplitPoints()
{
    ensureData();
    return m_data->distanceSplitPoints;
}

void SqliteTrackLayout::setDistanceSplitPoints(QList<double> const& points)
{
    if (m_data && sameDoubles(m_data->distanceSplitPoints, points))
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET distanceSplitPoints = :points WHERE id = :id"),
        QStringLiteral(":points"), SqliteStore::formatDoubleList(points),
        QStringLiteral("Could not set distance split points on track layout with id %1.").arg(getId()),
        TrackLayout::DISTANCE_SPLIT_POINTS, [&](TrackLayoutData& data) { data.distanceSplitPoints = points; });
}

// ---- Course -----------------------------------------------------------------------------

LocationList SqliteTrackLayout::getShape()
{
    ensureData();
    return m_data->shape;
}

void SqliteTrackLayout::setShape(LocationList const& shape)
{
    if (m_data && sameLocations(m_data->shape, shape))
        return;
    // The cache takes the list as passed rather than parsing the stored form back.
    writeColumn(QStringLiteral("UPDATE trackLayouts SET shape = :shape WHERE id = :id"), QStringLiteral(":shape"),
        SqliteStore::formatLocationList(shape),
        QStringLiteral("Could not set shape on track layout with id %1").arg(getId()), TrackLayout::SHAPE,
        [&](TrackLayoutData& data) { data.shape = shape; });
}

LocationList SqliteTrackLayout::getSplitPoints()
{
    ensureData();
    return m_data->splitPoints;
}

void SqliteTrackLayout::setSplitPoints(LocationList const& points)
{
    if (m_data && sameLocations(m_data->splitPoints, points))
        return;
    writeColumn(QStringLiteral("UPDATE trackLayouts SET splitPoints = :points WHERE id = :id"),
        QStringLiteral(":points"), SqliteStore::formatLocationList(points),
        QStringLiteral("Could not set split points on track layout with id %1").arg(getId()), TrackLayout::SPLIT_POINTS,
        [&](TrackLayoutData& data) { data.splitPoints = points; });
}

bool SqliteTrackLayout::isOfficial()
{
    ensureData();
    return m_data->official;
}

void SqliteTrackLayout::setOfficial(bool official)
{
    if (m_data && m_data->official == official)
        return;
    SqliteStore::Query query = getStore().makeCachedQuery(QStringLiteral("UPDATE trackLayouts SET official = ? WHERE id = ?"));
    // Bound by position, counted from 0: official, then the id. writeColumn binds by name and does
    // not fit this statement, so finishWrite is called directly.
    query.bindValue(0, official);
    query.bindValue(1, getId());
    query.setErrorText(
        QStringLiteral("Could not set official on track layout with id %1 to %2.").arg(getId()).arg(int(official)));
    finishWrite(query, TrackLayout::OFFICIAL, [&](TrackLayoutData& data) { data.official = official; });
}

double SqliteTrackLayout::getDisplayRotation()
{
    ensureData();
    return m_data->displayRotation;
}

void SqliteTrackLayout::setDisplayRotation(double rotation)
{
    if (m_data && m_data->displayRotation == rotation)
        return;
    // A view setting: updatedOn stays (the schema's trigger still marks the row modified).
    writeColumn(QStringLiteral("UPDATE trackLayouts SET displayRotation = :displayRotation WHERE id = :id"),
        QStringLiteral(":displayRotation"), rotation,
        QStringLiteral("Could not set display rotation on track layout with id %1").arg(getId()),
        TrackLayout::DISPLAY_ROTATION, [&](TrackLayoutData& data) { data.displayRotation = rotation; }, false);
}

// ---- Package record ---------------------------------------------------------------------

void SqliteTrackLayout::writeToStream(JyxDataStream& stream)
{
    // A record without its track could not be read back, and the package counts it: refuse.
    JyxReference<Track> const track = getTrack();
    if (!track)
        throw DataException(
            QStringLiteral("The track layout '%1' (id %2) has no track and cannot be exported.").arg(getName()).arg(getId()));
    // The two ids lead and readFromStream starts at the name, so its caller has to consume both.
    // The rest must stay in this order; the last four fields are read only from versions 26, 32,
    // 33 and 37 on, and a new one belongs at the end with a version check in the reader. Both
    // receiver fields carry the start/finish receiver, through getSplitReceiver.
    stream << qint32(track->getId()) << qint32(getId()) << getName() << getSplitPoints() << getShape()
           << QVariant(uint(getType())) << qint32(getMagnetCount()) << qint32(getMagnetDelay())
           << qint32(getSplitReceiver()) << qint32(getStartFinishReceiver()) << qint64(getIrDelayTime())
           << qint64(getLoopDelayTime()) << SqliteStore::formatDoubleList(getDistanceSplitPoints())
           << SqliteStore::formatDateTime(getCreatedOn()) << SqliteStore::formatDateTime(getUpdatedOn())
           << isOfficial() << getDisplayRotation() << qint32(getSimulatorPlatform()) << getThirdPartyId()
           << getStartingPointAngle();
}

bool SqliteTrackLayout::readFromStream(QDataStream& stream, ExportablePackage&, int version)
{
    // Each field goes to the row as soon as it is read, so when a later one throws the earlier
    // ones are already written and undoing them is up to the caller. The stream has no field
    // names: the reads must follow the written order, even for a value that is not used.
    setName(readChecked<QString>(stream, RECORD_NAME));
    setSplitPoints(readLocations(stream));
    setShape(readLocations(stream));
    if (version >= 5) {
        setType(static_cast<Type>(readChecked<QVariant>(stream, RECORD_NAME).toInt()));
        setMagnetCount(readChecked<qint32>(stream, RECORD_NAME));
        setMagnetDelay(readChecked<qint32>(stream, RECORD_NAME));
        qint32 const splitReceiver = readChecked<qint32>(stream, RECORD_NAME);
        // Version 5 has the field, but its value is replaced by 0. It is read all the same, or the
        // next reads would start four bytes early.
        setSplitReceiver(static_cast<TrackReceiver::Type>(version == 5 ? 0 : splitReceiver));
        setStartFinishReceiver(static_cast<TrackReceiver::Type>(readChecked<qint32>(stream, RECORD_NAME)));
        setIrDelayTime(readChecked<qint64>(stream, RECORD_NAME));
        setLoopDelayTime(readChecked<qint64>(stream, RECORD_NAME));
        setDistanceSplitPoints(SqliteStore::parseDoubleList(readChecked<QVariant>(stream, RECORD_NAME)));
    } else {
        // Records before version 5 carry no timing fields, so fixed values stand in, with both
        // delays at 1,000,000,000 ns, one second. The distance split points are left as the row
        // has them.
        setType(TrackLayout::UNKNOWN);
        setMagnetCount(1);
        setMagnetDelay(0);
        setSplitReceiver(TrackReceiver::UNKNOWN);
        setStartFinishReceiver(TrackReceiver::UNKNOWN);
        setIrDelayTime(OLD_RECORD_DELAY_NS);
        setLoopDelayTime(OLD_RECORD_DELAY_NS);
    }
    // Records before version 15 hold no time stamps: the update time is then that of the import,
    // and the creation time is not touched.
    QDateTime updatedOn = QDateTime::currentDateTime();
    if (version >= 15) {
        setCreatedOn(SqliteStore::parseDateTime(readChecked<QVariant>(stream, RECORD_NAME)));
        updatedOn = SqliteStore::parseDateTime(readChecked<QVariant>(stream, RECORD_NAME));
    }
    // The condition guards the read as well: an older record gives false and the stream does not
    // move.
    setOfficial(version >= 16 ? readChecked<bool>(stream, RECORD_NAME) : false);
    double const displayRotation = version >= 26 ? readChecked<double>(stream, RECORD_NAME) : 0.0;
    // The column takes no NULL, which is what SQLite makes of a NaN: only a damaged record holds one.
    if (std::isnan(displayRotation))
        throw DataException(QStringLiteral("The %1 record is damaged or incomplete.").arg(RECORD_NAME));
    setDisplayRotation(displayRotation);
    // Below version 32 the platform is set to 0, whereas the two fields after it are left alone
    // when missing. A version 33 record thus brings a third party id but no starting angle.
    setSimulatorPlatform(
        static_cast<SimulatorPlatform>(version >= 32 ? readChecked<qint32>(stream, RECORD_NAME) : qint32(0)));
    if (version >= 33)
        setThirdPartyId(readChecked<QString>(stream, RECORD_NAME));
    if (version >= 37)
        setStartingPointAngle(readChecked<double>(stream, RECORD_NAME));
    // After the setters, which stamp the current time; set earlier, the recorded time would be
    // overwritten by the next of them.
    setUpdatedOn(updatedOn);
    SqliteRows::checkRecord(stream, RECORD_NAME);
    return true;
}
