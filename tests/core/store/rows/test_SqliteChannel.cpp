// The channel row: loading, write-through setters and their notifications, the default
// formatter, device channel ids, removal and restoration with the data rows, and the package
// records of every version that changed the record.

#include "TestSupport.h"
#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/channels/MotecChannels.h"
#include "model/channels/LoggerChannelTables.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick::test;

namespace {

// Checks a channel's row in the SQLite store from two sides, through SqliteChannel objects and
// through plain SQL on the same tables. Tests mostly write through one object and read back by SQL
// or by a second object for the same id, so a value kept only in memory cannot pass for a stored
// one. ChannelRecorder, added as a monitor, keeps the notifications in order; setters such as
// setDisplayName stay silent until the row is loaded, so the first read must come before the
// setter under test. The record tests add the logger channel tables and feed saved records of
// several versions to readFromStream.
struct ChannelRecorder : ChangeMonitor
{
    // Kept as they arrive, so a test can check both their order and the type each one carries.
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // Gives one entry per recorded value, so index i here and index i in values belong to the same
    // notification, even where the value is a property pair and not a Fields value.
    QList<int> fields() const
    {
        QList<int> result;
        for (QVariant const& value : values)
            result.append(Channel::toField(value));
        return result;
    }
};

class SqliteChannelTest : public ::testing::Test
{
protected:
    // Each test gets its own store, which the tests lean on: queries without a WHERE expect the
    // one channel just made, and the first run inserted is taken to have id 1.
    void SetUp() override { store = SqliteStore::getStore(true); }
    void TearDown() override
    {
        store->close();
        store.clear();
    }

    JyxReference<SqliteChannel> newChannel() { return JyxReference<SqliteChannel>(store->newChannel()); }
    // A second object for the same row, without loaded values.
    JyxReference<SqliteChannel> freshObject(int id)
    {
        // Built directly and not asked of the store, which could hand back an object that already
        // has its values; the first read here has to go to the row.
        return JyxReference<SqliteChannel>(new SqliteChannel(store, id));
    }
    // First column of the first row, or an invalid QVariant if the query gives no row. An invalid
    // QVariant converts to 0 or to an empty string, so where a missing row must not look like 0,
    // select something that gives a row in any case, such as COUNT(*).
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }

    JyxReference<SqliteStore> store;
};

TEST_F(SqliteChannelTest, NewRowHasTheDefaults)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    EXPECT_FALSE(channel->isRemoved());
    EXPECT_EQ(channel->getDisplayName(), QString());
    EXPECT_EQ(int(channel->getType()), 255); // type 0 in the row reads as Other
    EXPECT_EQ(channel->getUnit(), nullptr);
    EXPECT_EQ(channel->getSmoothing(), 0.0);
    // NaN stands for "no bounds". It is unequal to itself, so only isnan can check it, not a
    // comparison.
    EXPECT_TRUE(std::isnan(channel->getDisplayBounds().first));
    EXPECT_FALSE(channel->getColor().isValid());
    EXPECT_FALSE(channel->hasData());
}

TEST_F(SqliteChannelTest, MissingRowThrowsOnFirstRead)
{
    // Making an object for an id without a row succeeds; the row is looked for at the first read,
    // and that is where the exception comes from.
    JyxReference<SqliteChannel> const channel = freshObject(999);
    MessageCatcher catcher;
    try {
        channel->getDisplayName();
        FAIL() << "nothing thrown";
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getDetail(), QStringLiteral("Could not retrieve channel with id 999."));
    }
    // The failed read must not leave the object marked as loaded, or later reads would return
    // defaults for a row that does not exist.
    EXPECT_FALSE(channel->isDataLoaded());
}

