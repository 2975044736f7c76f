/*
 * Tests a data series that is computed rather than stored. Samples, properties, dates and the
 * removed flag can be changed as on other series, and the tests read them back. The bookkeeping
 * for synchronization is fixed: its setters change nothing and log a warning instead. The objects
 * here have no run, and most have no channel either.
 */
#include "model/values/CachedData.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "support_TestChannel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

JyxReference<CachedData> newData(JyxReference<Channel> const& channel = JyxReference<Channel>())
{
    return JyxReference<CachedData>(new CachedData(JyxReference<Run>(), channel));
}

} // namespace

TEST(CachedData, FreshObjectIsEmpty)
{
    auto const data = newData();
    EXPECT_TRUE(data->isEmpty());
    EXPECT_EQ(data->getEnd(), 0);
    // An empty series reports 0 as its minimum, not NaN or a limit of the type.
    EXPECT_EQ(data->getMinValue(false), 0);
    EXPECT_TRUE(data->isComputed());
    EXPECT_EQ(data->getUnsyncableCount(), 0);
    EXPECT_FALSE(data->isRemoved());
    EXPECT_FALSE(data->getCreatedOn().isValid());
    EXPECT_FALSE(data->getUpdatedOn().isValid());
    EXPECT_TRUE(data->getProperties().isEmpty());
    EXPECT_FALSE(data->getRun());
}

TEST(CachedData, HoldsItsChannelAndSharesItsSamples)
{
    JyxReference<Channel> const channel(new TestChannel(QStringLiteral("Computed")));
    auto const data = newData(channel);
    EXPECT_EQ(data->getChannel(), channel);
    QVector<Measurement> const samples{{0, 1}, {TD_ONE_SECOND, 2}, {2 * TD_ONE_SECOND, 3}};
    data->setRawValues(samples);
    // Setting and reading pass on Qt's implicitly shared buffer, so no samples are copied until
    // one side changes.
    EXPECT_TRUE(data->getRawValues().isSharedWith(samples));
    // Writing back the vector just read leaves the object as it was.
    QVector<Measurement> const read = data->getRawValues();
    // The vector read refers to the same buffer as the one stored, so sharing with the original
    // must survive the round trip.
    data->setRawValues(read);
    EXPECT_TRUE(data->getRawValues().isSharedWith(samples));
    EXPECT_EQ(data->getEnd(), 2 * TD_ONE_SECOND);
    // The last sample only marks the end, at 2 s, and is left out of the maximum: 2, not 3.
    EXPECT_EQ(data->getMaxValue(false), 2);
    data->addMeasurement(3 * TD_ONE_SECOND, 4);
    EXPECT_EQ(data->count(), 4);
    // Adding a sample detached the series from the shared buffer, so the caller's vector keeps its
    // three.
    EXPECT_EQ(samples.size(), 3);
    EXPECT_TRUE(data->isComputed());
    EXPECT_EQ(data->getUnsyncableCount(), 0);
}

TEST(CachedData, KeepsItsOwnBookkeeping)
{
    auto const data = newData();
    data->setRemoved(true);
    EXPECT_TRUE(data->isRemoved());
    data->remove();
    EXPECT_TRUE(data->isRemoved());
    QDateTime const when = QDateTime::fromMSecsSinceEpoch(1000000, Qt::UTC);
    data->setCreatedOn(when);
    data->setUpdatedOn(when.addSecs(5));
    EXPECT_EQ(data->getCreatedOn(), when);
    EXPECT_EQ(data->getUpdatedOn(), when.addSecs(5));
    data->setProperty(WithProperties::CLOUD_ID, QStringLiteral("a"));
    data->setProperty(WithProperties::CLOUD_ID, QStringLiteral("b"));
    EXPECT_EQ(data->getProperty(WithProperties::CLOUD_ID).toString(), QStringLiteral("b"));
    data->clearProperty(WithProperties::CLOUD_ID);
    EXPECT_TRUE(data->getProperties().isEmpty());
    data->beginAddingMeasurements();
    data->finishAddingMeasurements();
}

TEST(CachedData, RefusesTheSyncBookkeepingWithOneWarningEach)
{
    auto const data = newData();
    EXPECT_EQ(data->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE);
    // Pins the number behind the enumerator as well as its name.
    EXPECT_EQ(int(data->getDirtyFlag()), 3);
    EXPECT_EQ(data->getUnsyncableReason(), QStringLiteral("This is a computed data set and cannot be synchronized."));
    // Has to exist before the setters run in order to collect their messages.
    pellwick::test::MessageCatcher catcher;
    data->setDirtyFlag(WithDirtyFlag::CLEAN);
    EXPECT_EQ(data->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE);
    EXPECT_EQ(catcher.problems(), QStringList{QStringLiteral("Not allowed to set dirty flag on cached data objects.")});
    // Drops the first warning, so the next comparison sees only those of the four calls below.
    catcher.clear();
    data->setUnsyncableReason(QStringLiteral("x"));
    data->clearUnsyncableCount();
    data->incrementUnsyncableCount();
    data->setPropertiesAndMetadata({{WithProperties::CLOUD_ID, QStringLiteral("id")}}, QDateTime::currentDateTimeUtc(),
        true, QDateTime::currentDateTimeUtc());
    // Compared as an ordered list: exactly one message for each call, in call order.
    EXPECT_EQ(catcher.problems(),
        QStringList({QStringLiteral("Not allowed to set unsyncable reason on cached data objects."),
            QStringLiteral("Not allowed to clear unsyncable count on cached data objects."),
            QStringLiteral("Not allowed to increment unsyncable count on cached data objects."),
            QStringLiteral("Not allowed to change these properties on cached data objects.")}));
    EXPECT_EQ(data->getUnsyncableCount(), 0);
    // The refused call passed true, a property and two dates; none of them may have reached the
    // object.
    EXPECT_FALSE(data->isRemoved());
    EXPECT_TRUE(data->getProperties().isEmpty());
    EXPECT_FALSE(data->getCreatedOn().isValid());
}
