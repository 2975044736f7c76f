// Query execution and store errors.

#include "model/foundation/Exception.h"
#include "model/foundation/LocalLog.h"
#include "store/engine/SqliteStore.h"
#include "TestSupport.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <QSqlDriver>
#include <QSqlResult>
#include <QTemporaryDir>

#include <functional>

using pellwick::test::expectThrows;
using pellwick::test::makeStore;
using pellwick::test::MessageCatcher;
using pellwick::test::TestStore;
using pellwick::test::Thrown;

namespace {

// The fallback message when a failure has no error text and the store lives in memory. A store on
// a file gets a different wording that names its path.
QString const MEMORY_APOLOGY = QStringLiteral("I'm sorry. There was a problem accessing the store.");

// Each test gets its own in-memory store whose table t holds the rows 1/a, 2/b and 3/c. Row counts
// expected further down start from these three, and an insert with id 1, 2 or 3 is a deliberate
// key collision.
class SqliteStoreQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = makeStore();
        store->exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
        store->exec(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    }

    std::unique_ptr<TestStore> store;
};

} // namespace

TEST_F(SqliteStoreQueryTest, StatementsOnAClosedConnectionThrowStoreClosedAndLogNothing)
{
    // Both queries are prepared while the connection is still open, so the test covers statements
    // that were valid when made as well as ones requested after the close.
    SqliteStore::Query prepared = store->makeQuery(QStringLiteral("SELECT id FROM t"));
    SqliteStore::Query cached = store->makeCachedQuery(QStringLiteral("SELECT name FROM t"));
    // A QSqlDatabase is a handle to a shared connection, so closing this copy closes the
    // connection the store uses. The store itself is not told: its own close() is not called here.
    QSqlDatabase connection = store->getConnection();
    connection.close();

    MessageCatcher catcher;
    // The lambdas only capture by reference here and run in the loop below, one by one, so a throw
    // from one does not keep the next from being tried. Some pass an error text to show that it
    // does not replace the closed-store message.
    std::vector<std::function<void()>> const statements = {
        [&] { prepared.exec(); },
        [&] { prepared.exec(QStringLiteral("SELECT 1"), QStringLiteral("Some text.")); },
        [&] { prepared.exec(QStringLiteral("SELECT 1")); },
        [&] { prepared.execBatch(); },
        [&] { cached.exec(); },
        [&] { store->exec(QStringLiteral("SELECT id FROM t")); },
        [&] { store->exec(QStringLiteral("SELECT id FROM t"), QStringLiteral("Could not get runs.")); },
        [&] { store->execWithId(QStringLiteral("SELECT id FROM t WHERE id = ?"), 1); },
        [&] { store->makeCachedQuery(QStringLiteral("SELECT id FROM t")).exec(); },
    };
    for (auto const& statement : statements) {
        Thrown const e = expectThrows<StoreClosedException>(statement);
        EXPECT_EQ(e.getMessage(), QStringLiteral("Cannot use a closed store."));
        EXPECT_TRUE(e.getDetail().isEmpty());
    }
    // The streamed part is evaluated only when the expectation fails, which means the list is not
    // empty, so first() has an element to return.
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().first().text.toStdString();
}

TEST_F(SqliteStoreQueryTest, AQueryThatOutlivesItsStoreThrowsStoreClosed)
{
    SqliteStore::Query query = store->makeQuery(QStringLiteral("SELECT id FROM t"));
    {
        // Qt warns that the removed connection is still used by the query.
        MessageCatcher destruction;
        store.reset();
    }
    // A second catcher starts with an empty list, so the check below covers only what exec() logs
    // and not Qt's warning from the destruction.
    MessageCatcher catcher;
    Thrown const e = expectThrows<StoreClosedException>([&] { query.exec(); });
    EXPECT_EQ(e.getMessage(), QStringLiteral("Cannot use a closed store."));
    EXPECT_TRUE(catcher.messages().isEmpty());
}

// The messages of a failure with the category each was issued in.
struct Logged
{
    QString category;
    QString text;
};
// A Qt message handler is a plain function pointer and cannot capture a local, so the records go
// to a global. Its user has to clear it before installing the handler.
QList<Logged> s_logged;
// Stands in for the installed handler and does not forward to it, so messages are recorded rather
// than printed. The category is copied into a QString because the context only lends a pointer to
// it.
void recordMessage(QtMsgType, QMessageLogContext const& context, QString const& text)
{
    s_logged.append({QString::fromLatin1(context.category), text});
}

