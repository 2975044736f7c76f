// The schema upgrade engine, on test step tables and the test scripts of
// upgrade/upgrade_test.qrc (":/upgrade/<set>/update_N_to_M.sql"). The progress dialog's part is
// in gui_UpgradeProgress.cpp.

#include "model/foundation/Exception.h"
#include "TestSupport.h"
#include "store/schema/UpgradeFunctions.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <stdexcept>

using pellwick::test::expectThrows;
using pellwick::test::MessageCatcher;
using pellwick::test::ScopedConnection;
using pellwick::test::Thrown;
using UpgradeFunctions::UpgradeStep;
using UpgradeFunctions::UpgradeSteps;

namespace {

// Spells out FILE_NAME inside the engine's message, so the two constants have to change together.
// The name only feeds that text here; the database itself is handed over as a separate connection.
QString const INIT_ERROR = QStringLiteral("I'm sorry. I was unable to initialize the file at test.db.");
QString const FILE_NAME = QStringLiteral("test.db");

QString pattern(char const* set)
{
    // The multi-argument arg() fills the three places in one pass and doesn't scan the inserted
    // text again, so "ok" gives ":/upgrade/ok/update_%1_to_%2.sql". The two places left over are
    // for the versions before and after a step.
    return QStringLiteral(":/upgrade/%1/update_%2_to_%3.sql")
        .arg(QLatin1String(set), QStringLiteral("%1"), QStringLiteral("%2"));
}

// What the code steps saw; code steps are plain function pointers, so they report here.
QStringList s_calls;

int foreignKeys(QSqlDatabase& db)
{
    QSqlQuery query = db.exec(QStringLiteral("PRAGMA foreign_keys"));
    return query.next() ? query.value(0).toInt() : -1;
}

void pre0(QSqlDatabase& db, QProgressDialog*)
{
    s_calls << QStringLiteral("pre0 fk=%1").arg(foreignKeys(db));
}
void post0(QSqlDatabase& db, QProgressDialog*)
{
    // After the script: its tables are there.
    QSqlQuery query = db.exec(QStringLiteral("SELECT count(*) FROM parents"));
    // A count of -1 means the query gave no row, as it would if the hook ran before the script had
    // created the table.
    s_calls << QStringLiteral("post0 parents=%1").arg(query.next() ? query.value(0).toInt() : -1);
}
void post1(QSqlDatabase&, QProgressDialog*)
{
    s_calls << QStringLiteral("post1");
}
void pre2(QSqlDatabase& db, QProgressDialog*)
{
    // Paired with a table row whose flag is true, so the expected record is fk=0, where pre0 under
    // a false flag records fk=1.
    s_calls << QStringLiteral("pre2 fk=%1").arg(foreignKeys(db));
}
// Writes a marker inside the step's transaction, to show that a failed step takes it back.
void writeMarker(QSqlDatabase& db, QProgressDialog*)
{
    s_calls << QStringLiteral("marker fk=%1").arg(foreignKeys(db));
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('marker', 'x')"));
}
// A long loop whose user cancels at row 4 (the dialog's part is in gui_UpgradeProgress.cpp).
void cancelInLongLoop(QSqlDatabase& db, QProgressDialog* dialog)
{
    // Written before the loop so that the step has a change of its own to lose when the cancel
    // comes.
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('marker', 'x')"));
    for (int i = 0; i < 10; ++i) {
        UpgradeFunctions::reportProgress(dialog, i); // no dialog: nothing happens
        // The test stands before the record at the end of the loop body and abortUpgrade throws,
        // so row 4 is never recorded: s_calls ends with "row 3".
        if (i == 4)
            UpgradeFunctions::abortUpgrade(true);
        s_calls << QStringLiteral("row %1").arg(i);
    }
}
void failWithStoreError(QSqlDatabase& db, QProgressDialog*)
{
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('marker', 'x')"));
    // The message and the detail differ, so the wrapped result shows where each goes. The 57 is
    // just text and has nothing to do with the step being run.
    throw StoreException(QStringLiteral("Unable to update store to version 57."), QStringLiteral("driver text"));
}
void failWithOtherError(QSqlDatabase& db, QProgressDialog*)
{
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('marker', 'x')"));
    // A type outside the store's own exceptions, to check that rollback and the foreign key reset
    // don't depend on catching a StoreException.
    throw std::runtime_error("not a store error");
}

// A connection with foreign keys on and the settings table, as the store's constructor leaves it.
class UpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // s_calls is a global that outlives each fixture, so records of an earlier test would
        // otherwise show up in this one.
        s_calls.clear();
        // The setting belongs to the connection, not to the database file, and has to be made
        // outside a transaction to have an effect.
        db.run(QStringLiteral("PRAGMA foreign_keys = ON"));
        // There is no 'version' row yet, which reads as version 0, so an upgrade starts with the
        // script update_0_to_1.
        db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
    }

    int version() { return UpgradeFunctions::getVersionNumber(db.db()); }
    bool hasTable(QString const& name)
    {
        return db.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                            .arg(name))
                   .toInt()
            == 1;
    }
    // The key column is the primary key, so the count is 0 or 1 and the comparison misses nothing.
    bool hasMarker()
    {
        return db.value(QStringLiteral("SELECT count(*) FROM settings WHERE key = 'marker'")).toInt() == 1;
    }

    // GoogleTest builds a new fixture for each test, so each one also gets its own connection
    // object.
    ScopedConnection db;
};

} // namespace

