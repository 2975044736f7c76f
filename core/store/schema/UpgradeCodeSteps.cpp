/*
 * Does the parts of the store upgrade that need C++ rather than an SQL script, one function per
 * version step, run before or after the step's script. Each works on the connection it is given;
 * checked statements report failure by throwing StoreException with a version number, while some
 * steps ignore failed statements. The order of the steps matters: earlier ones write logger
 * channel ids into columns of channels, upgrade65_66preSql copies these into channelProperties,
 * and later ones find them there by key. The helpers in the unnamed namespace share checked
 * execution, clamped arithmetic and the rewriting of rows.
 */
#include "store/schema/UpgradeCodeSteps.h"

#include "model/channels/Channel.h"
#include "model/channels/LoggerChannelTables.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/values/Measurement.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/codecs/SqliteColumnCodecs.h"
#include "store/schema/UpgradeFunctions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstddef>
#include <iterator>
#include <limits>

namespace UpgradeFunctions {

namespace {

QString updateMessage(int version)
{
    return QStringLiteral("Unable to update store to version %1.").arg(version);
}

// Takes the error text from the query that failed, so it must be called before that query is used
// again. The attribute lets checks such as the ones below end without a return.
[[noreturn]] void failStep(int version, QSqlQuery const& query)
{
    throw StoreException(updateMessage(version), query.lastError().text());
}

// Runs a prepared statement; a failure ends the step with the message of its target version.
void execChecked(QSqlQuery& query, int version)
{
    if (!query.exec())
        failStep(version, query);
}

void execChecked(QSqlQuery& query, QString const& sql, int version)
{
    if (!query.exec(sql))
        failStep(version, query);
}

// A wrong column or table name already fails here, before any row is touched.
void prepareChecked(QSqlQuery& query, QString const& sql, int version)
{
    if (!query.prepare(sql))
        failStep(version, query);
}

// A text that is never null, so that it is bound as text and not as NULL.
QString nonNullText(QString const& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Sums of nanosecond times read from stored blobs: clamped instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // An addition can only overflow when both operands have the same sign, so the sign of b tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // A negative b pushes the result past the maximum, a positive one below the minimum;
    // subtracting 0 can't overflow.
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Progress of a step with a dialog: minimum 0, the given maximum, value 0.
void startProgress(QProgressDialog* dialog, int maximum)
{
    if (!dialog)
        return;
    dialog->setMinimum(0);
    dialog->setMaximum(maximum);
    dialog->setValue(0);
}

// Gives every row of the table a name whose normalised form no other row has; rows are taken in
// id order (the oldest row keeps its name), removed ones included.
void normalizeNamesFor(QString const& table, QSqlDatabase& db)
{
    QSqlQuery select(db);
    // The table name is one of the code's own constants.
    if (!select.exec(QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(table)))
        failStep(16, select);
    // The rows are copied out and the query finished before the first update, so the updates don't
    // run while a read of the same table is open.
    QList<QPair<int, QString>> rows;
    while (select.next())
        rows << qMakePair(select.value(0).toInt(), nonNullText(select.value(1).toString()));
    select.finish();

    // The list starts empty for each table, so names are compared only within one table: a driver
    // and a vehicle may share a name.
    QStringList taken;
    QSqlQuery update(db);
    prepareChecked(
        update, QStringLiteral("UPDATE %1 SET name = :name, normalizedName = :normName WHERE id = :id").arg(table), 16);
    for (auto const& row : rows) {
        // Both columns are written from the same final name, also when it did not change, so name
        // and normalizedName agree afterwards.
        QString const name = nonNullText(getAvailableName(row.second, taken));
        update.bindValue(QStringLiteral(":name"), name);
        update.bindValue(QStringLiteral(":normName"), nonNullText(normalize(name)));
        update.bindValue(QStringLiteral(":id"), row.first);
        execChecked(update, 16);
    }
}

QList<int> getChannelIds(QSqlDatabase& db)
{
    return getJyxObjectIds(db, QStringLiteral("channels"));
}

// The stored type of a channel, 0 when there is no such row. The read is not checked.
int getChannelType(int id, QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT type FROM channels WHERE id = ?"));
    query.addBindValue(id);
    query.exec();
    return query.next() ? query.value(0).toInt() : 0;
}

// The first column of every row of a statement, as ints; a failure ends the step.
QList<int> selectIdsChecked(QSqlDatabase& db, QString const& sql, int version)
{
    QSqlQuery query(db);
    execChecked(query, sql, version);
    QList<int> ids;
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

// One lap's series of one channel, as the per-lap table held it.
struct OldDataInfo
{
    bool removed = false;
    bool isComputed = false;
    int channelId = 0;
    int lapId = 0;
    QVector<Measurement> measurements;
};

struct LapSpan
{
    int lapId = 0;
    qint64 length = 0; // sum of the lap's split times, ns
};

// Largest distance between a lap's last sample and its end at which upgrade25_26preSql still joins
// the next lap directly to that sample.
qint64 const ONE_SECOND_NS = 1000000000;

// Logger channel ids by channel type: for each id the first channel of the id's type (lowest row
// id, removed ones included) gets the id; later ids of the same type overwrite earlier ones.
template <class Id, class TypeOf>
void assignLoggerIdsByType(QSqlDatabase& db, QString const& sql, QString const& idName, QString const& typeName,
    int lastId, TypeOf typeOf, int version)
{
    QSqlQuery query(db);
    prepareChecked(query, sql, version);
    for (int id = 1; id <= lastId; ++id) {
        // The type comes from the logger's table, so callers pass the lookup as typeOf and only
        // fix how far the ids run.
        int const type = static_cast<int>(typeOf(static_cast<Id>(id)));
        // Empty placeholder names stand for a statement with question marks, which are bound by
        // position: the id first, then the type. Executing a query sets that position back to the
        // start, so addBindValue works in each round.
        if (idName.isEmpty()) {
            query.addBindValue(id);
            query.addBindValue(type);
        } else {
            query.bindValue(idName, id);
            query.bindValue(typeName, type);
        }
        execChecked(query, version);
    }
}

// The Torvix channel ids that step 44->45 gives to existing channels: high part * 65536 + low
// part, for the channel at `rank` among the channels of the type ordered by display name.
struct TorvixChannelMapRow
{
    int highPart;
    quint16 lowPart;
    Channel::Type type; // rows without a type are skipped
    int rank; // number of earlier rows of the same type
};

// The rank decides which channel gets a row. The row 42, 1, TYPE_RPM, 1 goes to the second RPM
// channel by display name and gives it 42 * 65536 + 1 = 2752513; with only one RPM channel the row
// is passed over. Moving rows within a type means renumbering their ranks.
constexpr TorvixChannelMapRow s_TorvixChannelMap[] = {
    {31, 0, Channel::TYPE_NONE, 0},
    // RPM
    {41, 1, Channel::TYPE_RPM, 0},
    {42, 1, Channel::TYPE_RPM, 1},
    // GPS Speed
    {46, 2, Channel::TYPE_GPS_SPEED, 0},
    // Temperature
    {51, 3, Channel::TYPE_TEMPERATURE, 0},
    {51, 4, Channel::TYPE_TEMPERATURE, 1},
    {51, 13, Channel::TYPE_TEMPERATURE, 2},
    {51, 14, Channel::TYPE_TEMPERATURE, 3},
    {58, 3, Channel::TYPE_TEMPERATURE, 4},
    {58, 4, Channel::TYPE_TEMPERATURE, 5},
    {58, 13, Channel::TYPE_TEMPERATURE, 6},
    {58, 14, Channel::TYPE_TEMPERATURE, 7},
    {71, 3, Channel::TYPE_TEMPERATURE, 8},
    {71, 4, Channel::TYPE_TEMPERATURE, 9},
    {71, 13, Channel::TYPE_TEMPERATURE, 10},
    {71, 14, Channel::TYPE_TEMPERATURE, 11},
    {79, 3, Channel::TYPE_TEMPERATURE, 12},
    {79, 4, Channel::TYPE_TEMPERATURE, 13},
    {79, 13, Channel::TYPE_TEMPERATURE, 14},
    {79, 14, Channel::TYPE_TEMPERATURE, 15},
    // Lambda
    {116, 4, Channel::TYPE_LAMBDA, 0},
    {116, 14, Channel::TYPE_LAMBDA, 1},
    {118, 4, Channel::TYPE_LAMBDA, 2},
    {118, 14, Channel::TYPE_LAMBDA, 3},
    // Pressure
    {91, 5, Channel::TYPE_PRESSURE, 0},
    {91, 11, Channel::TYPE_PRESSURE, 1},
    {92, 5, Channel::TYPE_PRESSURE, 2},
    {92, 11, Channel::TYPE_PRESSURE, 3},
    {93, 5, Channel::TYPE_PRESSURE, 4},
    {93, 11, Channel::TYPE_PRESSURE, 5},
    {101, 5, Channel::TYPE_PRESSURE, 6},
    {101, 11, Channel::TYPE_PRESSURE, 7},
    {102, 5, Channel::TYPE_PRESSURE, 8},
    {102, 11, Channel::TYPE_PRESSURE, 9},
    {103, 5, Channel::TYPE_PRESSURE, 10},
    {103, 11, Channel::TYPE_PRESSURE, 11},
    // Accelerometer X, Y, Z axis
    {200, 6, Channel::TYPE_ACCELEROMETER_X_AXIS, 0},
    {200, 7, Channel::TYPE_ACCELEROMETER_Y_AXIS, 0},
    {200, 8, Channel::TYPE_ACCELEROMETER_Z_AXIS, 0},
    {111, 29, Channel::TYPE_ACCELEROMETER_X_AXIS, 1},
    {111, 30, Channel::TYPE_ACCELEROMETER_Y_AXIS, 1},
    {111, 31, Channel::TYPE_ACCELEROMETER_Z_AXIS, 1},
    // Speed
    {48, 27, Channel::TYPE_SPEED, 0},
    {48, 9, Channel::TYPE_SPEED, 1},
    {47, 28, Channel::TYPE_SPEED, 2},
    // Ratio
    {141, 10, Channel::TYPE_RATIO, 0},
    {141, 12, Channel::TYPE_RATIO, 1},
    {141, 15, Channel::TYPE_RATIO, 2},
    {141, 16, Channel::TYPE_RATIO, 3},
    {141, 17, Channel::TYPE_RATIO, 4},
    {141, 18, Channel::TYPE_RATIO, 5},
    {141, 19, Channel::TYPE_RATIO, 6},
    {141, 20, Channel::TYPE_RATIO, 7},
    {141, 21, Channel::TYPE_RATIO, 8},
    {141, 22, Channel::TYPE_RATIO, 9},
    {142, 10, Channel::TYPE_RATIO, 10},
    {142, 12, Channel::TYPE_RATIO, 11},
    {142, 15, Channel::TYPE_RATIO, 12},
    {142, 16, Channel::TYPE_RATIO, 13},
    {142, 17, Channel::TYPE_RATIO, 14},
    {142, 18, Channel::TYPE_RATIO, 15},
    {142, 19, Channel::TYPE_RATIO, 16},
    {142, 20, Channel::TYPE_RATIO, 17},
    {142, 21, Channel::TYPE_RATIO, 18},
    {142, 22, Channel::TYPE_RATIO, 19},
    {161, 10, Channel::TYPE_RATIO, 20},
    {161, 12, Channel::TYPE_RATIO, 21},
    {161, 15, Channel::TYPE_RATIO, 22},
    {161, 16, Channel::TYPE_RATIO, 23},
    {161, 17, Channel::TYPE_RATIO, 24},
    {161, 18, Channel::TYPE_RATIO, 25},
    {161, 19, Channel::TYPE_RATIO, 26},
    {161, 20, Channel::TYPE_RATIO, 27},
    {161, 21, Channel::TYPE_RATIO, 28},
    {161, 22, Channel::TYPE_RATIO, 29},
    {162, 10, Channel::TYPE_RATIO, 30},
    {162, 12, Channel::TYPE_RATIO, 31},
    {162, 15, Channel::TYPE_RATIO, 32},
    {162, 16, Channel::TYPE_RATIO, 33},
    {162, 17, Channel::TYPE_RATIO, 34},
    {162, 18, Channel::TYPE_RATIO, 35},
    {162, 19, Channel::TYPE_RATIO, 36},
    {162, 20, Channel::TYPE_RATIO, 37},
    {162, 21, Channel::TYPE_RATIO, 38},
    {162, 22, Channel::TYPE_RATIO, 39},
    // Gear, Power Valve, Longitudinal Acceleration
    {201, 23, Channel::TYPE_GEAR, 0},
    {257, 24, Channel::TYPE_POWER_VALVE, 0},
    {257, 25, Channel::TYPE_LONGITUDINAL_ACCELERATION, 0},
    // No type
    {131, 26, Channel::TYPE_NONE, 1},
    {132, 26, Channel::TYPE_NONE, 2},
    {210, 62, Channel::TYPE_NONE, 3},
    {211, 62, Channel::TYPE_NONE, 4},
    {212, 62, Channel::TYPE_NONE, 5},
    {213, 62, Channel::TYPE_NONE, 6},
    {214, 62, Channel::TYPE_NONE, 7},
    // Latitude, Longitude, Altitude
    {258, 66, Channel::TYPE_LATITUDE, 0},
    {259, 67, Channel::TYPE_LONGITUDE, 0},
    {260, 68, Channel::TYPE_ALTITUDE, 0},
};

constexpr std::size_t TORVIX_CHANNEL_MAP_SIZE = std::size(s_TorvixChannelMap);
// Guards the table against a row lost or added by mistake; the rank check below would not show
// that the last row of a type is missing.
static_assert(TORVIX_CHANNEL_MAP_SIZE == 98, "the Torvix channel map has 98 rows");

// Every rank is the number of earlier rows of the same type.
constexpr bool torvixRanksAreConsistent()
{
    // Runs at compile time. For the Speed rows it counts 0, 1 and 2 earlier rows, which matches
    // their ranks; rows without a type are counted too, although the step skips them.
    for (std::size_t i = 0; i < TORVIX_CHANNEL_MAP_SIZE; ++i) {
        int earlier = 0;
        for (std::size_t j = 0; j < i; ++j) {
            if (s_TorvixChannelMap[j].type == s_TorvixChannelMap[i].type)
                ++earlier;
        }
        if (earlier != s_TorvixChannelMap[i].rank)
            return false;
    }
    return true;
}
static_assert(torvixRanksAreConsistent(), "Torvix channel map ranks follow the table order per type");

// The high part lies above bit 15 and the low part below bit 16, as long as the low part is under
// 65536: 200 and 6 give 13107206, in hexadecimal C80006. upgrade61_62preSql builds the same ids
// again, and upgrade82_83preSql relies on this layout.
constexpr uint torvixId(int highPart, int lowPart)
{
    return static_cast<uint>(highPart) * 65536u + static_cast<uint>(lowPart);
}

QStringList const& tablesWithTimestamp()
{
    // The names are put into SQL text by upgrade53_54postSql, so they must stay plain table names,
    // and each table needs the columns id and createdOn.
    static QStringList const TABLES_WITH_TIMESTAMP
        = {QStringLiteral("tracks"), QStringLiteral("drivers"), QStringLiteral("vehicles"), QStringLiteral("runs"),
            QStringLiteral("laps"), QStringLiteral("data"), QStringLiteral("channels")};
    return TABLES_WITH_TIMESTAMP;
}

// Rows stamped per UPDATE, and so also the distance between two progress reports.
int const CREATED_ON_BATCH_SIZE = 50;

// Stores an AiM id as property 21 of a channel. The order of calls in upgrade71_72preSql counts,
// because REPLACE lets the last id written for a channel win.
void mapAIMChannel(QSqlDatabase& db, int channelId, int aimChannelId)
{
    QSqlQuery query(db);
    prepareChecked(query,
        QStringLiteral("REPLACE INTO channelProperties (key, property, objectId) VALUES (:key, :property, :objectId)"),
        72);
    query.bindValue(QStringLiteral(":key"), 21);
    query.bindValue(QStringLiteral(":property"), aimChannelId);
    query.bindValue(QStringLiteral(":objectId"), channelId);
    execChecked(query, 72);
}

// Holds one id between reading it from its column of channels and writing it to channelProperties;
// key is the number that takes the place of the column name.
struct PropertyEntry
{
    int objectId = 0;
    int key = 0;
    QVariant property;
};

// Re-encodes the property of one key on every channel; a failure ends the step.
template <class Convert> void rewriteChannelProperty(QSqlDatabase& db, int key, int version, Convert convert)
{
    QSqlQuery select(db);
    prepareChecked(
        select, QStringLiteral("SELECT objectId, property FROM channelProperties WHERE key = :key"), version);
    select.bindValue(QStringLiteral(":key"), key);
    execChecked(select, version);
    // Read completely before the first update, because the updates change the same column of the
    // same table.
    QList<QPair<int, QVariant>> rows;
    while (select.next())
        rows << qMakePair(select.value(0).toInt(), select.value(1));
    select.finish();

    QSqlQuery update(db);
    prepareChecked(update,
        QStringLiteral("UPDATE channelProperties SET property = :property WHERE objectId = :id AND key = :key"),
        version);
    for (auto const& row : rows) {
        update.bindValue(QStringLiteral(":property"), convert(row.second));
        update.bindValue(QStringLiteral(":id"), row.first);
        update.bindValue(QStringLiteral(":key"), key);
        execChecked(update, version);
    }
}

} // namespace

// Steps whose body is empty by design: the version step is all script.
void upgrade26_27postSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade29_30preSql(QSqlDatabase&, QProgressDialog*)
{
}
void upgrade33_34preSql(QSqlDatabase&, QProgressDialog*)
{
}

void upgrade14_15postSql(QSqlDatabase& db, QProgressDialog*)
{
    for (char const* table : {"tracks", "drivers", "vehicles"})
        normalizeNamesFor(QLatin1String(table), db);
}

// The same pass as in upgrade14_15postSql, but ahead of the script of its step instead of after
// it.
void upgrade15_16preSql(QSqlDatabase& db, QProgressDialog*)
{
    for (char const* table : {"tracks", "drivers", "vehicles"})
        normalizeNamesFor(QLatin1String(table), db);
}

// Turns start times stored as text into milliseconds since the epoch and leaves integers alone. A
// text for one minute after the epoch in UTC becomes 60000; a text that isn't an ISO date becomes
// NULL.
void upgrade16_17preSql(QSqlDatabase& db, QProgressDialog*)
{
    QSqlQuery select(db);
    select.exec(QStringLiteral("SELECT id, startTime FROM runs WHERE startTime IS NOT NULL"));
    // A query is not active after a failed exec, so this is the error check of the select.
    if (!select.isActive())
        failStep(17, select);
    QList<QPair<int, QVariant>> texts;
    while (select.next()) {
        QVariant const startTime = select.value(1);
        bool isInteger = false;
        // A text made only of digits also converts, so it counts as an integer and isn't
        // rewritten.
        startTime.toLongLong(&isInteger);
        if (!startTime.isNull() && !isInteger)
            texts << qMakePair(select.value(0).toInt(), startTime);
    }
    select.finish();

    QSqlQuery update(db);
    prepareChecked(update, QStringLiteral("UPDATE runs SET startTime = ? WHERE id = ?"), 17);
    for (auto const& row : texts) {
        // A text without a zone is local time.
        QDateTime const time = QDateTime::fromString(row.second.toString(), Qt::ISODate);
        update.bindValue(0, time.isValid() ? QVariant(time.toMSecsSinceEpoch()) : QVariant(QVariant::LongLong));
        update.bindValue(1, row.first);
        execChecked(update, 17);
    }
}

// Merges the per-lap series of every run and channel into one series per run. Every read and the
// insert are checked: the script of this version drops the per-lap table, so a step that went on
// after a failed statement would lose series for good; a failure rolls the version step back.
void upgrade25_26preSql(QSqlDatabase& db, QProgressDialog* dialog)
{
    int const version = 26;
    // Only runs and channels that aren't removed are merged, so the series of removed ones don't
    // reach the new table.
    QList<int> const runIds = selectIdsChecked(db, QStringLiteral("SELECT id FROM runs WHERE removed = 0"), version);
    QList<int> const channelIds
        = selectIdsChecked(db, QStringLiteral("SELECT id FROM channels WHERE removed = 0"), version);
    startProgress(dialog, runIds.size());

    QSqlQuery typeQuery(db);
    prepareChecked(typeQuery, QStringLiteral("SELECT type FROM channels WHERE id = ?"), version);
    // Looked up once per channel, since the merge below asks for the type again in every run.
    QHash<int, int> channelTypes;
    for (int channelId : channelIds) {
        typeQuery.bindValue(0, channelId);
        execChecked(typeQuery, version);
        channelTypes.insert(channelId, typeQuery.next() ? typeQuery.value(0).toInt() : 0);
        typeQuery.finish();
    }

    // These statements are prepared once and reused for every run, lap and channel; each read is
    // finished before its statement is bound again.
    QSqlQuery lapQuery(db);
    prepareChecked(lapQuery, QStringLiteral("SELECT id, splitTimes FROM laps WHERE runId = ? ORDER BY id"), version);
    QSqlQuery dataQuery(db);
    prepareChecked(dataQuery,
        QStringLiteral("SELECT data, removed, isComputed FROM lapData WHERE lapId = ? AND channelId = ?"), version);
    QSqlQuery insert(db);
    prepareChecked(
        insert, QStringLiteral("INSERT INTO data (runId, channelId, isComputed, data) VALUES (?, ?, ?, ?)"), version);

    int done = 0;
    for (int runId : runIds) {
        // The laps of the run (removed ones included) with their lengths.
        QVector<LapSpan> laps;
        lapQuery.bindValue(0, runId);
        execChecked(lapQuery, version);
        while (lapQuery.next()) {
            LapSpan lap;
            lap.lapId = lapQuery.value(0).toInt();
            // The split times add up to the lap's length: splits of 20, 25 and 15 seconds give 60,
            // held in nanoseconds.
            for (qint64 split : SqliteBlobCodecs::parseSplitTimes(lapQuery.value(1)))
                lap.length = saturatingAdd(lap.length, split);
            laps << lap;
        }
        lapQuery.finish();

        for (int channelId : channelIds) {
            QVector<OldDataInfo> kept;
            // Parallel to kept: entry i is the length of the lap that kept.at(i) came from, so
            // both must be filled together.
            QVector<qint64> keptLapLengths;
            for (LapSpan const& lap : laps) {
                // Laps come in id order, so the series in kept are in id order too; the merge
                // takes that as their order in time.
                dataQuery.bindValue(0, lap.lapId);
                dataQuery.bindValue(1, channelId);
                execChecked(dataQuery, version);
                while (dataQuery.next()) {
                    OldDataInfo info;
                    info.measurements = SqliteBlobCodecs::parseMeasurements(dataQuery.value(0));
                    // Empty series must stay out, because the merge reads the last sample of each
                    // one.
                    if (info.measurements.isEmpty())
                        continue;
                    info.removed = dataQuery.value(1).toBool();
                    info.isComputed = dataQuery.value(2).toBool();
                    info.channelId = channelId;
                    info.lapId = lap.lapId;
                    kept << info;
                    keptLapLengths << lap.length;
                }
                dataQuery.finish();
            }
            if (kept.isEmpty())
                continue;

            int const type = channelTypes.value(channelId);
            bool const isDistance = type == Channel::TYPE_DISTANCE || type == Channel::TYPE_GPS_DISTANCE;
            // Counted first so that the vector has exactly as many places as the loop below writes
            // through out.
            int total = 0;
            for (OldDataInfo const& info : kept)
                total += info.measurements.size();
            QVector<Measurement> merged(total);
            Measurement* out = merged.data();
            // The time offset is renewed after each lap, the value offset only for distance
            // channels, so the values of other channels are copied unchanged.
            qint64 timeOffset = 0;
            double valueOffset = 0.0;
            for (int i = 0; i < kept.size(); ++i) {
                QVector<Measurement> const& series = kept.at(i).measurements;
                for (Measurement const& m : series)
                    *out++ = Measurement(saturatingAdd(m.time, timeOffset), m.value + valueOffset);
                // This is the merged sample with the offsets already added, while series.last()
                // below has the lap's own time. Both are needed to choose the next offset.
                Measurement const& last = *(out - 1);
                // For a first lap of 60 seconds, a last sample at 58.5 leaves 1.5 seconds, so the
                // next lap starts at 60; one at 59.5 leaves half a second, so it starts at 59.5. A
                // gap of exactly one second still joins directly, and so does a last sample beyond
                // the lap's end.
                qint64 const lapLength = keptLapLengths.at(i);
                // A lap that ends more than a second after its last sample leaves a gap of the
                // lap's length; otherwise the next lap follows straight after the last sample.
                if (saturatingSubtract(lapLength, series.last().time) > ONE_SECOND_NS)
                    timeOffset = saturatingAdd(timeOffset, lapLength);
                else
                    timeOffset = last.time;
                // With a first lap ending at 1000, a sample of 20 in the second becomes 1020. The
                // merged value already contains the earlier offsets, so it is assigned and not
                // added.
                if (isDistance)
                    valueOffset = last.value;
            }

            insert.bindValue(0, runId);
            insert.bindValue(1, channelId);
            // The merged series has one flag, taken from the first lap with samples.
            insert.bindValue(2, kept.first().isComputed);
            insert.bindValue(3, SqliteBlobCodecs::formatMeasurements(merged));
            execChecked(insert, version);
        }
        reportProgress(dialog, ++done);
    }
}

// Gives every run, removed ones included, the same encoded split source, with only its type set
// here.
void upgrade30_31postSql(QSqlDatabase& db, QProgressDialog*)
{
    SplitSourceV1 splitSource;
    splitSource.type = 1;
    QSqlQuery query(db);
    prepareChecked(query, QStringLiteral("UPDATE runs SET splitSource = ?"), 31);
    query.addBindValue(SqliteBlobCodecs::formatSplitSource(splitSource));
    execChecked(query, 31);
}

void upgrade36_37postSql(QSqlDatabase& db, QProgressDialog*)
{
    // Results are not checked: a channel left without a unit keeps working.
    QSqlQuery select(db);
    select.exec(QStringLiteral("SELECT id, type FROM channels WHERE removed = 0"));
    QMap<int, Channel::Type> types;
    while (select.next())
        types.insert(select.value(0).toInt(), SqliteColumnCodecs::parseChannelType(select.value(1)));
    select.finish();

    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE channels SET unit = ?, displayUnit = ? WHERE id = ?"));
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        // The metric unit for the type goes into both columns, so after this step a channel is
        // displayed in the unit it is stored in.
        QVariant const unit
            = SqliteColumnCodecs::formatUnit(Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_METRIC, it.value()));
        update.bindValue(0, unit);
        update.bindValue(1, unit);
        update.bindValue(2, it.key());
        update.exec();
    }
}

void upgrade37_38postSql(QSqlDatabase& db, QProgressDialog*)
{
    QSqlQuery clear(db);
    // Old ids go first; otherwise a channel that gets no new id would keep one from before.
    execChecked(clear, QStringLiteral("UPDATE channels SET racepakChannelId = NULL"), 38);

    QSqlQuery update(db);
    prepareChecked(update,
        QStringLiteral("UPDATE channels SET racepakChannelId = ? WHERE id IN (SELECT id FROM channels WHERE type = ? "
                       "ORDER BY id LIMIT 1)"),
        38);
    // Walks the table row by row in its own order. Where rows share a type, each of them addresses
    // the same channel, so the last row decides.
    LoggerChannelTable const& racepak = requireLoggerChannelTable(Channel::LOGGER_RACEPAK, "Racepak");
    int const count = racepak.rowCount();
    for (int index = 0; index < count; ++index) {
        int const id = racepak.rowId(index);
        if (id == 0)
            continue;
        update.bindValue(0, id);
        update.bindValue(1, static_cast<int>(racepak.rowType(index)));
        execChecked(update, 38);
    }
}

void upgrade40_41preSql(QSqlDatabase& db, QProgressDialog*)
{
    // Results are not checked.
    for (int id : getChannelIds(db)) {
        QSqlQuery select(db);
        select.prepare(QStringLiteral("SELECT unit, displayUnit FROM channels WHERE id = ?"));
        select.addBindValue(id);
        select.exec();
        // 0 stands for no unit: a NULL column converts to it, and a missing row leaves it in
        // place.
        int unit = 0;
        int displayUnit = 0;
        if (select.next()) {
            unit = select.value(0).toInt();
            displayUnit = select.value(1).toInt();
        }
        select.finish();
        // Only a channel with both units set is left alone. If one is missing, both are replaced
        // by the unit of the type.
        if (unit != 0 && displayUnit != 0)
            continue;
        Unit const* typeUnit = Channel::getUnitByType(static_cast<Channel::Type>(getChannelType(id, db)));
        if (!typeUnit)
            continue;
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE channels SET unit = ?, displayUnit = ? WHERE id = ?"));
        QVariant const unitValue = SqliteColumnCodecs::formatUnit(typeUnit);
        update.addBindValue(unitValue);
        update.addBindValue(unitValue);
        update.addBindValue(id);
        update.exec();
    }
}

void upgrade41_42preSql(QSqlDatabase& db, QProgressDialog* dialog)
{
    QList<int> const channelIds = getChannelIds(db);
    if (dialog) {
        dialog->setMaximum(channelIds.size());
        dialog->setMinimum(0);
        dialog->setValue(0);
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE channels SET formatter = :formatter WHERE id = :id"));
    int done = 0;
    for (int id : channelIds) {
        // -1 marks a type that isn't listed below; such a channel keeps the formatter it has.
        int decimals = -1;
        switch (getChannelType(id, db)) {
        case Channel::TYPE_TEMPERATURE:
        case Channel::TYPE_INTERNAL_TEMPERATURE:
        case Channel::TYPE_BAROMETRIC_TEMPERATURE:
        case Channel::TYPE_EXHAUST_TEMPERATURE:
        case Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE:
        case Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT:
        case Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT:
        case Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT:
        case Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT:
        case Channel::TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_RIGHT:
        case Channel::TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_LEFT:
        case Channel::TYPE_TIRE_TEMPERATURE_ARRAY_REAR_RIGHT:
        case Channel::TYPE_TIRE_TEMPERATURE_ARRAY_REAR_LEFT:
            decimals = 0;
            break;
        case Channel::TYPE_WATER_TEMPERATURE:
        case Channel::TYPE_CYLINDER_TEMPERATURE:
            decimals = 1;
            break;
        default:
            break;
        }
        if (decimals >= 0) {
            update.bindValue(QStringLiteral(":formatter"),
                SqliteColumnCodecs::formatValueFormatter(
                    JyxReference<ValueFormatter>(new TemperatureValueFormatter(decimals))));
            update.bindValue(QStringLiteral(":id"), id);
            update.exec(); // not checked
        }
        reportProgress(dialog, ++done);
    }
}

void upgrade44_45postSql(QSqlDatabase& db, QProgressDialog*)
{
    int const version = 45;
    QSqlQuery update(db);
    prepareChecked(
        update, QStringLiteral("UPDATE channels SET torvixChannelId = :torvixChannelId WHERE id = :id"), version);
    QSqlQuery select(db);
    // Ties in displayName are broken by id, so the same rank picks the same channel on each query.
    // The updates below change neither type, name nor id, so the ranks stay valid through the
    // loop.
    prepareChecked(select,
        QStringLiteral("SELECT id FROM channels WHERE type = :type ORDER BY displayName, id LIMIT 1 OFFSET :offset"),
        version);
    for (TorvixChannelMapRow const& row : s_TorvixChannelMap) {
        if (row.type == Channel::TYPE_NONE)
            continue;
        select.bindValue(QStringLiteral(":type"), int(row.type));
        select.bindValue(QStringLiteral(":offset"), row.rank);
        execChecked(select, version);
        // There are fewer channels of the type than the rank needs: with three temperature
        // channels, ranks 3 to 15 find nothing.
        if (!select.next())
            continue;
        int const channelId = select.value(0).toInt();
        select.finish();
        // With temperature channels named Oil and Water, Oil has rank 0 and gets 51 * 65536 + 3 =
        // 3342339, Water has rank 1 and gets 3342340.
        update.bindValue(QStringLiteral(":torvixChannelId"), torvixId(row.highPart, row.lowPart));
        update.bindValue(QStringLiteral(":id"), channelId);
        execChecked(update, version);
    }
}

void upgrade46_47postSql(QSqlDatabase& db, QProgressDialog*)
{
    // Ids 1 to 42 are handed out. The bound is fixed here and not taken from the table, so ids
    // above it aren't assigned by this step.
    assignLoggerIdsByType<int>(
        db,
        QStringLiteral("UPDATE channels SET peChannelId = ? WHERE id IN (SELECT id FROM channels WHERE type = ? ORDER "
                       "BY id LIMIT 1)"),
        QString(), QString(), 42, requireLoggerChannelTable(Channel::LOGGER_PE, "PE").channelType, 47);
}

void upgrade52_53postSql(QSqlDatabase& db, QProgressDialog*)
{
    assignLoggerIdsByType<int>(
        db,
        QStringLiteral("UPDATE channels SET boschCSVChannelId = ? WHERE id IN (SELECT id FROM channels WHERE type = ? "
                       "ORDER BY id LIMIT 1)"),
        QString(), QString(), 54, requireLoggerChannelTable(Channel::LOGGER_BOSCH_CSV, "Bosch CSV").channelType,
        53);
}

// Creation times of the rows that existed before time stamps. The rows of a table are written in
// batches of 50 in id order; each batch is the id range from the end of the one before to its
// 50th row, found through the primary key, so every batch costs the same however far into the
// table it lies (skipping rows by OFFSET from the start of the table made the step quadratic).
void upgrade53_54postSql(QSqlDatabase& db, QProgressDialog* dialog)
{
    int const version = 54;
    int maximum = 8;
    int value = 0;
    if (dialog) {
        startProgress(dialog, maximum);
        // Lets the dialog paint before the first statements block the GUI thread.
        QCoreApplication::processEvents();
    }
    // Taken once for all tables, so the rows of a slow upgrade don't get different creation times.
    QVariant const now = SqliteColumnCodecs::formatDateTime(QDateTime::currentDateTime());

    for (QString const& table : tablesWithTimestamp()) {
        QSqlQuery count(db);
        // The table names are the code's own constants.
        execChecked(count, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), version);
        if (!count.next())
            failStep(version, count);
        qint64 const rows = count.value(0).toLongLong();
        count.finish();
        if (rows <= 0)
            continue;
        // Rounds up: 120 rows give (120 + 49) / 50 = 3 batches, the last with 20 rows.
        qint64 const batches = (rows + CREATED_ON_BATCH_SIZE - 1) / CREATED_ON_BATCH_SIZE;
        if (dialog) {
            // The maximum grows by one less than the number of batches, so 3 batches add 2.
            maximum += static_cast<int>(batches - 1);
            dialog->setMaximum(maximum);
        }

        // The last id of the batch that starts at `from` (none for a batch of fewer than 50 rows).
        QSqlQuery boundary(db);
        prepareChecked(boundary,
            QStringLiteral("SELECT id FROM %1 WHERE id >= ? ORDER BY id LIMIT 1 OFFSET %2")
                .arg(table)
                .arg(CREATED_ON_BATCH_SIZE - 1),
            version);
        QSqlQuery update(db);
        prepareChecked(
            update, QStringLiteral("UPDATE %1 SET createdOn = ? WHERE id >= ? AND id <= ?").arg(table), version);

        // Starts at the lowest possible value, so ids of zero or below would be covered as well.
        qint64 from = std::numeric_limits<qint64>::min();
        for (qint64 batch = 0; batch < batches; ++batch) {
            boundary.bindValue(0, from);
            execChecked(boundary, version);
            // With ids 1 to 120 the ranges end at 50 and 100; the third read finds no row and its
            // range is left open at the top. Gaps in the ids only make a range wider.
            qint64 const to = boundary.next() ? boundary.value(0).toLongLong() : std::numeric_limits<qint64>::max();
            boundary.finish();

            update.bindValue(0, now);
            update.bindValue(1, from);
            update.bindValue(2, to);
            execChecked(update, version);
            reportProgress(dialog, ++value);
            // An open range covers the rest of the table, and adding 1 to the maximum below would
            // overflow.
            if (to == std::numeric_limits<qint64>::max())
                break;
            from = to + 1;
        }
    }
}

void upgrade56_57preSql(QSqlDatabase& db, QProgressDialog*)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT value FROM settings WHERE key = 'int-timestamp'")))
        throw StoreException(QStringLiteral("Unable to update store to version 57."), query.lastError().text());
    bool isInteger = false;
    // The script runs unless the setting holds the number 1; a missing row, another number or a
    // text that isn't a number all lead to it.
    bool const marked = query.next() && query.value(0).toString().toInt(&isInteger) == 1 && isInteger;
    query.finish();
    if (!marked)
        runScript(QStringLiteral(":/update_56_to_57_no_version.sql"), db);
}