TEST_F(SqliteStoreQueryTest, AFailureWithAnErrorTextThrowsExactlyThatTextAndKeepsItsValuesLocal)
{
    SqliteStore::Query insert = store->makeQuery(QStringLiteral("INSERT INTO t (id, name) VALUES (:id, :name)"));
    // Id 1 is already taken by the fixture's first row, so the insert prepares without trouble and
    // fails only when it runs.
    insert.bindValue(QStringLiteral(":id"), 1);
    insert.bindValue(QStringLiteral(":name"), QStringLiteral("Typed Name"));
    insert.setErrorText(QStringLiteral("Couldn't create SqliteVideo object."));

    s_logged.clear();
    // The handler is swapped for this one call and put back before the first assertion. A failing
    // ASSERT leaves the function at once and would otherwise leave the recorder installed for
    // later tests.
    QtMessageHandler const previous = qInstallMessageHandler(&recordMessage);
    Thrown const e = expectThrows<StoreException>([&] { insert.exec(); });
    qInstallMessageHandler(previous);
    EXPECT_EQ(e.getMessage(), QStringLiteral("Couldn't create SqliteVideo object."));
    EXPECT_TRUE(e.getDetail().isEmpty());

    // Must be an ASSERT: the checks below index entries 0 to 2, which would be out of range in a
    // shorter list.
    ASSERT_EQ(s_logged.size(), 3);
    // The driver's error can still be read from the query after the exception, and it appears in
    // the log although the exception carries neither it nor any detail.
    EXPECT_EQ(s_logged.at(0).text, QStringLiteral("SqliteStore::Query error: ") + insert.lastError().text());
    EXPECT_TRUE(s_logged.at(0).text.contains(QStringLiteral("UNIQUE constraint failed: t.id")));
    // What the remote log may see names the placeholders, never the values.
    EXPECT_EQ(s_logged.at(1).text, QStringLiteral("INSERT INTO t (id, name) VALUES (:id, :name): (\":id\", \":name\")"));
    // The driver's text and the statement are both open to the remote log, so each is checked for
    // its category and for the absence of the bound name.
    for (int i : {0, 1}) {
        EXPECT_FALSE(isLocalOnlyCategory(s_logged.at(i).category.toLatin1().constData()));
        EXPECT_FALSE(s_logged.at(i).text.contains(QStringLiteral("Typed Name")));
    }
    // The values go to the local-only category.
    EXPECT_TRUE(isLocalOnlyCategory(s_logged.at(2).category.toLatin1().constData()));
    EXPECT_EQ(s_logged.at(2).text,
        QStringLiteral("Bound values: QMap((\":id\", QVariant(int, 1))(\":name\", QVariant(QString, \"Typed Name\")))"));
}

TEST_F(SqliteStoreQueryTest, AFailureWithoutErrorTextOnAStoreFileNamesTheFile)
{
    // Declared before the store so that it is destroyed after it: the connection is gone before
    // the directory is removed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const fileName = folder.filePath(QStringLiteral("store.db"));
    std::unique_ptr<TestStore> fileStore = makeStore(fileName);

    MessageCatcher catcher;
    Thrown const e = expectThrows<StoreException>([&] { fileStore->exec(QStringLiteral("SELECT * FROM nowhere")); });
    EXPECT_EQ(e.getMessage(), QStringLiteral("I'm sorry. There was a problem accessing the file at %1.").arg(fileName));
    EXPECT_TRUE(e.getDetail().contains(QStringLiteral("no such table: nowhere"))) << e.getDetail().toStdString();
    QStringList const warnings = catcher.texts(QtWarningMsg);
    // Two warnings and not three, because nothing was bound: the driver's error comes first, then
    // the statement with an empty placeholder list. A line with values is expected only when there
    // are some.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings.at(0), QStringLiteral("SqliteStore::Query error: ") + e.getDetail());
    EXPECT_EQ(warnings.at(1), QStringLiteral("SELECT * FROM nowhere: ()"));

    // Text given to throwError becomes the detail, while the message is the same file wording a
    // failed statement gives. The caller's text is therefore not what getMessage() returns.
    Thrown const error = expectThrows<StoreException>(
        [&] { fileStore->throwError(QStringLiteral("Could not retrieve lap with id 7.")); });
    EXPECT_EQ(error.getMessage(), e.getMessage());
    EXPECT_EQ(error.getDetail(), QStringLiteral("Could not retrieve lap with id 7."));
}

