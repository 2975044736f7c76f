// Store files of earlier versions adopted as the guest's store.

#include "startup/OldStoreFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

using pellwick::test::MessageCatcher;

namespace {

QString const GUEST = QStringLiteral("E5-qjstore-guest.jyxdb");
QString const EDITION_STORE = QStringLiteral("E5-store.jyxdb");
QString const PLAIN_STORE = QStringLiteral("store.jyxdb");

TEST(OldStoreFiles, FirstOldFileBecomesTheGuestStore)
{
    struct Case
    {
        char const* name;
        QStringList before;                 // files (each holding its own name)
        QMap<QString, QString> after;       // file -> the name it held before
        QStringList warnings;
    };
    QList<Case> const cases = {
        {"both old files", {EDITION_STORE, PLAIN_STORE},
            {{GUEST, EDITION_STORE}, {PLAIN_STORE + ".old", PLAIN_STORE}}, {}},
        {"only the plain one", {PLAIN_STORE}, {{GUEST, PLAIN_STORE}}, {}},
        {"guest store present", {GUEST, EDITION_STORE, PLAIN_STORE},
            {{GUEST, GUEST}, {EDITION_STORE, EDITION_STORE}, {PLAIN_STORE, PLAIN_STORE}}, {}},
        {"nothing", {}, {}, {}},
    };
    QString const previous = QDir::currentPath();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QDir::setCurrent(folder.path());
        for (QString const& name : c.before) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        MessageCatcher messages;
        renameSqliteStoreToQjStore();
        EXPECT_EQ(messages.problems(), c.warnings);

        QStringList const files = QDir(folder.path()).entryList(QDir::Files);
        EXPECT_EQ(files.size(), c.after.size()) << files.join(',').toStdString();
        for (auto it = c.after.cbegin(); it != c.after.cend(); ++it) {
            QFile file(it.key());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(QString::fromUtf8(file.readAll()), it.value());
        }
        QDir::setCurrent(previous);
    }
}

// An old store that cannot take the guest's name stays, and says so: here the name is held by a
// link into a folder that does not exist, which neither counts as a guest store nor lets a file
// be made under it.
TEST(OldStoreFiles, AnOldStoreThatCannotMoveIsReported)
{
    QString const previous = QDir::currentPath();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir::setCurrent(folder.path());
    QFile old(EDITION_STORE);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("missing/guest")), GUEST));
    MessageCatcher messages;
    renameSqliteStoreToQjStore();
    QDir::setCurrent(previous);
    EXPECT_EQ(messages.problems(), QStringList{QStringLiteral("Unable to create Qj store from old store.")});
    EXPECT_TRUE(QFileInfo(folder.filePath(EDITION_STORE)).isFile());
}

// Runs statements on an SQLite file through a connection of its own; `during` runs while it is
// still open. Returns the first column of the last statement's first row.
QVariant onDatabase(QString const& path, QStringList const& statements, std::function<void()> const& during = {})
{
    QString const name = QStringLiteral("old-store-test-") + path;
    QVariant result;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        QSqlQuery query(database);
        for (QString const& statement : statements) {
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
            result = query.next() ? query.value(0) : QVariant();
        }
        query.finish();
        if (during)
            during();
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

void copyFiles(QString const& from, QString const& to, QStringList const& suffixes)
{
    for (QString const& suffix : suffixes) {
        QFile::remove(to + suffix);
        ASSERT_TRUE(QFile::copy(from + suffix, to + suffix)) << suffix.toStdString();
    }
}

// An old store caught by a crash: what was committed, or what is to be rolled back, lies in the
// files SQLite keeps beside it. Adopted as the guest store, it holds what was committed.
TEST(OldStoreFiles, TheStoreMovesWithItsJournalOrLog)
{
    QString const previous = QDir::currentPath();
    QTemporaryDir source;
    QTemporaryDir folder;
    ASSERT_TRUE(source.isValid() && folder.isValid());
    QString const original = source.filePath(EDITION_STORE);
    QString const copy = folder.filePath(EDITION_STORE);

    // A write-ahead log holding a committed row that the database file itself lacks.
    onDatabase(original,
        {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", "CREATE TABLE t(x TEXT)",
            "INSERT INTO t VALUES('committed')"},
        [&] { copyFiles(original, copy, {"", "-wal", "-shm"}); });
    // A stale log of the guest's name, which belongs to no file, must not be applied.
    QFile stale(folder.filePath(GUEST + "-wal"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(4096, 'x'));
    stale.close();
    QDir::setCurrent(folder.path());
    renameSqliteStoreToQjStore();
    QDir::setCurrent(previous);
    EXPECT_EQ(onDatabase(folder.filePath(GUEST), {"SELECT x FROM t"}).toString(), QStringLiteral("committed"));

    // A hot rollback journal: the database file holds part of a transaction that never committed.
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    QString const journalled = source.filePath(PLAIN_STORE);
    QString const crashed = second.filePath(PLAIN_STORE);
    onDatabase(journalled,
        {"PRAGMA journal_mode=DELETE", "CREATE TABLE t(id INTEGER PRIMARY KEY, x TEXT)",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO t(x) SELECT 'original' || printf('%3000d', i) FROM n",
            "PRAGMA cache_size=10", "BEGIN",
            "UPDATE t SET x = 'changed' || printf('%3000d', id)"},
        [&] { copyFiles(journalled, crashed, {"", "-journal"}); });
    // The fixture is what it claims: without its journal the file shows the changes.
    QString const alone = source.filePath(QStringLiteral("alone.jyxdb"));
    copyFiles(crashed, alone, {""});
    ASSERT_LT(onDatabase(alone, {"SELECT count(*) FROM t WHERE x LIKE 'original%'"}).toInt(), 300);

    QDir::setCurrent(second.path());
    renameSqliteStoreToQjStore();
    QDir::setCurrent(previous);
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files), QStringList{GUEST});
    QString const guest = second.filePath(GUEST);
    EXPECT_EQ(onDatabase(guest, {"SELECT count(*) FROM t WHERE x LIKE 'original%'"}).toInt(), 300);
    EXPECT_EQ(onDatabase(guest, {"PRAGMA integrity_check"}).toString(), QStringLiteral("ok"));
}

} // namespace