TEST_F(SqliteChannelTest, NamesAreCutTo256Characters)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    QString const longName(300, QLatin1Char('x'));
    // Loads the row, so that the setters below have values to compare with.
    channel->getDisplayName();
    channel->setDisplayName(longName);
    channel->setShortDisplayName(longName);
    // Measured by SQL in the row itself: a cut made only in the object would leave 300 here.
    EXPECT_EQ(value(QStringLiteral("SELECT length(displayName) FROM channels")).toInt(), 256);
    EXPECT_EQ(value(QStringLiteral("SELECT length(shortDisplayName) FROM channels")).toInt(), 256);
    EXPECT_EQ(channel->getDisplayName(), longName.left(256));

    // The same long name again is equal to the loaded one after cutting: nothing happens.
    ChannelRecorder recorder;
    channel->addMonitor(&recorder);
    // The comparison has to use the cut name: 300 characters become 256 and equal the loaded 256.
    // Comparing the raw 300 would write and notify on each call.
    channel->setDisplayName(longName);
    EXPECT_TRUE(recorder.values.isEmpty());

    // A name stored longer than the limit is cut when it is loaded.
    store->exec(QStringLiteral("UPDATE channels SET displayName = '%1'").arg(QString(300, QLatin1Char('y'))));
    // Needs a new object, because the one above still holds the name it loaded before the UPDATE.
    EXPECT_EQ(freshObject(channel->getId())->getDisplayName().size(), 256);
}

TEST_F(SqliteChannelTest, SettersWriteThroughAndNotifyOnlyWhenLoaded)
{
    int const id = newChannel()->getId();

    // Before any read: every setter writes, and nobody is told.
    JyxReference<SqliteChannel> const unloaded = freshObject(id);
    ChannelRecorder silent;
    unloaded->addMonitor(&silent);
    unloaded->setDisplayName(QStringLiteral("Oil"));
    unloaded->setUnit(Unit::getSpecificUnit(Unit::CELSIUS));
    unloaded->setColor(QColor(255, 0, 0));
    unloaded->setType(Channel::TYPE_TEMPERATURE);
    unloaded->setSmoothing(50.0);
    // Writing alone does not load the row; the next getter still reads it.
    EXPECT_FALSE(unloaded->isDataLoaded());
    EXPECT_TRUE(silent.values.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT displayName FROM channels")).toString(), QStringLiteral("Oil"));
    // Opaque red as an unsigned ARGB number, 0xFFFF0000 = 4294901760. It is above the largest
    // 32-bit signed value, hence toLongLong.
    EXPECT_EQ(value(QStringLiteral("SELECT color FROM channels")).toLongLong(), 4294901760LL);

    // After a read: equal values are skipped, changes notify with their Fields value.
    JyxReference<SqliteChannel> const loaded = freshObject(id);
    ChannelRecorder recorder;
    loaded->addMonitor(&recorder);
    // This read loads the whole row, which arms the comparison in the five setters that follow;
    // they repeat the stored values and so stay silent.
    EXPECT_EQ(loaded->getDisplayName(), QStringLiteral("Oil"));
    loaded->setDisplayName(QStringLiteral("Oil"));
    loaded->setUnit(Unit::getSpecificUnit(Unit::CELSIUS));
    loaded->setColor(QColor(255, 0, 0));
    loaded->setType(Channel::TYPE_TEMPERATURE);
    loaded->setSmoothing(50.0);
    EXPECT_TRUE(recorder.values.isEmpty());

    // Ten setters, each with a value that differs from the loaded one. The expected list below
    // follows this order, so moving or adding a call here means changing the list too.
    loaded->setDisplayName(QStringLiteral("Oil T"));
    loaded->setShortDisplayName(QStringLiteral("OT"));
    loaded->setUnit(Unit::getSpecificUnit(Unit::FAHRENHEIT));
    loaded->setDisplayUnit(Unit::getSpecificUnit(Unit::CELSIUS));
    loaded->setInterpolationMethod(InterpolationMethod::s_averagingMethod);
    loaded->setColor(QColor(0, 0, 255));
    loaded->setType(Channel::TYPE_WATER_TEMPERATURE);
    loaded->setFormatter(ValueFormatter::deserialize(QStringLiteral("prec(1)")));
    loaded->setSmoothing(10.0);
    loaded->setDisplayBounds(qMakePair(1.0, 2.0));
    // Exactly one value for each setter. A new type or unit therefore must not send extra
    // notifications for fields that depend on it.
    EXPECT_EQ(recorder.fields(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 26}));
    // The value carries the enum type itself and not a plain int, so a monitor can tell it from
    // other kinds of change value.
    EXPECT_EQ(recorder.values.first().userType(), qMetaTypeId<Channel::Fields>());

    // Everything reads back from the file.
    JyxReference<SqliteChannel> const reread = freshObject(id);
    EXPECT_EQ(reread->getDisplayName(), QStringLiteral("Oil T"));
    EXPECT_EQ(reread->getShortDisplayName(), QStringLiteral("OT"));
    EXPECT_EQ(reread->getUnit(), Unit::getSpecificUnit(Unit::FAHRENHEIT));
    EXPECT_EQ(reread->getDisplayUnit(), Unit::getSpecificUnit(Unit::CELSIUS));
    EXPECT_EQ(reread->getInterpolationMethod(), InterpolationMethod::s_averagingMethod);
    EXPECT_EQ(reread->getColor(), QColor(0, 0, 255));
    EXPECT_EQ(int(reread->getType()), 30);
    EXPECT_EQ(reread->getFormatter()->serialize(), QStringLiteral("prec(1)"));
    EXPECT_EQ(reread->getSmoothing(), 10.0);
    EXPECT_EQ(reread->getDisplayBounds(), qMakePair(1.0, 2.0));
}