void upgrade58_59postSql(QSqlDatabase& db, QProgressDialog*)
{
    // Ids 1 to 46, with named placeholders; the names passed here must be spelled as in the
    // statement for the values to reach it.
    assignLoggerIdsByType<int>(
        db,
        QStringLiteral("UPDATE channels SET raceLogicVBOChannelId = :chId WHERE id IN (SELECT id FROM channels WHERE "
                       "type = :type ORDER BY id LIMIT 1)"),
        QStringLiteral(":chId"), QStringLiteral(":type"), 46,
        requireLoggerChannelTable(Channel::LOGGER_RACELOGIC_VBO, "RaceLogic VBO").channelType, 59);
}

void upgrade59_60postSql(QSqlDatabase& db, QProgressDialog*)
{
    // Ids 1 to 40. Their types are looked up in the logger's table when the step runs, so a change
    // to that table alters what this step assigns.
    assignLoggerIdsByType<int>(
        db,
        QStringLiteral("UPDATE channels SET asLabsChannelId = :aslChId WHERE id IN (SELECT id FROM channels WHERE type "
                       "= :chType ORDER BY id LIMIT 1)"),
        QStringLiteral(":aslChId"), QStringLiteral(":chType"), 40,
        requireLoggerChannelTable(Channel::LOGGER_ASLABS, "AutoSportLabs").channelType, 60);
}

