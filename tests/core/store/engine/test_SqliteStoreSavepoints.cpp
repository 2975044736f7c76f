// Savepoint transactions.

#include "model/foundation/Exception.h"
#include "store/engine/Savepoint.h"
#include "store/engine/SqliteStore.h"
#include "TestSupport.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using pellwick::test::expectThrows;
using pellwick::test::makeStore;
using pellwick::test::MessageCatcher;
using pellwick::test::ScopedConnection;
using pellwick::test::TestStore;
using pellwick::test::Thrown;

namespace {

// A store on a file, and a second connection to the same file that sees only committed rows.
class SavepointTest : public ::testing::Test
{
protected:
    // The store comes first because it creates the file and the table that the observer reads. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        fileName = folder.filePath(QStringLiteral("store.db"));
        store = makeStore(fileName);
        // SQLite enforces foreign keys only when told to, per connection, and ignores this setting
        // inside a transaction. It therefore has to run before any savepoint; without it the
        // failing-commit test would commit normally.
        store->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        store->exec(QStringLiteral("CREATE TABLE rows (name TEXT NOT NULL)"));
        observer = std::make_unique<ScopedConnection>(fileName);
    }

    // Ends both connections before the fixture's members are destroyed and the directory is
    // removed. Resetting an empty pointer does nothing, so this also works after SetUp stopped
    // early.
    void TearDown() override
    {
        observer.reset();
        store.reset();
    }

    // Writes on the store's own connection, so the row belongs to whatever savepoint is open and
    // is committed at once if there is none. The query is released on return, which lets the next
    // call reuse the cached statement.
    void insert(QString const& name)
    {
        SqliteStore::Query query = store->makeCachedQuery(QStringLiteral("INSERT INTO rows (name) VALUES (?)"));
        query.bindValue(0, name);
        query.exec();
    }

    // The committed rows, in insertion order, as another connection sees them.
    QStringList committedRows()
    {
        // Local to the function, so the observer has no read left open when the store next
        // commits. EXPECT is used below because ASSERT cannot leave a function that returns a
        // value.
        QSqlQuery query(observer->db());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT name FROM rows ORDER BY rowid")));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    }

    // The first member is destroyed last, which keeps the directory in place while anything
    // declared after it still exists.
    QTemporaryDir folder;
    QString fileName;
    std::unique_ptr<TestStore> store;
    std::unique_ptr<ScopedConnection> observer;
};

} // namespace