TEST_F(SqliteStoreQueryTest, AFailureWithoutErrorTextOnAnInMemoryStoreUsesTheStoreWording)
{
    MessageCatcher catcher;
    Thrown const e = expectThrows<StoreException>([&] { store->exec(QStringLiteral("SELECT * FROM nowhere")); });
    EXPECT_EQ(e.getMessage(), MEMORY_APOLOGY);
    EXPECT_TRUE(e.getDetail().contains(QStringLiteral("no such table: nowhere")));
    // This count is the baseline for the last line of the test, where it has to be unchanged after
    // throwError.
    EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 2);

    Thrown const error
        = expectThrows<StoreException>([&] { store->throwError(QStringLiteral("Could not retrieve lap with id 7.")); });
    EXPECT_EQ(error.getMessage(), MEMORY_APOLOGY);
    EXPECT_EQ(error.getDetail(), QStringLiteral("Could not retrieve lap with id 7."));
    EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 2); // throwError logs nothing
}

TEST_F(SqliteStoreQueryTest, TheErrorTextIsKeptByExecAndResetByExecWithSqlAlone)
{
    MessageCatcher catcher;
    // The table does not exist, so each of the runs below fails and the only thing that varies is
    // which error text is in force.
    SqliteStore::Query query = store->makeQuery(QStringLiteral("SELECT * FROM nowhere"));
    EXPECT_EQ(expectThrows<StoreException>([&] {
        query.exec(QStringLiteral("SELECT * FROM nowhere"), QStringLiteral("Text A."));
    }).getMessage(),
        QStringLiteral("Text A."));
    // Plain exec() brings no text of its own and uses the one stored by the call before it.
    EXPECT_EQ(expectThrows<StoreException>([&] { query.exec(); }).getMessage(), QStringLiteral("Text A."));
    // Passing SQL without a text clears the stored one, so the same failure now gets the in-memory
    // fallback. Code that reuses a query this way has to pass its text again.
    EXPECT_EQ(expectThrows<StoreException>([&] { query.exec(QStringLiteral("SELECT * FROM nowhere")); }).getMessage(),
        MEMORY_APOLOGY);
    EXPECT_TRUE(query.getErrorText().isEmpty());
}

TEST_F(SqliteStoreQueryTest, AQueryStaysUsableAfterAnException)
{
    SqliteStore::Query insert = store->makeQuery(QStringLiteral("INSERT INTO t (id, name) VALUES (?, 'n')"));
    // Id 2 belongs to a fixture row, so the first run fails. The same prepared statement is then
    // bound to the free id 4 and has to succeed.
    insert.bindValue(0, 2);
    {
        MessageCatcher catcher;
        EXPECT_THROW(insert.exec(), StoreException);
    }
    insert.bindValue(0, 4);
    EXPECT_TRUE(insert.exec());
    SqliteStore::Query count = store->exec(QStringLiteral("SELECT count(*) FROM t"));
    ASSERT_TRUE(count.next());
    // Three fixture rows plus id 4 make four; the failed insert added nothing.
    EXPECT_EQ(count.value(0).toInt(), 4);
}

TEST_F(SqliteStoreQueryTest, AFailingPrepareShowsAtTheFirstRunWithTheDriverText)
{
    // Preparing fails here because the table is missing, yet makeQuery returns normally. The error
    // is held back until exec(), so callers need to guard the run and not the creation.
    SqliteStore::Query query = store->makeQuery(QStringLiteral("SELECT * FROM later WHERE id = ?"));
    query.bindValue(0, 1);
    MessageCatcher catcher;
    Thrown const e = expectThrows<StoreException>([&] { query.exec(); });
    EXPECT_EQ(e.getMessage(), MEMORY_APOLOGY);
    EXPECT_TRUE(e.getDetail().contains(QStringLiteral("no such table: later"))) << e.getDetail().toStdString();
    QStringList const warnings = catcher.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 3); // the third, local only, with the bound value
    EXPECT_TRUE(warnings.at(1).startsWith(QStringLiteral("SELECT * FROM later WHERE id = ?:")));
}

TEST_F(SqliteStoreQueryTest, ExecWithIdBindsTheFirstPlaceholderByPosition)
{
    struct Case
    {
        char const* sql;
        int id;
        char const* expected;
    };
    // One statement has an unnamed placeholder and the other a named one. Both are filled through
    // position 0, so execWithId does not depend on what the placeholder is called: id 2 finds b
    // and id 3 finds c.
    Case const cases[] = {
        {"SELECT name FROM t WHERE id = ?", 2, "b"},
        {"SELECT name FROM t WHERE id = :runId", 3, "c"},
    };
    for (Case const& c : cases) {
        SqliteStore::Query query
            = store->execWithId(QString::fromLatin1(c.sql), c.id, QStringLiteral("Could not get it."));
        ASSERT_TRUE(query.next()) << c.sql;
        EXPECT_EQ(query.value(0).toString(), QString::fromLatin1(c.expected)) << c.sql;
        // The text passed to execWithId stays on the returned query, so later plain runs of it
        // would report the same text.
        EXPECT_EQ(query.getErrorText(), QStringLiteral("Could not get it."));
    }
}

