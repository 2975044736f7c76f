/*
 * Reads and writes the columns and tags of single lap rows, and turns laps into package records
 * and back. Getters go through ensureData, which fills m_data by way of takeColumns; loadColumns
 * fills many laps of one run through the same takeColumns. Column setters send their UPDATE
 * through writeColumn first and touch m_data only afterwards, so an exception leaves the cache as
 * it was. Tags have a cache of their own, m_tags, which does not depend on m_data. A record is
 * read strictly in stream order: readRecord, the series of a version 1 record, then finishRecord.
 */
#include "store/rows/SqliteLap.h"

#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TimeConstants.h"
#include "store/engine/Savepoint.h"
#include "store/rows/LapSeriesJoin.h"
#include "store/rows/RowTags.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteRun.h"

#include <QDateTime>
#include <QHash>
#include <QVariantList>

#include <algorithm>


namespace {

QString const RECORD_NAME = QStringLiteral("lap");

// Wraps the field so that monitors receive a Lap::Fields value. runRemoved sends an empty QVariant
// instead, which names no single field.
QVariant fieldValue(Lap::Fields field)
{
    return QVariant::fromValue(field);
}

// The split times as the split-times blob keeps them: no negative times (the list itself, not a
// copy, when it has none).
QList<qint64> storedSplitTimes(QList<qint64> const& splitTimes)
{
    if (std::none_of(splitTimes.cbegin(), splitTimes.cend(), [](qint64 time) { return time < 0; }))
        return splitTimes;
    // Order is kept and only the negative entries go: {10, -1, 20} becomes {10, 20}, a lap of two
    // sectors instead of three.
    QList<qint64> kept;
    for (qint64 time : splitTimes) {
        if (time >= 0)
            kept.append(time);
    }
    return kept;
}

[[noreturn]] void throwNotImplemented()
{
    throw StoreException(QStringLiteral("Not implemented"));
}

// The general damage error, for content that was read in full but cannot be right, such as a null
// tag in readRecord.
[[noreturn]] void throwDamaged()
{
    throw DataException(QStringLiteral("The %1 record is damaged or incomplete.").arg(RECORD_NAME));
}

} // namespace

SqliteLap::SqliteLap(JyxReference<SqliteStore> const& store, int id)
    : Object(store, id)
{
}

SqliteLap::~SqliteLap()
{
    // The base classes are still whole in this body, so the store handle and the id can be used
    // here.
    store().forgetObject(s_objectType, getId(), this);
    m_tags.reset();
    m_data.reset();
}

JyxReference<SqliteLap> SqliteLap::createObject(
    JyxReference<SqliteStore> const& store, JyxReference<SqliteRun> const& run, QList<qint64> const& splitTimes)
{
    SqliteStore::Query query = store->makeCachedQuery(
        QStringLiteral("INSERT INTO laps (runId, splitTimes) VALUES (:runId, :splitTimes)"));
    query.bindValue(QStringLiteral(":runId"), run->getId());
    query.bindValue(QStringLiteral(":splitTimes"),
        splitTimes.isEmpty() ? QVariant() : SqliteStore::formatSplitTimes(splitTimes));
    query.setErrorText(QStringLiteral("Could not create lap object."));
    query.exec();
    // Taken right after the INSERT, before another insert on the same connection can change the
    // last row id.
    int const id = query.lastInsertId().toInt();
    query.finish();
    return JyxReference<SqliteLap>(new SqliteLap(store, id));
}

QString SqliteLap::getObjectTypeName() const
{
    return QStringLiteral("lap");
}

QString SqliteLap::getTableName() const
{
    return QStringLiteral("laps");
}

// ---- Loading ----------------------------------------------------------------------------

