// The series that version-1 lap records carry, joined in one LapSeriesJoin across laps and read in
// pieces: samples out of order and at repeated times past the point where the join puts them in
// order, the next lap joining the series as it then is, and one write of the series when stored.

#include "TestSupport.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/LapSeriesJoin.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteRun.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace lap_series_join_test {

constexpr qint64 MS = TD_ONE_MSECOND;

// The series block of a version-1 lap record: one series of channel 70.
QByteArray block(QVector<Measurement> const& samples)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(1) << qint32(70) << quint32(samples.size());
    for (Measurement const& sample : samples)
        stream << sample.time << sample.value;
    return bytes;
}

class LapSeriesJoinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        run = store->newRun();
        channel = JyxReference<SqliteChannel>(store->newChannel());
        channel->setType(Channel::TYPE_OTHER);
        package.addExportable(70, JyxReference<JyxExportableObject>(channel), ExportablePackage::CHANNEL);
    }
    void TearDown() override
    {
        run.clear();
        channel.clear();
        package = ExportablePackage();
        store->close();
        store.clear();
    }

    void join(LapSeriesJoin& series, QByteArray const& bytes, qint64 lapStart)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        JyxDataStream stream(&buffer);
        EXPECT_TRUE(series.readRecordSeries(stream, package, run, lapStart));
        EXPECT_TRUE(stream.atEnd());
    }
    qlonglong changes()
    {
        SqliteStore::Query query = store->exec(QStringLiteral("SELECT total_changes()"));
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    JyxReference<SqliteStore> store;
    JyxReference<::Run> run;
    JyxReference<SqliteChannel> channel;
    ExportablePackage package;
};

// A lap of 35 s whose 70,000 samples give each millisecond of its first 35 s twice (values i and
// i + 35,000, the least kept), the second half going back in time: more than the join reads
// before it puts a series in order. The next lap, starting at 35 s, joins at the series' last
// sample (34.999 s, less than a second before), its first sample meeting that sample's time.
TEST_F(LapSeriesJoinTest, PiecesOutOfOrderAndRepeatedTimesJoinAsAStoredSeriesKeepsThem)
{
    constexpr int HALF = 35000;
    QVector<Measurement> first;
    for (int i = 0; i < 2 * HALF; ++i)
        first.append(Measurement((i % HALF) * MS, double(i)));
    LapSeriesJoin series;
    join(series, block(first), 0);
    // The series' row is made; the samples wait in the join.
    qlonglong const joined = changes();
    join(series, block({{0, -5.0}, {MS, 6.0}}), HALF * MS);
    EXPECT_EQ(changes(), joined) << "a lap's samples were written before store()";
    series.store();

    QVector<Measurement> expected;
    for (int i = 0; i < HALF; ++i)
        expected.append(Measurement(i * MS, double(i)));
    expected.last().value = -5.0;
    expected.append(Measurement(HALF * MS, 6.0));
    JyxReference<Data> const data = run->getData(JyxReference<Channel>(channel), false);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getRawValues(), expected);
    // The series' row, written once (with what the schema's triggers write with it).
    qlonglong const written = changes() - joined;
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 2);
}

} // namespace lap_series_join_test