void upgrade61_62preSql(QSqlDatabase& db, QProgressDialog*)
{
    int const version = 62;
    // upgrade44_45postSql gave these two ids, 13107206 and 13107207, to the first accelerometer X
    // and Y channels. Here they pass to lateral and longitudinal acceleration.
    uint const lateral = torvixId(200, 6);
    uint const longitudinal = torvixId(200, 7);
    QSqlQuery clear(db);
    // Clearing comes first, so that afterwards no earlier holder still has either id. Without a
    // channel of the new type the id ends up unused.
    prepareChecked(clear,
        QStringLiteral("UPDATE channels SET torvixChannelId = NULL WHERE torvixChannelId = :latAcc OR torvixChannelId "
                       "= :lonAcc"),
        version);
    clear.bindValue(QStringLiteral(":latAcc"), lateral);
    clear.bindValue(QStringLiteral(":lonAcc"), longitudinal);
    execChecked(clear, version);

    QSqlQuery move(db);
    prepareChecked(move,
        QStringLiteral("UPDATE channels SET torvixChannelId = :chId WHERE id IN (SELECT id FROM channels WHERE type = "
                       ":type LIMIT 1)"),
        version);
    for (auto const& [chId, type] : {qMakePair(lateral, int(Channel::TYPE_LATERAL_ACCELERATION)),
             qMakePair(longitudinal, int(Channel::TYPE_LONGITUDINAL_ACCELERATION))}) {
        move.bindValue(QStringLiteral(":chId"), chId);
        move.bindValue(QStringLiteral(":type"), type);
        execChecked(move, version);
    }
}