TEST_F(SqliteChannelTest, NaNSmoothingAlwaysWrites)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    // Loads the row first; an object that is not loaded would send no notifications to count.
    channel->getSmoothing();
    ChannelRecorder recorder;
    channel->addMonitor(&recorder);
    double const nan = std::nan("");
    // NaN compares unequal to whatever is loaded, itself included, so the test for an equal value
    // never skips the write: two calls give two notifications of field 9.
    channel->setSmoothing(nan);
    channel->setSmoothing(nan);
    EXPECT_EQ(recorder.fields(), (QList<int>{9, 9}));
    // The column takes no NaN (SQLite would bind NULL): it holds no smoothing.
    EXPECT_EQ(channel->getSmoothing(), 0.0);
    EXPECT_EQ(value(QStringLiteral("SELECT smoothing FROM channels")).toDouble(), 0.0);
}

// Walks one channel through several types without giving it a formatter, so each answer has to be
// worked out from the type it has at that moment and not kept from the type before.
TEST_F(SqliteChannelTest, DefaultFormatterFollowsTheType)
{
    struct Case
    {
        int type;
        JyxReference<ValueFormatter> expected;
    };
    // Type 7 gets the temperature formatter, while type 30, Water Temperature, gets the general
    // one with precision two: the default goes by the exact type, not by the kind of quantity.
    QList<Case> const cases = {
        {4, PrecisionValueFormatter::s_wholeNumber},
        {10, PrecisionValueFormatter::s_wholeNumber},
        {7, TemperatureValueFormatter::s_precisionOneTemp},
        {1, PrecisionValueFormatter::s_precisionTwo},
        {30, PrecisionValueFormatter::s_precisionTwo},
    };
    JyxReference<SqliteChannel> const channel = newChannel();
    for (Case const& c : cases) {
        channel->setType(Channel::Type(c.type));
        // Compares addresses: the defaults are shared objects, and a formatter that merely formats
        // alike would not pass.
        EXPECT_EQ(channel->getFormatter().data(), c.expected.data()) << c.type;
    }
    JyxReference<ValueFormatter> const own = ValueFormatter::deserialize(QStringLiteral("prec(3)"));
    channel->setFormatter(own);
    // A formatter set on the channel wins over the default of its type.
    EXPECT_EQ(channel->getFormatter().data(), own.data());
}

