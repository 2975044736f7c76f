/*
 * Maps one row of the channels table to an object. Column getters call ensureData(), which reads
 * the row into m_data and serves from there until forgetData() drops it. Column setters return
 * early when the cached value is already equal; apart from setRemoved(), they then go through
 * writeColumn(), which updates the database first, then the cache, then the monitors. Device
 * channel ids take another path: they are kept as properties, and setting one wipes the store's
 * channel mappings for its key. writeToStream() and readFromStream() move a channel through
 * packages by these getters and setters, in a fixed field order.
 */
#include "store/rows/SqliteChannel.h"

#include "store/rows/RowRecords.h"

#include "model/channels/LoggerChannelTables.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "store/engine/Savepoint.h"

#include <QCoreApplication>
#include <QIODevice>

#include <cmath>
#include <limits>

namespace {

// Applied both to names read from the row and to names being set, so the setters compare like with
// like: a name over the limit equals its cached cut form and is not written again.
QString cutName(QString const& name)
{
    return name.left(SqliteChannel::MAX_NAME_LENGTH);
}

// Looks the stored text up as a source string in the "QObject" context. Qt returns the source text
// when it finds no translation, so a name without one comes back as stored.
QString translated(QString const& text)
{
    return QCoreApplication::translate("QObject", text.toUtf8().constData());
}

// Keeps the enum's own type in the variant instead of turning it into an int; each monitor call in
// this class passes its field this way.
QVariant fieldValue(Channel::Fields field)
{
    return QVariant::fromValue(field);
}

// An id an older record kept in another numbering, converted by the family's installed table.
// Without the table the record cannot be read faithfully: it fails rather than guessing.
int fromLegacyId(Channel::LoggerFamily family, char const* familyName, LegacyChannelNumbering numbering, int id)
{
    LoggerChannelTable const& table = requireLoggerChannelTable(family, familyName);
    if (!table.fromLegacyId)
        throw StoreException(
            QStringLiteral("The channel table of %1 files is not installed.").arg(QLatin1String(familyName)));
    return table.fromLegacyId(numbering, id);
}

} // namespace

// Leaves m_data empty: the row is read by the first column getter, which is also where an id
// without a row fails.
SqliteChannel::SqliteChannel(JyxReference<SqliteStore> const& store, int id)
    : Object(store, id)
{
}

// Runs while the base Object still exists, so the store and the id can still be asked for here.
SqliteChannel::~SqliteChannel()
{
    getStore().forgetObject(s_objectType, getId(), this);
}

// The row gets the schema's default in each column, and its new id becomes the object's id.
// Nothing is cached yet, so the first getter reads those defaults back.
JyxReference<SqliteChannel> SqliteChannel::createObject(JyxReference<SqliteStore> const& store)
{
    SqliteStore::Query query = store->exec(QStringLiteral("INSERT INTO channels DEFAULT VALUES"),
        QStringLiteral("Could not create SqliteChannel object."));
    return JyxReference<SqliteChannel>(new SqliteChannel(store, query.lastInsertId().toInt()));
}

QString SqliteChannel::getObjectTypeName() const
{
    return QStringLiteral("channel");
}

QString SqliteChannel::getTableName() const
{
    return QStringLiteral("channels");
}