void upgrade65_66preSql(QSqlDatabase& db, QProgressDialog*)
{
    int const version = 66;
    // Each column gets a fixed property key. Later steps look the ids up by these numbers: 13 in
    // upgrade68_69postSql, 8 and 15 in upgrade71_72preSql, 10 in upgrade82_83preSql.
    static QList<QPair<QString, int>> const COLUMNS
        = {{QStringLiteral("dramoChannelId"), 5}, {QStringLiteral("harvelChannelId"), 6},
            {QStringLiteral("aimCSVChannelId"), 8}, {QStringLiteral("racepakChannelId"), 9},
            {QStringLiteral("torvixChannelId"), 10}, {QStringLiteral("peChannelId"), 11},
            {QStringLiteral("boschCSVChannelId"), 12}, {QStringLiteral("raceLogicVBOChannelId"), 13},
            {QStringLiteral("asLabsChannelId"), 14}, {QStringLiteral("aimXRKChannelId"), 15}};
    static QStringList const PROPERTY_TABLE_NAMES = {QStringLiteral("trackProperties"),
        QStringLiteral("driverProperties"), QStringLiteral("vehicleProperties"), QStringLiteral("channelProperties"),
        QStringLiteral("dataProperties"), QStringLiteral("runProperties"), QStringLiteral("videoProperties")};
    // Each arg call fills the lowest marker that is left, so the result reads key IN (1, 4, 3) and
    // %4 stays for the table name, which replace puts in below. The ids inserted by this step have
    // keys from 5 up, so the deletion doesn't reach them.
    static QString const queryStringTemplate
        = QStringLiteral("DELETE FROM %4 WHERE key IN (%1, %2, %3)").arg(1).arg(4).arg(3);

    // All columns are read before anything is written; a NULL column yields no entry, so the
    // channel gets no property for it.
    QList<PropertyEntry> entries;
    for (auto const& column : COLUMNS) {
        QSqlQuery select(db);
        prepareChecked(
            select, QStringLiteral("SELECT id, %1 FROM channels WHERE %1 IS NOT NULL").arg(column.first), version);
        execChecked(select, version);
        while (select.next())
            entries << PropertyEntry{select.value(0).toInt(), column.second, select.value(1).toInt()};
    }

    QSqlQuery insert(db);
    prepareChecked(insert,
        QStringLiteral("REPLACE INTO channelProperties (objectId, key, property) VALUES (:objectId, :key, :property)"),
        version);
    for (PropertyEntry const& entry : entries) {
        insert.bindValue(QStringLiteral(":objectId"), entry.objectId);
        insert.bindValue(QStringLiteral(":key"), entry.key);
        insert.bindValue(QStringLiteral(":property"), entry.property);
        execChecked(insert, version);
    }

    for (QString const& table : PROPERTY_TABLE_NAMES) {
        QSqlQuery remove(db);
        execChecked(remove, QString(queryStringTemplate).replace(QLatin1String("%4"), table), version);
    }
}

