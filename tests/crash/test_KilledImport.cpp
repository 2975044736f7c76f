// Imports and schema upgrades killed (SIGKILL) at random moments: afterwards the store opens,
// passes SQLite's integrity check and holds either the whole new run or none of it, beside the
// runs imported before; an upgrade killed midway resumes at its next opening and loses nothing.

#include "TestSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/values/Data.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/schema/UpgradeSteps.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

namespace {

// PELLWICK_CRASH_KILLS overrides the number of kills per test.
int const KILLS = qEnvironmentVariableIsSet("PELLWICK_CRASH_KILLS") ? qEnvironmentVariableIntValue("PELLWICK_CRASH_KILLS") : 100;

// An AiM export of 4000 rows at 20 Hz over four laps.
QByteArray loggerFile()
{
    QByteArray text = "Format,AiM CSV File,,,,\n"
                      "Session,Spa,,,,\n"
                      "Vehicle,Kart 1,,,,\n"
                      "Racer,Ann,,,,\n"
                      "Date,\"Saturday, April 25, 2026\",,,\n"
                      "Time,2:58 PM,,,,\n"
                      "Sample Rate,20,,,,\n"
                      "\"Beacon Markers\",\"50.0\",\"100.0\",\"150.0\"\n"
                      ",,,,,\n"
                      "Time,Distance,RPM,Water Temp,Throttle,,\n"
                      "s,m,rpm,degF,%,,\n"
                      ",,,,,,\n";
    // Every value derives from i, so each call gives the same bytes. Row 200 reads 10.00 s, 400 m,
    // 5400 rpm (3000 + 7400 % 5000), 180 degF and 99 % throttle. The last row is at 199.95 s, so
    // the markers at 50, 100 and 150 s cut the session into four laps of about 50 s.
    for (int i = 0; i < 4000; ++i) {
        double const t = i * 0.05;
        text += QByteArray::number(t, 'f', 2) + ',' + QByteArray::number(i * 2) + ','
            + QByteArray::number(3000 + (i * 37) % 5000) + ',' + QByteArray::number(180 + i % 40) + ','
            + QByteArray::number(i % 101) + ",,\n";
    }
    return text;
}

// What a run holds: its laps and the number of samples of every series.
QString signature(JyxReference<::Run> const& run)
{
    QStringList parts;
    for (JyxReference<Lap> const& lap : run->getLaps())
        parts << QStringLiteral("lap %1").arg(lap->getLapTime());
    QStringList series;
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        JyxReference<Data> const data = run->getData(channel, false);
        // A channel without a data object is written as -1, which keeps it apart from an empty
        // series with 0 samples.
        series << QStringLiteral("%1: %2").arg(channel->getDisplayName()).arg(data ? data->getRawValues().size() : -1);
    }
    // Sorted so that the order in which the run lists its channels does not matter; the laps keep
    // their order, and a swapped pair of different laps changes the signature.
    series.sort();
    return (parts + series).join(QLatin1Char('\n'));
}

// Returns the first row of the check, which is "ok" for a sound database, or an empty string when
// the file cannot be opened or queried, so a comparison with "ok" fails then too. If a kill left a
// hot rollback journal, SQLite rolls it back during this read.
QString integrity(QString const& fileName)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(fileName);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                result = query.value(0).toString();
            db.close();
        }
    }
    // The handle and the query went out of scope with the block above, as Qt requires before a
    // removal. The fixed name is then free for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return result;
}

// Reads the version over a plain connection, because opening the file as a store would upgrade it
// first. Returns -1 when the file, the table or the row is missing.
int schemaVersion(QString const& fileName)
{
    int version = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version"));
        db.setDatabaseName(fileName);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT value FROM settings WHERE key = 'version'")) && query.next())
                version = query.value(0).toInt();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("version"));
    return version;
}

class KilledImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The tool installs these tables in its own process; this call does the same for the test
        // process, which reads the stores back itself.
        installLoggerChannelTables();
    }

    QString path(QString const& name) const { return m_dir.filePath(name); }

    // Runs the tool to its end; returns how long it took in ms (for an import, from the moment
    // the store is open).
    qint64 runTool(QStringList const& args)
    {
        QProcess process;
        // The tool's error messages go straight to the test's output, while stdout stays readable
        // here for the "opened" line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(PELLWICK_CRASH_TOOL), args);
        if (args.first() == QLatin1String("import")) {
            waitForOpened(process);
            timer.restart();
        }
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
        return timer.elapsed();
    }

    // Starts the tool and kills it after the delay (or lets it end first).
    void killTool(QStringList const& args, int delayMs)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(PELLWICK_CRASH_TOOL), args);
        ASSERT_TRUE(process.waitForStarted());
        if (args.first() == QLatin1String("import"))
            waitForOpened(process);
        // A timeout means that the tool is still running after delayMs, and only then is it
        // killed. The state check matters because processId() is 0 once the process has ended, and
        // kill(0, SIGKILL) would hit the test's own process group.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(delayMs))
            ::kill(pid_t(process.processId()), SIGKILL);
        if (process.state() != QProcess::NotRunning) {
            // Waits until the killed process is really gone, so that its file locks are released
            // before the test opens the store.
            ASSERT_TRUE(process.waitForFinished(120000));
        }
    }

    static void waitForOpened(QProcess& process)
    {
        process.waitForStarted();
        // Also ends when the tool exits without printing anything; readLine then returns an empty
        // array and the expectation below fails instead of the loop hanging.
        while (!process.canReadLine() && process.state() != QProcess::NotRunning)
            process.waitForReadyRead(100);
        EXPECT_EQ(process.readLine(), QByteArray("opened\n"));
    }

    // Opens the file as a store and returns one signature per run. An exception becomes a test
    // failure, and the runs gathered up to then are returned.
    QList<QString> signatures(QString const& storeFile)
    {
        QList<QString> result;
        try {
            JyxReference<SqliteStore> const store = SqliteStore::getStore(storeFile, nullptr, false);
            for (JyxReference<::Run> const& run : store->getRuns())
                result.append(signature(run));
            store->close();
        } catch (StoreException const& e) {
            ADD_FAILURE() << e.getMessage().toStdString() << " " << e.getDetail().toStdString();
        } catch (Exception const& e) {
            ADD_FAILURE() << e.getMessage().toStdString();
        }
        return result;
    }

    QTemporaryDir m_dir;
    // The fixed seed gives each test the same random sequence on every start; the delays still
    // scale with the measured duration.
    std::mt19937 m_random{20261214};
};

// Makes a base store with one run and a full store with two, then kills an import into a new copy
// of the base in each round. The runs found afterwards must equal one of these two lists exactly.
TEST_F(KilledImport, StoreHoldsTheWholeRunOrNone)
{
    QString const logger = path(QStringLiteral("session.csv"));
    {
        QFile file(logger);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(loggerFile());
    }
    // The store every attempt starts from already holds one run of the file; the full import
    // takes `duration`, the time span the kills fall into.
    QString const base = path(QStringLiteral("base.jyxstore"));
    runTool({QStringLiteral("import"), base, logger});
    QList<QString> const before = signatures(base);
    ASSERT_EQ(before.size(), 1);
    // Guards the comparisons below: a run without laps would make a poor reference for a whole
    // import.
    ASSERT_TRUE(before.first().contains(QStringLiteral("lap ")));
    QString const full = path(QStringLiteral("full.jyxstore"));
    QFile::copy(base, full);
    qint64 const duration = runTool({QStringLiteral("import"), full, logger});
    QList<QString> const after = signatures(full);
    // Importing the same file again adds a second, equal run. The two allowed outcomes therefore
    // differ in length, one run against two.
    ASSERT_EQ(after, (QList<QString>{before.first(), before.first()}));

    // Both ends are included. A delay of 0 kills right after the store is open, and one near the
    // full duration may let the import finish first.
    std::uniform_int_distribution<int> delay(0, int(duration));
    int none = 0;
    int whole = 0;
    for (int i = 0; i < KILLS; ++i) {
        SCOPED_TRACE(i);
        QString const store = path(QStringLiteral("kill%1.jyxstore").arg(i));
        ASSERT_TRUE(QFile::copy(base, store));
        killTool({QStringLiteral("import"), store, logger}, delay(m_random));
        // Checked before the store code touches the file, so the result shows the state the kill
        // left, after SQLite's own recovery.
        ASSERT_EQ(integrity(store), QStringLiteral("ok"));
        QList<QString> const held = signatures(store);
        // Checked again because the store has been opened and closed in between, which must leave
        // the file sound as well.
        ASSERT_EQ(integrity(store), QStringLiteral("ok"));
        if (held == before)
            ++none;
        else if (held == after)
            ++whole;
        else
            FAIL() << "a partial import: " << held.join(QStringLiteral("\n--\n")).toStdString();
        QFile::remove(store);
        // SQLite keeps its rollback journal beside the database under this suffix; a kill can
        // leave one behind.
        QFile::remove(store + QStringLiteral("-journal"));
    }
    // A round that fails an assertion in this body returns early, so on reaching this line none +
    // whole equals KILLS.
    std::printf("Import killed %d times (full import %lld ms): %d stores without the run, %d with it, 0 runs lost\n",
        KILLS, static_cast<long long>(duration), none, whole);
}