// Loads all cached columns with one query, so later getters need none until forgetData(). An id
// without a row ends in throwError().
void SqliteChannel::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve channel with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execWithId(
        QStringLiteral("SELECT removed, displayName, unit, displayUnit, interpolationMethod, color, type, "
                       "shortDisplayName, formatter, smoothing, displayBounds FROM channels WHERE id = ?"),
        getId(), errorText);
    if (!query.next())
        getStore().throwError(errorText);
    // Filled apart from m_data and swapped in at the end: an exception from a parse call leaves
    // m_data empty, and the next getter tries again instead of finding a half-filled record.
    QScopedPointer<ChannelData> data(new ChannelData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    data->displayName = cutName(query.value(QStringLiteral("displayName")).toString());
    data->unit = SqliteStore::parseUnit(query.value(QStringLiteral("unit")));
    data->displayUnit = SqliteStore::parseUnit(query.value(QStringLiteral("displayUnit")));
    data->interpolationMethod
        = SqliteStore::parseInterpolationMethod(query.value(QStringLiteral("interpolationMethod")));
    data->color = SqliteStore::parseColor(query.value(QStringLiteral("color")));
    data->type = SqliteStore::parseChannelType(query.value(QStringLiteral("type")));
    data->shortDisplayName = cutName(query.value(QStringLiteral("shortDisplayName")).toString());
    data->smoothing = query.value(QStringLiteral("smoothing")).toDouble();
    data->formatter = SqliteStore::parseValueFormatter(query.value(QStringLiteral("formatter")));
    data->displayBounds = SqliteStore::parsePairOfDoubles(query.value(QStringLiteral("displayBounds")));
    m_data.swap(data);
}

// The next column getter reads the row anew. Until then the setters have nothing to compare with,
// so they write even an equal value, and writeColumn() calls no monitors.
void SqliteChannel::forgetData()
{
    m_data.reset();
}

// The sql must use the given placeholder for the value and :id for the row. The apply callback has
// to put into the cache what a reload of the written value would give, or getters would change
// their answer after forgetData().
template <class Apply>
void SqliteChannel::writeColumn(QString const& sql, QString const& placeholder, QVariant const& value,
    QString const& errorText, Channel::Fields field, Apply&& apply)
{
    SqliteStore::Query query = getStore().makeQuery(sql);
    query.bindValue(placeholder, value);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(errorText);
    query.exec();
    // Comes after exec(), so an exception from there leaves the cache at the old value. With
    // nothing cached there is nothing to correct: the next getter reads the new value from the
    // row.
    if (m_data) {
        apply(*m_data);
        callMonitors(fieldValue(field));
    }
}

// ---- Removal ----------------------------------------------------------------------------

void SqliteChannel::setRemoved(bool removed)
{
    // Skips only on a cached value; with nothing cached, the work below runs even if the flag is
    // already right.
    if (m_data && m_data->removed == removed)
        return;
    SqliteStore& store = getStore();
    int const id = getId();
    // The data rows this removal marks removed, or that this restoration brings back.
    QList<int> dataIds = store.getDataRemovedWithChannel(id);
    inSavepoint(store, QStringLiteral("SqliteChannel::setRemoved"), [&] {
        // Stays false during a removal, so the restore step below is skipped then.
        bool wasRemoved = false;
        if (removed) {
            // Has to run before the UPDATE, whose trigger marks these rows removed; afterwards
            // they could not be told from rows removed earlier. With row 4 already listed and rows
            // 7 and 8 live, dataIds becomes 4, 7, 8.
            SqliteStore::Query live
                = store.execWithId(QStringLiteral("SELECT id FROM data WHERE channelId = ? AND removed = 0"), id,
                    QStringLiteral("Could not fetch data for channel with id %1.").arg(id));
            while (live.next())
                dataIds.append(live.value(0).toInt());
        } else {
            // Asks the database and not m_data, which may be empty. If the channel was not
            // removed, or has no row, wasRemoved is false and no data rows are brought back.
            SqliteStore::Query current = store.execWithId(QStringLiteral("SELECT removed FROM channels WHERE id = ?"),
                id, QStringLiteral("Could not retrieve channel with id %1.").arg(id));
            wasRemoved = current.next() && current.value(0).toInt() != 0;
        }
        SqliteStore::Query query
            = store.makeQuery(QStringLiteral("UPDATE channels SET removed = :removed WHERE id = :id"));
        query.bindValue(QStringLiteral(":removed"), removed);
        query.bindValue(QStringLiteral(":id"), id);
        query.setErrorText(QStringLiteral("Could not remove channel with id %1.").arg(id));
        query.exec();
        // The removal trigger marked the channel's data rows removed; restoring the channel brings
        // back those rows whose run is still there. Rows that had been removed on their own
        // before (a replaced series, say) stay removed.
        if (wasRemoved && !dataIds.isEmpty()) {
            // One entry per data row in each list, matched by position in execBatch(): rows 7 and
            // 8 of channel 3 bind (7, 3) and (8, 3).
            QVariantList ids;
            QVariantList channelIds;
            for (int const dataId : qAsConst(dataIds)) {
                ids.append(dataId);
                channelIds.append(id);
            }
            SqliteStore::Query restore
                = store.makeQuery(QStringLiteral("UPDATE data SET removed = 0 WHERE id = ? AND channelId = ? AND "
                                                 "removed != 0 AND runId IN (SELECT id FROM runs WHERE removed = 0)"));
            restore.addBindValue(ids);
            restore.addBindValue(channelIds);
            restore.setErrorText(QStringLiteral("Could not restore the data of channel with id %1.").arg(id));
            restore.execBatch();
        }
    });
    // Updated after the savepoint, so an exception from there leaves the remembered list as it
    // was. A removal keeps the ids for a later restoration; a restoration empties the list.
    store.setDataRemovedWithChannel(id, removed ? dataIds : QList<int>());
    if (m_data)
        m_data->removed = removed;
    // The device-id maps leave removed channels out: they are built again on the next lookup.
    store.wipeAllCachedChannelMappings();
    // Called whether or not the row is cached, unlike in writeColumn().
    callMonitors(fieldValue(Channel::FIELD_REMOVED));
}

