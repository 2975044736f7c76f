// The row object bases: properties with their copy in memory, time stamps, the dirty flag and
// the unsyncable bookkeeping, alternate names, and the store's bulk property operations.

#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteSyncableObjectWithAlternateNames.h"
#include "TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// A driver row reduced to what the bases give: enough to exercise them on the drivers table.
class BaseRow : public SqliteStore::SyncableObjectWithAlternateNames
{
public:
    // Building an object does not require its row to exist: TimeStamps makes one for id 999 and
    // gets an invalid date from it.
    BaseRow(JyxReference<SqliteStore> const& store, int id)
        : SyncableObjectWithAlternateNames(store, id)
    {
    }
    QString getObjectTypeName() const override { return QStringLiteral("driver"); }
    // Has to fit the type name above. The tests insert into drivers but look for the properties in
    // driverProperties and the names in driverAlternateNames.
    QString getTableName() const override { return QStringLiteral("drivers"); }
};

// Keeps the variants as they come, because their content varies: time stamps and counters arrive
// as ints, property changes as a PropertyPair.
struct ObjectRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
};

// Some tests read drivers or driverProperties without a WHERE clause and so depend on a store that
// holds nothing but their own rows.
class SqliteObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { store = SqliteStore::getStore(true); }
    void TearDown() override
    {
        store->close();
        store.clear();
    }

    // Inserts by plain SQL, so the row starts without stamps, properties or alternate names. The
    // id comes from the query that made the insert and has to be taken from that same object.
    JyxReference<BaseRow> newRow()
    {
        SqliteStore::Query query = store->exec(QStringLiteral("INSERT INTO drivers DEFAULT VALUES"));
        return JyxReference<BaseRow>(new BaseRow(store, query.lastInsertId().toInt()));
    }
    // Returns an invalid variant when there is no row. isNull() is true for that as well as for a
    // stored NULL.
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }

    JyxReference<SqliteStore> store;
};

// Stores a text, an integer, a real number and a blob, and expects each to come back as its own
// type instead of as text.
TEST_F(SqliteObjectTest, PropertiesKeepSQLiteTypes)
{
    JyxReference<BaseRow> const row = newRow();
    EXPECT_TRUE(row->getProperties().isEmpty());
    row->setProperty(WithProperties::CLOUD_ID, QStringLiteral("abc"));
    row->setProperty(WithProperties::ROW_VERSION, 5);
    row->setProperty(WithProperties::HANDLE, 2.5);
    row->setProperty(WithProperties::AVATAR_URL, QByteArray("\x01\x02", 2));

    // Read through a temporary object, so the values come from the table and not from a copy held
    // by row.
    QMap<WithProperties::PropertyKey, QVariant> const properties = BaseRow(store, row->getId()).getProperties();
    ASSERT_EQ(properties.size(), 4);
    // An int went in, but SQLite integers come back as 64-bit values. Code that reads a property
    // must not test for QMetaType::Int.
    EXPECT_EQ(properties.value(WithProperties::ROW_VERSION).userType(), int(QMetaType::LongLong));
    EXPECT_EQ(properties.value(WithProperties::ROW_VERSION).toLongLong(), 5);
    EXPECT_EQ(properties.value(WithProperties::CLOUD_ID).userType(), int(QMetaType::QString));
    EXPECT_EQ(properties.value(WithProperties::HANDLE).toDouble(), 2.5);
    EXPECT_EQ(properties.value(WithProperties::AVATAR_URL).toByteArray(), QByteArray("\x01\x02", 2));
}

TEST_F(SqliteObjectTest, SetBeforeAnyReadThenGetReturnsEverything)
{
    JyxReference<BaseRow> const row = newRow();
    // Key 17 is ROW_VERSION, as the check further down shows. It is written by plain SQL so that
    // the object does not know of it.
    store->exec(QStringLiteral("INSERT INTO driverProperties VALUES (%1, 17, 3)").arg(row->getId()));
    row->setProperty(WithProperties::CLOUD_ID, QStringLiteral("x"));
    QMap<WithProperties::PropertyKey, QVariant> const properties = row->getProperties();
    // Had the setter started a copy from the one property it knew, this would be 1 and the stored
    // ROW_VERSION would stay hidden. A set before the first read must leave the loading to the
    // getter.
    EXPECT_EQ(properties.size(), 2);
    EXPECT_EQ(properties.value(WithProperties::ROW_VERSION).toInt(), 3);
    EXPECT_EQ(properties.value(WithProperties::CLOUD_ID).toString(), QStringLiteral("x"));

    // Once loaded, the copy is kept: a row written behind the object's back is not seen.
    store->exec(QStringLiteral("INSERT INTO driverProperties VALUES (%1, 20, 'o')").arg(row->getId()));
    // The table now holds three properties; the loaded copy still answers with two.
    EXPECT_EQ(row->getProperties().size(), 2);
}

