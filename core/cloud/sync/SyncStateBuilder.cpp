/*
 * Walks the syncable tables page by page and turns their rows into JSON objects, grouped by cloud
 * type. Each run() handles one step and arms the next through the event loop, so the thread stays
 * responsive between pages. The position is kept in m_tableIndex and m_lastId, which readPage()
 * advances; once the tables are used up, finalize() assembles the document and writes it to disk.
 * A build ends once, as built, stopped or failed, and m_ended then turns further steps into
 * no-ops.
 */
#include "cloud/sync/SyncStateBuilder.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteShare.h"
#include "store/rows/SqliteTeam.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTimer>

namespace {

// Beyond the last key of WithProperties::PropertyKey: a key that names no property.
int const INVALID_KEY = 36;

// Shared by rows of the "data" type and by the source files of runs; finalize() leaves this key
// out of the document.
QString const ENTITY_FILE_TYPE = QStringLiteral("entityfile");
QString const SENT_FILE_NAME = QStringLiteral("SyncStateSent.json");

// The cloud type text of a table's type name.
QString cloudType(QString const& typeName)
{
    // Only "data", "run" and "driver" change their name here. The values have to match the array
    // keys that the constructor creates, and a name not listed gives an empty string.
    static QMap<QString, QString> const types = {
        {QStringLiteral("share"), QStringLiteral("share")},
        {QStringLiteral("layout"), QStringLiteral("layout")},
        {QStringLiteral("team"), QStringLiteral("team")},
        {QStringLiteral("data"), ENTITY_FILE_TYPE},
        {QStringLiteral("run"), QStringLiteral("session")},
        {QStringLiteral("vehicle"), QStringLiteral("vehicle")},
        {QStringLiteral("track"), QStringLiteral("track")},
        {QStringLiteral("driver"), QStringLiteral("user")},
    };
    return types.value(typeName);
}

// The row object of the type name, as its properties; null for a type without cloud ids of
// its own making.
JyxReference<JyxObject> rowObject(SqliteStore& store, QString const& typeName, int id, WithProperties*& properties)
{
    // The raw pointer refers to the same object as the returned reference, so the caller keeps
    // that reference while it uses the pointer. If the store finds no object, both are null.
    auto take = [&properties](auto const& object) {
        properties = object.data();
        return JyxReference<JyxObject>(object.data());
    };
    if (typeName == QLatin1String("run"))
        return take(store.getObject<SqliteRun>(id));
    if (typeName == QLatin1String("track"))
        return take(store.getObject<SqliteTrack>(id));
    if (typeName == QLatin1String("layout"))
        return take(store.getObject<SqliteTrackLayout>(id));
    if (typeName == QLatin1String("data"))
        return take(store.getObject<SqliteData>(id));
    if (typeName == QLatin1String("team"))
        return take(store.getObject<SqliteTeam>(id));
    if (typeName == QLatin1String("share"))
        return take(store.getObject<SqliteShare>(id));
    properties = nullptr;
    return JyxReference<JyxObject>();
}

// The folder of a run's kept source files; empty when the checksum cannot name one.
QString importedFilesFolder(QString const& checksum)
{
    // The checksum becomes a single path segment. An empty one or "." would name the parent folder
    // ImportedFiles itself, ".." the folder above it, and a separator would lead to some other
    // level.
    if (checksum.isEmpty() || checksum == QLatin1String(".") || checksum == QLatin1String("..")
        || checksum.contains(QLatin1Char('/')) || checksum.contains(QLatin1Char('\\')))
        return QString();
    return QStringLiteral("%1/%2/%3").arg(QDir::currentPath(), QStringLiteral("ImportedFiles"), checksum);
}

bool holdsEntries(QString const& folder)
{
    if (folder.isEmpty())
        return false;
    // Hidden and system entries count as content; a missing folder and an empty one both give
    // false.
    QDir const dir(folder);
    return dir.exists()
        && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

} // namespace

SyncStateBuilder::SyncStateBuilder(JyxReference<SqliteStore> const& store, IdGenerator generateId,
    WithProperties::PropertyKey const& idKey, WithProperties::PropertyKey const& rowVersionKey,
    WithProperties::PropertyKey const& ownerIdKey, QString const& userId, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_generateId(generateId)
    , m_idKey(idKey)
    , m_rowVersionKey(rowVersionKey)
    , m_ownerIdKey(ownerIdKey)
    , m_userId(userId)
{
    // Counted before the first step. The total is of table rows, so it can differ from the number
    // of gathered objects: drivers and vehicles without an id are counted but not gathered, while
    // source-file rows are gathered but not counted.
    m_totalSyncObjectCount = calculateTotalSyncObjectCount();
    // Created up front so that a type without rows still appears in the document as an empty
    // array.
    for (char const* type : {"session", "track", "layout", "user", "entityfile", "team", "share", "vehicle"})
        m_objectArrays.insert(QString::fromLatin1(type), QJsonArray());
}

SyncStateBuilder::~SyncStateBuilder() = default;

int SyncStateBuilder::calculateTotalSyncObjectCount()
{
    if (!m_store)
        return 0;
    int total = 0;
    for (SqliteStore::TableInfo const& info : SqliteStore::TABLES) {
        if (!info.syncable)
            continue;
        // SQL cannot bind a table name as a parameter, so it is put into the text.
        SqliteStore::Query query = m_store->exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(info.table));
        if (query.next())
            total += query.value(0).toInt();
    }
    return total;
}

// Being a set of (type, id) pairs, the result holds a pair once even if two gathered objects share
// it.
QSet<QPair<QString, QString>> SyncStateBuilder::getSyncObjects() const
{
    QSet<QPair<QString, QString>> objects;
    for (auto it = m_objectArrays.cbegin(); it != m_objectArrays.cend(); ++it) {
        for (QJsonValue const& element : it.value()) {
            QJsonObject const object = element.toObject();
            if (object.contains(QLatin1String("id")))
                objects.insert(qMakePair(it.key(), object.value(QLatin1String("id")).toString()));
        }
    }
    return objects;
}

void SyncStateBuilder::stop()
{
    // Only raises a flag: a page in progress is completed, and the next run() emits
    // syncStateBuildStopped(). After the build has ended the flag has no effect.
    m_stopRequested = true;
}

void SyncStateBuilder::scheduleNext()
{
    // Passing this object as the timer's context drops the pending call if the builder is
    // destroyed first.
    QTimer::singleShot(0, this, &SyncStateBuilder::run);
}

void SyncStateBuilder::run()
{
    if (m_ended)
        return;
    // Tested before the end-of-tables condition, so a stop requested after the last page still
    // ends as stopped and no document is made.
    if (m_stopRequested) {
        m_ended = true;
        emit syncStateBuildStopped();
        return;
    }
    // Two cases lead to finalize(): the tables are used up, or something the build needs is
    // missing. In the second case no row is ever read and the document consists of seven empty
    // arrays.
    if (int(m_idKey) == INVALID_KEY || int(m_rowVersionKey) == INVALID_KEY || int(m_ownerIdKey) == INVALID_KEY
        || !m_generateId || m_userId.isEmpty() || !m_store || m_tableIndex >= SqliteStore::TABLES.size()) {
        finalize();
        return;
    }
    if (!SqliteStore::TABLES.at(m_tableIndex).syncable) {
        ++m_tableIndex;
        scheduleNext();
        return;
    }

    static QString const tname = QStringLiteral("syncStateBuilder");
    long long const time = QDateTime::currentMSecsSinceEpoch();
    try {
        // Begins outside the inner try, so a failure to begin is reported without a rollback,
        // while a failure in readPage() or commit() is rolled back first. The same name and time
        // go to all three calls.
        m_store->beginTransaction(tname, time);
        try {
            readPage();
            m_store->commit(tname, time);
        } catch (...) {
            m_store->rollback(tname, time);
            throw;
        }
    } catch (Exception const& e) {
        // Set before the signal, so a handler that calls run() again does nothing. The rollback
        // covers the store only; objects and flags already gathered from the page stay in memory.
        m_ended = true;
        QjSyncLogger::error(QStringLiteral("Unable to build the client state: %1").arg(e.getMessage()));
        emit syncStateBuildFailed();
        return;
    } catch (std::exception const& e) {
        m_ended = true;
        QjSyncLogger::error(QStringLiteral("Unable to build the client state: %1").arg(QString::fromLocal8Bit(e.what())));
        emit syncStateBuildFailed();
        return;
    }
    // Emitted after the commit, so listeners see a page whose new ids are already stored; a stop()
    // called from here takes effect in the next step.
    emit syncObjectsAdded();
    scheduleNext();
}

void SyncStateBuilder::readPage()
{
    // One page of the table, in row id order after the last id read; the four bookkeeping
    // properties come from correlated sub-queries on the property table.
    static QString const SELECT_TEMPLATE = QStringLiteral(
        "SELECT %1.id as 'localId', %1.removed, %1.updatedOn, "
        "(SELECT property FROM %2 WHERE objectId = %1.id AND key = :idKey) AS 'id', "
        "(SELECT property FROM %2 WHERE objectId = %1.id AND key = :dirtyFlagKey) AS 'dirtyFlag', "
        "(SELECT property FROM %2 WHERE objectId = %1.id AND key = :rowVersionKey) AS 'rowVersion', "
        "(SELECT property FROM %2 WHERE objectId = %1.id AND key = :ownerIdKey) AS 'ownerId' "
        "FROM %1 WHERE %1.id > :lastId ORDER BY %1.id LIMIT %3");

    SqliteStore::TableInfo const& info = SqliteStore::TABLES.at(m_tableIndex);
    QString const type = cloudType(info.typeName);
    // Table names and the page size are filled in as text, the keys and the last id are bound. A
    // property that a row lacks comes back as NULL from its sub-query, which reads below as an
    // empty string.
    SqliteStore::Query query = m_store->makeQuery(SELECT_TEMPLATE.arg(info.table, info.propertyTable).arg(PAGE_SIZE));
    query.bindValue(QStringLiteral(":idKey"), int(m_idKey));
    query.bindValue(QStringLiteral(":dirtyFlagKey"), int(WithProperties::DIRTY_FLAG));
    query.bindValue(QStringLiteral(":rowVersionKey"), int(m_rowVersionKey));
    query.bindValue(QStringLiteral(":ownerIdKey"), int(m_ownerIdKey));
    query.bindValue(QStringLiteral(":lastId"), m_lastId);
    query.setErrorText(QStringLiteral("Could not read the %1 rows of the client state.").arg(info.typeName));
    query.exec();

    // Rows are read first and worked on afterwards, so that writes never run under an open read.
    struct Row
    {
        int localId;
        QString id;
        QString rowVersion;
        QString ownerId;
        bool removed;
        QDateTime updatedOn;
        // Kept as a variant because a missing flag has to stay distinguishable from a stored
        // number.
        QVariant dirtyFlag;
    };
    QList<Row> rows;
    while (query.next()) {
        rows.append({query.value(QStringLiteral("localId")).toInt(), query.value(QStringLiteral("id")).toString(),
            query.value(QStringLiteral("rowVersion")).toString(), query.value(QStringLiteral("ownerId")).toString(),
            query.value(QStringLiteral("removed")).toBool(),
            SqliteStore::parseDateTime(query.value(QStringLiteral("updatedOn"))),
            query.value(QStringLiteral("dirtyFlag"))});
    }
    query.finish();

    QHash<int, int>& flags = m_dirtyFlags[info.table];
    for (Row const& row : rows) {
        bool isInt = false;
        int const flag = row.dirtyFlag.toInt(&isInt);
        // Recorded before any row is skipped, so drivers and vehicles without an id are in the
        // snapshot too. A missing or non-numeric flag is stored as 0.
        flags.insert(row.localId, row.dirtyFlag.isNull() || !isInt ? 0 : flag);

        QString id = row.id;
        // rowObject() has no object for these two types, so a new id could not be saved; they are
        // skipped before one is generated.
        if (id.isEmpty() && (info.typeName == QLatin1String("driver") || info.typeName == QLatin1String("vehicle")))
            continue;
        if (id.isEmpty()) {
            id = m_generateId();
            WithProperties* properties = nullptr;
            JyxReference<JyxObject> const holder = rowObject(*m_store, info.typeName, row.localId, properties);
            if (!properties)
                continue;
            // Set within the step's transaction, so a later failure in the same page takes the new
            // id back along with the rest.
            properties->setProperty(m_idKey, id);
        }
        QString const ownerId = row.ownerId.isEmpty() ? m_userId : row.ownerId;

        QJsonObject object;
        object.insert(QStringLiteral("id"), id);
        object.insert(QStringLiteral("ownerId"), ownerId);
        object.insert(QStringLiteral("type"), type);
        if (!row.rowVersion.isEmpty())
            object.insert(QStringLiteral("rowVersion"), row.rowVersion);
        // Removal wins over the flag, and only a stored 2 counts as unchanged: a removed row with
        // flag 2 is "deleted", a live one with 2 "unchanged", and one with 1 or no flag
        // "modified".
        QString state = QStringLiteral("modified");
        if (row.removed)
            state = QStringLiteral("deleted");
        else if (!row.dirtyFlag.isNull() && isInt && flag == 2)
            state = QStringLiteral("unchanged");
        object.insert(QStringLiteral("state"), state);
        object.insert(QStringLiteral("updatedOn"), Quorvane::formatDateTime(row.updatedOn, 0));
        m_objectArrays[type].append(object);

        // Receives the resolved owner, so the source-file row falls back to the current user just
        // as its run does.
        if (info.typeName == QLatin1String("run"))
            prepareOriginalSourceDataFiles(row.localId, row.removed, ownerId, row.updatedOn);
    }

    // Counts the rows read, not the objects made, so skipped rows cannot end a table early. With
    // 120 rows the pages hold 50, 50 and 20; with exactly 100 a third, empty page moves on to the
    // next table. Resetting the last id to 0 relies on row ids being positive.
    if (rows.size() == PAGE_SIZE) {
        m_lastId = rows.last().localId;
    } else {
        ++m_tableIndex;
        m_lastId = 0;
    }
}

void SyncStateBuilder::prepareOriginalSourceDataFiles(
    int localRunId, bool removed, QString const& ownerId, QDateTime const& updatedOn)
{
    JyxReference<Run> const run = m_store->getRunWithRemoved(localRunId);
    if (!run)
        return;
    // A removed run skips the folder test, so its deletion is recorded even when the files are
    // already gone.
    if (!removed && !holdsEntries(importedFilesFolder(run->getSourceFileChecksum())))
        return;

    QString id = run->getProperty(WithProperties::SOURCE_FILES_ID).toString();
    if (id.isEmpty()) {
        id = m_generateId();
        run->setProperty(WithProperties::SOURCE_FILES_ID, id);
        // Makes the read below yield 0, so files that have just received their id are reported as
        // "modified".
        run->setProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, int(0));
    }
    // The rule differs from the one for table rows: here only 0 means "modified". With an id but
    // no stored flag the fallback 2 gives "unchanged", and so does a 1.
    int const flag = run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG, 2).toInt();
    QVariant const rowVersion = run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION);

    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("ownerId"), ownerId);
    object.insert(QStringLiteral("type"), ENTITY_FILE_TYPE);
    if (!rowVersion.isNull() && !rowVersion.toString().isEmpty())
        object.insert(QStringLiteral("rowVersion"), rowVersion.toString());
    object.insert(QStringLiteral("state"),
        removed ? QStringLiteral("deleted") : (flag == 0 ? QStringLiteral("modified") : QStringLiteral("unchanged")));
    object.insert(QStringLiteral("updatedOn"), Quorvane::formatDateTime(updatedOn, 0));
    m_objectArrays[ENTITY_FILE_TYPE].append(object);
}

void SyncStateBuilder::finalize()
{
    // The document is complete before the file is written and the signal is sent, so handlers of
    // syncStateBuilt() can read it through getClientState().
    m_ended = true;
    QJsonObject state;
    for (auto it = m_objectArrays.cbegin(); it != m_objectArrays.cend(); ++it) {
        if (it.key() != ENTITY_FILE_TYPE)
            state.insert(it.key(), it.value());
    }
    m_clientState = QJsonDocument(state);

    QFile file(QDir::current().filePath(SENT_FILE_NAME));
    // The file is only a copy: if it cannot be opened, the build still counts as finished and the
    // document in memory is unaffected.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(m_clientState.toJson(QJsonDocument::Indented));
        file.close();
    }
    emit syncStateBuilt();
}