bool SqliteChannel::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

// ---- Names ------------------------------------------------------------------------------

QString SqliteChannel::getDisplayName() const
{
    // The cache keeps the stored text and the translation is made on each call, so
    // setDisplayName() compares with the stored text and not with what this returns.
    ensureData();
    return translated(m_data->displayName);
}

void SqliteChannel::setDisplayName(QString const& name)
{
    // Cut first, so that the comparison, the row, the cache and the error text all use the same
    // name.
    QString const cut = cutName(name);
    if (m_data && m_data->displayName == cut)
        return;
    writeColumn(QStringLiteral("UPDATE channels SET displayName = :name WHERE id = :id"), QStringLiteral(":name"), cut,
        QStringLiteral("Could not set display name on channel with id %1 to '%2'.").arg(getId()).arg(cut),
        Channel::FIELD_DISPLAY_NAME, [&](ChannelData& data) { data.displayName = cut; });
}

QString SqliteChannel::getShortDisplayName() const
{
    ensureData();
    return translated(m_data->shortDisplayName);
}

void SqliteChannel::setShortDisplayName(QString const& name)
{
    QString const cut = cutName(name);
    if (m_data && m_data->shortDisplayName == cut)
        return;
    writeColumn(QStringLiteral("UPDATE channels SET shortDisplayName = :name WHERE id = :id"), QStringLiteral(":name"),
        cut, QStringLiteral("Could not set short display name on channel with id %1 to '%2'.").arg(getId()).arg(cut),
        Channel::FIELD_SHORT_DISPLAY_NAME, [&](ChannelData& data) { data.shortDisplayName = cut; });
}

// ---- Units, method, colour, type --------------------------------------------------------

Unit const* SqliteChannel::getUnit() const
{
    ensureData();
    return m_data->unit;
}

void SqliteChannel::setUnit(Unit const* unit)
{
    // Compares addresses, not contents: a second Unit object describing the same unit counts as a
    // change and is written.
    if (m_data && m_data->unit == unit)
        return;
    QVariant const value = SqliteStore::formatUnit(unit);
    writeColumn(QStringLiteral("UPDATE channels SET unit = :unit WHERE id = :id"), QStringLiteral(":unit"), value,
        QStringLiteral("Could not set unit on channel with id %1 to '%2'.").arg(getId()).arg(value.toString()),
        Channel::FIELD_UNIT, [&](ChannelData& data) { data.unit = unit; });
}

