#include "store/rows/SqliteData.h"

#include "model/foundation/Exception.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/MeasurementOrder.h"
#include "store/engine/Savepoint.h"
#include "store/engine/StatementInterrupt.h"
#include "store/engine/StoredBlob.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteRun.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cstring>

QQueue<SqliteData*> SqliteData::s_dataWithValues;
qint64 SqliteData::s_maxBytesWithValues = qint64(512) * 1024 * 1024;

namespace {

qint64 valueBytes(QVector<Measurement> const& values)
{
    return qint64(values.size()) * qint64(sizeof(Measurement));
}

// Sample by sample, also when both share one buffer: a series with a NaN value never equals
// itself, and is stored again.
bool equalSeries(QVector<Measurement> const& a, QVector<Measurement> const& b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// Advised beyond the blob: the row's other columns and header, and the huge page that the end of
// the block the database builds the row in lies on (only whole huge pages are advised).
constexpr std::size_t ROW_BLOCK_SLACK = std::size_t(2) << 20;

// Rewrites a data row's blob with its stamps; the creation time only when one is given. The
// statement runs through `runner` when one is given.
void writeSeriesRow(SqliteStore& store, int id, QVariant const& blob, QVariant const* createdOn,
    QVariant const& updatedOn, SqliteData::WriteRunner const& runner = {})
{
    // The database builds the row in a block of the blob's size; the first such block of a
    // store's writes is fresh memory, faulted in with huge pages where the kernel has them.
    adviseHugePagesForNextBlocks(std::size_t(blob.toByteArray().size()) + ROW_BLOCK_SLACK);
    SqliteStore::Query query = store.makeQuery(createdOn
            ? QStringLiteral("UPDATE data SET data = :data, createdOn = :createdOn, updatedOn = :updatedOn WHERE id = :id")
            : QStringLiteral("UPDATE data SET data = :data, updatedOn = :updatedOn WHERE id = :id"));
    query.bindValue(QStringLiteral(":data"), blob);
    if (createdOn)
        query.bindValue(QStringLiteral(":createdOn"), *createdOn);
    query.bindValue(QStringLiteral(":updatedOn"), updatedOn);
    query.bindValue(QStringLiteral(":id"), id);
    query.setErrorText(QStringLiteral("Could not set raw values on data with id %1.").arg(id));
    // A failure tells the statement and the placeholders, never the series (hundreds of MB).
    query.setBoundValuesPrivate(true);
    if (!runner) {
        query.exec();
        return;
    }
    // Made here, on the store's thread, before the write starts where the runner runs it.
    StatementInterrupt interruption(store);
    runner([&] { interruption.run([&query] { query.exec(); }); }, [&interruption] { interruption.interrupt(); });
}

} // namespace

// Series up to REUSED_ENCODING_BYTES are encoded into one buffer kept for every write: a long
// series encoded into new memory each time costs, where the first touch of memory is dear (a
// virtual machine whose host backs pages lazily), more than the write itself. Longer series get
// a buffer of their own, freed after the write.
QByteArray& SqliteData::reusedEncoding()
{
    static QByteArray buffer;
    return buffer;
}

qint64 SqliteData::bytesWithValues()
{
    qint64 bytes = 0;
    for (SqliteData const* data : qAsConst(s_dataWithValues))
        bytes += valueBytes(data->m_values);
    return bytes;
}

QVariant const& SqliteData::emptyValues()
{
    static QVariant const empty = SqliteStore::formatMeasurements(QVector<Measurement>());
    return empty;
}

SqliteData::SqliteData(JyxReference<SqliteStore> const& store, int id)
    : SyncableObject(store, id)
{
}

SqliteData::~SqliteData()
{
    storeAddedMeasurementsOnDestruction();
    s_dataWithValues.removeAll(this);
    getStore().forgetObject(s_objectType, getId(), this);
    m_channel.clear();
    m_values = QVector<Measurement>();
    m_addedMeasurements = QVector<Measurement>();
    m_data.reset();
}

JyxReference<SqliteData> SqliteData::createObject(JyxReference<SqliteStore> const& store,
    JyxReference<SqliteRun> const& run, JyxReference<SqliteChannel> const& channel, bool isComputed)
{
    SqliteStore::Query query = store->makeCachedQuery(
        QStringLiteral("INSERT INTO data (runId, channelId, isComputed) VALUES (:runId, :channelId, :isComputed)"));
    query.bindValue(QStringLiteral(":runId"), run->getId());
    query.bindValue(QStringLiteral(":channelId"), channel->getId());
    query.bindValue(QStringLiteral(":isComputed"), isComputed);
    query.setErrorText(QStringLiteral("Could not create SqliteData object."));
    query.exec();
    JyxReference<SqliteData> const data(new SqliteData(store, query.lastInsertId().toInt()));
    query.finish();
    data->setUpdatedOn(QDateTime::currentDateTime());
    return data;
}

QString SqliteData::getObjectTypeName() const
{
    return QStringLiteral("data");
}

QString SqliteData::getTableName() const
{
    return QStringLiteral("data");
}

// ---- Metadata ---------------------------------------------------------------------------

void SqliteData::ensureData() const
{
    if (m_data)
        return;
    SqliteStore& store = getStore();
    QString const errorText = QStringLiteral("Could not retrieve data with id %1.").arg(getId());
    SqliteStore::Query query = store.makeCachedQuery(
        // typeof() and length() read only the record header: a long series is compared with the
        // empty one only when its length matches, and its blob is never loaded here.
        QStringLiteral("SELECT removed, runId, channelId, isComputed, CASE WHEN typeof(data) = 'null' OR "
                       "(length(data) = :emptyLength AND data = :empty) THEN 1 ELSE 0 END AS isEmpty "
                       "FROM data WHERE id=:id"));
    query.bindValue(QStringLiteral(":emptyLength"), emptyValues().toByteArray().size());
    query.bindValue(QStringLiteral(":empty"), emptyValues());
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(errorText);
    query.exec();
    if (!query.next()) {
        query.finish();
        store.throwError(errorText);
    }
    QScopedPointer<DataData> data(new DataData);
    data->removed = query.value(0).toBool();
    data->runId = query.value(1).toInt();
    data->channelId = query.value(2).toInt();
    data->isComputed = query.value(3).toBool();
    data->isEmpty = query.value(4).toBool();
    query.finish();
    // Replacing loaded metadata (never the case here) would leave its watches behind.
    m_data.swap(data);
    SqliteData* const self = const_cast<SqliteData*>(this);
    store.startMonitoring(self, SqliteRun::s_objectType, m_data->runId);
    store.startMonitoring(self, SqliteChannel::s_objectType, m_data->channelId);
}

void SqliteData::forgetData()
{
    if (!m_data)
        return;
    getStore().stopMonitoring(this, SqliteRun::s_objectType, m_data->runId);
    getStore().stopMonitoring(this, SqliteChannel::s_objectType, m_data->channelId);
    m_data.reset();
}

bool SqliteData::isRemoved() const
{
    ensureData();
    return m_data->removed;
}

bool SqliteData::isComputed() const
{
    ensureData();
    return m_data->isComputed;
}

bool SqliteData::isEmpty() const
{
    if (!m_addedMeasurements.isEmpty())
        return false;
    ensureData();
    return m_data->isEmpty;
}

JyxReference<Run> SqliteData::getRun() const
{
    ensureData();
    if (m_data->runId < 0)
        return JyxReference<Run>::null;
    return JyxReference<Run>(getStore().getObject<SqliteRun>(m_data->runId));
}

JyxReference<Channel> SqliteData::getChannel() const
{
    if (m_channel)
        return m_channel;
    ensureData();
    if (m_data->channelId < 0)
        return JyxReference<Channel>::null;
    m_channel = JyxReference<Channel>(getStore().getObject<SqliteChannel>(m_data->channelId));
    return m_channel;
}

// ---- Values -----------------------------------------------------------------------------

bool SqliteData::readStoredValues(QVector<Measurement>& values, PieceProgress const& progress) const
{
    StoredBlob const blob(getStore(), "data", "data", getId());
    if (!blob.isOpen())
        return false;
    QByteArray head(MEASUREMENTS_HEADER_BYTES, '\0');
    if (!blob.read(0, head.data(), head.size()))
        return false;
    int const count = SqliteStore::measurementsCount(head, blob.size());
    if (count < 0)
        return false;
    QVector<Measurement> read = SqliteStore::uninitializedMeasurements(count);
    for (int first = 0; first < count; first += PIECE_SAMPLES) {
        int const samples = std::min(PIECE_SAMPLES, count - first);
        int const bytes = samples * int(sizeof(Measurement));
        if (!blob.read(MEASUREMENTS_HEADER_BYTES + first * int(sizeof(Measurement)), read.data() + first, bytes))
            return false;
        if (progress)
            progress(double(first + samples) / double(count));
    }
    values = std::move(read);
    return true;
}

void SqliteData::loadValues(PieceProgress const& progress) const
{
    if (!m_values.isEmpty())
        return;
    QVector<Measurement> values;
    if (!readStoredValues(values, progress)) {
        QString const errorText = QStringLiteral("Could not retrieve data values with id %1.").arg(getId());
        SqliteStore::Query query
            = getStore().execWithId(QStringLiteral("SELECT data FROM data WHERE id=?"), getId(), errorText);
        if (!query.next())
            getStore().throwError(errorText);
        values = SqliteStore::parseMeasurements(query.value(0));
        query.finish();
    }
    // The bound: drop the values of the oldest rows (every entry of each) before this load
    // stands in the queue, while the budget would be passed. An earlier entry of this row itself
    // (an empty series) goes the same way, without touching the values just read.
    qint64 const incoming = valueBytes(values);
    qint64 held = bytesWithValues();
    while (s_dataWithValues.size() >= MAX_ROWS_WITH_VALUES
        && (held + incoming > s_maxBytesWithValues || s_dataWithValues.size() >= MAX_ENTRIES_WITH_VALUES)) {
        SqliteData* const oldest = s_dataWithValues.head();
        held -= valueBytes(oldest->m_values) * s_dataWithValues.count(oldest);
        s_dataWithValues.removeAll(oldest);
        // Assigned, not cleared: QVector::clear() keeps (and, when shared, first copies) the
        // buffer, so the memory would stay in use.
        oldest->m_values = QVector<Measurement>();
    }
    m_values = values;
    m_valuesRevision = newSamplesRevision();
    s_dataWithValues.enqueue(const_cast<SqliteData*>(this));
}

void SqliteData::forgetValues()
{
    s_dataWithValues.removeAll(this);
    m_values = QVector<Measurement>();
}

LoadedSeriesRelease::LoadedSeriesRelease()
{
    for (SqliteData* const data : qAsConst(SqliteData::s_dataWithValues))
        m_loadedBefore.insert(data);
}

LoadedSeriesRelease::~LoadedSeriesRelease()
{
    QList<SqliteData*> loadedSince;
    for (SqliteData* const data : qAsConst(SqliteData::s_dataWithValues)) {
        if (!m_loadedBefore.contains(data))
            loadedSince.append(data);
    }
    for (SqliteData* const data : qAsConst(loadedSince))
        data->forgetValues();
}

quint64 SqliteData::getSamplesRevision() const
{
    return m_values.isEmpty() ? 0 : m_valuesRevision;
}

QVector<Measurement> SqliteData::getRawValues() const
{
    ensureValues();
    const_cast<SqliteData*>(this)->flushAddedMeasurementCache();
    return m_values;
}

qint64 SqliteData::getEnd() const
{
    QVector<qint64> const last = getLastTimes(1);
    return last.isEmpty() ? 0 : last.constLast();
}

void SqliteData::readStoredEnds(qint64 tailBytes, QByteArray& head, qint64& length, QByteArray& tail) const
{
    head.clear();
    length = 0;
    tail.clear();
    {
        // Where they lie in the store: an SQL expression over the blob would load all of it.
        StoredBlob const blob(getStore(), "data", "data", getId());
        if (blob.isOpen()) {
            length = blob.size();
            head.resize(MEASUREMENTS_HEADER_BYTES);
            if (!blob.read(0, head.data(), head.size()))
                head.clear();
            qint64 const from = std::max<qint64>(MEASUREMENTS_HEADER_BYTES, length - tailBytes);
            if (length > from) {
                tail.resize(int(length - from));
                if (!blob.read(int(from), tail.data(), tail.size()))
                    tail.clear();
            }
            return;
        }
    }
    // No blob to open (NULL, a missing row) or no incremental blob I/O: the same by SQL.
    QString const errorText = QStringLiteral("Could not retrieve data values with id %1.").arg(getId());
    SqliteStore::Query query = getStore().execCachedWithId(
        QStringLiteral("SELECT substr(data, 1, 12), length(data), substr(data, -%1, %1) FROM data WHERE id=?")
            .arg(tailBytes),
        getId(), errorText);
    if (!query.next()) {
        query.finish();
        getStore().throwError(errorText);
    }
    head = query.value(0).toByteArray();
    length = query.value(1).toLongLong();
    tail = query.value(2).toByteArray();
    query.finish();
}

int SqliteData::count() const
{
    if (!m_values.isEmpty() || !m_addedMeasurements.isEmpty())
        return Data::count();
    // The blob's header and length tell, without reading the series.
    QByteArray head;
    qint64 length = 0;
    QByteArray tail;
    readStoredEnds(0, head, length, tail);
    int const count = SqliteStore::measurementsCount(head, length);
    return count >= 0 ? count : Data::count();
}

QVector<qint64> SqliteData::getLastTimes(int n) const
{
    if (n < 1)
        return {};
    if (!m_values.isEmpty() || !m_addedMeasurements.isEmpty())
        return Data::getLastTimes(n);
    // The blob's header, its length and its last samples; the header empty when the blob holds
    // none (NULL).
    qint64 const tailBytes = qint64(n) * qint64(sizeof(Measurement));
    QByteArray head;
    qint64 length = 0;
    QByteArray tail;
    readStoredEnds(tailBytes, head, length, tail);
    int const count = SqliteStore::measurementsCount(head, length);
    if (count == 0)
        return {};
    int const wanted = std::min(n, count);
    if (count < 0 || tail.size() < wanted * int(sizeof(Measurement)))
        return Data::getLastTimes(n);
    // Each sample is its time and its value; the wanted ones end the tail.
    QVector<qint64> times;
    times.reserve(wanted);
    char const* const first = tail.constData() + tail.size() - wanted * int(sizeof(Measurement));
    for (int i = 0; i < wanted; ++i) {
        qint64 time = 0;
        std::memcpy(&time, first + i * int(sizeof(Measurement)), sizeof time);
        times.append(time);
    }
    return times;
}

void SqliteData::prefetchSamples(qint64 t) const
{
    if (m_addedMeasurements.isEmpty())
        prefetchAround(m_values, t);
}

QVector<Measurement> SqliteData::sortedWithoutEqualTimes(QVector<Measurement> values)
{
    auto const later = [](Measurement const& a, Measurement const& b) { return a.time >= b.time; };
    if (std::adjacent_find(values.cbegin(), values.cend(), later) == values.cend())
        return values;
    sortWithoutEqualTimes(values);
    // The room of the times dropped goes back: the series is kept loaded, and the bound of loaded
    // values counts its samples, not its room.
    if (values.capacity() - values.size() > values.size() / 8)
        values.squeeze();
    return values;
}

void SqliteData::setRawValues(QVector<Measurement> const& values)
{
    m_addedMeasurements = QVector<Measurement>();
    ensureValues();
    if (equalSeries(values, m_values))
        return;
    storeValues(values, nullptr, QDateTime::currentDateTime());
}

void SqliteData::setRawValuesAndTimes(
    QVector<Measurement> const& values, QDateTime const& createdOn, QDateTime const& updatedOn)
{
    m_addedMeasurements = QVector<Measurement>();
    ensureValues();
    if (equalSeries(values, m_values)) {
        setCreatedOn(createdOn);
        setUpdatedOn(updatedOn);
        return;
    }
    storeValues(values, &createdOn, updatedOn);
}

void SqliteData::storeValues(QVector<Measurement> const& values, QDateTime const* createdOn, QDateTime const& updatedOn)
{
    QVector<Measurement> result = sortedWithoutEqualTimes(values);
    {
        // Any write of the row rewrites its blob: the stamps go with the series. The encoding
        // is the header, then the samples as they lie in memory (see setEncodedValues).
        qint64 const size = MEASUREMENTS_HEADER_BYTES + qint64(result.size()) * qint64(sizeof(Measurement));
        QByteArray local;
        QByteArray& encoded = size <= REUSED_ENCODING_BYTES ? reusedEncoding() : local;
        encoded.resize(int(size));
        QByteArray const empty = emptyValues().toByteArray();
        Q_ASSERT(empty.size() == MEASUREMENTS_HEADER_BYTES);
        std::memcpy(encoded.data(), empty.constData(), MEASUREMENTS_HEADER_BYTES - 4);
        qToBigEndian<qint32>(result.size(), encoded.data() + MEASUREMENTS_HEADER_BYTES - 4);
        if (!result.isEmpty())
            std::memcpy(encoded.data() + MEASUREMENTS_HEADER_BYTES, result.constData(),
                std::size_t(result.size()) * sizeof(Measurement));
        QVariant const created = createdOn ? timeColumnValue(*createdOn) : QVariant();
        // The QVariant shares the buffer only while the row is written.
        writeSeriesRow(getStore(), getId(), QVariant(encoded), createdOn ? &created : nullptr,
            timeColumnValue(updatedOn));
    }
    // The new series is in place before anybody hears of the change: an observer that reads
    // other series (and so evicts this one) leaves the row consistently unloaded.
    m_values = std::move(result);
    m_valuesRevision = newSamplesRevision();
    if (m_data)
        m_data->isEmpty = m_values.isEmpty();
    if (createdOn)
        callMonitors(QVariant(int(Syncable::SYNC_CREATED_ON)));
    callMonitors(QVariant(int(Syncable::SYNC_UPDATED_ON)));
    callMonitors(QVariant());
}

void SqliteData::setEncodedValues(QByteArray& encoded, int count, QDateTime const* createdOn,
    QDateTime const& updatedOn, WriteRunner const& runner)
{
    // The header of the stored encoding: its magic and version as the empty series has them,
    // then the count, big-endian.
    QByteArray const empty = emptyValues().toByteArray();
    Q_ASSERT(empty.size() == MEASUREMENTS_HEADER_BYTES);
    std::memcpy(encoded.data(), empty.constData(), MEASUREMENTS_HEADER_BYTES - 4);
    qToBigEndian<qint32>(count, encoded.data() + MEASUREMENTS_HEADER_BYTES - 4);
    setStoredEncoding(encoded, count, createdOn, updatedOn, runner);
}

void SqliteData::setStoredEncoding(QByteArray const& encoded, int count, QDateTime const* createdOn,
    QDateTime const& updatedOn, WriteRunner const& runner)
{
    Q_ASSERT(count > 0 && encoded.size() == MEASUREMENTS_HEADER_BYTES + qint64(count) * qint64(sizeof(Measurement)));
    Q_ASSERT(std::memcmp(encoded.constData(), emptyValues().toByteArray().constData(), MEASUREMENTS_HEADER_BYTES - 4) == 0);
    Q_ASSERT(qFromBigEndian<qint32>(encoded.constData() + MEASUREMENTS_HEADER_BYTES - 4) == count);
    Q_UNUSED(count)
    m_addedMeasurements = QVector<Measurement>();
    {
        // A write that failed or was stopped, or a runner that threw after it (a cancel as it
        // ended), leaves the row reading again what the store holds.
        auto forget = qScopeGuard([this] {
            forgetData();
            forgetValues();
        });
        // A QVariant sharing the caller's buffer: the driver binds the bytes where they lie.
        QVariant const created = createdOn ? timeColumnValue(*createdOn) : QVariant();
        writeSeriesRow(getStore(), getId(), QVariant(encoded), createdOn ? &created : nullptr,
            timeColumnValue(updatedOn), runner);
        forget.dismiss();
    }
    forgetValues();
    if (m_data)
        m_data->isEmpty = false;
    if (createdOn)
        callMonitors(QVariant(int(Syncable::SYNC_CREATED_ON)));
    callMonitors(QVariant(int(Syncable::SYNC_UPDATED_ON)));
    callMonitors(QVariant());
}

void SqliteData::reloadAfterWriteElsewhere()
{
    m_addedMeasurements = QVector<Measurement>();
    forgetData();
    forgetValues();
    forgetProperties();
    callMonitors(QVariant(int(Syncable::SYNC_CREATED_ON)));
    callMonitors(QVariant(int(Syncable::SYNC_UPDATED_ON)));
    callMonitors(QVariant());
}

// ---- Adding measurements ----------------------------------------------------------------

void SqliteData::beginAddingMeasurements()
{
    if (m_addDepth == 0)
        m_addedMeasurements = QVector<Measurement>();
    ++m_addDepth;
}

void SqliteData::addMeasurement(Measurement const& measurement)
{
    beginAddingMeasurements();
    m_addedMeasurements.append(measurement);
    finishAddingMeasurements();
}

void SqliteData::finishAddingMeasurements()
{
    int const depth = m_addDepth--;
    if (depth > 1)
        return;
    m_addDepth = 0;
    flushAddedMeasurementCache();
    callMonitors(QVariant());
}

void SqliteData::flushAddedMeasurementCache()
{
    if (m_addedMeasurements.isEmpty())
        return;
    ensureValues();
    QVector<Measurement> all = m_values;
    all += m_addedMeasurements;
    setRawValues(all);
    m_addedMeasurements = QVector<Measurement>();
}

void SqliteData::storeAddedMeasurementsOnDestruction() noexcept
{
    if (m_addedMeasurements.isEmpty())
        return;
    try {
        SqliteStore& store = getStore();
        QVector<Measurement> all = m_values;
        if (all.isEmpty()) {
            SqliteStore::Query stored = store.execWithId(QStringLiteral("SELECT data FROM data WHERE id=?"), getId(),
                QStringLiteral("Could not retrieve data values with id %1.").arg(getId()));
            if (stored.next())
                all = SqliteStore::parseMeasurements(stored.value(0));
        }
        all += m_addedMeasurements;
        SqliteStore::Query query
            = store.makeQuery(QStringLiteral("UPDATE data SET data = :data, updatedOn = :updatedOn WHERE id = :id"));
        query.bindValue(QStringLiteral(":data"), SqliteStore::formatMeasurements(sortedWithoutEqualTimes(all)));
        query.bindValue(QStringLiteral(":updatedOn"), SqliteStore::formatDateTime(QDateTime::currentDateTime()));
        query.bindValue(QStringLiteral(":id"), getId());
        query.setErrorText(QStringLiteral("Could not set raw values on data with id %1.").arg(getId()));
        query.exec();
    } catch (Exception const& e) {
        qWarning().noquote() << QStringLiteral("Measurements added to data with id %1 were not stored: %2")
                                    .arg(getId())
                                    .arg(e.getMessage());
    } catch (std::exception const& e) {
        qWarning().noquote() << QStringLiteral("Measurements added to data with id %1 were not stored: %2")
                                    .arg(getId())
                                    .arg(QString::fromLocal8Bit(e.what()));
    }
    m_addedMeasurements = QVector<Measurement>();
}

// ---- Removal and metadata ---------------------------------------------------------------

void SqliteData::setRemoved(bool removed)
{
    if (m_data && m_data->removed == removed)
        return;
    SqliteStore::Query query
        = getStore().makeQuery(QStringLiteral("UPDATE data SET removed = :removed WHERE id = :id"));
    query.bindValue(QStringLiteral(":removed"), removed);
    query.bindValue(QStringLiteral(":id"), getId());
    query.setErrorText(
        QStringLiteral("Could not set remove to %1 on data with id %2.").arg(removed ? 1 : 0).arg(getId()));
    query.exec();
    setUpdatedOn(QDateTime::currentDateTime());
    if (m_data)
        m_data->removed = removed;
    callMonitors(QVariant());
}

void SqliteData::setPropertiesAndMetadata(QList<QPair<WithProperties::PropertyKey, QString>> const& properties,
    QDateTime const& createdOn, bool removed, QDateTime const& updatedOn)
{
    SqliteStore& store = getStore();
    inSavepoint(store, QStringLiteral("SqliteData::propertiesAndMetadata"), [&] {
        for (auto const& property : properties) {
            SqliteStore::Query query = store.makeCachedQuery(QStringLiteral(
                "INSERT OR REPLACE INTO dataProperties (objectId, key, property) VALUES (:objectId, :key, :prop)"));
            query.bindValue(QStringLiteral(":objectId"), getId());
            query.bindValue(QStringLiteral(":key"), int(property.first));
            query.bindValue(QStringLiteral(":prop"), property.second);
            query.exec();
            query.finish();
        }
        SqliteStore::Query query = store.makeCachedQuery(QStringLiteral(
            "UPDATE data SET createdOn = :createdOn, updatedOn = :updatedOn, removed = :removed WHERE id = :id"));
        query.bindValue(QStringLiteral(":updatedOn"), SqliteStore::formatDateTime(updatedOn));
        query.bindValue(QStringLiteral(":createdOn"), SqliteStore::formatDateTime(createdOn));
        query.bindValue(QStringLiteral(":removed"), removed);
        query.bindValue(QStringLiteral(":id"), getId());
        query.exec();
        query.finish();
    });
    // The property rows were written directly: the copy of the earlier properties would be read
    // back instead of them.
    forgetProperties();
    if (m_data)
        m_data->removed = removed;
}

void SqliteData::afterTransferOut()
{
    getStore().clearCache();
}

void SqliteData::afterTransferIn()
{
    getStore().clearCache();
}

// ---- Watching run and channel -----------------------------------------------------------

void SqliteData::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    if (!value.isValid())
        return;
    JyxMonitorableObject* const changed = object.data();
    bool const runRemoved = dynamic_cast<Run*>(changed) && Run::toField(value) == Run::REMOVED;
    bool const channelRemoved
        = !runRemoved && dynamic_cast<Channel*>(changed) && Channel::toField(value) == Channel::FIELD_REMOVED;
    if (!runRemoved && !channelRemoved)
        return;
    forgetData();
    forgetValues();
    callMonitors(QVariant());
}

void SqliteData::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    objectChanged(object, QVariant());
}