TEST_F(SqliteStoreQueryTest, ExecBatchRunsListBindingsAndThrowsOnFailure)
{
    SqliteStore::Query insert = store->makeQuery(QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)"));
    // Each list is one column, not one row. Together they give the rows (10, x) and (11, y), so
    // the lists must be equally long and be added in placeholder order.
    insert.addBindValue(QVariantList{10, 11});
    insert.addBindValue(QVariantList{QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_TRUE(insert.execBatch());
    SqliteStore::Query count = store->exec(QStringLiteral("SELECT count(*) FROM t"));
    ASSERT_TRUE(count.next());
    // Three fixture rows plus the two of the batch.
    EXPECT_EQ(count.value(0).toInt(), 5);

    insert.setErrorText(QStringLiteral("Could not insert."));
    // After a batch has run, addBindValue starts again at the first placeholder. Id 12 is new, but
    // 10 was inserted by the first batch, so this batch fails on its second row.
    insert.addBindValue(QVariantList{12, 10});
    insert.addBindValue(QVariantList{QStringLiteral("x"), QStringLiteral("y")});
    MessageCatcher catcher;
    EXPECT_EQ(
        expectThrows<StoreException>([&] { insert.execBatch(); }).getMessage(), QStringLiteral("Could not insert."));
    EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 3); // the third, local only, with the bound values
}

TEST_F(SqliteStoreQueryTest, MakeCachedQueryHandsOutOneSharedPreparedStatement)
{
    QString const sql = QStringLiteral("SELECT name FROM t WHERE id = ?");
    // The address of the result object identifies the prepared statement. It is only compared, not
    // dereferenced, and the cache keeps the object alive between the blocks, so its address cannot
    // be reused by another one.
    QSqlResult const* statement = nullptr;
    {
        // The block ends this query's life before the next request. While a copy is still held,
        // makeCachedQuery gives out a separate statement instead, and the comparison below would
        // fail.
        SqliteStore::Query first = store->makeCachedQuery(sql);
        statement = first.result();
        first.bindValue(0, 1);
        first.exec();
        ASSERT_TRUE(first.next());
        EXPECT_EQ(first.value(0).toString(), QStringLiteral("a"));
    }
    EXPECT_EQ(store->getQueryCacheSize(), 1);
    {
        SqliteStore::Query second = store->makeCachedQuery(sql);
        EXPECT_EQ(second.result(), statement);
        // Bound values are shared with the cached entry: the value bound above is still there.
        EXPECT_EQ(second.boundValue(0).toInt(), 1);
        second.bindValue(0, 3);
        second.exec();
        ASSERT_TRUE(second.next());
        EXPECT_EQ(second.value(0).toString(), QStringLiteral("c"));
    }
    // Keyed by the exact SQL text.
    SqliteStore::Query other = store->makeCachedQuery(sql + QLatin1Char(' '));
    // The added space does not change what the SQL means, but it makes a different key, so there
    // is a second statement and a second entry.
    EXPECT_NE(other.result(), statement);
    EXPECT_EQ(store->getQueryCacheSize(), 2);
}

TEST_F(SqliteStoreQueryTest, ReentrantUseOfACachedStatementLeavesTheOuterReaderIntact)
{
    QString const sql = QStringLiteral("SELECT id FROM t WHERE id >= ? ORDER BY id");
    // Holding this query marks the cached statement as in use for the whole loop.
    SqliteStore::Query outer = store->makeCachedQuery(sql);
    QSqlResult const* cachedStatement = outer.result();
    outer.bindValue(0, 1);
    outer.exec();
    QList<int> outerIds;
    QList<int> innerCounts;
    while (outer.next()) {
        int const id = outer.value(0).toInt();
        outerIds << id;
        // A row loader that asks for the same statement while the outer one is being read.
        SqliteStore::Query inner = store->makeCachedQuery(sql);
        // Running a statement again resets its cursor. If the inner query shared the outer one's
        // statement, its exec() would cut the outer loop short or restart it, and its bind would
        // overwrite the outer value.
        EXPECT_NE(inner.result(), cachedStatement);
        inner.bindValue(0, id);
        inner.exec();
        int count = 0;
        while (inner.next())
            ++count;
        innerCounts << count;
    }
    EXPECT_EQ(outerIds, (QList<int>{1, 2, 3}));
    // Ids from 1 up are three rows, from 2 up two, and from 3 up one. Together with the full list
    // of outer ids this shows that neither reader disturbed the other.
    EXPECT_EQ(innerCounts, (QList<int>{3, 2, 1}));
    EXPECT_EQ(outer.boundValue(0).toInt(), 1);
    // The separate statements made inside the loop were not added to the cache and did not replace
    // its entry.
    EXPECT_EQ(store->getQueryCacheSize(), 1);

    // Once the outer reader lets go, the cached statement is handed out again.
    outer = SqliteStore::Query();
    EXPECT_EQ(store->makeCachedQuery(sql).result(), cachedStatement);
}

TEST_F(SqliteStoreQueryTest, AfterCloseEveryCallPreparesAFreshQueryAndTheCacheStaysEmpty)
{
    QString const sql = QStringLiteral("SELECT name FROM t WHERE id = ?");
    // The returned query is dropped at once; the cache entry remains and gives close() something
    // to remove.
    store->makeCachedQuery(sql);
    ASSERT_EQ(store->getQueryCacheSize(), 1);
    // Unlike closing the connection, this switches the query cache off and empties it while
    // statements can still run, as the query at the end shows.
    store->close();
    EXPECT_FALSE(store->isQueryCacheEnabled());
    EXPECT_EQ(store->getQueryCacheSize(), 0);

    SqliteStore::Query first = store->makeCachedQuery(sql);
    SqliteStore::Query second = store->makeCachedQuery(sql);
    EXPECT_NE(first.result(), second.result());
    EXPECT_EQ(store->getQueryCacheSize(), 0);
    first.bindValue(0, 2);
    first.exec();
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toString(), QStringLiteral("b"));
}