TEST_F(SavepointTest, AWriterThatThrowsAfterTwoRowsLeavesNeitherAndNoTransactionOpen)
{
    Thrown const thrown = expectThrows<StoreException>([&] {
        inSavepoint(*store, QStringLiteral("SqliteRun::setTags"), [&] {
            insert(QStringLiteral("first"));
            insert(QStringLiteral("second"));
            throw StoreException(QStringLiteral("Could not add tag."), QStringLiteral("detail"));
        });
    });
    // The writer's own exception passes unchanged.
    EXPECT_EQ(thrown.message, QStringLiteral("Could not add tag."));
    EXPECT_EQ(thrown.detail, QStringLiteral("detail"));
    // Asked on the writing connection, which would see its own uncommitted rows. Zero therefore
    // means the two inserts were undone, not merely hidden.
    SqliteStore::Query count = store->exec(QStringLiteral("SELECT count(*) FROM rows"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);

    // A write outside any savepoint is committed at once.
    insert(QStringLiteral("later"));
    // ROLLBACK TO undoes the work but leaves the savepoint open in SQLite. If it were not released
    // as well, this row would still be pending and the observer would see nothing.
    EXPECT_EQ(committedRows(), QStringList{QStringLiteral("later")});
}

TEST_F(SavepointTest, AnyExceptionRollsBackAndPassesOnUnchanged)
{
    EXPECT_THROW(inSavepoint(*store, QStringLiteral("SqliteLap::setTags"),
                     [&] {
                         insert(QStringLiteral("first"));
                         // Not derived from StoreException, so the rollback cannot depend on the
                         // store's own exception types.
                         throw std::runtime_error("not a store error");
                     }),
        std::runtime_error);
    EXPECT_TRUE(committedRows().isEmpty());
}

TEST_F(SavepointTest, ACaughtNestedFailureKeepsTheOuterWork)
{
    long long const outerId = 1000;
    long long const innerId = 1001;
    // The outer savepoint is handled by hand so that the test can look at the committed rows
    // between its steps. Each commit has to repeat the name and id of its begin.
    store->beginTransaction(QStringLiteral("SqliteStore::importRun"), outerId);
    insert(QStringLiteral("outer before"));
    try {
        inSavepoint(*store, QStringLiteral("SqliteRun::newLaps"), [&] {
            insert(QStringLiteral("inner"));
            throw StoreException(QStringLiteral("Could not create lap."), QString());
        });
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Could not create lap."));
    }
    // A nested writer that succeeds is merged into the outer savepoint.
    store->beginTransaction(QStringLiteral("SqliteRun::setTags"), innerId);
    insert(QStringLiteral("inner kept"));
    store->commit(QStringLiteral("SqliteRun::setTags"), innerId);
    insert(QStringLiteral("outer after"));
    EXPECT_TRUE(committedRows().isEmpty()); // nothing is committed before the outer commit
    store->commit(QStringLiteral("SqliteStore::importRun"), outerId);
    // The row "inner" went with its own savepoint while "outer before", written earlier, survived.
    // The remaining three rows became visible together at the outer commit.
    EXPECT_EQ(committedRows(),
        (QStringList{QStringLiteral("outer before"), QStringLiteral("inner kept"), QStringLiteral("outer after")}));
}

TEST_F(SavepointTest, TwoSavepointsOfTheSameNameAndIdNestAndCommitReleasesTheMostRecent)
{
    QString const name = QStringLiteral("SqliteRun::setTags");
    long long const id = 1234;
    store->beginTransaction(name, id);
    insert(QStringLiteral("outer"));
    // Both calls produce the savepoint name SqliteRun::setTags/1234. SQLite resolves a repeated
    // name to the most recent savepoint, so the first commit ends the inner one and the second
    // ends the outer one.
    store->beginTransaction(name, id);
    insert(QStringLiteral("inner"));
    store->commit(name, id);
    // Releasing the inner savepoint only merges its row into the outer one, so both rows are still
    // pending.
    EXPECT_TRUE(committedRows().isEmpty());
    store->commit(name, id);
    EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
}

TEST_F(SavepointTest, ErrorTextsNameTheOperationOnlyAndTheStatementsQuoteTheSavepointName)
{
    MessageCatcher catcher;
    Thrown const commitError
        = expectThrows<StoreException>([&] { store->commit(QStringLiteral("SqliteStore::importRun"), 42); });
    EXPECT_EQ(commitError.message, QStringLiteral("Could not commit transaction with name 'SqliteStore::importRun'."));
    EXPECT_TRUE(commitError.detail.isEmpty());
    Thrown const rollbackError
        = expectThrows<StoreException>([&] { store->rollback(QStringLiteral("SqliteStore::importRun"), 42); });
    EXPECT_EQ(
        rollbackError.message, QStringLiteral("Could not rollback transaction with name 'SqliteStore::importRun'."));
    EXPECT_TRUE(rollbackError.detail.isEmpty());

    QStringList const warnings = catcher.texts(QtWarningMsg);
    // Each failure logs the driver's error and then its statement, so the statements are at 1 and
    // 3. They show the id 42, which the exception messages leave out.
    ASSERT_EQ(warnings.size(), 4);
    EXPECT_EQ(warnings.at(1), QStringLiteral("RELEASE SAVEPOINT 'SqliteStore::importRun/42': ()"));
    EXPECT_EQ(warnings.at(3), QStringLiteral("ROLLBACK TO SAVEPOINT 'SqliteStore::importRun/42': ()"));
}

TEST_F(SavepointTest, AFailingCommitIsRolledBackAndItsExceptionPassedOn)
{
    store->exec(QStringLiteral("CREATE TABLE parents (id INTEGER PRIMARY KEY)"));
    store->exec(QStringLiteral("CREATE TABLE children (parentId INTEGER REFERENCES parents (id) "
                               "DEFERRABLE INITIALLY DEFERRED)"));
    MessageCatcher catcher;
    Thrown const thrown = expectThrows<StoreException>([&] {
        inSavepoint(*store, QStringLiteral("SqliteStore::importRun"), [&] {
            insert(QStringLiteral("row"));
            // No parent has id 7, but the constraint is deferred, so this insert passes. The
            // violation surfaces when the outermost savepoint is released, after the work has
            // already returned.
            store->exec(QStringLiteral("INSERT INTO children (parentId) VALUES (7)"));
        });
    });
    EXPECT_EQ(thrown.message, QStringLiteral("Could not commit transaction with name 'SqliteStore::importRun'."));
    EXPECT_TRUE(thrown.detail.isEmpty());
    EXPECT_TRUE(catcher.texts(QtWarningMsg).first().contains(QStringLiteral("FOREIGN KEY constraint failed")));
    insert(QStringLiteral("later"));
    // Only the later row is visible: "row" was undone, and no savepoint was left open to hold back
    // the new insert.
    EXPECT_EQ(committedRows(), QStringList{QStringLiteral("later")});
}

TEST_F(SavepointTest, SavepointsOnAClosedConnectionThrowStoreClosed)
{
    QSqlDatabase connection = store->getConnection();
    connection.close();
    MessageCatcher catcher;
    Thrown const thrown
        = expectThrows<StoreClosedException>([&] { store->beginTransaction(QStringLiteral("SqliteRun::setTags"), 1); });
    EXPECT_EQ(thrown.message, QStringLiteral("Cannot use a closed store."));
    EXPECT_TRUE(catcher.messages().isEmpty());
}

TEST_F(SavepointTest, InSavepointReturnsTheWorksResult)
{
    // The lambda's value is handed back only once the savepoint is committed, as the observer's
    // view of the row confirms.
    int const result = inSavepoint(*store, QStringLiteral("SqliteVehicle::setSetups"), [&] {
        insert(QStringLiteral("setup"));
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(committedRows(), QStringList{QStringLiteral("setup")});
}

TEST(SavepointNames, AreTheTransactionNameASlashAndTheId)
{
    // This id is larger than a 32-bit integer can hold (at most 2147483647), so it has to stay 64
    // bits wide all the way into the name. Zero gets no special treatment and is written out like
    // other ids.
    EXPECT_EQ(SqliteStore::makeSavepointName(QStringLiteral("SqliteRun::setTags"), 1700000000123LL),
        QStringLiteral("SqliteRun::setTags/1700000000123"));
    EXPECT_EQ(SqliteStore::makeSavepointName(QStringLiteral("DataInsertion"), 0), QStringLiteral("DataInsertion/0"));
}

TEST(SavepointNames, OnlyCodeConstantsAreAccepted)
{
    struct Case
    {
        char const* name;
        bool valid;
    };
    // The name ends up between single quotes in the SQL, so quotes and spaces are refused. So are
    // the empty name, a letter outside ASCII, and the slash, which separates name and id. The
    // accepted names use letters, digits, underscores and colons.
    Case const cases[] = {
        {"SqliteStore::importRun", true},
        {"shareWithDriverTransaction", true},
        {"setObjectDirtyFlagTransaction", true},
        {"SqliteData_2", true},
        {"", false},
        {"it's", false},
        {"x'; DROP TABLE rows; --", false},
        {"two words", false},
        {"a/b", false},
        {"Zürich", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(SqliteStore::isValidTransactionName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(SavepointNames, AUserTextNameIsRefusedBeforeAnySqlRuns)
{
    std::unique_ptr<TestStore> store = makeStore();
    // Has both an apostrophe and a space, which the name check refuses. With Qt's debug checks off
    // this is an exception; otherwise an assertion ends the process.
    QString const userText = QStringLiteral("Bob's run");
#ifdef QT_NO_DEBUG
    MessageCatcher catcher;
    Thrown const thrown = expectThrows<StoreException>([&] { store->beginTransaction(userText, 1); });
    EXPECT_EQ(thrown.message, QStringLiteral("Could not begin transaction with name 'Bob's run'."));
    EXPECT_TRUE(catcher.messages().isEmpty()); // no statement was run
#else
    // The threadsafe style runs the test program anew for each death test instead of continuing in
    // a forked copy. The abort happens in that child, so this process goes on to the next check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(store->beginTransaction(userText, 1), "transaction names must be code constants");
    EXPECT_DEATH(store->commit(userText, 1), "transaction names must be code constants");
    EXPECT_DEATH(store->rollback(userText, 1), "transaction names must be code constants");
#endif
}