void upgrade68_69postSql(QSqlDatabase& db, QProgressDialog*)
{
    int const version = 69;
    int const key = 13;
    QSqlQuery replace(db);
    // Selecting from channels supplies the row: the channel of the type with the lowest id gets
    // the property, and without such a channel nothing is written.
    prepareChecked(replace,
        QStringLiteral("REPLACE INTO channelProperties (objectId, key, property) SELECT id, :key, :chId FROM channels "
                       "WHERE type = :type ORDER BY id LIMIT 1"),
        version);
    QSqlQuery remove(db);
    prepareChecked(
        remove, QStringLiteral("DELETE FROM channelProperties WHERE key = :key AND property = :chId"), version);
    LoggerChannelTable const& vbo = requireLoggerChannelTable(Channel::LOGGER_RACELOGIC_VBO, "RaceLogic VBO");
    for (int id : {16, 17, 7, 18}) {
        int const type = static_cast<int>(vbo.channelType(id));
        // The id is taken from every channel that has it before the type is tested, so an id whose
        // type is 0 ends up with no channel.
        remove.bindValue(QStringLiteral(":chId"), id);
        remove.bindValue(QStringLiteral(":key"), key);
        execChecked(remove, version);
        if (type == 0)
            continue;
        replace.bindValue(QStringLiteral(":chId"), id);
        replace.bindValue(QStringLiteral(":type"), type);
        replace.bindValue(QStringLiteral(":key"), key);
        execChecked(replace, version);
    }
}