// Starts each round from a copy of a version 20 store, kills its upgrade, and then lets a second
// opening finish the work. The schema is compared with a store that was upgraded without
// interruption.
TEST_F(KilledImport, UpgradeResumesAfterAKill)
{
    int const oldVersion = 20;
    QString const base = path(QStringLiteral("old.jyxstore"));
    runTool({QStringLiteral("old"), base, QString::number(oldVersion)});
    ASSERT_EQ(schemaVersion(base), oldVersion);
    QString const full = path(QStringLiteral("full.jyxstore"));
    QFile::copy(base, full);
    qint64 const duration = runTool({QStringLiteral("open"), full});
    ASSERT_EQ(schemaVersion(full), UpgradeFunctions::STORE_SCHEMA_VERSION);
    // Stays open through all rounds as the schema that each resumed store is compared with.
    JyxReference<SqliteStore> const reference = SqliteStore::getStore(full, nullptr, false);

    // Unlike for an import, the duration includes the start of the process, so an early kill can
    // come before the first step and leave version 20.
    std::uniform_int_distribution<int> delay(0, int(duration));
    QMap<int, int> stoppedAt;
    for (int i = 0; i < KILLS; ++i) {
        SCOPED_TRACE(i);
        QString const store = path(QStringLiteral("kill%1.jyxstore").arg(i));
        ASSERT_TRUE(QFile::copy(base, store));
        killTool({QStringLiteral("open"), store}, delay(m_random));
        ASSERT_EQ(integrity(store), QStringLiteral("ok"));
        // Every step commits with the version it reaches: the store stands at a whole step.
        int const version = schemaVersion(store);
        // The lower bound also catches the -1 that schemaVersion returns when it finds no version.
        ASSERT_GE(version, oldVersion);
        ASSERT_LE(version, UpgradeFunctions::STORE_SCHEMA_VERSION);
        // A version seen for the first time starts at 0 here. QMap keeps its keys sorted, so the
        // report lists the versions in ascending order.
        ++stoppedAt[version];
        // The next opening finishes the upgrade to the same schema, with the old data.
        {
            JyxReference<SqliteStore> const reopened = SqliteStore::getStore(store, nullptr, false);
            EXPECT_TRUE(reopened->compareSchema(reference));
            {
                // The query has a block of its own so that it is destroyed before the store closes
                // its connection.
                SqliteStore::Query query = reopened->exec(QStringLiteral("SELECT name FROM drivers"));
                ASSERT_TRUE(query.next());
                EXPECT_EQ(query.value(0).toString(), QStringLiteral("Ann Old"));
                // Exactly one driver may be left: the resumed upgrade must neither lose the row
                // nor copy it twice.
                EXPECT_FALSE(query.next());
            }
            reopened->close();
        }
        ASSERT_EQ(integrity(store), QStringLiteral("ok"));
        QFile::remove(store);
        QFile::remove(store + QStringLiteral("-journal"));
    }
    reference->close();
    QStringList versions;
    for (auto it = stoppedAt.cbegin(); it != stoppedAt.cend(); ++it)
        versions << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    std::printf("Upgrade from %d killed %d times (full open %lld ms); versions found: %s\n", oldVersion, KILLS,
        static_cast<long long>(duration), qPrintable(versions.join(QStringLiteral(", "))));
}

} // namespace
