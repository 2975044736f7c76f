// The data row of a downloaded series written on a connection of its own: what the store then
// reads, and the checks made against the file at the write (a series changed here, or one of
// another session, is left alone; no session, or no channel for a new row, writes nothing).

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/entities/WithDirtyFlag.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/DownloadedSeriesRow.h"
#include "store/rows/SqliteData.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using DownloadedSeriesRow::Outcome;

// Local and downloaded series share this one type, so a replacing write meets a row of the same
// channel.
Channel::Type const TYPE = Channel::TYPE_THROTTLE_POSITION;

// Sample i gets time i * 1000000 and value offset + i: series(3, 100.0) holds 100, 101 and 102 at
// 0, 1000000 and 2000000. Tests tell a local series (5 samples from 100) from a downloaded one (40
// samples from 1) by these numbers alone. The index is widened to qint64 before the
// multiplication, which as int would overflow from i = 2148 on.
QVector<Measurement> series(int count, double offset)
{
    QVector<Measurement> values;
    for (int i = 0; i < count; ++i)
        values.append(Measurement(qint64(i) * 1000000, offset + i));
    return values;
}

// Holds two connections to one file: the store's, through which rows are made and read back, and a
// bare one that only the write uses. What a test sees through the store has therefore gone through
// the file or been reloaded from it.
class DownloadedSeriesRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        fileName = QDir(folder.path()).filePath(QStringLiteral("user.jyxdb"));
        // Opened before the bare connection, because opening the store creates the schema which
        // that connection then finds.
        store = SqliteStore::getStore(fileName, nullptr, true);
        run = session(QStringLiteral("run-1"));
        other = session(QStringLiteral("run-2"));
        connectionName = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(fileName);
        ASSERT_TRUE(db.open());
        // SQLite keeps this setting per connection, so the store's own does not carry over. It has
        // no effect inside a transaction, hence it is set here and not in write().
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

    void TearDown() override
    {
        // The handle is a temporary that dies with this statement; Qt wants no handle left when
        // the connection is removed by name.
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
        // The row handles go before the store is closed, since rows work through their store.
        run.clear();
        other.clear();
        store->close();
        store.clear();
    }

    JyxReference<::Run> session(QString const& id)
    {
        JyxReference<::Run> const made = store->newRun();
        made->setProperty(WithProperties::CLOUD_ID, id);
        // 1500000000000 ms lies in July 2017, the series stamps below in September 2020, so a
        // session stamped by a write would show it.
        made->setUpdatedOn(QDateTime::fromMSecsSinceEpoch(1500000000000, Qt::UTC));
        // Set last, so that the session starts clean whatever the setters above do to the flag.
        made->setDirtyFlag(WithDirtyFlag::CLEAN);
        return made;
    }

    // A series of the run already here, with the file's id and the given dirty flag.
    JyxReference<Data> local(JyxReference<::Run> const& owner, QString const& id, WithDirtyFlag::DirtyFlag flag)
    {
        JyxReference<Data> const data = owner->newData(store->getChannelByType(TYPE), false);
        data->setRawValues(series(5, 100.0));
        data->setProperty(WithProperties::CLOUD_ID, id);
        data->setDirtyFlag(flag);
        return data;
    }

    DownloadedSeriesRow::Series file(QString const& id, QString const& runId)
    {
        // The local variable hides the function of the same name, which is why the samples below
        // are made with ::series.
        DownloadedSeriesRow::Series series;
        series.dataCloudId = id;
        series.runCloudId = runId;
        series.rowVersion = QStringLiteral("v7");
        series.ownerId = QStringLiteral("owner");
        series.createdOn = QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC);
        series.updatedOn = QDateTime::fromMSecsSinceEpoch(1600000900000, Qt::UTC);
        // The channel is named by its row id in this store, whereas session and series are named
        // by their cloud ids.
        series.channelId = store->getChannelByType(TYPE)->getId();
        series.encoded = SqliteStore::formatMeasurements(::series(40, 1.0)).toByteArray();
        // Has to agree with the number of samples encoded above.
        series.count = 40;
        return series;
    }

    // The write in a transaction of the other connection, as the worker runs it.
    DownloadedSeriesRow::Result write(DownloadedSeriesRow::Series const& series)
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        // IMMEDIATE takes the write lock at once, so no other connection can commit between the
        // checks and the write that rests on them.
        EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
        DownloadedSeriesRow::Result const result = DownloadedSeriesRow::write(db, series);
        // Commits after a refusal too. The store's connection sees the new row only from here on.
        EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("COMMIT")));
        return result;
    }

    JyxReference<Data> stored(QString const& id) { return store->getDataWithProperty(WithProperties::CLOUD_ID, id); }

    QTemporaryDir folder;
    QString fileName;
    QString connectionName;
    JyxReference<SqliteStore> store;
    JyxReference<::Run> run;
    JyxReference<::Run> other;
};

} // namespace