TEST_F(SqliteChannelTest, DeviceIdsUseTheFamilyDefaults)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    // Each family has its own value for "no id": 136, -1 and 0 all mean the same here, so code
    // must not test one fixed number for all families.
    EXPECT_EQ(channel->getDramoChannelId(), 136);
    EXPECT_EQ(channel->getMotecChannelId(), -1);
    EXPECT_EQ(channel->getAssettoCorsaChannelId(), -1);
    EXPECT_EQ(channel->getAIMChannelId(), 0);

    ChannelRecorder recorder;
    channel->addMonitor(&recorder);
    channel->setDramoChannelId(12);
    // The id lives in a row of channelProperties under the family's key, 5 for this one, and not
    // in a column of channels.
    EXPECT_EQ(value(QStringLiteral("SELECT property FROM channelProperties WHERE key = 5")).toInt(), 12);
    EXPECT_EQ(freshObject(channel->getId())->getDramoChannelId(), 12);

    // Setting the "none" value deletes the property.
    channel->setDramoChannelId(136);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM channelProperties")).toInt(), 0);
    EXPECT_EQ(channel->getDramoChannelId(), 136);

    // A property change value, then the family's Fields value, every time.
    QList<int> const fields = recorder.fields();
    // Two calls with two values each. The assertion stops the test here if the count is off, since
    // the lines below index into the lists.
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(recorder.values[0].userType(), qMetaTypeId<WithProperties::PropertyPair>());
    EXPECT_EQ(fields[1], int(Channel::FIELD_DRAMO_ID));
    EXPECT_EQ(fields[3], int(Channel::FIELD_DRAMO_ID));

    for (int f = 0; f < Channel::LOGGER_FAMILY_COUNT; ++f) {
        Channel::LoggerFamily const family = Channel::LoggerFamily(f);
        // A different number for each family, so two families that shared a key would show up as a
        // wrong value when read back.
        channel->setChannelId(family, 1000 + f);
    }
    // Read only after all families are written, so a later write that disturbed an earlier one is
    // noticed.
    JyxReference<SqliteChannel> const reread = freshObject(channel->getId());
    for (int f = 0; f < Channel::LOGGER_FAMILY_COUNT; ++f) {
        Channel::LoggerFamily const family = Channel::LoggerFamily(f);
        EXPECT_EQ(reread->getChannelId(family), 1000 + f) << f;
        // The same id asked for by property key. The -7 is an id that was never written, so it
        // cannot pass for a stored one.
        EXPECT_EQ(reread->getChannelId(Channel::getLoggerIdInfo(family).key, -7), 1000 + f) << f;
    }
}

TEST_F(SqliteChannelTest, RemovalMarksDataAndRestorationBringsItBack)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    // Run 1 is present and run 2 is removed. The channel gets two data rows in the first and one
    // in the second; QString::arg puts the same id in all three places of %1.
    store->exec(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO runs (removed) VALUES (1)"));
    store->exec(
        QStringLiteral("INSERT INTO data (runId, channelId) VALUES (1, %1), (1, %1), (2, %1)").arg(channel->getId()));
    EXPECT_TRUE(channel->hasData());

    ChannelRecorder recorder;
    channel->addMonitor(&recorder);
    channel->remove();
    EXPECT_TRUE(channel->isRemoved());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM data WHERE removed = 0")).toInt(), 0);
    // The three rows still exist; hasData counts only those not marked as removed.
    EXPECT_FALSE(channel->hasData());

    channel->setRemoved(false);
    EXPECT_FALSE(channel->isRemoved());
    // The data rows of the run that is still there come back; those of the removed run do not.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM data WHERE removed = 0 AND runId = 1")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM data WHERE removed = 0 AND runId = 2")).toInt(), 0);
    EXPECT_TRUE(channel->hasData());
    // One notification of field 0 for the removal and one for the restoration, however many data
    // rows changed with them.
    EXPECT_EQ(recorder.fields(), (QList<int>{0, 0}));

    // Equal to the loaded flag: nothing happens.
    channel->setRemoved(false);
    EXPECT_EQ(recorder.values.size(), 2);
}

TEST_F(SqliteChannelTest, RestoringAChannelNeverRemovedLeavesDataAlone)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    store->exec(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    store->exec(QStringLiteral("INSERT INTO data (runId, channelId, removed) VALUES (1, %1, 1)").arg(channel->getId()));
    // The new object has no loaded flag to compare with, so it cannot skip the call by itself. The
    // data row must stay removed because no removal of the channel took it.
    freshObject(channel->getId())->setRemoved(false);
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data")).toInt(), 1);
}