// An empty result is not remembered as loaded, in contrast to a copy with content. Such an object
// costs a query per call but notices rows added by others.
TEST_F(SqliteObjectTest, AnObjectWithoutPropertiesReadsTheTableOnEveryCall)
{
    JyxReference<BaseRow> const row = newRow();
    EXPECT_TRUE(row->getProperties().isEmpty());
    EXPECT_TRUE(row->getProperties().isEmpty());
    // Nothing was kept from the empty reads: a row written behind the object's back is seen.
    store->exec(QStringLiteral("INSERT INTO driverProperties VALUES (%1, 17, 3)").arg(row->getId()));
    EXPECT_EQ(row->getProperties().value(WithProperties::ROW_VERSION).toInt(), 3);
    // A closed connection shows at the next read rather than being hidden behind an empty copy.
    JyxReference<BaseRow> const empty = newRow();
    EXPECT_TRUE(empty->getProperties().isEmpty());
    // QSqlDatabase objects are handles to a shared connection, so closing this one closes the
    // store's connection as well.
    QSqlDatabase connection = store->getConnection();
    connection.close();
    EXPECT_THROW(empty->getProperties(), StoreClosedException);
}

TEST_F(SqliteObjectTest, NullValueDeletesAndSendsANullPair)
{
    JyxReference<BaseRow> const row = newRow();
    row->setProperty(WithProperties::CLOUD_ID, QStringLiteral("x"));
    // Loads the copy first, so that the deletion has to reach both the table and the memory.
    row->getProperties();
    ObjectRecorder recorder;
    row->addMonitor(&recorder);
    row->clearProperty(WithProperties::CLOUD_ID);
    // The row is deleted, not kept with a NULL value.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM driverProperties")).toInt(), 0);
    EXPECT_EQ(
        row->getProperty(WithProperties::CLOUD_ID, QStringLiteral("default")).toString(), QStringLiteral("default"));
    ASSERT_EQ(recorder.values.size(), 1);
    // Monitors learn of a deletion from the pair's null value, while the key still tells which
    // property went.
    WithProperties::PropertyPair const pair = recorder.values.first().value<WithProperties::PropertyPair>();
    EXPECT_EQ(pair.first, WithProperties::CLOUD_ID);
    EXPECT_TRUE(pair.second.isNull());
}

TEST_F(SqliteObjectTest, FailedSetLeavesTheCopyEmptyAndSendsNothing)
{
    JyxReference<BaseRow> const row = newRow();
    row->setProperty(WithProperties::CLOUD_ID, QStringLiteral("x"));
    row->getProperties();
    // Stops inserts into the property table, so the set below fails inside the store after the
    // copy has been loaded.
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON driverProperties "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ObjectRecorder recorder;
    row->addMonitor(&recorder);
    {
        MessageCatcher catcher;
        EXPECT_THROW(row->setProperty(WithProperties::ROW_VERSION, 1), StoreException);
    }
    EXPECT_TRUE(recorder.values.isEmpty());
    store->exec(QStringLiteral("DROP TRIGGER refuse"));
    // Can run only after the trigger is dropped, as it would be refused too. It makes a reload
    // visible: a kept copy would hold CLOUD_ID alone, whereas the table now has two properties.
    store->exec(QStringLiteral("INSERT INTO driverProperties VALUES (%1, 20, 'o')").arg(row->getId()));
    // Reloaded from the file.
    EXPECT_EQ(row->getProperties().size(), 2);
}