TEST_F(DownloadedSeriesRowTest, ANewSeriesArrivesWithItsBookkeepingAndStampsAndLeavesItsSessionAlone)
{
    DownloadedSeriesRow::Result const result = write(file(QStringLiteral("d-1"), QStringLiteral("run-1")));
    EXPECT_EQ(result.outcome, Outcome::Added);
    JyxReference<Data> const data = stored(QStringLiteral("d-1"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getRun(), run);
    EXPECT_EQ(data->getChannel()->getType(), TYPE);
    EXPECT_EQ(data->getRawValues(), series(40, 1.0));
    EXPECT_EQ(data->getProperty(WithProperties::ROW_VERSION).toString(), QStringLiteral("v7"));
    EXPECT_EQ(data->getProperty(WithProperties::OWNER_ID).toString(), QStringLiteral("owner"));
    EXPECT_EQ(data->getCreatedOn(), QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC));
    EXPECT_EQ(data->getUpdatedOn(), QDateTime::fromMSecsSinceEpoch(1600000900000, Qt::UTC));
    EXPECT_EQ(data->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_FALSE(data->isRemoved());
    EXPECT_EQ(run->getUpdatedOn(), QDateTime::fromMSecsSinceEpoch(1500000000000, Qt::UTC));
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
}

// What the file holds at the write decides: a flag changed here after the series was handed
// over keeps the local series.
TEST_F(DownloadedSeriesRowTest, TheChecksReadTheFileAtTheWrite)
{
    struct Case
    {
        char const* name;
        WithDirtyFlag::DirtyFlag flag;
        bool ownRun;
        Outcome outcome;
    };
    // In the last case the flag alone would allow a replacement, as the first case shows; only the
    // owning session differs, so OtherRun must come from that check.
    Case const cases[] = {
        {"processing", WithDirtyFlag::PROCESSING, true, Outcome::Replaced},
        {"clean", WithDirtyFlag::CLEAN, true, Outcome::Replaced},
        {"changed here", WithDirtyFlag::MODIFIED, true, Outcome::ChangedHere},
        {"unsyncable", WithDirtyFlag::UNSYNCABLE, true, Outcome::ChangedHere},
        {"another session's", WithDirtyFlag::PROCESSING, false, Outcome::OtherRun},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id, so rows left by earlier cases are not matched.
        QString const id = QStringLiteral("d-%1").arg(QLatin1String(c.name));
        JyxReference<Data> const data = local(c.ownRun ? run : other, id, WithDirtyFlag::PROCESSING);
        // The change after the hand-over, through the store.
        data->setDirtyFlag(c.flag);
        // Taken after the local series is made and flagged, so that only effects of the write
        // itself can make a difference below.
        QList<QPair<QDateTime, WithDirtyFlag::DirtyFlag>> const sessionsBefore
            = {{run->getUpdatedOn(), run->getDirtyFlag()}, {other->getUpdatedOn(), other->getDirtyFlag()}};
        // The file names run-1 in every case, also when the local series belongs to run-2.
        DownloadedSeriesRow::Result const result = write(file(id, QStringLiteral("run-1")));
        EXPECT_EQ(result.outcome, c.outcome);
        // The id of the existing row is reported for refusals as well as for replacements.
        EXPECT_EQ(result.dataId, dynamic_cast<SqliteData*>(data.data())->getId());
        JyxReference<Data> const after = stored(id);
        ASSERT_EQ(after, data);
        if (c.outcome == Outcome::Replaced) {
            // The other connection changed the row behind this object's back, so it reloads before
            // its values are compared.
            dynamic_cast<SqliteData*>(data.data())->reloadAfterWriteElsewhere();
            EXPECT_EQ(data->getRawValues(), series(40, 1.0));
            EXPECT_EQ(data->getDirtyFlag(), WithDirtyFlag::CLEAN);
        } else {
            // A refusal keeps all three: the five local samples, the flag set just before the
            // write, and the owning session.
            EXPECT_EQ(data->getRawValues(), series(5, 100.0));
            EXPECT_EQ(data->getDirtyFlag(), c.flag);
            EXPECT_EQ(data->getRun(), c.ownRun ? run : other);
        }
        // Neither session counts as edited by the write.
        EXPECT_EQ(run->getUpdatedOn(), sessionsBefore.at(0).first);
        EXPECT_EQ(run->getDirtyFlag(), sessionsBefore.at(0).second);
        EXPECT_EQ(other->getUpdatedOn(), sessionsBefore.at(1).first);
        EXPECT_EQ(other->getDirtyFlag(), sessionsBefore.at(1).second);
    }
}

TEST_F(DownloadedSeriesRowTest, NoSessionOrNoChannelWritesNothing)
{
    EXPECT_EQ(write(file(QStringLiteral("d-1"), QStringLiteral("gone"))).outcome, Outcome::NoRun);
    // run-1 exists, so the missing channel is the only reason left to refuse this one.
    DownloadedSeriesRow::Series noChannel = file(QStringLiteral("d-2"), QStringLiteral("run-1"));
    noChannel.channelId = -1;
    EXPECT_EQ(write(noChannel).outcome, Outcome::NoChannel);
    EXPECT_FALSE(stored(QStringLiteral("d-1")));
    EXPECT_FALSE(stored(QStringLiteral("d-2")));
    // Counting all rows also catches one written without its cloud id, which the two lookups above
    // would miss.
    QSqlQuery rows(QSqlDatabase::database(connectionName, false));
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT COUNT(*) FROM data")) && rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 0);
}