TEST_F(SqliteChannelTest, RestorationBringsBackOnlyTheDataRowsTheRemovalTook)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    JyxReference<SqliteChannel> const other = newChannel();
    store->exec(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    // Row 1 was replaced (removed on its own) before the channel went; row 2 is its live series;
    // row 3 belongs to another channel and was removed on its own too.
    store->exec(QStringLiteral("INSERT INTO data (runId, channelId, removed) VALUES (1, %1, 1), (1, %1, 0), (1, %2, 1)")
                    .arg(channel->getId())
                    .arg(other->getId()));
    // The flags of all data rows in id order as one string. The inner ORDER BY fixes the order;
    // the rows above start as "1,0,1".
    QString const states = QStringLiteral("SELECT group_concat(removed) FROM (SELECT removed FROM data ORDER BY id)");

    channel->remove();
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,1,1"));
    // Restored through another object for the row: the store, not the object, knows what was taken.
    freshObject(channel->getId())->setRemoved(false);
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,0,1"));

    // A second round takes and gives back the same row, and only it.
    channel->remove();
    channel->setRemoved(false);
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,0,1"));
    // Nothing is left to bring back once the channel is restored.
    store->exec(QStringLiteral("UPDATE data SET removed = 1 WHERE id = 2"));
    // Row 2 went on its own before the channel did, so this removal takes no row. Swapping the two
    // updates would change what is being tested.
    store->exec(QStringLiteral("UPDATE channels SET removed = 1 WHERE id = %1").arg(channel->getId()));
    freshObject(channel->getId())->setRemoved(false);
    EXPECT_EQ(value(states).toString(), QStringLiteral("1,1,1"));
}

// ---- Package records --------------------------------------------------------------------

class ChannelRecordTest : public SqliteChannelTest
{
protected:
    // Old records keep AIM and MoTeC ids in older numberings, converted by the installed tables.
    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp, so the base one must be called here, or
        // there would be no store to make channels in.
        SqliteChannelTest::SetUp();
        installLoggerChannelTables();
    }
    QByteArray fixture(QString const& name)
    {
        QFile file(testDataPath(QStringLiteral("store/") + name));
        // A missing file is reported but does not stop the helper: the caller then gets empty
        // bytes, and its own checks fail as well.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    // Reads the record as the package reader does: the id first, then the channel's own fields.
    JyxReference<SqliteChannel> read(QByteArray const& bytes, int version, bool atEnd = true)
    {
        JyxDataStream stream(bytes);
        qint32 id = 0;
        // The id has to be taken off the stream, or the fields after it would be read from the
        // wrong place. It is not used further: the new channel keeps the id of its own row.
        stream >> id;
        JyxReference<SqliteChannel> const channel = newChannel();
        ExportablePackage package;
        EXPECT_TRUE(channel->readFromStream(stream, package, version));
        if (atEnd) {
            EXPECT_TRUE(stream.atEnd()) << "record not read to its end";
        }
        // Returns a second object for the row, so the tests see what the read stored and not what
        // the reading object remembers.
        return JyxReference<SqliteChannel>(new SqliteChannel(store, channel->getId()));
    }
};

TEST_F(ChannelRecordTest, Version7TakesTheUnitsFromTheType)
{
    JyxReference<SqliteChannel> const c = read(fixture(QStringLiteral("channel_v7.bin")), 7);
    EXPECT_EQ(c->getDisplayName(), QStringLiteral("Oil Temp"));
    EXPECT_EQ(c->getShortDisplayName(), QStringLiteral("OilT"));
    EXPECT_EQ(int(c->getType()), 7);
    // Both units are the default of the type, as this version's record brings none of its own.
    EXPECT_EQ(c->getUnit(), Channel::getUnitByType(Channel::TYPE_TEMPERATURE));
    EXPECT_EQ(c->getDisplayUnit(), Channel::getUnitByType(Channel::TYPE_TEMPERATURE));
    EXPECT_EQ(c->getInterpolationMethod(), InterpolationMethod::s_averagingMethod);
    EXPECT_EQ(c->getColor().rgba(), 0xFF112233u);
    EXPECT_EQ(c->getFormatter()->serialize(), QStringLiteral("prec(1)"));
    EXPECT_EQ(c->getSmoothing(), 0.0);
    EXPECT_EQ(c->getDramoChannelId(), 12);
    EXPECT_EQ(c->getHarvelChannelId(), 3);
    EXPECT_EQ(c->getAIMChannelId(), int(AIMChannels::getIdFromCSVChannelId(5)));
    EXPECT_EQ(c->getRacepakChannelId(), 7);
    EXPECT_EQ(c->getTorvixChannelId(), 0);
    EXPECT_TRUE(std::isnan(c->getDisplayBounds().first));
    EXPECT_TRUE(std::isnan(c->getDisplayBounds().second));
}