TEST_F(SqliteObjectTest, TimeStamps)
{
    JyxReference<BaseRow> const row = newRow();
    EXPECT_FALSE(row->getUpdatedOn().isValid());
    ObjectRecorder recorder;
    row->addMonitor(&recorder);
    QDateTime const time = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    row->setUpdatedOn(time);
    // One second after 1000 ms, which is the 2000 expected below.
    row->setCreatedOn(time.addSecs(1));
    EXPECT_EQ(row->getUpdatedOn(), time);
    EXPECT_EQ(row->getCreatedOn().toMSecsSinceEpoch(), 2000);
    EXPECT_EQ(value(QStringLiteral("SELECT updatedOn FROM drivers")).toLongLong(), 1000);
    row->setUpdatedOn(QDateTime());
    // An invalid date is stored as NULL and not as 0, which would read back as a real moment in
    // 1970.
    EXPECT_TRUE(value(QStringLiteral("SELECT updatedOn FROM drivers")).isNull());
    EXPECT_FALSE(row->getUpdatedOn().isValid());
    // 1 stands for the update stamp and 2 for the creation stamp, in the order of the three calls.
    // Clearing a stamp is announced like setting it.
    EXPECT_EQ(recorder.values, (QList<QVariant>{1, 2, 1}));
    // A missing row gives an invalid date here and does not throw.
    EXPECT_FALSE(BaseRow(store, 999).getCreatedOn().isValid());
}