void SqliteLap::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve lap with id %1.").arg(getId());
    SqliteStore::Query query = store().execCachedWithId(
        QStringLiteral("SELECT removed, isFullLap, splitTimes, isHidden, lapType, runId FROM laps WHERE id = ?"),
        getId(), errorText);
    SqliteRows::QueryFinisher const finisher{query};
    // Without a row m_data stays null, so a later call queries again instead of working with
    // default values.
    if (!query.next())
        store().throwError(errorText);
    takeColumns(query);
}

void SqliteLap::takeColumns(SqliteStore::Query const& query) const
{
    // Filled apart and swapped in at the end: if parsing a column throws, m_data keeps its earlier
    // state and never holds half a row. Columns are fetched by name because the two SELECTs that
    // lead here list them at different positions.
    QScopedPointer<LapData> data(new LapData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    data->fullLap = query.value(QStringLiteral("isFullLap")).toBool();
    data->splitTimes = SqliteStore::parseSplitTimes(query.value(QStringLiteral("splitTimes")));
    data->hidden = query.value(QStringLiteral("isHidden")).toBool();
    data->lapType = query.value(QStringLiteral("lapType")).toInt();
    data->runId = query.value(QStringLiteral("runId")).toInt();
    m_data.swap(data);
}

void SqliteLap::loadColumns(SqliteStore& store, int runId, QList<SqliteLap*> const& laps)
{
    // Keyed by row id so that each result row finds its object directly. Laps that already have
    // their columns are left out and keep them.
    QHash<int, SqliteLap*> waiting;
    waiting.reserve(laps.size());
    for (SqliteLap* lap : laps) {
        if (!lap->m_data)
            waiting.insert(lap->getId(), lap);
    }
    if (waiting.isEmpty())
        return;
    SqliteStore::Query query = store.execCachedWithId(
        QStringLiteral("SELECT id, removed, isFullLap, splitTimes, isHidden, lapType, runId FROM laps WHERE runId = ?"),
        runId, QStringLiteral("Could not retrieve the laps of run with id %1.").arg(runId));
    SqliteRows::QueryFinisher const finisher{query};
    // With laps 4, 5 and 6 of which 5 is loaded, waiting holds 4 and 6. Row 5 makes take return
    // null and is skipped; after row 6 the hash is empty and the loop stops without reading the
    // run's remaining rows.
    while (!waiting.isEmpty() && query.next()) {
        if (SqliteLap* const lap = waiting.take(query.value(0).toInt()))
            lap->takeColumns(query);
    }
}

void SqliteLap::forgetData()
{
    m_data.reset();
}

void SqliteLap::runRemoved()
{
    if (!m_data)
        return;
    // Must be read before forgetData, which deletes the record it comes from.
    bool const knownRemoved = m_data->removed;
    forgetData();
    // A lap already known as removed looks the same to its monitors after the run's removal, so
    // they are not told again.
    if (!knownRemoved)
        callMonitors(QVariant());
}

// ---- Columns ----------------------------------------------------------------------------

void SqliteLap::writeColumn(
    QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText)
{
    // The SQL text holds only placeholders, so one cached statement serves every lap and value.
    // The caller's SQL must contain ":id" as well as the placeholder it names.
    SqliteStore::Query query = store().makeCachedQuery(sql);
    query.bindValue(placeholder, value);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(errorText);
    query.exec();
    query.finish();
}

bool SqliteLap::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

void SqliteLap::setRemoved(bool removed)
{
    // Equality can be judged only against loaded columns. With nothing loaded the UPDATE runs even
    // if the file already holds the value.
    if (m_data && m_data->removed == removed)
        return;
    writeColumn(QStringLiteral("UPDATE laps SET removed = :removed WHERE id = :id"), QStringLiteral(":removed"),
        removed, QStringLiteral("Could not set remove to %1 on lap with id %2.").arg(removed ? 1 : 0).arg(getId()));
    if (m_data)
        m_data->removed = removed;
    // Stands outside the test for loaded columns, unlike in the other column setters, so a removal
    // reaches the monitors even when no getter was ever called.
    callMonitors(fieldValue(Lap::REMOVED));
}

bool SqliteLap::isFullLap()
{
    ensureData();
    return m_data->fullLap;
}

void SqliteLap::setIsFullLap(bool fullLap)
{
    if (m_data && m_data->fullLap == fullLap)
        return;
    writeColumn(QStringLiteral("UPDATE laps SET isFullLap = :isFullLap WHERE id = :id"), QStringLiteral(":isFullLap"),
        fullLap ? 1 : 0,
        QStringLiteral("Could not set full flag on lap with id %1 to %2.").arg(getId()).arg(fullLap ? 1 : 0));
    // With nothing loaded there is no copy to correct; the next getter reads the new value from
    // the file.
    if (m_data) {
        m_data->fullLap = fullLap;
        callMonitors(fieldValue(Lap::FULL_LAP));
    }
}

QList<qint64> SqliteLap::getSplitTimes()
{
    ensureData();
    return m_data->splitTimes;
}

void SqliteLap::setSplitTimes(QList<qint64> const& splitTimes)
{
    // Compared and kept in the form the file keeps, so that the cache never differs from a reload.
    QList<qint64> const stored = storedSplitTimes(splitTimes);
    // With {10, 20} loaded, a call with {10, -1, 20} reduces to the same list and ends here
    // without a write or a change value.
    if (m_data && m_data->splitTimes == stored)
        return;
    writeColumn(QStringLiteral("UPDATE laps SET splitTimes = :splitTimes WHERE id = :id"),
        QStringLiteral(":splitTimes"), SqliteStore::formatSplitTimes(stored),
        QStringLiteral("Could not set split times on lap with id %1.").arg(getId()));
    if (m_data) {
        m_data->splitTimes = stored;
        callMonitors(fieldValue(Lap::SPLIT_TIMES));
    }
}

bool SqliteLap::isHidden()
{
    ensureData();
    return m_data->hidden;
}

void SqliteLap::setHidden(bool hidden)
{
    if (m_data && m_data->hidden == hidden)
        return;
    writeColumn(QStringLiteral("UPDATE laps SET isHidden = :hidden WHERE id = :id"), QStringLiteral(":hidden"),
        hidden ? 1 : 0,
        QStringLiteral("Could not set hidden flag on lap with id %1 to %2.").arg(getId()).arg(hidden ? 1 : 0));
    if (m_data) {
        m_data->hidden = hidden;
        callMonitors(fieldValue(Lap::HIDDEN));
    }
}

Lap::Type SqliteLap::getLapType()
{
    ensureData();
    // LapData keeps the plain number of the column; it becomes a Lap::Type only here, and
    // setLapType compares and writes it as an int.
    return Lap::Type(m_data->lapType);
}

void SqliteLap::setLapType(Type type)
{
    if (m_data && m_data->lapType == int(type))
        return;
    writeColumn(QStringLiteral("UPDATE laps SET lapType = :type WHERE id = :id"), QStringLiteral(":type"), int(type),
        QStringLiteral("Could not set type on lap with id %1 to %2.").arg(getId()).arg(int(type)));
    if (m_data) {
        m_data->lapType = int(type);
        callMonitors(fieldValue(Lap::LAP_TYPE));
    }
}

JyxReference<Run> SqliteLap::getRun()
{
    ensureData();
    // Only the run's id is kept in the lap, and the object is asked from the store on each call,
    // so the lap holds no reference to its run.
    return JyxReference<Run>(store().getObject<SqliteRun>(m_data->runId));
}

// ---- Tags -------------------------------------------------------------------------------

namespace {
// Shared by getTags and setTags, with the lap's id filled in for %1 in the messages. addTag spells
// out the table and column names in its own SQL, so a change of either name has to be made there
// too.
TagTable const s_tagTable{QStringLiteral("lapTags"), QStringLiteral("lapId"),
    QStringLiteral("Could not get tag on lap with id %1."), QStringLiteral("Could not clear tags on lap with id %1."),
    QStringLiteral("Could not set tags on lap with id %1."), QStringLiteral("SqliteLap::setTags")};
} // namespace

QSet<QString> SqliteLap::getTags()
{
    // The null pointer means "not read yet", while an empty set means "read, no tags"; a lap
    // without tags is therefore queried only once.
    if (!m_tags)
        m_tags.reset(new QSet<QString>(readTags(store(), s_tagTable, getId())));
    return *m_tags;
}

void SqliteLap::setTags(QSet<QString> const& tags)
{
    if (m_tags && *m_tags == tags)
        return;
    replaceTags(store(), s_tagTable, getId(), tags);
    // The whole set was just written, so it can be cached even if the old tags were never read.
    m_tags.reset(new QSet<QString>(tags));
    callMonitors(fieldValue(Lap::TAGS));
}

void SqliteLap::addTag(QString const& tag)
{
    SqliteStore::Query query
        = store().makeCachedQuery(QStringLiteral("INSERT INTO lapTags (lapId, tag) VALUES (:lapId, :tag)"));
    query.bindValue(QStringLiteral(":lapId"), getId());
    query.bindValue(QStringLiteral(":tag"), tag);
    query.setErrorText(QStringLiteral("Could not add tag '%1' to lap with id %2.").arg(tag).arg(getId()));
    query.exec();
    query.finish();
    // An unread cache stays null. Starting one with just this tag would hide the lap's other
    // stored tags from getTags.
    if (m_tags)
        m_tags->insert(tag);
    callMonitors(fieldValue(Lap::TAGS));
}

// ---- Comments and colour ----------------------------------------------------------------

QMap<qint64, QString> SqliteLap::getComments()
{
    return QMap<qint64, QString>();
}

void SqliteLap::setComments(QMap<qint64, QString> const& comments)
{
    // An empty map passes because it is what getComments returns, so comments copied from one lap
    // to another do not throw.
    if (!comments.isEmpty())
        throwNotImplemented();
}

void SqliteLap::addComment(qint64 const&, QString const&)
{
    throwNotImplemented();
}

void SqliteLap::removeComments(qint64 const&, qint64 const&)
{
    throwNotImplemented();
}

QColor SqliteLap::getColor()
{
    return m_color;
}

void SqliteLap::setColor(QColor const& color)
{
    m_color = color;
    // Sent on every call, also for an equal colour, since there is no comparison before it.
    callMonitors(fieldValue(Lap::COLOR));
}

// ---- Package record ---------------------------------------------------------------------

void SqliteLap::writeToStream(JyxDataStream& stream)
{
    JyxReference<Run> const run = getRun();
    QList<qint64> const splitTimes = getSplitTimes();
    // The casts fix the width in the stream at 32 bits, which readers rely on. A lap of run 7 with
    // the times 100 and 200 starts with 7, 2, 100, 200; a lap without a run starts with -1.
    stream << qint32(run ? run->getId() : -1) << qint32(splitTimes.size());
    for (qint64 time : splitTimes)
        stream << time;
    stream << SqliteStore::formatLapType(getLapType()) << isFullLap() << isHidden();
    // A QSet has no dependable order; sorting gives equal tag sets the same sequence in the
    // record.
    QStringList const tags = getSortedTags();
    stream << qint32(tags.size());
    for (QString const& tag : tags)
        stream << tag;
}

bool SqliteLap::readFromStream(QDataStream& stream, ExportablePackage& package, int version)
{
    Record const record = readRecord(stream);
    // applyRecord leaves the split times out, as it expects a lap made with them. This lap existed
    // before its record was read, so they are set here.
    setSplitTimes(record.splitTimes);
    applyRecord(*this, record);
    if (version == 1) {
        JyxReference<Run> const run = getRun();
        qint64 lapStart = 0;
        // Series times continue from the end of the previous lap. The first lap of a run, or one
        // whose predecessor has no valid end, starts at 0.
        if (JyxReference<Lap> const previous = getPreviousLap()) {
            qint64 const end = run->getLapEndInRun(previous);
            lapStart = end == TD_INVALID ? 0 : end;
        }
        // The series is stored with what the record brought before a channel it does not hold.
        LapSeriesJoin series;
        bool const read = series.readRecordSeries(stream, package, run, lapStart);
        series.store();
        if (!read)
            return false;
    }
    // Must come after the series, because what it reads lies behind them in the stream.
    finishRecord(stream, version);
    return true;
}

SqliteLap::Record SqliteLap::readRecord(QDataStream& stream)
{
    using SqliteRows::readChecked;
    Record record;
    // The count only bounds the loop (each time is read and checked before it is kept); a lap of
    // more sectors than a lap may have is damage: lining an out lap up with it would make every
    // out lap of its run that long.
    quint32 const sectors = readChecked<quint32>(stream, RECORD_NAME);
    // The count is unsigned, so a written -1 arrives as 4294967295 and is refused here too.
    // Exactly 256 sectors still pass.
    if (sectors > quint32(MAX_RECORD_SECTORS)) {
        throw DataException(
            QStringLiteral("The %1 record is damaged: it has more sectors than a lap can have.").arg(RECORD_NAME));
    }
    for (quint32 i = 0; i < sectors; ++i) {
        qint64 const time = readChecked<qint64>(stream, RECORD_NAME);
        // A time outside the range is dropped but has been consumed, so the stream stays in step.
        // The count read may thus exceed the number of times kept.
        if (time >= 0 && time <= MAX_RECORD_SPLIT_TIME)
            record.splitTimes.append(time);
    }
    // A negative result means that the limit was passed.
    if (Lap::lapTimeWithin(record.splitTimes, TD_MAX_SESSION_TIME) < 0) {
        throw DataException(QStringLiteral("The %1 record is damaged: its split times add up to more time than a "
                                           "session can hold.")
                                .arg(RECORD_NAME));
    }
    record.lapType = SqliteStore::parseLapType(readChecked<QVariant>(stream, RECORD_NAME));
    record.fullLap = readChecked<bool>(stream, RECORD_NAME);
    record.hidden = readChecked<bool>(stream, RECORD_NAME);
    qint32 const tagCount = readChecked<qint32>(stream, RECORD_NAME);
    // A negative count gives no tags. One that is too large ends with the exception of readChecked
    // when the stream runs out.
    for (qint32 i = 0; i < tagCount; ++i) {
        QString const tag = readChecked<QString>(stream, RECORD_NAME);
        // A null text (length 0xFFFFFFFF) is no tag a writer wrote, and the tag column takes none.
        if (tag.isNull())
            throwDamaged();
        record.tags.append(tag);
    }
    return record;
}

void SqliteLap::finishRecord(QDataStream& stream, int version)
{
    using SqliteRows::readChecked;
    // Records of versions 15 to 21 carry two more values here. They are read only to move past
    // them; versions 14 and 22 have none.
    if (version >= 15 && version <= 21) {
        readChecked<QVariant>(stream, RECORD_NAME);
        readChecked<QVariant>(stream, RECORD_NAME);
    }
    SqliteRows::checkRecord(stream, RECORD_NAME);
}

void SqliteLap::applyRecord(Lap& lap, Record const& record)
{
    // Each test compares with the default of a fresh row, so a normal, full, visible lap without
    // tags causes no UPDATE at all. On a lap that already differs from the defaults, a default
    // value in the record would not be applied.
    if (record.lapType != NORMAL_LAP)
        lap.setLapType(record.lapType);
    if (!record.fullLap)
        lap.setIsFullLap(false);
    if (record.hidden)
        lap.setHidden(true);
    for (QString const& tag : record.tags)
        lap.addTag(tag);
}
