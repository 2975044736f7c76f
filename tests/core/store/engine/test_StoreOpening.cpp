// Opening store files and scratch stores, start-up maintenance, the purge and closing.

#include "support_SchemaFixture.h"
#include "support_StoreFixture.h"

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/StoreLog.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace store_opening_test {

using namespace pellwick::test;

namespace {

class StoreOpening : public testing::Test
{
protected:
    QString path(QString const& name) const { return m_dir.filePath(name); }

    // A store file at version 95 whose rows the callable writes on a bare connection.
    template <class F> QString makeStoreFile(QString const& name, F&& fill)
    {
        QString const fileName = path(name);
        SqliteStore::getStore(fileName, nullptr, false); // creates the schema, then is released
        ScopedConnection db(fileName);
        db.run(QStringLiteral("PRAGMA foreign_keys = ON"));
        fill(db);
        return fileName;
    }

    QTemporaryDir m_dir;
};

QString countsOf(QString const& fileName, QStringList const& tables)
{
    ScopedConnection db(fileName);
    QStringList counts;
    for (QString const& table : tables)
        counts << QStringLiteral("%1=%2").arg(
            table, db.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toString());
    return counts.join(QLatin1Char(' '));
}

// Rows of every kind, some removed: run 1 is removed (flag 2, no data), run 2 removed (flag 0),
// run 3 removed (no flag), run 4 kept with a removed lap; a removed channel, invitation and video.
void fillRemovedRows(ScopedConnection& db)
{
    db.run(QStringLiteral("INSERT INTO runs (removed) VALUES (1), (1), (1), (0)"));
    db.run(QStringLiteral("INSERT INTO runProperties VALUES (1, 16, 2), (2, 16, 0)"));
    db.run(QStringLiteral("INSERT INTO laps (runId, removed) VALUES (4, 1), (4, 0)"));
    db.run(QStringLiteral("INSERT INTO channels (removed) VALUES (1)"));
    db.run(QStringLiteral("INSERT INTO invitations (removed) VALUES (1)"));
    db.run(QStringLiteral("INSERT INTO videos (runId, removed) VALUES (4, 1)"));
}

QStringList const PURGED_TABLES = {"runs", "laps", "channels", "invitations", "videos"};

} // namespace

TEST_F(StoreOpening, GuestStorePurgesEveryRemovedRow)
{
    QString const fileName = makeStoreFile(QStringLiteral("guest.store"), fillRemovedRows);
    EXPECT_EQ(countsOf(fileName, PURGED_TABLES), "runs=4 laps=2 channels=1 invitations=1 videos=1");
    {
        SqliteStore::getStore(fileName, nullptr, false);
    }
    EXPECT_EQ(countsOf(fileName, PURGED_TABLES), "runs=1 laps=1 channels=0 invitations=0 videos=0");
}

TEST_F(StoreOpening, SignedInStoreKeepsRemovedRowsTheCloudDoesNotKnowOf)
{
    QString const fileName = makeStoreFile(QStringLiteral("user.store"), fillRemovedRows);
    {
        SqliteStore::getStore(fileName, nullptr, true);
    }
    EXPECT_EQ(countsOf(fileName, PURGED_TABLES), "runs=3 laps=1 channels=0 invitations=0 videos=0");
    ScopedConnection db(fileName);
    EXPECT_EQ(columnOf(db.db(), QStringLiteral("SELECT id FROM runs ORDER BY id")), (QStringList{"2", "3", "4"}));
}

TEST_F(StoreOpening, GuestStoreRemovesARemovedRunsLapsDataAndVideosInOneOpen)
{
    QString const fileName = makeStoreFile(QStringLiteral("run.store"), [](ScopedConnection& db) {
        db.run(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
        db.run(QStringLiteral("INSERT INTO channels DEFAULT VALUES"));
        db.run(QStringLiteral("INSERT INTO laps (runId) VALUES (1), (1)"));
        db.run(QStringLiteral("INSERT INTO data (runId, channelId) VALUES (1, 1)"));
        db.run(QStringLiteral("INSERT INTO videos (runId) VALUES (1)"));
        db.run(QStringLiteral("INSERT INTO runTags VALUES (1, 'wet')"));
        // Marked removed without the triggers' help, as an older release could leave it.
        db.run(QStringLiteral("PRAGMA recursive_triggers = OFF"));
        db.run(QStringLiteral("DROP TRIGGER runRemovedTrigger"));
        db.run(QStringLiteral("UPDATE runs SET removed = 1"));
    });
    {
        SqliteStore::getStore(fileName, nullptr, false);
    }
    EXPECT_EQ(countsOf(fileName, {"runs", "laps", "data", "videos", "runTags", "channels"}),
        "runs=0 laps=0 data=0 videos=0 runTags=0 channels=1");
}

TEST_F(StoreOpening, AFailingPurgeIsLoggedAndTheOpenCarriesOn)
{
    // A signed-in store: the run may go (flag 2) but its series still waits for the cloud.
    QString const fileName = makeStoreFile(QStringLiteral("blocked.store"), [](ScopedConnection& db) {
        db.run(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
        db.run(QStringLiteral("INSERT INTO channels DEFAULT VALUES"));
        db.run(QStringLiteral("INSERT INTO data (runId, channelId) VALUES (1, 1)"));
        db.run(QStringLiteral("INSERT INTO runProperties VALUES (1, 16, 2)"));
        db.run(QStringLiteral("UPDATE runs SET removed = 1"));
        db.run(QStringLiteral("UPDATE runProperties SET property = 2"));
    });
    MessageCatcher catcher;
    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, true);
    ASSERT_TRUE(store);
    QStringList const critical = catcher.texts(QtCriticalMsg);
    ASSERT_EQ(critical.size(), 1);
    EXPECT_TRUE(critical.first().startsWith(QStringLiteral("Error with DELETE FROM runs WHERE removed = 1 AND id IN")))
        << critical.first().toStdString();
    EXPECT_EQ(valueOnStore(store, QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 1);
}

TEST_F(StoreOpening, ExtraColumnOrTableMakesTheStoreCorrupt)
{
    for (QString const& sql :
        {QStringLiteral("ALTER TABLE runs ADD COLUMN extra TEXT"), QStringLiteral("CREATE TABLE extra (x INTEGER)")}) {
        QString const fileName
            = makeStoreFile(QStringLiteral("corrupt.store"), [&sql](ScopedConnection& db) { db.run(sql); });
        int const connections = QSqlDatabase::connectionNames().size();
        Thrown const thrown = expectThrows<StoreException>([&] { SqliteStore::getStore(fileName, nullptr, false); });
        EXPECT_EQ(thrown.message, QStringLiteral("Store at %1 is corrupt.").arg(fileName));
        EXPECT_EQ(thrown.detail, QString());
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
        EXPECT_TRUE(canWriteFile(fileName));
        QFile::remove(fileName);
    }
}

TEST_F(StoreOpening, NewerStoreIsRefusedUnchangedAndReleased)
{
    QString const fileName = makeStoreFile(QStringLiteral("newer.store"), [](ScopedConnection& db) {
        db.run(QStringLiteral("UPDATE settings SET value = '96' WHERE key = 'version'"));
        db.run(QStringLiteral("INSERT INTO runs (removed) VALUES (1)"));
    });
    int const connections = QSqlDatabase::connectionNames().size();
    Thrown const thrown = expectThrows<StoreException>([&] { SqliteStore::getStore(fileName, nullptr, false); });
    EXPECT_EQ(thrown.message, QStringLiteral("I'm sorry. I was unable to initialize the file at %1.").arg(fileName));
    EXPECT_EQ(thrown.detail, QStringLiteral("Could not update store to version 95. Current store version is 96."));
    // No connection is left behind and the file is not kept locked.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
    EXPECT_TRUE(canWriteFile(fileName));
    EXPECT_EQ(countsOf(fileName, {"runs"}), "runs=1");
}

TEST_F(StoreOpening, FileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    QString const fileName = path(QStringLiteral("text.store"));
    QByteArray const content(4096, 'x');
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    int const connections = QSqlDatabase::connectionNames().size();
    {
        MessageCatcher catcher;
        Thrown const thrown = expectThrows<StoreException>([&] { SqliteStore::getStore(fileName, nullptr, false); });
        EXPECT_FALSE(thrown.message.isEmpty());
    }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(StoreOpening, ScratchStores)
{
    QString fileName;
    {
        // Every import makes one: a scratch store's opening is no news (no "Loaded store with 0 runs").
        MessageCatcher catcher;
        JyxReference<SqliteStore> store = SqliteStore::getStore(false);
        EXPECT_EQ(catcher.texts(QtInfoMsg), QStringList());
        EXPECT_TRUE(SqliteStore::getStore(true));
        EXPECT_EQ(catcher.texts(QtInfoMsg), QStringList());
        fileName = store->getConnection().databaseName();
        EXPECT_NE(fileName, SqliteStore::MEMORY_STORE_FILENAME);
        EXPECT_TRUE(QFileInfo(fileName).isAbsolute());
        EXPECT_TRUE(QFile::exists(fileName));
        // Nothing waits for the disk in a file that is thrown away (0: off).
        EXPECT_EQ(valueOnStore(store, QStringLiteral("PRAGMA synchronous")).toInt(), 0);
        // Its rollback journal stays in memory, and a failed import still rolls back.
        EXPECT_EQ(valueOnStore(store, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("memory"));
        runOnStore(store, QStringLiteral("BEGIN"));
        runOnStore(store, QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
        EXPECT_FALSE(QFile::exists(fileName + QStringLiteral("-journal")));
        runOnStore(store, QStringLiteral("ROLLBACK"));
        EXPECT_EQ(valueOnStore(store, QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 0);
        runOnStore(store, QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    }
    EXPECT_FALSE(QFile::exists(fileName));
    EXPECT_FALSE(QFile::exists(fileName + QStringLiteral("-journal")));

    JyxReference<SqliteStore> memory = SqliteStore::getStore(true);
    EXPECT_EQ(memory->getConnection().databaseName(), SqliteStore::MEMORY_STORE_FILENAME);
    EXPECT_EQ(
        valueOnStore(memory, QStringLiteral("SELECT value FROM settings WHERE key = 'version'")).toString(), "95");
    // Each in-memory store is its own database.
    runOnStore(memory, QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    EXPECT_EQ(valueOnStore(SqliteStore::getStore(true), QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 0);
}

TEST_F(StoreOpening, ReopeningRunsNoStepAndKeepsRows)
{
    QString const fileName = path(QStringLiteral("again.store"));
    {
        JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
        runOnStore(store, QStringLiteral("INSERT INTO runs (name) VALUES ('one')"));
    }
    MessageCatcher catcher;
    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
    EXPECT_EQ(catcher.texts(QtInfoMsg), QStringList{QStringLiteral("Loaded store with 1 runs")});
    EXPECT_EQ(valueOnStore(store, QStringLiteral("SELECT name FROM runs")).toString(), "one");
    EXPECT_EQ(valueOnStore(store, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // The user's store keeps a write-ahead log, copied into the file with a wait for the disk (1:
    // normal).
    EXPECT_EQ(valueOnStore(store, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(valueOnStore(store, QStringLiteral("PRAGMA synchronous")).toInt(), 1);
}

// A commit goes to the store's log; the store's own thread copies it into the file, so that the
// file alone holds it; a closed store leaves no log beside its file. The writer never copies the
// log itself, also not at a commit that leaves it long: SQLite's own copy at commit is off.
TEST_F(StoreOpening, TheLogIsCopiedIntoTheFile)
{
    QString const fileName = path(QStringLiteral("log.store"));
    QString const copy = path(QStringLiteral("copy.store"));
    {
        JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
        EXPECT_EQ(valueOnStore(store, QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 0);
        store->exec(QStringLiteral("INSERT INTO runs (name) VALUES ('one')"), QString());
        QObject context;
        bool copied = false;
        StoreLog::whenCopied(store->getConnection(), &context, [&] { copied = true; });
        QElapsedTimer patience;
        patience.start();
        while (!copied && patience.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(copied);
        ASSERT_TRUE(QFile::copy(fileName, copy));
        {
            ScopedConnection alone(copy);
            EXPECT_EQ(alone.value(QStringLiteral("SELECT name FROM runs")).toString(), QStringLiteral("one"));
        }
        // A store without a log answers on the next turn of the event loop.
        JyxReference<SqliteStore> const memory = SqliteStore::getStore(true);
        bool answered = false;
        StoreLog::whenCopied(memory->getConnection(), &context, [&] { answered = true; });
        EXPECT_FALSE(answered);
        QCoreApplication::processEvents();
        EXPECT_TRUE(answered);
    }
    EXPECT_FALSE(QFile::exists(fileName + QStringLiteral("-wal")));
    ScopedConnection closed(fileName);
    EXPECT_EQ(closed.value(QStringLiteral("SELECT name FROM runs")).toString(), QStringLiteral("one"));
}

TEST_F(StoreOpening, CloseStoreReleasesTheFile)
{
    QString const fileName = path(QStringLiteral("locked.store"));
    QString const connectionName = QStringLiteral("stale");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(fileName);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (x)")));
    }
    EXPECT_FALSE(canWriteFile(fileName));
    SqliteStore::closeStore(path(QStringLiteral("other.store")));
    EXPECT_TRUE(QSqlDatabase::database(connectionName, false).isOpen());
    SqliteStore::closeStore(fileName);
    EXPECT_FALSE(QSqlDatabase::database(connectionName, false).isOpen());
    EXPECT_TRUE(canWriteFile(fileName));
    QSqlDatabase::removeDatabase(connectionName);
}

TEST_F(StoreOpening, StoreTablesInPurgeOrder)
{
    QStringList tables;
    for (SqliteStore::TableInfo const& info : SqliteStore::TABLES)
        tables << info.table;
    EXPECT_EQ(tables,
        (QStringList{"shares", "trackLayouts", "teams", "data", "laps", "videos", "runs", "vehicles", "tracks",
            "drivers", "channels", "invitations"}));
    EXPECT_EQ(SqliteStore::PROPERTY_TABLE_NAMES.size(), 12);
}

} // namespace store_opening_test