Unit const* SqliteChannel::getDisplayUnit() const
{
    ensureData();
    return m_data->displayUnit;
}

// Neither this nor setUnit() checks that the two units are of one kind. readFromStream() makes
// that check itself before it calls here.
void SqliteChannel::setDisplayUnit(Unit const* unit)
{
    if (m_data && m_data->displayUnit == unit)
        return;
    QVariant const value = SqliteStore::formatUnit(unit);
    writeColumn(QStringLiteral("UPDATE channels SET displayUnit = :displayUnit WHERE id = :id"),
        QStringLiteral(":displayUnit"), value,
        QStringLiteral("Could not set display unit on channel with id %1 to '%2'.").arg(getId()).arg(value.toString()),
        Channel::FIELD_DISPLAY_UNIT, [&](ChannelData& data) { data.displayUnit = unit; });
}

InterpolationMethod const* SqliteChannel::getInterpolationMethod() const
{
    ensureData();
    return m_data->interpolationMethod;
}

void SqliteChannel::setInterpolationMethod(InterpolationMethod const* method)
{
    if (m_data && m_data->interpolationMethod == method)
        return;
    writeColumn(QStringLiteral("UPDATE channels SET interpolationMethod = :method WHERE id = :id"),
        QStringLiteral(":method"), SqliteStore::formatInterpolationMethod(method),
        QStringLiteral("Could not set interpolation method on channel with id %1.").arg(getId()),
        Channel::FIELD_INTERPOLATION_METHOD, [&](ChannelData& data) { data.interpolationMethod = method; });
}

QColor SqliteChannel::getColor() const
{
    ensureData();
    return m_data->color;
}

// QColor compares the colour model too, so one colour given first as RGB and then as HSV counts as
// a change and is written.
void SqliteChannel::setColor(QColor const& color)
{
    if (m_data && m_data->color == color)
        return;
    writeColumn(QStringLiteral("UPDATE channels SET color = :color WHERE id = :id"), QStringLiteral(":color"),
        SqliteStore::formatColor(color), QStringLiteral("Could not set color on channel with id %1.").arg(getId()),
        Channel::FIELD_COLOR, [&](ChannelData& data) { data.color = color; });
}

Channel::Type SqliteChannel::getType() const
{
    ensureData();
    return m_data->type;
}

// Without a stored formatter, getFormatter() chooses by type, so a new type can change that answer
// as well, though only FIELD_TYPE is reported.
void SqliteChannel::setType(Type type)
{
    if (m_data && int(m_data->type) == int(type))
        return;
    writeColumn(QStringLiteral("UPDATE channels SET type = :type WHERE id = :id"), QStringLiteral(":type"),
        SqliteStore::formatChannelType(type), QStringLiteral("Could not set type on channel with id %1").arg(getId()),
        Channel::FIELD_TYPE, [&](ChannelData& data) { data.type = type; });
}

// ---- Formatter, smoothing, bounds -------------------------------------------------------

JyxReference<ValueFormatter> SqliteChannel::getFormatter() const
{
    ensureData();
    if (m_data->formatter)
        return m_data->formatter;
    // The choice made here is not stored in the cache or the row, so it follows the type when that
    // changes. Type 7 gets the temperature formatter, types 4 and 10 the whole-number one, the
    // rest the default.
    switch (int(m_data->type)) {
    case 4: // RPM
    case 10: // Gear
        return PrecisionValueFormatter::s_wholeNumber;
    case 7: // Temperature
        return TemperatureValueFormatter::s_precisionOneTemp;
    default:
        return PrecisionValueFormatter::s_precisionTwo;
    }
}