TEST_F(ChannelRecordTest, Version23RetiredTypeAndXrkId)
{
    JyxReference<SqliteChannel> const c = read(fixture(QStringLiteral("channel_v23.bin")), 23);
    EXPECT_EQ(int(c->getType()), 30); // retired 61 becomes Water Temperature
    EXPECT_EQ(c->getUnit(), Unit::getSpecificUnit(Unit::CELSIUS));
    EXPECT_EQ(c->getDisplayUnit(), nullptr); // bar is no temperature unit: not applied
    EXPECT_EQ(c->getInterpolationMethod(), InterpolationMethod::s_noMethod);
    EXPECT_FALSE(c->getColor().isValid());
    EXPECT_EQ(c->getSmoothing(), 250.0);
    EXPECT_EQ(c->getDramoChannelId(), 136);
    EXPECT_EQ(c->getRacepakChannelId(), 9);
    EXPECT_EQ(c->getTorvixChannelId(), 33);
    EXPECT_EQ(c->getPEChannelId(), 44);
    EXPECT_EQ(c->getBoschCSVChannelId(), 55);
    EXPECT_EQ(c->getRaceLogicVBOChannelId(), 66);
    EXPECT_EQ(c->getASLabsChannelId(), 77);
    // CSV id 50 names no channel, so the XRK index decides.
    EXPECT_EQ(c->getAIMChannelId(), int(AIMChannels::getIdFromXRKChannelId(3)));
    // Guards the check above: 0 is this family's "no id", and without this line two failed lookups
    // would agree with each other.
    EXPECT_NE(c->getAIMChannelId(), 0);
    EXPECT_EQ(c->getMotecChannelId(), -1);
}