TEST_F(SqliteObjectTest, DirtyFlagIsResetByEveryRowUpdate)
{
    JyxReference<BaseRow> const row = newRow();
    // A new row has no stored flag, and that absence reads as MODIFIED.
    EXPECT_EQ(row->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    row->setDirtyFlag(WithDirtyFlag::CLEAN);
    EXPECT_EQ(row->getDirtyFlag(), WithDirtyFlag::CLEAN);
    // The update goes past the object, yet its next answer changes. The reset happens in the
    // store, and the getter must not rely on a value it saw before.
    store->exec(QStringLiteral("UPDATE drivers SET name = 'A'"));
    EXPECT_EQ(row->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    // Any alternate-name change resets it too.
    row->setDirtyFlag(WithDirtyFlag::CLEAN);
    row->addAlternateName(QStringLiteral("Anna"));
    EXPECT_EQ(row->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    // A value that is no integer reads as 0.
    store->exec(QStringLiteral("UPDATE driverProperties SET property = 'x' WHERE key = 16"));
    EXPECT_EQ(row->getDirtyFlag(), WithDirtyFlag::MODIFIED);
}

TEST_F(SqliteObjectTest, UnsyncableBookkeeping)
{
    JyxReference<BaseRow> const row = newRow();
    ObjectRecorder recorder;
    row->addMonitor(&recorder);
    EXPECT_EQ(row->getUnsyncableCount(), 0);
    EXPECT_EQ(row->getUnsyncableReason(), QString());
    row->incrementUnsyncableCount();
    row->incrementUnsyncableCount();
    EXPECT_EQ(row->getUnsyncableCount(), 2);
    row->clearUnsyncableCount();
    EXPECT_EQ(row->getUnsyncableCount(), 0);
    row->setUnsyncableReason(QStringLiteral("too big"));
    EXPECT_EQ(row->getUnsyncableReason(), QStringLiteral("too big"));
    // 5 is sent for both increments and for the clearing, 4 for the reason. The getters in between
    // send nothing.
    EXPECT_EQ(recorder.values, (QList<QVariant>{5, 5, 5, 4}));
}

TEST_F(SqliteObjectTest, AlternateNames)
{
    JyxReference<BaseRow> const a = newRow();
    JyxReference<BaseRow> const b = newRow();
    a->setAlternateNames({QStringLiteral("Spa"), QStringLiteral("SPA"), QStringLiteral("Zolder")});
    // "Spa" and "SPA" normalize to the same name, so three inputs leave two.
    EXPECT_EQ(a->getAlternateNames(), (QSet<QString>{QStringLiteral("spa"), QStringLiteral("zolder")}));

    // A name moves to the object that adds it.
    b->addAlternateName(QStringLiteral("SPA"));
    // A normalized name belongs to one object at a time; adding it to b takes it from a without an
    // error.
    EXPECT_EQ(a->getAlternateNames(), QSet<QString>{QStringLiteral("zolder")});
    EXPECT_EQ(b->getAlternateNames(), QSet<QString>{QStringLiteral("spa")});

    // A failing batch keeps the old names.
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON driverAlternateNames "
                               "WHEN NEW.name = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        MessageCatcher catcher;
        try {
            // The trigger looks for 'bad' because the names are normalized before they are stored.
            // Should "good" have gone in before the failure, it must be undone along with the
            // removal of the old names.
            a->setAlternateNames({QStringLiteral("Good"), QStringLiteral("Bad")});
            ADD_FAILURE() << "nothing thrown";
        } catch (StoreException const& e) {
            EXPECT_EQ(e.getMessage(),
                QStringLiteral("Could not set alternate driver names on object with id %1.").arg(a->getId()));
        }
    }
    EXPECT_EQ(a->getAlternateNames(), QSet<QString>{QStringLiteral("zolder")});

    a->setAlternateNames({});
    EXPECT_TRUE(a->getAlternateNames().isEmpty());
}

// ---- Bulk property operations -----------------------------------------------------------

TEST_F(SqliteObjectTest, IdsWithPropertyInBindsTheValues)
{
    // Quotes, a piece of SQL and two column names have to be treated as plain text. Pasted into
    // the statement, the third would match every row and the last two could be taken for columns.
    QStringList const cloudIds = {QStringLiteral("plain"), QStringLiteral("it's"), QStringLiteral("') OR 1=1 --"),
        QStringLiteral("property"), QStringLiteral("objectId")};
    // Filled in order of creation, so the ids rise. This is why the sorted result further down can
    // be compared with the list directly.
    QList<int> ids;
    for (QString const& cloudId : cloudIds) {
        JyxReference<BaseRow> const row = newRow();
        row->setProperty(WithProperties::CLOUD_ID, cloudId);
        ids.append(row->getId());
    }
    JyxReference<BaseRow> const other = newRow();
    other->setProperty(WithProperties::CLOUD_ID, QStringLiteral("other"));

    for (int i = 0; i < cloudIds.size(); ++i) {
        EXPECT_EQ(
            store->getIdsWithPropertyIn(Store::DRIVER, WithProperties::CLOUD_ID, {cloudIds[i]}), QList<int>{ids[i]})
            << cloudIds[i].toStdString();
    }
    QList<int> all = store->getIdsWithPropertyIn(Store::DRIVER, WithProperties::CLOUD_ID, cloudIds);
    // The order of the returned ids is not part of what is checked, so they are sorted first.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, ids);
    // An empty list looks for the empty text.
    EXPECT_TRUE(store->getIdsWithPropertyIn(Store::DRIVER, WithProperties::CLOUD_ID, {}).isEmpty());
    other->setProperty(WithProperties::CLOUD_ID, QString(QLatin1String("")));
    EXPECT_EQ(store->getIdsWithPropertyIn(Store::DRIVER, WithProperties::CLOUD_ID, {}), QList<int>{other->getId()});
    // Other types and keys are not looked at.
    EXPECT_TRUE(store->getIdsWithPropertyIn(Store::RUN, WithProperties::CLOUD_ID, cloudIds).isEmpty());
    EXPECT_TRUE(store->getIdsWithPropertyIn(Store::DRIVER, WithProperties::OWNER_ID, cloudIds).isEmpty());
    // This type value is refused with an exception, whereas a known type without matches, such as
    // RUN above, gives an empty list.
    EXPECT_THROW(
        store->getIdsWithPropertyIn(Store::ObjectType(12), WithProperties::CLOUD_ID, cloudIds), StoreException);
}

// The four rows cover the combinations: listed with the filtered flag, listed with another flag,
// listed without a stored flag, and not listed though its flag would match.
TEST_F(SqliteObjectTest, UpdatePropertiesChangesOnlyTheFilteredFlags)
{
    JyxReference<BaseRow> const processing = newRow();
    JyxReference<BaseRow> const modified = newRow();
    JyxReference<BaseRow> const without = newRow();
    JyxReference<BaseRow> const notListed = newRow();
    processing->setDirtyFlag(WithDirtyFlag::PROCESSING);
    modified->setDirtyFlag(WithDirtyFlag::MODIFIED);
    notListed->setDirtyFlag(WithDirtyFlag::PROCESSING);

    store->updatePropertiesForObjectsWithId(
        Store::DRIVER, WithProperties::DIRTY_FLAG, 2, {processing->getId(), modified->getId(), without->getId()}, 1);
    // The one row that is both listed and PROCESSING becomes CLEAN.
    EXPECT_EQ(processing->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(modified->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    // Counts stored rows instead of asking getDirtyFlag(), which would answer MODIFIED either way.
    // The operation changes existing flags and must not add one.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM driverProperties WHERE objectId = %1").arg(without->getId()))
                  .toInt(),
        0);
    EXPECT_EQ(notListed->getDirtyFlag(), WithDirtyFlag::PROCESSING);
    // An empty id list matches nothing.
    store->updatePropertiesForObjectsWithId(Store::DRIVER, WithProperties::DIRTY_FLAG, 2, {}, 1);
    // An empty list must not be taken as "no restriction": this row's flag matches the filter and
    // would then have changed.
    EXPECT_EQ(notListed->getDirtyFlag(), WithDirtyFlag::PROCESSING);
}

} // namespace