TEST_F(UpgradeTest, FromAnEmptyDatabaseEveryStepRunsInOrderAndASecondCallRunsNone)
{
    // Row i belongs to the step from version i to i + 1. The flag asks for foreign keys off during
    // that step; the two functions run before and after its script, and either may be null.
    UpgradeSteps const steps = {{false, pre0, post0}, {false, nullptr, post1}, {true, pre2, nullptr}};
    // The result tells whether anything was upgraded: true here, false in the second call below,
    // which finds the store already at 3.
    EXPECT_TRUE(UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 3, nullptr, steps, pattern("ok")));
    EXPECT_EQ(version(), 3);
    // The order is the point: pre0 runs before the script, and post0 already counts the 2 parents
    // which that script added. Only the third step, with its flag set, sees foreign keys off.
    EXPECT_EQ(s_calls,
        (QStringList{QStringLiteral("pre0 fk=1"), QStringLiteral("post0 parents=2"), QStringLiteral("post1"),
            QStringLiteral("pre2 fk=0")}));
    // The last step had them off, so this shows that they are switched back on after a success
    // too, not just after a failure.
    EXPECT_EQ(foreignKeys(db.db()), 1);
    // The rebuilt table kept its rows and the child still points at it.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM parents JOIN children ON parents.id = children.parentId"))
                  .toInt(),
        1);
    // The trigger body of step 1 -> 2 reached SQLite with plain ';' and its text unchanged.
    db.run(QStringLiteral("UPDATE children SET removed = 1"));
    EXPECT_EQ(db.value(QStringLiteral("SELECT group_concat(entry, '|') FROM log")).toString(),
        QStringLiteral("removed 1|  kept  as  written  "));

    // Emptied so that the check after the second call sees only what that call adds.
    s_calls.clear();
    EXPECT_FALSE(UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 3, nullptr, steps, pattern("ok")));
    EXPECT_TRUE(s_calls.isEmpty());
    EXPECT_EQ(version(), 3);
}

TEST_F(UpgradeTest, UpgradesToEveryIntermediateVersionAndRowsBeyondTheTableArePlain)
{
    // An empty step table is allowed: a version without a row runs its script with no code around
    // it. The next call goes on from the committed version 1 and needs only update_1_to_2.
    EXPECT_TRUE(UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 1, nullptr, {}, pattern("ok")));
    EXPECT_EQ(version(), 1);
    EXPECT_TRUE(UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 2, nullptr, {}, pattern("ok")));
    EXPECT_EQ(version(), 2);
    EXPECT_TRUE(hasTable(QStringLiteral("log")));
}

TEST_F(UpgradeTest, AStoreAboveTheTargetIsRefusedAndNotChanged)
{
    db.run(QStringLiteral("INSERT INTO settings (key, value) VALUES ('version', '4')"));
    UpgradeSteps const steps = {{false, pre0, post0}, {false, nullptr, post1}, {true, pre2, nullptr}};
    Thrown const thrown = expectThrows<StoreException>(
        [&] { UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 3, nullptr, steps, pattern("ok")); });
    EXPECT_EQ(thrown.message, INIT_ERROR);
    EXPECT_EQ(thrown.detail, QStringLiteral("Could not update store to version 3. Current store version is 4."));
    // The version is compared before any step starts, so not even the first hook has run.
    EXPECT_TRUE(s_calls.isEmpty());
    EXPECT_EQ(version(), 4);
    // SQLite makes an automatic index for a TEXT primary key, which is the second entry; any table
    // created by a script would raise the count.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 2); // settings and its index
}