void upgrade70_71preSql(QSqlDatabase& db, QProgressDialog*)
{
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE channels SET unit = :unit, displayUnit = :displayUnit WHERE type = :type"));
    // Every channel of the type is overwritten, whatever units it had and whether or not it is
    // removed.
    update.bindValue(QStringLiteral(":unit"), int(Unit::INVERSE_METER));
    update.bindValue(QStringLiteral(":displayUnit"), int(Unit::INVERSE_METER));
    update.bindValue(QStringLiteral(":type"), int(Channel::TYPE_INVERSE_CORNER_RADIUS));
    if (!update.exec()) {
        // The wording of this message is kept as stored releases have always reported it.
        throw StoreException(QStringLiteral("Unable to update sore to version 71."), update.lastError().text());
    }
}

void upgrade71_72preSql(QSqlDatabase& db, QProgressDialog*)
{
    int const version = 72;
    QSqlQuery select(db);
    execChecked(select, QStringLiteral("SELECT id, displayName, type FROM channels"), version);
    // Grouped in memory so that the loop over the logger's table needs no query per row; the names
    // are kept for telling channels of one type apart.
    QHash<int, QList<QPair<int, QString>>> channelsByType;
    while (select.next())
        channelsByType[select.value(2).toInt()] << qMakePair(select.value(0).toInt(), select.value(1).toString());
    select.finish();

    LoggerChannelTable const& aim = requireLoggerChannelTable(Channel::LOGGER_AIM, "AIM");
    int const aimRows = aim.rowCount();
    for (int row = 0; row < aimRows; ++row) {
        int const aimId = aim.rowId(row);
        int const type = static_cast<int>(aim.rowType(row));
        if (type == 0)
            continue;
        auto const found = channelsByType.constFind(type);
        if (found == channelsByType.constEnd() || found->isEmpty())
            continue;
        // A single channel of the type is matched without looking at its name, so a renamed one is
        // still found.
        if (found->size() == 1) {
            mapAIMChannel(db, found->first().first, aimId);
            continue;
        }
        // With several channels of the type the name decides, compared in normalised form, and
        // every channel with that name gets the id.
        QString const aimName = normalize(aim.displayName(aimId));
        for (auto const& channel : *found) {
            if (normalize(channel.second) == aimName)
                mapAIMChannel(db, channel.first, aimId);
        }
    }

    // Ids of the older AiM families win over the match by type: CSV ids last, so they win over XRK ids.
    for (auto const& family :
        {qMakePair(15, LegacyChannelNumbering::AIM_XRK), qMakePair(8, LegacyChannelNumbering::AIM_CSV)}) {
        QSqlQuery properties(db);
        prepareChecked(
            properties, QStringLiteral("SELECT objectId, property FROM channelProperties WHERE key = :key"), version);
        properties.bindValue(QStringLiteral(":key"), family.first);
        execChecked(properties, version);
        QList<QPair<int, int>> rows;
        while (properties.next())
            rows << qMakePair(properties.value(0).toInt(), properties.value(1).toInt());
        properties.finish();
        for (auto const& row : rows) {
            // An old id that converts to 0 has no counterpart; the match by type, if there was
            // one, then stays.
            int const aimId = aim.fromLegacyId(family.second, row.second);
            if (aimId != 0)
                mapAIMChannel(db, row.first, aimId);
        }
    }
}

