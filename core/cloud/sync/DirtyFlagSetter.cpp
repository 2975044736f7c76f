#include "cloud/sync/DirtyFlagSetter.h"

#include "cloud/sync/QjSyncLogger.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteShare.h"
#include "store/rows/SqliteTeam.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVehicle.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QtDebug>

#include <functional>

namespace {

int const MAX_UNSYNCABLE_COUNT = 3;

// Objects whose failed-upload count (property 25) is below 3; the count filter below keeps the
// same test.
QString const UNSYNCABLE_FILTER
    = QStringLiteral(" LEFT JOIN %1 ON %1.objectId = %2.id AND %1.key = %3 WHERE IFNULL(%1.property, 0) < %4");

// The query of one step: up to a page of rows of the table after the last id, each with whether
// the pass applies its rule to the row's object (1) or passes over it (0).
QString pageQuery(SqliteStore::TableInfo const& info, WithDirtyFlag::DirtyFlag fromFlag, bool resetUnsyncableCount, int lastId)
{
    // A row without a flag reads as modified. From any other flag, only rows with a flag may
    // change: the page is the next flags of the property table, in id order through its primary
    // key (the unary plus keeps the index on key and value, which would need a sort, out of the
    // plan), and the objects whose flag is stored as another whole number are never fetched.
    // After a pull, thousands of clean rows hold large series: reading their table pages and
    // fetching their objects took milliseconds every step.
    if (fromFlag != WithDirtyFlag::ANY && fromFlag != WithDirtyFlag::MODIFIED) {
        QString take = QStringLiteral("CASE WHEN NOT (page.property = %1 OR typeof(page.property) NOT IN ('integer', 'null'))"
                                      " THEN 0 WHEN NOT EXISTS (SELECT 1 FROM %2 WHERE %2.id = page.objectId) THEN 0")
                           .arg(int(fromFlag))
                           .arg(info.table);
        if (!resetUnsyncableCount) {
            take += QStringLiteral(" WHEN EXISTS (SELECT 1 FROM %1 AS failed WHERE failed.objectId = page.objectId"
                                   " AND failed.key = %2 AND NOT (IFNULL(failed.property, 0) < %3)) THEN 0")
                        .arg(info.propertyTable)
                        .arg(int(WithProperties::UNSYNCABLE_COUNT))
                        .arg(MAX_UNSYNCABLE_COUNT);
        }
        QString const page = QStringLiteral("SELECT flag.objectId, flag.property FROM %1 AS flag WHERE flag.objectId > %2"
                                            " AND +flag.key = %3 ORDER BY flag.objectId LIMIT %4")
                                 .arg(info.propertyTable)
                                 .arg(lastId)
                                 .arg(int(WithProperties::DIRTY_FLAG))
                                 .arg(DirtyFlagSetter::PAGE_SIZE);
        return QStringLiteral("SELECT page.objectId, %1 ELSE 1 END FROM (%2) AS page ORDER BY page.objectId").arg(take, page);
    }
    QString sql = QStringLiteral("SELECT %1.id, 1 FROM %1").arg(info.table);
    if (resetUnsyncableCount)
        sql += QStringLiteral(" WHERE %1.id > %2").arg(info.table).arg(lastId);
    else
        sql += UNSYNCABLE_FILTER.arg(info.propertyTable, info.table)
                   .arg(int(WithProperties::UNSYNCABLE_COUNT))
                   .arg(MAX_UNSYNCABLE_COUNT)
            + QStringLiteral(" AND %1.id > %2").arg(info.table).arg(lastId);
    return sql + QStringLiteral(" ORDER BY %1.id LIMIT %2").arg(info.table).arg(DirtyFlagSetter::PAGE_SIZE);
}

template <class T> void withObject(SqliteStore& store, int id, std::function<void(WithDirtyFlag*)> const& apply)
{
    JyxReference<T> const object = store.getObject<T>(id);
    apply(object.data());
}

} // namespace

DirtyFlagSetter::DirtyFlagSetter(QObject* parent, JyxReference<SqliteStore> const& store,
    WithDirtyFlag::DirtyFlag fromFlag, WithDirtyFlag::DirtyFlag toFlag, bool resetUnsyncableCount)
    : QObject(parent)
    , m_store(store)
    , m_fromFlag(fromFlag)
    , m_toFlag(toFlag)
    , m_resetUnsyncableCount(resetUnsyncableCount)
{
}

DirtyFlagSetter::~DirtyFlagSetter() = default;

void DirtyFlagSetter::setSnapshot(DirtyFlagSnapshot const& snapshot)
{
    m_snapshot = snapshot;
    m_useSnapshot = true;
}

int DirtyFlagSetter::calculateObjectsToSetCount() const
{
    if (!m_store)
        return 0;
    // One statement for every table. An object has at most one failed-upload count (the key is
    // part of its property table's primary key), so the objects of a table a pass visits are all
    // of them less those whose count fails the filter: counted from the few count rows, by the
    // key, and not by a look-up for every object.
    QStringList terms;
    for (SqliteStore::TableInfo const& info : SqliteStore::TABLES) {
        if (!info.syncable)
            continue;
        QString term = QStringLiteral("(SELECT COUNT(*) FROM %1)").arg(info.table);
        if (!m_resetUnsyncableCount) {
            term = QStringLiteral("(%1 - (SELECT COUNT(*) FROM %2 WHERE %2.key = %3 AND NOT (IFNULL(%2.property, 0) < %4)"
                                  " AND EXISTS (SELECT 1 FROM %5 WHERE %5.id = %2.objectId)))")
                       .arg(term, info.propertyTable)
                       .arg(int(WithProperties::UNSYNCABLE_COUNT))
                       .arg(MAX_UNSYNCABLE_COUNT)
                       .arg(info.table);
        }
        terms.append(term);
    }
    if (terms.isEmpty())
        return 0;
    SqliteStore::Query query = m_store->exec(QStringLiteral("SELECT ") + terms.join(QStringLiteral(" + ")));
    return query.next() ? query.value(0).toInt() : 0;
}