TEST_F(SqliteStoreQueryTest, ClearCacheForgetsTheStatementsButHeldQueriesStillRun)
{
    QString const sql = QStringLiteral("SELECT name FROM t WHERE id = ?");
    // Held across clearCache() so that the query's own share of the statement is what keeps it
    // alive once the cache has let go.
    SqliteStore::Query held = store->makeCachedQuery(sql);
    store->clearCache();
    EXPECT_EQ(store->getQueryCacheSize(), 0);
    EXPECT_TRUE(store->isQueryCacheEnabled());
    held.bindValue(0, 1);
    held.exec();
    ASSERT_TRUE(held.next());
    EXPECT_EQ(held.value(0).toString(), QStringLiteral("a"));
    // While the held query lives, its statement's address cannot be reused, so a different address
    // proves that a new one was prepared.
    EXPECT_NE(store->makeCachedQuery(sql).result(), held.result());
    EXPECT_EQ(store->getQueryCacheSize(), 1);
}

TEST_F(SqliteStoreQueryTest, AStatementWhosePrepareFailedIsNotCached)
{
    QString const sql = QStringLiteral("SELECT value FROM later");
    {
        MessageCatcher catcher;
        SqliteStore::Query query = store->makeCachedQuery(sql);
        // A cached failure would be handed out again for the same SQL even after the table exists.
        // Leaving it out lets the request further down prepare afresh and succeed.
        EXPECT_EQ(store->getQueryCacheSize(), 0);
        EXPECT_THROW(query.exec(), StoreException);
    }
    store->exec(QStringLiteral("CREATE TABLE later (value INTEGER)"));
    store->exec(QStringLiteral("INSERT INTO later VALUES (5)"));
    SqliteStore::Query query = store->makeCachedQuery(sql);
    EXPECT_EQ(store->getQueryCacheSize(), 1);
    query.exec();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 5);
}

TEST(SqliteStoreQueryDefault, AnEmptyQueryHasEmptyFields)
{
    SqliteStore::Query query;
    EXPECT_TRUE(query.getDatabaseName().isEmpty());
    EXPECT_TRUE(query.getErrorText().isEmpty());
    // A query without a connection must also be copyable, as storing it in a Qt container
    // requires.
    QList<SqliteStore::Query> held{query, query};
    EXPECT_EQ(held.size(), 2);
}

TEST(SqliteStoreQueryDatabaseName, IsTheConnectionsFileName)
{
    std::unique_ptr<TestStore> store = makeStore();
    // makeStore() without an argument opens an in-memory store, and the query reports the name of
    // the connection it was made on.
    EXPECT_EQ(store->makeQuery(QStringLiteral("SELECT 1")).getDatabaseName(), QStringLiteral(":memory:"));
    EXPECT_EQ(SqliteStore::MEMORY_STORE_FILENAME, QStringLiteral(":memory:"));
}