void upgrade78_79preSql(QSqlDatabase& db, QProgressDialog*)
{
    QSqlQuery update(db);
    // There is no condition, so removed runs change too, and all runs get the same new updatedOn.
    prepareChecked(update, QStringLiteral("UPDATE runs SET visibility = 0, updatedOn = :updatedOn"), 79);
    update.bindValue(QStringLiteral(":updatedOn"), SqliteColumnCodecs::formatDateTime(QDateTime::currentDateTime()));
    execChecked(update, 79);
}

void upgrade82_83preSql(QSqlDatabase& db, QProgressDialog*)
{
    // Bits 16-31 stay, bits 0-7 move to bits 8-15, bits 0-7 become 0.
    rewriteChannelProperty(db, 10, 83, [](QVariant const& property) {
        // C80006 in hexadecimal becomes C80600. Bits 8 to 15 of the old value are dropped, so a
        // second pass would turn this into C80000 and lose the low part.
        uint const p = static_cast<uint>(property.toInt());
        return QVariant((p & 0xFFFF0000u) | ((p & 0xFFu) << 8));
    });
}

void upgrade83_84preSql(QSqlDatabase& db, QProgressDialog*)
{
    // Fetched once before the rows are read; the lambda keeps a reference to it, which works
    // because the conversion runs inside this call.
    LoggerChannelTable const& motec = requireLoggerChannelTable(Channel::LOGGER_MOTEC, "MoTeC");
    // Converted in place under the same key: nothing stored tells an old number from a new one
    // afterwards, so the step must not run twice.
    rewriteChannelProperty(db, 22, 84, [&motec](QVariant const& property) {
        return QVariant(motec.fromLegacyId(LegacyChannelNumbering::MOTEC_HARDWARE, property.toInt()));
    });
}

} // namespace UpgradeFunctions