// Compares the objects' addresses: an equal formatter held in another object is written again.
void SqliteChannel::setFormatter(JyxReference<ValueFormatter> const& formatter)
{
    if (m_data && m_data->formatter.data() == formatter.data())
        return;
    writeColumn(QStringLiteral("UPDATE channels SET formatter = :formatter WHERE id = :id"),
        QStringLiteral(":formatter"), SqliteStore::formatValueFormatter(formatter),
        QStringLiteral("Could not set formatter on channel with id %1.").arg(getId()), Channel::FIELD_FORMATTER,
        [&](ChannelData& data) { data.formatter = formatter; });
}

double SqliteChannel::getSmoothing() const
{
    ensureData();
    return m_data->smoothing;
}

void SqliteChannel::setSmoothing(double smoothing)
{
    // A NaN is never equal, so setting NaN always writes. SQLite stores a NaN as NULL, which the
    // column does not take: a NaN is stored (and kept) as 0, no smoothing.
    if (m_data && m_data->smoothing == smoothing)
        return;
    // This value goes to both the row and the cache, so the cache matches what a reload would
    // give. Setting NaN over a cached 0 writes 0 again and calls the monitors.
    double const stored = std::isnan(smoothing) ? 0.0 : smoothing;
    writeColumn(QStringLiteral("UPDATE channels SET smoothing = :smoothing WHERE id = :id"),
        QStringLiteral(":smoothing"), stored,
        QStringLiteral("Could not set smoothing on channel with id %1").arg(getId()), Channel::FIELD_SMOOTHING,
        [&](ChannelData& data) { data.smoothing = stored; });
}

QPair<double, double> SqliteChannel::getDisplayBounds() const
{
    ensureData();
    return m_data->displayBounds;
}

void SqliteChannel::setDisplayBounds(QPair<double, double> const& bounds)
{
    // A NaN equals nothing, itself included, so a pair containing one, such as readFromStream()
    // sets for records before version 36, is written and reported each time.
    if (m_data && m_data->displayBounds.first == bounds.first && m_data->displayBounds.second == bounds.second)
        return;
    writeColumn(QStringLiteral("UPDATE channels SET displayBounds = :bounds WHERE id = :id"), QStringLiteral(":bounds"),
        SqliteStore::formatPairOfDoubles(bounds),
        QStringLiteral("Couldn't set display bounds on channel with id %1").arg(getId()), Channel::FIELD_DISPLAY_BOUNDS,
        [&](ChannelData& data) { data.displayBounds = bounds; });
}

// ---- Data -------------------------------------------------------------------------------

bool SqliteChannel::hasData() const
{
    // The count does not use the cached columns. With nothing cached, this call makes a channel
    // without a row fail instead of answering false.
    ensureData();
    QString const errorText = QStringLiteral("Could not fetch data for channel with id %1.").arg(getId());
    // The unary plus keeps SQLite from using an index on removed for this term, which leaves the
    // search to channelId.
    SqliteStore::Query query = getStore().execWithId(
        QStringLiteral("SELECT COUNT(*) FROM data WHERE channelId = ? AND +removed = 0"), getId(), errorText);
    // COUNT(*) yields a row even when nothing matches, so a missing row means failure and not an
    // empty channel.
    if (!query.next())
        getStore().throwError(errorText);
    return query.value(0).toLongLong() > 0;
}

// ---- Device channel ids -----------------------------------------------------------------

int SqliteChannel::getChannelId(WithProperties::PropertyKey const& key, int defaultValue) const
{
    return getProperty(key, QVariant(defaultValue)).toInt();
}

void SqliteChannel::setChannelId(
    WithProperties::PropertyKey const& key, int value, int defaultValue, Channel::Fields const& fields)
{
    // The default is stored as the absence of the property, and getChannelId() turns that absence
    // back into the default. With a default of 0, setting 5 stores 5; setting 0 clears the
    // property and the getter gives 0 again.
    if (value == defaultValue)
        clearProperty(key);
    else
        setProperty(key, QVariant(value));
    // Only the mappings of this key are affected, so the others stay cached. There is no equality
    // test before this, so setting the same id again also wipes them and calls the monitors.
    getStore().wipeCachedChannelMappings(key);
    callMonitors(fieldValue(fields));
}