// Without the family's table an old id cannot be converted: the record fails with a clear error
// instead of keeping an id of the wrong numbering.
TEST_F(ChannelRecordTest, OldIdsNeedTheFamilysTable)
{
    struct Case
    {
        char const* file;
        int version;
        Channel::LoggerFamily family;
        char const* message;
    };
    Case const cases[] = {
        {"channel_v7.bin", 7, Channel::LOGGER_AIM, "The channel table of AIM files is not installed."},
        {"channel_v30.bin", 30, Channel::LOGGER_MOTEC, "The channel table of MoTeC files is not installed."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        // Takes away only this case's table. The tables are kept outside the fixture, so the
        // change would outlast the case if it were not put back.
        installLoggerChannelTable(c.family, nullptr);
        QByteArray const bytes = fixture(QString::fromLatin1(c.file));
        JyxDataStream stream(bytes);
        qint32 id = 0;
        stream >> id;
        ExportablePackage package;
        try {
            newChannel()->readFromStream(stream, package, c.version);
            // Reports the failure without leaving the test, as FAIL() would, so the tables are
            // still installed again below.
            ADD_FAILURE() << "read without the table";
        } catch (StoreException const& e) {
            EXPECT_EQ(e.getMessage(), QString::fromLatin1(c.message));
        }
        // Must run before the next case, which expects its own family's table to be the one that
        // is missing.
        installLoggerChannelTables();
    }
}

TEST_F(ChannelRecordTest, Version25RenamesBrakeFluidPressure)
{
    JyxReference<SqliteChannel> const c = read(fixture(QStringLiteral("channel_v25.bin")), 25);
    EXPECT_EQ(int(c->getType()), 37);
    EXPECT_EQ(c->getDisplayName(), QStringLiteral("Brake Pressure"));
    EXPECT_EQ(c->getUnit(), Unit::getSpecificUnit(Unit::BAR));
    // PSI fits a pressure type, so it is kept, unlike the bar that version 23 gives for a
    // temperature type.
    EXPECT_EQ(c->getDisplayUnit(), Unit::getSpecificUnit(Unit::PSI));
    // Expected exactly as recorded, where versions 7 and 23 need a conversion; the MoTeC id below
    // is still converted.
    EXPECT_EQ(c->getAIMChannelId(), 21);
    EXPECT_EQ(c->getMotecChannelId(), int(MotecChannels::getIdFromHardwareId(1)));
}

TEST_F(ChannelRecordTest, Version30KeepsTypeAndConvertsMotec)
{
    JyxReference<SqliteChannel> const c = read(fixture(QStringLiteral("channel_v30.bin")), 30);
    EXPECT_EQ(int(c->getType()), 255); // 61 is only corrected up to version 25
    EXPECT_EQ(c->getUnit(), nullptr);
    EXPECT_EQ(c->getFormatter()->serialize(), QStringLiteral("temp(1)"));
    EXPECT_EQ(c->getMotecChannelId(), int(MotecChannels::getIdFromHardwareId(1)));
    EXPECT_EQ(c->getTraqmateChannelId(), 29);
    EXPECT_EQ(c->getApexProChannelId(), 30);
    EXPECT_EQ(c->getIRacingChannelId(), 31);
    EXPECT_EQ(c->getCmsLapTimerChannelId(), 0);
}

TEST_F(ChannelRecordTest, Version35HasNoBounds)
{
    JyxReference<SqliteChannel> const c = read(fixture(QStringLiteral("channel_v35.bin")), 35);
    // The plain number again: version 30 still converts its MoTeC id, and this version no longer
    // does.
    EXPECT_EQ(c->getMotecChannelId(), 2);
    EXPECT_EQ(c->getCmsLapTimerChannelId(), 41);
    EXPECT_EQ(c->getRaceTechnologyChannelId(), 42);
    EXPECT_TRUE(std::isnan(c->getDisplayBounds().first));
    EXPECT_EQ(c->getGenericTextParserChannelId(), 0);
}

TEST_F(ChannelRecordTest, Version39RoundTripsByteForByte)
{
    QByteArray const bytes = fixture(QStringLiteral("channel_v39.bin"));
    // The new channel gets the fixture's id 16.
    for (int i = 1; i < 16; ++i)
        store->exec(QStringLiteral("INSERT INTO channels DEFAULT VALUES"));
    JyxReference<SqliteChannel> const c = read(bytes, 39);
    // The id is part of the written record, so with a different one the byte comparison below
    // could not succeed.
    ASSERT_EQ(c->getId(), 16);
    EXPECT_EQ(c->getDisplayBounds(), qMakePair(-1.5, 2.5));
    EXPECT_EQ(c->getRaceTechnologyChannelId(), 115);
    EXPECT_EQ(c->getGenericTextParserChannelId(), 116);
    EXPECT_EQ(c->getAssettoCorsaChannelId(), 117);

    // Written again, the record is the fixture.
    QByteArray out;
    {
        // The stream lives only in this block and is gone before the bytes are compared.
        JyxDataStream stream(&out, QIODevice::WriteOnly);
        c->writeToStream(stream);
    }
    EXPECT_EQ(out.toHex(), bytes.toHex());
}

TEST_F(ChannelRecordTest, TruncatedRecordThrowsAndAppliesNothingUnread)
{
    QByteArray const bytes = fixture(QStringLiteral("channel_v39.bin"));
    // Cut inside the smoothing value.
    QByteArray const cut = bytes.left(bytes.indexOf(QByteArray::fromHex("405f60")) + 2);
    ASSERT_GT(cut.size(), 20);
    JyxDataStream stream(cut);
    qint32 id = 0;
    stream >> id;
    JyxReference<SqliteChannel> const channel = newChannel();
    ExportablePackage package;
    // Running out of bytes gives a DataException, not the StoreException of a missing channel
    // table.
    EXPECT_THROW(channel->readFromStream(stream, package, 39), DataException);
    // Fields are applied as they are read and not taken back on failure: the name lies before the
    // cut and stays, while the smoothing and the device ids after it keep their defaults. A caller
    // that wants all or nothing has to undo the channel itself.
    EXPECT_EQ(channel->getDisplayName(), QStringLiteral("Lateral G"));
    EXPECT_EQ(channel->getSmoothing(), 0.0);
    EXPECT_EQ(channel->getDramoChannelId(), 136);
}

} // namespace