void DirtyFlagSetter::stop()
{
    m_stopRequested = true;
}

void DirtyFlagSetter::scheduleNext()
{
    QTimer::singleShot(0, this, &DirtyFlagSetter::run);
}

void DirtyFlagSetter::run()
{
    if (m_ended)
        return;
    if (m_stopRequested) {
        m_ended = true;
        emit stopped();
        return;
    }
    if (!m_store || m_tableIndex >= SqliteStore::TABLES.size()) {
        m_ended = true;
        emit settingComplete();
        return;
    }
    if (!SqliteStore::TABLES.at(m_tableIndex).syncable) {
        ++m_tableIndex;
        scheduleNext();
        return;
    }

    static QString const tName = QStringLiteral("setObjectDirtyFlagTransaction");
    long long const time = QDateTime::currentMSecsSinceEpoch();
    Page page;
    try {
        m_store->beginTransaction(tName, time);
        try {
            // Counted by the first step, on a turn of its own: the final pass is made on the
            // turn that ends the downloads.
            if (!m_counted) {
                m_objectsToSetCount = calculateObjectsToSetCount();
                m_counted = true;
            }
            page = updatePage();
            m_store->commit(tName, time);
        } catch (...) {
            m_store->rollback(tName, time);
            throw;
        }
    } catch (Exception const& e) {
        m_ended = true;
        QjSyncLogger::error(QStringLiteral("Unable to set dirty flags: %1").arg(e.getMessage()));
        emit settingError();
        return;
    } catch (std::exception const& e) {
        m_ended = true;
        QjSyncLogger::error(QStringLiteral("Unable to set dirty flags: %1").arg(QString::fromLocal8Bit(e.what())));
        emit settingError();
        return;
    }
    m_objectsSetCount += page.visited;
    emit settingUpdated();
    if (page.rows < PAGE_SIZE) {
        ++m_tableIndex;
        m_lastId = 0;
    } else {
        m_lastId = page.lastId;
    }
    scheduleNext();
}

DirtyFlagSetter::Page DirtyFlagSetter::updatePage()
{
    SqliteStore::TableInfo const& info = SqliteStore::TABLES.at(m_tableIndex);
    QString const sql = pageQuery(info, m_fromFlag, m_resetUnsyncableCount, m_lastId);

    // The ids are read first: the updates never run under the open read.
    QList<int> ids;
    Page page;
    {
        SqliteStore::Query query
            = m_store->exec(sql, QStringLiteral("Could not read the %1 rows of a dirty flag pass.").arg(info.typeName));
        while (query.next()) {
            bool isInt = false;
            int const id = query.value(0).toInt(&isInt);
            if (!isInt)
                continue;
            ++page.rows;
            page.lastId = id;
            if (query.value(1).toInt() != 0)
                ids.append(id);
        }
        query.finish();
    }

    auto const apply = [this, &info](int id) {
        auto const rule = [this, &info, id](WithDirtyFlag* object) { update(object, info.table, id); };
        QString const& type = info.typeName;
        if (type == QLatin1String("run"))
            withObject<SqliteRun>(*m_store, id, rule);
        else if (type == QLatin1String("track"))
            withObject<SqliteTrack>(*m_store, id, rule);
        else if (type == QLatin1String("layout"))
            withObject<SqliteTrackLayout>(*m_store, id, rule);
        else if (type == QLatin1String("driver"))
            withObject<SqliteDriver>(*m_store, id, rule);
        else if (type == QLatin1String("vehicle"))
            withObject<SqliteVehicle>(*m_store, id, rule);
        else if (type == QLatin1String("data"))
            withObject<SqliteData>(*m_store, id, rule);
        else if (type == QLatin1String("share"))
            withObject<SqliteShare>(*m_store, id, rule);
        else if (type == QLatin1String("team"))
            withObject<SqliteTeam>(*m_store, id, rule);
        else
            update(nullptr, info.table, id);
    };
    for (int const id : qAsConst(ids))
        apply(id);
    page.visited = ids.size();
    return page;
}

void DirtyFlagSetter::update(WithDirtyFlag* object, QString const& table, int id)
{
    if (!object) {
        qCritical() << "NULL object passed to dirty flag updater";
        return;
    }
    WithDirtyFlag::DirtyFlag const current = object->getDirtyFlag();
    bool change = m_fromFlag == WithDirtyFlag::ANY || current == m_fromFlag;
    if (change && m_useSnapshot) {
        auto const tableFlags = m_snapshot.constFind(table);
        change = tableFlags != m_snapshot.constEnd() && tableFlags->contains(id)
            && int(current) == tableFlags->value(id);
    }
    if (change)
        object->setDirtyFlag(m_toFlag);
    if (m_resetUnsyncableCount)
        object->clearUnsyncableCount();
}