int SqliteChannel::getLoggerId(Channel::LoggerFamily family) const
{
    Channel::LoggerIdInfo const info = Channel::getLoggerIdInfo(family);
    return getChannelId(info.key, info.noneValue);
}

// Must use the same key and noneValue as getLoggerId(): noneValue is not stored but implied by the
// missing property, so differing values would make a cleared id read as something else.
void SqliteChannel::setLoggerId(Channel::LoggerFamily family, int id)
{
    Channel::LoggerIdInfo const info = Channel::getLoggerIdInfo(family);
    setChannelId(info.key, id, info.noneValue, info.field);
}

// Defines a getter and setter pair per logger family. The first argument becomes part of the
// method names and the second is the Channel enumerator: Dramo with LOGGER_DRAMO gives
// getDramoChannelId() and setDramoChannelId(), which forward to getLoggerId() and setLoggerId().
#define PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Family, FAMILY)                                                              \
    int SqliteChannel::get##Family##ChannelId() const                                                                  \
    {                                                                                                                  \
        return getLoggerId(Channel::FAMILY);                                                                           \
    }                                                                                                                  \
    void SqliteChannel::set##Family##ChannelId(int id)                                                                 \
    {                                                                                                                  \
        setLoggerId(Channel::FAMILY, id);                                                                              \
    }
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Dramo, LOGGER_DRAMO)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Harvel, LOGGER_HARVEL)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(AIM, LOGGER_AIM)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(IRacing, LOGGER_IRACING)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Motec, LOGGER_MOTEC)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(AssettoCorsa, LOGGER_ASSETTO_CORSA)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Racepak, LOGGER_RACEPAK)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Torvix, LOGGER_TORVIX)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(PE, LOGGER_PE)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(BoschCSV, LOGGER_BOSCH_CSV)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(RaceLogicVBO, LOGGER_RACELOGIC_VBO)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(Traqmate, LOGGER_TRAQMATE)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(ApexPro, LOGGER_APEXPRO)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(CmsLapTimer, LOGGER_CMS_LAP_TIMER)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(RaceTechnology, LOGGER_RACE_TECHNOLOGY)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(GenericTextParser, LOGGER_GENERIC_TEXT_PARSER)
PELLWICK_SQLITE_CHANNEL_LOGGER_ID(ASLabs, LOGGER_ASLABS)
#undef PELLWICK_SQLITE_CHANNEL_LOGGER_ID

// ---- Package record ---------------------------------------------------------------------

void SqliteChannel::writeToStream(JyxDataStream& stream)
{
    // Position alone identifies a field, so the order must match readFromStream(). Every field is
    // written without a version test, which fits the reader's branches for version 39 and later. A
    // new field belongs at the end, with a higher version test in the reader.
    QPair<double, double> const bounds = getDisplayBounds();
    // The id goes first, yet readFromStream() starts at the display name, so the id must be off
    // the stream before that is called. Names go out translated and getFormatter() fills in its
    // choice by type, so an import stores both as explicit values.
    stream << qint32(getId()) << getDisplayName() << getShortDisplayName() << SqliteStore::formatUnit(getUnit())
           << SqliteStore::formatUnit(getDisplayUnit())
           << SqliteStore::formatInterpolationMethod(getInterpolationMethod()) << SqliteStore::formatColor(getColor())
           << SqliteStore::formatChannelType(getType()) << SqliteStore::formatValueFormatter(getFormatter())
           << getSmoothing();
    // The -1 fills the retired place that the reader skips after the Harvel id. Without it, every
    // later field would be read four bytes off.
    stream << qint32(getDramoChannelId()) << qint32(getHarvelChannelId()) << qint32(-1) << qint32(getAIMChannelId())
           << qint32(getRacepakChannelId()) << qint32(getTorvixChannelId()) << qint32(getPEChannelId())
           << qint32(getBoschCSVChannelId()) << qint32(getRaceLogicVBOChannelId()) << qint32(getASLabsChannelId())
           << qint32(getMotecChannelId()) << qint32(getTraqmateChannelId()) << qint32(getApexProChannelId())
           << qint32(getIRacingChannelId()) << qint32(getCmsLapTimerChannelId()) << qint32(getRaceTechnologyChannelId())
           << bounds.first << bounds.second << qint32(getGenericTextParserChannelId())
           << qint32(getAssettoCorsaChannelId());
}