TEST_F(UpgradeTest, AScriptWithoutItsVersionLineIsRolledBackNotCommitted)
{
    // The first round starts at 0, commits 0 to 1 and fails in 1 to 2; the second starts at 1 and
    // fails at once. If the table "leftover" had survived, the second round would meet it again
    // and could report a different error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The target is 3, but the run ends at the first step that fails, so the message speaks of
        // 1 to 2.
        Thrown const thrown = expectThrows<StoreException>([&] {
            UpgradeFunctions::upgradeToVersion(
                db.db(), FILE_NAME, 3, nullptr, {{}, {true, writeMarker, nullptr}}, pattern("noversion"));
        });
        EXPECT_EQ(thrown.message, INIT_ERROR);
        // The same failure on every attempt: the step left nothing behind to trip over.
        EXPECT_EQ(thrown.detail,
            QStringLiteral("Script :/upgrade/noversion/update_1_to_2.sql was unable to update "
                           "from version 1 to version 2"));
        EXPECT_EQ(version(), 1); // the step before it stays committed
        EXPECT_TRUE(hasTable(QStringLiteral("children")));
        EXPECT_FALSE(hasTable(QStringLiteral("leftover"))); // the step itself is rolled back
        EXPECT_FALSE(hasMarker());
        // The failing step had its flag set, so the setting must come back on this path as well.
        EXPECT_EQ(foreignKeys(db.db()), 1);
    }
}

