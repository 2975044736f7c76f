/*
 * Keeps one row of the table videos behind an object whose values are read on demand. Readers go
 * through ensureData, which fills m_data and registers with the run; most setters go through
 * updateValue, which writes the column first and touches m_data only when it is loaded. A removal
 * notice for the run arrives at objectChanged and ends in forgetData, so the next read goes back
 * to the table. Code that needs m_data must therefore call ensureData first.
 */
#include "store/rows/SqliteVideo.h"

#include "model/entities/Run.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteRun.h"

SqliteVideo::SqliteVideo(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteVideo::~SqliteVideo()
{
    getStore().forgetObject(s_objectType, getId(), this);
}

JyxReference<SqliteVideo> SqliteVideo::createObject(JyxReference<SqliteStore> const& store, JyxReference<Run> const& run)
{
    SqliteStore::Query query = store->makeCachedQuery(QStringLiteral("INSERT INTO videos (runId) VALUES (:runId)"));
    // A null run is bound as a typed null, so the column runId becomes NULL instead of holding a
    // made-up id.
    query.bindValue(QStringLiteral(":runId"), run ? QVariant(run->getId()) : QVariant(QVariant::Int));
    query.setErrorText(QStringLiteral("Couldn't create SqliteVideo object."));
    query.exec();
    // The id is taken from the insert query before it is finished; it is the only link between the
    // new row and the object built below.
    int const id = query.lastInsertId().toInt();
    query.finish();
    JyxReference<SqliteVideo> const video(new SqliteVideo(store, id));
    video->setUpdatedOn(QDateTime::currentDateTime());
    return video;
}

QString SqliteVideo::getObjectTypeName() const
{
    return QStringLiteral("video");
}

QString SqliteVideo::getTableName() const
{
    return QStringLiteral("videos");
}

void SqliteVideo::ensureData() const
{
    if (m_data)
        return;
    QString const errorText = QStringLiteral("Could not retrieve video with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT removed, runId, path, angle, duration, offset, quality FROM videos WHERE id = ?"),
        getId(), errorText);
    SqliteRows::QueryFinisher const finisher{query};
    if (!query.next())
        getStore().throwError(errorText);
    // The values are gathered in a separate object and swapped in at the end, so an exception
    // while a column is read leaves m_data empty and the next call tries again.
    QScopedPointer<VideoData> data(new VideoData);
    data->removed = query.value(QStringLiteral("removed")).toBool();
    data->runId = SqliteStore::parseInt(query.value(QStringLiteral("runId")));
    data->path = QFileInfo(query.value(QStringLiteral("path")).toString());
    QVariant const angle = query.value(QStringLiteral("angle"));
    data->angle = angle.isNull() ? Video::DEFAULT_ANGLE : angle.toString();
    data->duration = query.value(QStringLiteral("duration")).toLongLong();
    data->offset = query.value(QStringLiteral("offset")).toLongLong();
    data->quality = SqliteStore::parseVideoQuality(query.value(QStringLiteral("quality")));
    m_data.swap(data);
    // Monitoring starts after the swap because it needs the run id just read, and forgetData
    // passes the same id to undo it. The cast is needed because loading happens inside const
    // readers.
    getStore().startMonitoring(const_cast<SqliteVideo*>(this), Store::RUN, m_data->runId);
}

void SqliteVideo::forgetData()
{
    if (!m_data)
        return;
    // Must come before the reset: the run id is only known from the loaded values.
    getStore().stopMonitoring(this, Store::RUN, m_data->runId);
    m_data.reset();
}

void SqliteVideo::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const&)
{
    auto* const run = dynamic_cast<Run*>(object.data());
    if (!run || !m_data || !run->isRemoved())
        return;
    // Dropped before the monitors are called, so a monitor that reads the video in its callback
    // loads the row afresh.
    forgetData();
    callMonitors(QVariant());
}

void SqliteVideo::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    objectChanged(object, QVariant());
}

template <class Apply> void SqliteVideo::updateValue(QString const& column, QVariant const& value, Apply&& apply)
{
    // A placeholder can't stand for a table or column name, so both go into the text; the value
    // and the id are bound.
    SqliteStore::Query query = getStore().makeCachedQuery(
        QStringLiteral("UPDATE %1 SET %2 = :value WHERE id = :id").arg(getTableName(), column));
    query.bindValue(QStringLiteral(":value"), value);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set %1 to %2 on %3 with id %4.")
                           .arg(column, value.toString(), getTableName())
                           .arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    // Nothing loaded means nothing to correct: the next ensureData reads the new value from the
    // row.
    if (m_data) {
        apply(*m_data);
        callMonitors(QVariant());
    }
}

void SqliteVideo::setRemoved(bool removed)
{
    // The check loads the row, which is why m_data can be used below without a test, unlike in
    // updateValue.
    if (isRemoved() == removed)
        return;
    SqliteStore::Query query = getStore().makeQuery(QStringLiteral("UPDATE videos SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(QStringLiteral("Could not set removed to %1 on video with id %2").arg(int(removed)).arg(getId()));
    query.exec();
    query.finish();
    setUpdatedOn(QDateTime::currentDateTime());
    m_data->removed = removed;
    callMonitors(QVariant());
}

bool SqliteVideo::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

QFileInfo SqliteVideo::getPath()
{
    ensureData();
    return m_data->path;
}

void SqliteVideo::setPath(QFileInfo const& path)
{
    // Compared by absolute path: QFileInfo's own equality holds for any two missing files.
    if (m_data && m_data->path.absoluteFilePath() == path.absoluteFilePath())
        return;
    // The column gets the absolute path, while the loaded copy keeps the object as it was passed
    // in.
    updateValue(QStringLiteral("path"), path.absoluteFilePath(), [&](VideoData& data) { data.path = path; });
}

QString SqliteVideo::getAngle()
{
    ensureData();
    return m_data->angle;
}

void SqliteVideo::setAngle(QString const& angle)
{
    if (m_data && m_data->angle == angle)
        return;
    updateValue(QStringLiteral("angle"), angle, [&](VideoData& data) { data.angle = angle; });
}

qint64 SqliteVideo::getDuration()
{
    ensureData();
    return m_data->duration;
}

void SqliteVideo::setDuration(qint64 const& duration)
{
    if (m_data && m_data->duration == duration)
        return;
    updateValue(QStringLiteral("duration"), duration, [&](VideoData& data) { data.duration = duration; });
}

qint64 SqliteVideo::getOffset()
{
    ensureData();
    return m_data->offset;
}

void SqliteVideo::setOffset(qint64 const& offset)
{
    if (m_data && m_data->offset == offset)
        return;
    updateValue(QStringLiteral("offset"), offset, [&](VideoData& data) { data.offset = offset; });
}

Video::Quality SqliteVideo::getQuality()
{
    ensureData();
    return m_data->quality;
}

void SqliteVideo::setQuality(Quality const& quality)
{
    if (m_data && m_data->quality == quality)
        return;
    // The enum is stored as its number, so renumbering Quality would change the meaning of
    // existing rows.
    updateValue(QStringLiteral("quality"), int(quality), [&](VideoData& data) { data.quality = quality; });
}

int SqliteVideo::getRunId() const
{
    ensureData();
    return m_data->runId;
}

JyxReference<Run> SqliteVideo::getRun()
{
    ensureData();
    if (m_data->runId < 1)
        return JyxReference<Run>::null;
    return JyxReference<Run>(getStore().getObject<SqliteRun>(m_data->runId));
}