// Applies fields through the setters as it goes, so they reach the database one by one; after an
// exception partway, undoing the earlier ones is up to the caller. The version decides which
// fields are present and which need converting. Fields a record is too old to have keep the
// channel's current value, except for units and display bounds, which get substitutes.
bool SqliteChannel::readFromStream(QDataStream& stream, ExportablePackage&, int version)
{
    // Every read is checked before its value is applied, so that a damaged record applies
    // nothing it did not read completely.
    auto check = [&stream]() {
        // "Unknown error" is what a Qt device reports when no error was set on it, as when the
        // data simply ends early. That text and an empty one are replaced by a message about the
        // record.
        if (stream.status() != QDataStream::Ok) {
            QString message = stream.device() ? stream.device()->errorString() : QString();
            if (message.isEmpty() || message == QLatin1String("Unknown error"))
                message = QStringLiteral("The channel record is damaged or incomplete.");
            throw DataException(message);
        }
    };
    // Checks before it returns, so a setter that takes readInt() as its argument is not called
    // after a failed read.
    auto readInt = [&stream, &check]() {
        qint32 value = 0;
        stream >> value;
        check();
        return int(value);
    };
    auto readVariant = [&stream]() { return SqliteRows::readVariant(stream, QStringLiteral("channel")); };

    QString displayName;
    QString shortDisplayName;
    // Both names are read before either is set, so damage in the second leaves the first unapplied
    // too.
    JyxDataStream::readString(stream, displayName);
    JyxDataStream::readString(stream, shortDisplayName);
    check();
    setDisplayName(displayName);
    setShortDisplayName(shortDisplayName);

    if (version <= 7) {
        // Read only to move past it. For these records the units come from the channel type, which
        // is read further down.
        QString oldUnitText;
        JyxDataStream::readString(stream, oldUnitText);
        check();
    } else {
        // Both units are taken off the stream before either is applied, because whether the
        // display unit is accepted depends on the unit.
        Unit const* const unit = SqliteStore::parseUnit(readVariant());
        Unit const* const displayUnit = SqliteStore::parseUnit(readVariant());
        if (unit)
            setUnit(unit);
        // A display unit of another unitType than the unit is dropped and the current one stays.
        // If the unit could not be parsed, the display unit is applied alone; testing for that
        // first also avoids using a null unit.
        if (displayUnit && (!unit || unit->unitType == displayUnit->unitType))
            setDisplayUnit(displayUnit);
    }

    setInterpolationMethod(SqliteStore::parseInterpolationMethod(readVariant()));
    setColor(SqliteStore::parseColor(readVariant()));
    // The raw value is kept beside the parsed type for the test on old records: a stored 61 in a
    // version 25 record becomes water temperature, while in version 26 the parsed result stands.
    QVariant const storedType = readVariant();
    Channel::Type type = SqliteStore::parseChannelType(storedType);
    if (version <= 25) {
        // The retired coolant temperature type became Water Temperature.
        int const retiredCoolantTemperature = 61;
        bool isInt = false;
        if (storedType.toInt(&isInt) == retiredCoolantTemperature && isInt)
            type = Channel::TYPE_WATER_TEMPERATURE;
    }
    setType(type);
    // getDisplayName() returns translated text, so it is compared with the translated old name. A
    // channel with a name of its own keeps it.
    if (version <= 25 && type == Channel::TYPE_BRAKE_PRESSURE
        && getDisplayName() == translated(QStringLiteral("Brake Fluid Pressure")))
        setDisplayName(translated(QStringLiteral("Brake Pressure")));
    // Needs the final type, so it cannot move up to where the old unit text was skipped. Unit and
    // display unit both become the type's unit.
    if (version <= 7) {
        Unit const* const unit = Channel::getUnitByType(type);
        setUnit(unit);
        setDisplayUnit(unit);
    }

    setFormatter(SqliteStore::parseValueFormatter(readVariant()));

    if (version >= 13) {
        double smoothing = 0.0;
        stream >> smoothing;
        check();
        setSmoothing(smoothing);
    }
    if (version >= 3) {
        setDramoChannelId(readInt());
        setHarvelChannelId(readInt());
        readInt(); // retired
        int const aim = readInt();
        // Up to version 23 this place holds an id in the AIM_CSV numbering; from 24 on it is taken
        // as it stands.
        setAIMChannelId(
            version <= 23 ? fromLegacyId(Channel::LOGGER_AIM, "AIM", LegacyChannelNumbering::AIM_CSV, aim) : aim);
    }
    // The ids from here on follow in the order of the versions that added them. A version 11
    // record holds the Racepak and Torvix ids and ends there.
    if (version >= 6)
        setRacepakChannelId(readInt());
    if (version >= 10)
        setTorvixChannelId(readInt());
    if (version >= 12)
        setPEChannelId(readInt());
    if (version >= 14)
        setBoschCSVChannelId(readInt());
    // Two values stood here in versions 15 to 21 and are read only to keep the position. A version
    // 22 record goes straight on to the RaceLogic VBO id.
    if (version >= 15 && version <= 21) {
        readVariant(); // retired
        readVariant();
    }
    if (version >= 17)
        setRaceLogicVBOChannelId(readInt());
    if (version >= 18)
        setASLabsChannelId(readInt());
    if (version >= 20 && version <= 23) {
        // Read in any case, since the value is on the stream, but used only if the AIM id set
        // above came out as 0. A version 22 record with a nonzero converted CSV id therefore
        // ignores this one.
        int const xrk = readInt();
        if (getAIMChannelId() == 0)
            setAIMChannelId(fromLegacyId(Channel::LOGGER_AIM, "AIM", LegacyChannelNumbering::AIM_XRK, xrk));
    }
    if (version >= 25) {
        // Versions 25 to 30 kept the id in the MOTEC_HARDWARE numbering: one from version 28 is
        // converted, one from version 31 is used directly.
        int const motec = readInt();
        setMotecChannelId(version <= 30
                ? fromLegacyId(Channel::LOGGER_MOTEC, "MoTeC", LegacyChannelNumbering::MOTEC_HARDWARE, motec)
                : motec);
    }
    if (version >= 28)
        setTraqmateChannelId(readInt());
    if (version >= 29)
        setApexProChannelId(readInt());
    if (version >= 30)
        setIRacingChannelId(readInt());
    if (version >= 34)
        setCmsLapTimerChannelId(readInt());
    if (version >= 35)
        setRaceTechnologyChannelId(readInt());
    if (version >= 36) {
        // Both ends are read before the check, so a record that breaks off between them sets no
        // bounds.
        double first = 0.0;
        double second = 0.0;
        stream >> first >> second;
        check();
        setDisplayBounds(qMakePair(first, second));
    } else {
        // Unlike a missing smoothing value, missing bounds overwrite what the channel had, with
        // NaN at both ends.
        double const nan = std::numeric_limits<double>::quiet_NaN();
        setDisplayBounds(qMakePair(nan, nan));
    }
    if (version >= 38)
        setGenericTextParserChannelId(readInt());
    if (version >= 39)
        setAssettoCorsaChannelId(readInt());

    // A QDataStream keeps its first error status until it is reset, so this last check also covers
    // reads that were not followed by one of their own.
    check();
    return true;
}