TEST_F(UpgradeTest, AFailingStatementReportsItsLineAndTheStepIsRolledBack)
{
    Thrown const thrown = expectThrows<StoreException>([&] {
        UpgradeFunctions::upgradeToVersion(
            db.db(), FILE_NAME, 2, nullptr, {{}, {false, writeMarker, nullptr}}, pattern("error"));
    });
    EXPECT_EQ(thrown.message, INIT_ERROR);
    // This is the message of runScript, moved into the detail because the outer message is the
    // general init error. The line is counted within the script file.
    QString const prefix = QStringLiteral("Error in :/upgrade/error/update_1_to_2.sql on line 12: ");
    EXPECT_TRUE(thrown.detail.startsWith(prefix)) << thrown.detail.toStdString();
    EXPECT_TRUE(thrown.detail.contains(QStringLiteral("no such table: missing"))) << thrown.detail.toStdString();
    // Two lines: the inner message and its (empty) detail.
    EXPECT_TRUE(thrown.detail.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(thrown.detail.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(version(), 1);
    // SQLite runs CREATE TABLE inside the transaction like any other change, so the rollback
    // removes the table as well as the marker row.
    EXPECT_FALSE(hasTable(QStringLiteral("halfway")));
    EXPECT_FALSE(hasMarker());
}

TEST_F(UpgradeTest, ForeignKeysAreOnAgainAfterAFailedStepThatTurnedThemOff)
{
    Thrown const thrown = expectThrows<StoreException>([&] {
        UpgradeFunctions::upgradeToVersion(
            db.db(), FILE_NAME, 2, nullptr, {{}, {true, writeMarker, nullptr}}, pattern("fkfail"));
    });
    EXPECT_EQ(thrown.message, INIT_ERROR);
    EXPECT_TRUE(thrown.detail.startsWith(QStringLiteral("Error in :/upgrade/fkfail/update_1_to_2.sql on line 3: ")));
    // The pragma took effect: the orphan row went in during the step (then was rolled back).
    EXPECT_EQ(s_calls, QStringList{QStringLiteral("marker fk=0")});
    EXPECT_EQ(foreignKeys(db.db()), 1);
    // With foreign keys on again, an orphan that stayed behind would be a row breaking the
    // constraint without any error, hence the direct count.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM children WHERE parentId = 99")).toInt(), 0);
    EXPECT_EQ(version(), 1);
}

TEST_F(UpgradeTest, ACancelInACodeStepRollsTheStepBackWithStoreUpgradeAborted)
{
    // The cancel comes from the function that runs after the script, so the tables made by that
    // script are already there and have to be undone too.
    Thrown const thrown = expectThrows<StoreUpgradeAbortedException>([&] {
        UpgradeFunctions::upgradeToVersion(
            db.db(), FILE_NAME, 3, nullptr, {{}, {true, nullptr, cancelInLongLoop}}, pattern("ok"));
    });
    // A cancel keeps its own type and text and isn't wrapped in the init error, which lets a
    // caller tell it from a failure.
    EXPECT_EQ(thrown.message, QStringLiteral("Canceled"));
    EXPECT_TRUE(thrown.detail.isEmpty());
    EXPECT_EQ(s_calls,
        (QStringList{
            QStringLiteral("row 0"), QStringLiteral("row 1"), QStringLiteral("row 2"), QStringLiteral("row 3")}));
    EXPECT_EQ(version(), 1);
    // The script of step 1 to 2 creates this table, so its absence shows that the script's work
    // went together with the marker.
    EXPECT_FALSE(hasTable(QStringLiteral("log")));
    EXPECT_FALSE(hasMarker());
    EXPECT_EQ(foreignKeys(db.db()), 1);
}

TEST_F(UpgradeTest, AStoreErrorOfACodeStepIsWrappedInTwoLines)
{
    Thrown const thrown = expectThrows<StoreException>([&] {
        UpgradeFunctions::upgradeToVersion(
            db.db(), FILE_NAME, 1, nullptr, {{false, failWithStoreError, nullptr}}, pattern("ok"));
    });
    EXPECT_EQ(thrown.message, INIT_ERROR);
    // Inner message, line break, inner detail. With an empty inner detail the same form leaves a
    // line break at the end, as in the tests for a failing statement and a missing script.
    EXPECT_EQ(thrown.detail, QStringLiteral("Unable to update store to version 57.\ndriver text"));
    // The failure is in the very first step, so no earlier commit exists and the version stays 0.
    EXPECT_EQ(version(), 0);
    EXPECT_FALSE(hasMarker());
}

TEST_F(UpgradeTest, AnyOtherExceptionOfACodeStepRollsBackAndPassesUnchanged)
{
    // Thrown after the script has run, so "parents" exists by then and its absence below proves
    // the rollback.
    EXPECT_THROW(UpgradeFunctions::upgradeToVersion(
                     db.db(), FILE_NAME, 1, nullptr, {{true, nullptr, failWithOtherError}}, pattern("ok")),
        std::runtime_error);
    EXPECT_EQ(version(), 0);
    EXPECT_FALSE(hasMarker());
    EXPECT_FALSE(hasTable(QStringLiteral("parents")));
    EXPECT_EQ(foreignKeys(db.db()), 1);
}

TEST_F(UpgradeTest, AMissingScriptIsAnInitError)
{
    Thrown const thrown = expectThrows<StoreException>(
        [&] { UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 1, nullptr, {}, pattern("none")); });
    EXPECT_EQ(thrown.message, INIT_ERROR);
    EXPECT_EQ(thrown.detail, QStringLiteral("Could not open script :/upgrade/none/update_0_to_1.sql\n"));
}

TEST(UpgradeVersion, AnUnreadableVersionNamesTheDatabase)
{
    // Without the fixture there is no settings table, so reading the version is what fails, before
    // any script is looked for.
    ScopedConnection db;
    Thrown const thrown = expectThrows<StoreException>(
        [&] { UpgradeFunctions::upgradeToVersion(db.db(), FILE_NAME, 1, nullptr, {}, pattern("ok")); });
    // The name comes from the connection, not from the file name argument: it says ":memory:"
    // although "test.db" was passed.
    EXPECT_EQ(
        thrown.message, QStringLiteral("I'm sorry. There was a problem getting the version for database :memory:."));
    EXPECT_TRUE(thrown.detail.contains(QStringLiteral("no such table: settings"))) << thrown.detail.toStdString();
}

TEST(UpgradeVersion, IsTheSettingsRowAsAnIntegerAndZeroOtherwise)
{
    ScopedConnection db;
    db.run(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
    // No row, and below it a value that isn't a number, both give 0, so the result alone can't
    // tell a new store from an unreadable value.
    EXPECT_EQ(UpgradeFunctions::getVersionNumber(db.db()), 0);
    db.run(QStringLiteral("INSERT INTO settings (key, value) VALUES ('version', 'abc')"));
    EXPECT_EQ(UpgradeFunctions::getVersionNumber(db.db()), 0);
    db.run(QStringLiteral("UPDATE settings SET value = '95' WHERE key = 'version'"));
    EXPECT_EQ(UpgradeFunctions::getVersionNumber(db.db()), 95);
}

TEST(UpgradeHelpers, ThrowInitErrorAndAbortUpgrade)
{
    Thrown const init = expectThrows<StoreException>(
        [] { UpgradeFunctions::throwInitError(QStringLiteral("/x/y.db"), QStringLiteral("a\nb")); });
    EXPECT_EQ(init.message, QStringLiteral("I'm sorry. I was unable to initialize the file at /x/y.db."));
    // The detail passes through as given, line break included.
    EXPECT_EQ(init.detail, QStringLiteral("a\nb"));
    // The other value of the argument, true, is used in cancelInLongLoop and leads to the same
    // exception with the same text.
    Thrown const aborted = expectThrows<StoreUpgradeAbortedException>([] { UpgradeFunctions::abortUpgrade(false); });
    EXPECT_EQ(aborted.message, QStringLiteral("Canceled"));
    EXPECT_TRUE(aborted.detail.isEmpty());
}

TEST(UpgradeHelpers, GetJyxObjectIdsListsTheRowsNotRemoved)
{
    ScopedConnection db;
    db.run(QStringLiteral("CREATE TABLE runs (id INTEGER PRIMARY KEY, removed INTEGER NOT NULL DEFAULT 0)"));
    db.run(QStringLiteral("INSERT INTO runs (id, removed) VALUES (1, 0), (2, 1), (5, 0)"));
    EXPECT_EQ(UpgradeFunctions::getJyxObjectIds(db.db(), QStringLiteral("runs")), (QList<int>{1, 5}));
    // There is no table "laps" here: the failed query gives an empty list instead of an exception,
    // so an empty result doesn't prove that the table exists.
    EXPECT_TRUE(UpgradeFunctions::getJyxObjectIds(db.db(), QStringLiteral("laps")).isEmpty());
}

// runScript, as a table of cases: each script runs on a fresh in-memory database.
namespace {

// The cases are filled in by position, so a new field or a changed order affects every entry of
// the table below.
struct ScriptCase
{
    char const* name;
    char const* script;
    char const* check; // a SELECT whose first value is compared with expected
    char const* expected; // the value; or, when error is set, unused
    char const* error; // the expected message after the path, or nullptr
};

ScriptCase const SCRIPT_CASES[] = {
    {"two statements on one line", "CREATE TABLE a (x);\nINSERT INTO a VALUES (1); INSERT INTO a VALUES (2);\n",
        "SELECT group_concat(x) FROM a", "1,2", nullptr},
    {"escaped ';' in a trigger body",
        "CREATE TABLE a (x);\nCREATE TABLE log (y);\nCREATE TRIGGER a_ins AFTER INSERT ON a\nBEGIN\n"
        "  INSERT INTO log VALUES (NEW.x)\\;\n  INSERT INTO log VALUES (NEW.x * 10)\\;\nEND;\nINSERT INTO a VALUES "
        "(3);\n",
        "SELECT group_concat(y) FROM log", "3,30", nullptr},
    {"comment lines, also indented and with quotes",
        "; a comment with a quote ' and a ; inside\n   ; an indented comment \"\nCREATE TABLE a (x);\n"
        "INSERT INTO a VALUES ('v');\n",
        "SELECT x FROM a", "v", nullptr},
    {"a final statement without ';' is not run",
        "CREATE TABLE a (x);\nINSERT INTO a VALUES (1);\nINSERT INTO a VALUES (2)\n", "SELECT group_concat(x) FROM a",
        "1", nullptr},
    {"a statement over several lines with blank lines",
        "CREATE TABLE a (\n   x INTEGER,\n\n   y TEXT\n);\nINSERT INTO a\n\tVALUES (1,\n 'b');", "SELECT x || y FROM a",
        "1b", nullptr},
    {"whitespace inside a literal is kept", "CREATE TABLE a (x);\nINSERT INTO a VALUES ('two  spaces\tand a tab ');\n",
        "SELECT x FROM a", "two  spaces\tand a tab ", nullptr},
    {"a literal over two lines is kept", "CREATE TABLE a (x);\nINSERT INTO a VALUES ('first   \n   second');\n",
        "SELECT x FROM a", "first   \n   second", nullptr},
    {"a ';' inside a literal does not end the statement", "CREATE TABLE a (x);\nINSERT INTO a VALUES ('a;  b');\n",
        "SELECT x FROM a", "a;  b", nullptr},
    {"a doubled quote inside a literal", "CREATE TABLE a (x);\nINSERT INTO a VALUES ('it''s   here');\n",
        "SELECT x FROM a", "it's   here", nullptr},
    {"double-quoted text is kept", "CREATE TABLE a (x);\nINSERT INTO a VALUES (\"dq   text\");\n", "SELECT x FROM a",
        "dq   text", nullptr},
    {"empty statements are skipped", "CREATE TABLE a (x);\nINSERT INTO a VALUES (1); ;\n", "SELECT count(*) FROM a",
        "1", nullptr},
    {"CRLF line ends", "CREATE TABLE a (x);\r\nINSERT INTO a\r\nVALUES (4);\r\n", "SELECT x FROM a", "4", nullptr},
    {"the error names the line on which the failing statement ended, counting comments and blank lines",
        "; header\n\nCREATE TABLE a (x);\n; another\n\nINSERT INTO a\nVALUES (1);\n\n; fails on 10 to 12\n"
        "INSERT INTO\n  missing\nVALUES (2);\nINSERT INTO a VALUES (3);\n",
        "SELECT group_concat(x) FROM a", "1", " on line 12: no such table: missing"},
    {"the error of a statement on one line of several", "CREATE TABLE a (x);\nINSERT INTO a VALUES (1); SELEKT 2;\n",
        "SELECT group_concat(x) FROM a", "1", " on line 2: near \"SELEKT\": syntax error"},
};

} // namespace

TEST(RunScript, TableOfCases)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (ScriptCase const& c : SCRIPT_CASES) {
        // Adds the case name to failures inside the loop, which would otherwise all point to the
        // same lines.
        SCOPED_TRACE(c.name);
        // Each case gets its own file, and the folder with all of them is deleted at the end of
        // the test.
        QString const path = folder.filePath(QStringLiteral("script%1.sql").arg(index++));
        QFile file(path);
        // Opened without the Text flag, so the bytes are written unchanged on every platform; the
        // CRLF case and the literals with line breaks depend on that.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.script);
        // Flushes the script to disk before runScript opens it by path.
        file.close();

        // A new database per case, since nearly all the scripts create a table "a" and would
        // collide.
        ScopedConnection db;
        if (c.error) {
            Thrown const thrown = expectThrows<StoreException>([&] { UpgradeFunctions::runScript(path, db.db()); });
            QString const expected = QStringLiteral("Error in ") + path + QString::fromUtf8(c.error);
            // Only the start is compared, which leaves room for further driver text after the
            // expected part.
            EXPECT_TRUE(thrown.message.startsWith(expected)) << thrown.message.toStdString();
            EXPECT_TRUE(thrown.detail.isEmpty());
        } else {
            UpgradeFunctions::runScript(path, db.db());
        }
        // Runs after an error too: runScript stops at the failing statement but keeps what ran
        // before it. In both error cases the row 1 is still there, and in the longer one the later
        // INSERT of 3 was never reached. Undoing a whole step is left to upgradeToVersion.
        EXPECT_EQ(db.value(QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.expected));
    }
}

TEST(RunScript, AMissingScriptCannotBeOpened)
{
    ScopedConnection db;
    Thrown const thrown = expectThrows<StoreException>(
        [&] { UpgradeFunctions::runScript(QStringLiteral(":/upgrade/none.sql"), db.db()); });
    // Called directly, the text is the message itself; through upgradeToVersion the same text
    // becomes the detail under the init error.
    EXPECT_EQ(thrown.message, QStringLiteral("Could not open script :/upgrade/none.sql"));
    EXPECT_TRUE(thrown.detail.isEmpty());
}
