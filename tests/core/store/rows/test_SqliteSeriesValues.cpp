// What a run of a store file reads between its samples: the values a cursor shows at points
// between samples are the same right after the import and once the store is opened again, and a
// channel that an older store kept without a method (NULL, read as the marks method) reads the
// same at a point as one without a method.

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/storage/memory/MemoryRun.h"
#include "model/values/Data.h"
#include "model/views/DataDataView.h"
#include "store/engine/SqliteStore.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

qint64 const S = TD_ONE_SECOND;

Channel::Type const TYPES[]
    = {Channel::TYPE_RPM, Channel::TYPE_GEAR, Channel::TYPE_NUMBER_OF_SATELLITES, Channel::TYPE_LATITUDE};

// Points between the 10 Hz samples (and one on a sample), in nanoseconds.
QVector<qint64> const POINTS{94 * S / 1000, 1234 * S / 1000, 2 * S, 2050 * S / 1000, 3550 * S / 1000};

// A parsed run in a scratch store: channels set up as the catalogue says (no method but for
// Latitude), sampled at 10 Hz for 5 s.
JyxReference<Run> parsedRun(JyxReference<MemoryStore> const& scratch)
{
    JyxReference<Run> const run(new MemoryRun(&*scratch, 1));
    for (Channel::Type type : TYPES) {
        JyxReference<Channel> const channel = scratch->newChannel();
        channel->setDisplayName(Channel::getDisplayNameByType(type, false));
        channel->setType(type);
        channel->setUnit(Channel::getUnitByType(type));
        channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
        QVector<Measurement> samples;
        for (int i = 0; i <= 50; ++i) {
            double const t = i / 10.0;
            double value = 0;
            switch (type) {
            case Channel::TYPE_RPM:
                value = i == 0 ? 10289 : i == 1 ? 10328 : std::round(9000 + 900 * std::sin(t));
                break;
            case Channel::TYPE_GEAR:
                value = 1 + i / 12;
                break;
            case Channel::TYPE_NUMBER_OF_SATELLITES:
                value = 11 + i % 2;
                break;
            default:
                value = 47.1 + 0.0001 * t * t;
                break;
            }
            samples.append(Measurement(qint64(i) * S / 10, value));
        }
        run->newData(channel, false)->setRawValues(samples);
    }
    return run;
}

// The values of every channel at the points, read one by one (as the cursor does) and as the cells
// of a row of xs (as a plot does), by channel type.
QMap<int, QVector<double>> readings(JyxReference<Store> const& store)
{
    QMap<int, QVector<double>> result;
    RunList const runs = store->getRuns();
    EXPECT_EQ(runs.size(), 1);
    if (runs.isEmpty())
        return result;
    for (JyxReference<Channel> const& channel : runs.first()->getChannelsWithData()) {
        JyxReference<Data> const data = runs.first()->getData(channel, false);
        QVector<double>& values = result[channel->getType()];
        QVector<double> xs;
        for (qint64 t : POINTS) {
            values.append(data->getValue(t, t));
            xs.append(double(t) / double(S));
        }
        values += JyxReference<DataView>(new DataDataView(data))->getValues(xs);
    }
    return result;
}

} // namespace

TEST(SqliteSeriesValues, PointsBetweenSamplesReadTheSameAfterTheStoreIsOpenedAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const fileName = QDir(folder.path()).filePath(QStringLiteral("user.jyxdb"));
    JyxReference<MemoryStore> const scratch(new MemoryStore);

    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, true);
    ASSERT_TRUE(store->importRun(
        parsedRun(scratch), JyxReference<TrackLayout>::null, JyxReference<Vehicle>::null, JyxReference<Driver>::null));
    QMap<int, QVector<double>> const shown = readings(JyxReference<Store>(store));
    ASSERT_EQ(shown.size(), 4);
    // 0.94 of the way from 10,289 to 10,328 rpm; a gear and a satellite count hold their sample.
    EXPECT_NEAR(shown.value(Channel::TYPE_RPM).at(0), 10289 + 0.94 * 39, 1e-9);
    EXPECT_EQ(shown.value(Channel::TYPE_GEAR).at(4), 3); // 3.55 s: 3 up to 3.5 s, 4 from 3.6 s
    EXPECT_EQ(shown.value(Channel::TYPE_NUMBER_OF_SATELLITES).at(1), 11); // 1.234 s: 11 at 1.2 s, 12 at 1.3 s
    EXPECT_EQ(shown.value(Channel::TYPE_NUMBER_OF_SATELLITES).at(3), 11); // 2.05 s: 11 at 2.0 s, 12 at 2.1 s
    store->close();
    store.clear();

    store = SqliteStore::getStore(fileName, nullptr, true);
    EXPECT_EQ(readings(JyxReference<Store>(store)), shown);
    // A store written before channels without a method were stored so: NULL, read as marks.
    QSqlQuery(store->getConnection())
        .exec(QStringLiteral("UPDATE channels SET interpolationMethod = NULL WHERE type = %1").arg(Channel::TYPE_RPM));
    store->close();
    store.clear();

    store = SqliteStore::getStore(fileName, nullptr, true);
    QMap<int, QVector<double>> const older = readings(JyxReference<Store>(store));
    EXPECT_EQ(store->getChannelByType(Channel::TYPE_RPM)->getInterpolationMethod(), InterpolationMethod::s_marksMethod);
    EXPECT_EQ(
        older.value(Channel::TYPE_RPM).mid(0, POINTS.size()), shown.value(Channel::TYPE_RPM).mid(0, POINTS.size()));
    store->close();
    store.clear();
}
