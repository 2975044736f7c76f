#pragma once
// Fixture of the sharing tests (teams, shares, invitations, a run's shares): an in-memory store
// with a few rows made through the store, a recorder of change values and a counter of the
// writes to chosen columns.

#include "model/entities/Driver.h"
#include "model/entities/Run.h"
#include "model/entities/Team.h"
#include "model/foundation/ChangeMonitor.h"
#include "store/engine/SqliteStore.h"

#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

namespace pellwick::test {

// Collects the change values an object sends.
struct ChangeRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // Each value as its number (plain ints and the entities' Fields alike); an empty value as -1.
    QList<int> numbers() const
    {
        QList<int> result;
        for (QVariant const& value : values) {
            if (!value.isValid())
                result.append(-1);
            else if (value.userType() == qMetaTypeId<Team::Fields>())
                result.append(int(value.value<Team::Fields>()));
            else
                result.append(value.toInt());
        }
        return result;
    }
};

// Watches an object for the length of a scope.
class Watch
{
public:
    Watch(JyxMonitorableObject* object, ChangeRecorder& recorder)
        : m_object(object)
        , m_recorder(recorder)
    {
        m_object->addMonitor(&m_recorder);
    }
    ~Watch() { m_object->removeMonitor(&m_recorder); }
    Watch(Watch const&) = delete;
    Watch& operator=(Watch const&) = delete;

private:
    JyxMonitorableObject* m_object;
    ChangeRecorder& m_recorder;
};

class SharingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        store->exec(QStringLiteral("CREATE TEMP TABLE writes (n INTEGER)"));
        store->exec(QStringLiteral("INSERT INTO writes VALUES (0)"));
    }
    void TearDown() override
    {
        store->close();
        store.clear();
    }

    // The first column of the first row; invalid when there is none.
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    int count(QString const& sql) { return value(sql).toInt(); }

    // Counts every later UPDATE of the columns (for example "name, description") of the table.
    void countWrites(QString const& table, QString const& columns)
    {
        store->exec(QStringLiteral("CREATE TEMP TRIGGER count_%1 AFTER UPDATE OF %2 ON %1 "
                                   "BEGIN UPDATE writes SET n = n + 1; END")
                        .arg(table, columns));
    }
    int writes() { return count(QStringLiteral("SELECT n FROM writes")); }

    JyxReference<SqliteStore> store;
};

} // namespace pellwick::test
