// The channel data row: the process-wide bound of loaded series, write-through of whole series,
// the add brackets (also when the last handle goes inside one), removal and the reaction to the
// removal of the run or the channel, the cloud metadata write, and the store's data queries.

#include "TestSupport.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"
#include "model/views/DataDataView.h"
#include "support_StoreFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The sanitizer runtime's count of live allocations (its allocator is not the C library's).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace pellwick::test;

namespace {

struct DataRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // 1 for the update stamp, 0 for a null value, -1 for anything else.
    QList<int> kinds() const
    {
        QList<int> result;
        for (QVariant const& value : values) {
            if (!value.isValid())
                result.append(0);
            else if (value.userType() == QMetaType::Int && value.toInt() == Syncable::SYNC_UPDATED_ON)
                result.append(1);
            else
                result.append(-1);
        }
        return result;
    }
};

// The bytes the program holds allocated now (the sanitizer's allocator counts its own).
qint64 allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

QVector<Measurement> dataSeries(std::initializer_list<std::pair<double, double>> samples)
{
    QVector<Measurement> result;
    for (auto const& sample : samples)
        result.append(Measurement(qint64(sample.first * TD_ONE_SECOND), sample.second));
    return result;
}

class SqliteDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SqliteData::s_dataWithValues.isEmpty());
        store = SqliteStore::getStore(true);
        run = JyxReference<SqliteRun>(store->newRun());
        channel = JyxReference<SqliteChannel>(store->newChannel());
    }
    void TearDown() override
    {
        run.clear();
        channel.clear();
        store->close();
        store.clear();
        EXPECT_TRUE(SqliteData::s_dataWithValues.isEmpty());
        SqliteData::s_maxBytesWithValues = DEFAULT_BUDGET;
    }

    static qint64 const DEFAULT_BUDGET;

    JyxReference<SqliteData> newData(JyxReference<SqliteStore> const& in, JyxReference<SqliteRun> const& owner,
        JyxReference<SqliteChannel> const& of)
    {
        return in->newDataObject(owner, of, false);
    }
    JyxReference<SqliteData> newData() { return newData(store, run, channel); }
    // A second object for the same row, with nothing loaded.
    JyxReference<SqliteData> freshObject(int id) { return JyxReference<SqliteData>(new SqliteData(store, id)); }
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    QVector<Measurement> stored(int id)
    {
        return SqliteStore::parseMeasurements(value(QStringLiteral("SELECT data FROM data WHERE id = %1").arg(id)));
    }
    void storeBehindItsBack(int id, QVector<Measurement> const& values)
    {
        SqliteStore::Query query = store->makeQuery(QStringLiteral("UPDATE data SET data = :data WHERE id = :id"));
        query.bindValue(QStringLiteral(":data"), SqliteStore::formatMeasurements(values));
        query.bindValue(QStringLiteral(":id"), id);
        query.exec();
    }

    JyxReference<SqliteStore> store;
    JyxReference<SqliteRun> run;
    JyxReference<SqliteChannel> channel;
};

qint64 const SqliteDataTest::DEFAULT_BUDGET = SqliteData::s_maxBytesWithValues;

TEST_F(SqliteDataTest, LoadedValuesAreBoundedAcrossStores)
{
    // Without a byte budget the queue keeps MAX_ROWS_WITH_VALUES entries.
    SqliteData::s_maxBytesWithValues = 0;
    // 40 rows in this store and 26 in a second one: one queue for both.
    JyxReference<SqliteStore> other = SqliteStore::getStore(true);
    JyxReference<SqliteRun> const otherRun(other->newRun());
    JyxReference<SqliteChannel> const otherChannel(other->newChannel());
    QList<JyxReference<SqliteData>> rows;
    for (int i = 0; i < 66; ++i) {
        JyxReference<SqliteData> const data = i < 40 ? newData() : newData(other, otherRun, otherChannel);
        data->setRawValues(dataSeries({{1.0, double(i)}}));
        data->forgetValues();
        rows.append(data);
    }
    ASSERT_TRUE(SqliteData::s_dataWithValues.isEmpty());

    // The first row loaded has metadata and a measurement waiting in an open bracket.
    JyxReference<SqliteData> const first = rows.first();
    EXPECT_FALSE(first->isEmpty());
    EXPECT_EQ(first->getRawValues(), dataSeries({{1.0, 0.0}}));
    first->beginAddingMeasurements();
    first->addMeasurement(Measurement(2 * TD_ONE_SECOND, 7.0));

    for (JyxReference<SqliteData> const& data : rows.mid(1))
        data->getRawValues();
    EXPECT_EQ(SqliteData::s_dataWithValues.size(), SqliteData::MAX_ROWS_WITH_VALUES);
    EXPECT_FALSE(SqliteData::s_dataWithValues.contains(first.data()));
    EXPECT_FALSE(first->areValuesLoaded());
    EXPECT_TRUE(rows[1]->areValuesLoaded());
    EXPECT_TRUE(rows.last()->areValuesLoaded());

    // Eviction kept the metadata and the waiting measurement; the blob is read again.
    EXPECT_TRUE(first->isDataLoaded());
    EXPECT_FALSE(first->isEmpty());
    storeBehindItsBack(first->getId(), dataSeries({{1.0, 100.0}}));
    first->finishAddingMeasurements();
    EXPECT_EQ(stored(first->getId()), dataSeries({{1.0, 100.0}, {2.0, 7.0}}));
    EXPECT_EQ(SqliteData::s_dataWithValues.size(), SqliteData::MAX_ROWS_WITH_VALUES);
    EXPECT_FALSE(rows[1]->areValuesLoaded());

    // A second load of a loaded row costs nothing and does not move it.
    EXPECT_EQ(rows.last()->getRawValues(), dataSeries({{1.0, 65.0}}));
    EXPECT_EQ(SqliteData::s_dataWithValues.last(), first.data());

    rows.clear();
    other->close();
}

TEST_F(SqliteDataTest, ByteBudgetKeepsMoreThanTheLastSeriesThatFit)
{
    // 16 bytes a sample: each series weighs 10 samples, 160 bytes.
    QList<JyxReference<SqliteData>> rows;
    for (int i = 0; i < 100; ++i) {
        JyxReference<SqliteData> const data = newData(store, run, channel);
        QVector<Measurement> samples;
        for (int s = 0; s < 10; ++s)
            samples.append(Measurement(qint64(s + 1) * TD_ONE_SECOND, double(i)));
        data->setRawValues(samples);
        data->forgetValues();
        rows.append(data);
    }
    auto loadedCount = [&rows] {
        int loaded = 0;
        for (JyxReference<SqliteData> const& data : rows)
            loaded += data->areValuesLoaded() ? 1 : 0;
        return loaded;
    };
    auto readAll = [&rows] {
        for (JyxReference<SqliteData> const& data : rows)
            data->getRawValues();
    };

    // Within the default budget every series stays: a second pass reads nothing again.
    readAll();
    EXPECT_EQ(loadedCount(), 100);
    EXPECT_EQ(SqliteData::bytesWithValues(), 100 * 160);

    // A budget of 80 series keeps the last 80.
    for (JyxReference<SqliteData> const& data : rows)
        data->forgetValues();
    SqliteData::s_maxBytesWithValues = 80 * 160;
    readAll();
    EXPECT_EQ(loadedCount(), 80);
    EXPECT_FALSE(rows[19]->areValuesLoaded());
    EXPECT_TRUE(rows[20]->areValuesLoaded());
    EXPECT_LE(SqliteData::bytesWithValues(), SqliteData::s_maxBytesWithValues);

    // A budget below 65 series still keeps 65.
    SqliteData::s_maxBytesWithValues = 160;
    rows[0]->getRawValues();
    EXPECT_EQ(loadedCount(), SqliteData::MAX_ROWS_WITH_VALUES);
    EXPECT_TRUE(rows[0]->areValuesLoaded());
    rows.clear();
}

TEST_F(SqliteDataTest, EmptySeriesIsReadAgainOnEveryUse)
{
    JyxReference<SqliteData> const data = newData();
    EXPECT_TRUE(data->getRawValues().isEmpty());
    EXPECT_TRUE(data->getRawValues().isEmpty());
    EXPECT_EQ(SqliteData::s_dataWithValues.count(data.data()), 2);

    storeBehindItsBack(data->getId(), dataSeries({{1.0, 2.0}}));
    EXPECT_EQ(data->getRawValues(), dataSeries({{1.0, 2.0}}));
    EXPECT_EQ(SqliteData::s_dataWithValues.count(data.data()), 3);

    data->forgetValues();
    EXPECT_FALSE(SqliteData::s_dataWithValues.contains(data.data()));
}

// A series blob from its byte layout: magic, version and count (big-endian int32), then the
// samples as they lie in memory.
QByteArray seriesBlob(qint32 version, qint32 count, QVector<Measurement> const& samples)
{
    QByteArray blob;
    for (qint32 field : {qint32(0x5A783458), version, count}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            blob.append(char((quint32(field) >> shift) & 0xFF));
    }
    blob.append(reinterpret_cast<char const*>(samples.constData()), samples.size() * int(sizeof(Measurement)));
    return blob;
}

// The end and the count of a stored series are read without loading it, where its header can
// be trusted.
TEST_F(SqliteDataTest, EndOfAStoredSeriesIsReadWithoutLoadingIt)
{
    QVector<Measurement> const three = dataSeries({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}});
    struct Case
    {
        char const* name;
        QVariant blob;
        qint64 end;
        bool readWhole;
        QVector<qint64> lastTwo;
        int count;
    };
    Case const cases[] = {
        {"written version", seriesBlob(4, 3, three), 3 * TD_ONE_SECOND, false, {2 * TD_ONE_SECOND, 3 * TD_ONE_SECOND},
            3},
        {"one sample", seriesBlob(4, 1, three.mid(0, 1)), TD_ONE_SECOND, false, {TD_ONE_SECOND}, 1},
        {"empty series", seriesBlob(4, 0, {}), 0, false, {}, 0},
        {"no series yet", QVariant(QVariant::ByteArray), 0, true, {}, 0},
        // The count holds: the bytes past it are not samples.
        {"bytes past the count", seriesBlob(4, 2, three), 2 * TD_ONE_SECOND, true, {TD_ONE_SECOND, 2 * TD_ONE_SECOND},
            2},
        // An older version drops a sample whose time equals the one before.
        {"version 3", seriesBlob(3, 4, three + dataSeries({{3.0, 9.0}})), 3 * TD_ONE_SECOND, true,
            {2 * TD_ONE_SECOND, 3 * TD_ONE_SECOND}, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JyxReference<SqliteData> const data = newData();
        SqliteStore::Query query = store->makeQuery(QStringLiteral("UPDATE data SET data = :data WHERE id = :id"));
        query.bindValue(QStringLiteral(":data"), c.blob);
        query.bindValue(QStringLiteral(":id"), data->getId());
        ASSERT_TRUE(query.exec());
        JyxReference<SqliteData> const counted = freshObject(data->getId());
        EXPECT_EQ(counted->count(), c.count);
        if (!c.readWhole) {
            EXPECT_FALSE(counted->areValuesLoaded());
        }
        counted->forgetValues();
        JyxReference<SqliteData> const fresh = freshObject(data->getId());
        EXPECT_EQ(fresh->getEnd(), c.end);
        EXPECT_EQ(fresh->getLastTimes(2), c.lastTwo);
        if (!c.readWhole) {
            EXPECT_FALSE(fresh->areValuesLoaded());
        }
        EXPECT_EQ(fresh->getEnd(), c.end);
        fresh->forgetValues();
        data->forgetValues();
    }

    // Loaded values and measurements waiting to be stored count as they are.
    JyxReference<SqliteData> const data = newData();
    data->setRawValues(three);
    storeBehindItsBack(data->getId(), dataSeries({{7.0, 7.0}}));
    (void)data->getRawValues();
    EXPECT_EQ(data->getEnd(), 3 * TD_ONE_SECOND);
    data->beginAddingMeasurements();
    data->addMeasurement(Measurement(5 * TD_ONE_SECOND, 5.0));
    EXPECT_EQ(data->getEnd(), 5 * TD_ONE_SECOND);
    EXPECT_EQ(data->getLastTimes(2), (QVector<qint64>{3 * TD_ONE_SECOND, 5 * TD_ONE_SECOND}));
    EXPECT_EQ(data->count(), 4);
    data->finishAddingMeasurements();
    data->forgetValues();
}

// The end of a long stored series is read where it lies: SQLite fetches the pages of the header
// and of the last samples, and never holds the series (here 4 MiB) in its memory, as it does for
// an SQL expression over the blob. SQLite counts the memory it takes itself.
TEST_F(SqliteDataTest, EndOfALongSeriesIsReadWithoutSQLiteHoldingTheSeries)
{
    using Status = int (*)(int, qint64*, qint64*, int);
    auto const status = reinterpret_cast<Status>(SqliteStore::sqliteFunction("sqlite3_status64"));
    ASSERT_TRUE(status);
    int const memoryUsed = 0; // SQLITE_STATUS_MEMORY_USED
    QVector<Measurement> series(1 << 18);
    for (int i = 0; i < series.size(); ++i)
        series[i] = Measurement(qint64(i) * 10 * TD_ONE_MSECOND + 7, double(i));
    JyxReference<SqliteData> const data = newData();
    data->setRawValues(series);
    data->forgetValues();
    JyxReference<SqliteData> const fresh = freshObject(data->getId());

    qint64 before = 0;
    qint64 peak = 0;
    ASSERT_EQ(status(memoryUsed, &before, &peak, 1), 0); // the peak starts again from here
    ASSERT_GT(before, 0) << "SQLite keeps no count of its memory";
    EXPECT_EQ(fresh->getEnd(), series.last().time);
    EXPECT_EQ(fresh->getLastTimes(2), (QVector<qint64>{series.at(series.size() - 2).time, series.last().time}));
    qint64 after = 0;
    ASSERT_EQ(status(memoryUsed, &after, &peak, 0), 0);
    EXPECT_LT(peak - before, qint64(256) * 1024) << "SQLite held " << (peak - before) << " bytes more";
    EXPECT_FALSE(fresh->areValuesLoaded());
}

// A long series is read a piece at a time straight into its values: SQLite never holds it whole
// beside them, and the reader is told after each piece; one that stops the read (a cancel) leaves
// nothing loaded.
TEST_F(SqliteDataTest, ALongSeriesIsLoadedInPiecesWithoutSQLiteHoldingIt)
{
    using Status = int (*)(int, qint64*, qint64*, int);
    auto const status = reinterpret_cast<Status>(SqliteStore::sqliteFunction("sqlite3_status64"));
    ASSERT_TRUE(status);
    int const memoryUsed = 0; // SQLITE_STATUS_MEMORY_USED
    QVector<Measurement> series(2 * SqliteData::PIECE_SAMPLES + 1000);
    for (int i = 0; i < series.size(); ++i)
        series[i] = Measurement(qint64(i) * TD_ONE_MSECOND + 3, double(i % 977));
    JyxReference<SqliteData> const data = newData();
    data->setRawValues(series);
    data->forgetValues();

    struct Stop
    {
    };
    JyxReference<SqliteData> const stopped = freshObject(data->getId());
    EXPECT_THROW(stopped->loadValues([](double share) {
        if (share > 0.5)
            throw Stop();
    }),
        Stop);
    EXPECT_FALSE(stopped->areValuesLoaded());

    JyxReference<SqliteData> const fresh = freshObject(data->getId());
    QList<double> told;
    qint64 before = 0;
    qint64 peak = 0;
    ASSERT_EQ(status(memoryUsed, &before, &peak, 1), 0); // the peak starts again from here
    fresh->loadValues([&told](double share) { told.append(share); });
    qint64 after = 0;
    ASSERT_EQ(status(memoryUsed, &after, &peak, 0), 0);
    EXPECT_LT(peak - before, qint64(256) * 1024) << "SQLite held " << (peak - before) << " bytes more";
    EXPECT_TRUE(fresh->areValuesLoaded());
    EXPECT_EQ(told.size(), 3);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.value(2), 1.0);
    EXPECT_TRUE(fresh->getRawValues() == series);
    // Read whole when asked without a progress.
    EXPECT_TRUE(stopped->getRawValues() == series);
}

// The database's write of a series runs where the caller's runner runs it (another thread, while
// the caller reports progress).
TEST_F(SqliteDataTest, ASeriesIsWrittenWhereTheRunnerRunsIt)
{
    QVector<Measurement> const series = dataSeries({{0.0, 1.0}, {0.1, 2.0}, {0.2, 4.0}});
    QByteArray encoded(SqliteData::MEASUREMENTS_HEADER_BYTES + series.size() * int(sizeof(Measurement)), '\0');
    std::memcpy(encoded.data() + SqliteData::MEASUREMENTS_HEADER_BYTES, series.constData(),
        std::size_t(series.size()) * sizeof(Measurement));
    JyxReference<SqliteData> const data = newData();
    int runs = 0;
    data->setEncodedValues(encoded, series.size(), nullptr, QDateTime::currentDateTime(),
        [&runs](std::function<void()> const& write, std::function<void()> const&) {
            ++runs;
            std::thread elsewhere(write);
            elsewhere.join();
        });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(stored(data->getId()), series);
    EXPECT_EQ(data->getRawValues(), series);
}

// A write of a series that fails logs the statement and its placeholders, never the series (a
// long one would be logged as hundreds of MB of text).
TEST_F(SqliteDataTest, AFailedSeriesWriteLogsNoSeries)
{
    JyxReference<SqliteData> const data = newData();
    QVector<Measurement> series;
    for (int i = 0; i < 64; ++i)
        series.append(Measurement(qint64(i) * TD_ONE_SECOND, 1000.0 + i));
    int const limit = store->lengthLimit(256);
    MessageCatcher caught;
    EXPECT_THROW(data->setRawValues(series), StoreException);
    store->lengthLimit(limit);
    ASSERT_FALSE(caught.problems().isEmpty());
    for (CaughtMessage const& message : caught.messages()) {
        EXPECT_FALSE(message.text.contains(QLatin1String("Bound values"))) << message.text.left(200).toStdString();
        EXPECT_LT(message.text.size(), 400) << message.text.left(200).toStdString();
    }
    EXPECT_TRUE(data->isEmpty());
}

// Holds the statement that updates a data row in an SQL function of a trigger, after its row is
// written, until the test lets it go on: the test can act while the statement runs.
class HeldWrite
{
public:
    explicit HeldWrite(SqliteStore& store)
    {
        using Context = void;
        using Function = void (*)(Context*, int, void**);
        using CreateFunction = int (*)(void*, char const*, int, int, void*, Function, Function, void (*)(Context*),
            void (*)(void*));
        using UserData = void* (*)(Context*);
        static auto const create = reinterpret_cast<CreateFunction>(SqliteStore::sqliteFunction("sqlite3_create_function_v2"));
        static auto const userData = reinterpret_cast<UserData>(SqliteStore::sqliteFunction("sqlite3_user_data"));
        Function const hold = [](Context* context, int, void**) {
            auto* const self = static_cast<HeldWrite*>(userData(context));
            std::unique_lock<std::mutex> lock(self->m_mutex);
            self->m_held = true;
            self->m_changed.notify_all();
            self->m_changed.wait(lock, [self] { return self->m_released; });
        };
        // SQLITE_UTF8 is 1.
        EXPECT_EQ(create(SqliteStore::sqliteHandle(store.getConnection()), "hold_write", 0, 1, this, hold, nullptr,
                      nullptr, nullptr),
            0);
        store.exec(QStringLiteral("CREATE TEMP TRIGGER held AFTER UPDATE OF data ON main.data BEGIN SELECT hold_write(); END"));
    }
    // Waits until the statement is held.
    void waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> const lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// A stop asked while the write of a series runs on another thread stops it: the statement fails
// and stores nothing, the runner's own exception (a cancel) reaches the caller, no error is
// logged, and the store's next statements run. A stop that comes once the statement has ended
// stops nothing later, nor does one asked while another statement of the connection is unfinished.
TEST_F(SqliteDataTest, AStopStopsTheSeriesWriteItRunsInto)
{
    struct Cancelled
    {
    };
    QVector<Measurement> const series = dataSeries({{0.0, 1.0}, {0.1, 2.0}, {0.2, 4.0}});
    auto const encode = [&series] {
        QByteArray encoded(SqliteData::MEASUREMENTS_HEADER_BYTES + series.size() * int(sizeof(Measurement)), '\0');
        std::memcpy(encoded.data() + SqliteData::MEASUREMENTS_HEADER_BYTES, series.constData(),
            std::size_t(series.size()) * sizeof(Measurement));
        return encoded;
    };
    enum class When { WhileHeld, AfterTheEnd, WithAnUnfinishedRead };
    struct Case
    {
        char const* name;
        When when;
        bool stored;
    };
    Case const cases[] = {
        {"while the write runs", When::WhileHeld, false},
        {"after the write ended", When::AfterTheEnd, true},
        {"while a read is unfinished", When::WithAnUnfinishedRead, true},
    };
    for (Case const& c : cases) {
        JyxReference<SqliteData> const data = newData();
        std::unique_ptr<HeldWrite> held;
        if (c.when != When::AfterTheEnd)
            held = std::make_unique<HeldWrite>(*store);
        // A read of two rows of which one is read.
        SqliteStore::Query unfinished = store->makeQuery(QStringLiteral("SELECT id FROM data"));
        if (c.when == When::WithAnUnfinishedRead) {
            unfinished.exec();
            ASSERT_TRUE(unfinished.next());
        }
        bool writeFailed = false;
        QByteArray encoded = encode();
        EXPECT_THROW(data->setEncodedValues(encoded, series.size(), nullptr, QDateTime::currentDateTime(),
                         [&](std::function<void()> const& write, std::function<void()> const& stop) {
                             std::thread elsewhere([&] {
                                 try {
                                     if (c.when == When::AfterTheEnd) {
                                         write();
                                         // Ended, not yet told: the stop comes now.
                                         stop();
                                     } else {
                                         write();
                                     }
                                 } catch (StoreException const&) {
                                     writeFailed = true;
                                 }
                             });
                             if (held) {
                                 held->waitUntilHeld();
                                 stop();
                                 held->release();
                             }
                             elsewhere.join();
                             throw Cancelled();
                         }),
            Cancelled)
            << c.name;
        unfinished.finish();
        held.reset();
        store->exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.held"));
        EXPECT_EQ(writeFailed, !c.stored) << c.name;
        EXPECT_EQ(stored(data->getId()), c.stored ? series : QVector<Measurement>()) << c.name;
        // The row reads what the store holds.
        EXPECT_EQ(data->isEmpty(), !c.stored) << c.name;
        // The store goes on.
        data->setRawValues(dataSeries({{5.0, 5.0}}));
        EXPECT_EQ(stored(data->getId()), dataSeries({{5.0, 5.0}})) << c.name;
    }
}

TEST_F(SqliteDataTest, WorkThatReadsSeriesOnceLeavesOnlyWhatWasLoadedBefore)
{
    JyxReference<SqliteData> const before = newData();
    before->setRawValues(dataSeries({{1.0, 1.0}}));
    JyxReference<SqliteData> const read = newData(store, run, JyxReference<SqliteChannel>(store->newChannel()));
    read->setRawValues(dataSeries({{1.0, 2.0}, {2.0, 2.0}}));
    JyxReference<SqliteData> const written = newData(store, run, JyxReference<SqliteChannel>(store->newChannel()));
    read->forgetValues();
    ASSERT_TRUE(before->areValuesLoaded());
    {
        LoadedSeriesRelease const release;
        EXPECT_EQ(read->getRawValues().size(), 2);
        written->setRawValues(dataSeries({{3.0, 3.0}}));
        EXPECT_TRUE(read->areValuesLoaded());
        EXPECT_TRUE(written->areValuesLoaded());
    }
    EXPECT_TRUE(before->areValuesLoaded());
    EXPECT_FALSE(read->areValuesLoaded());
    EXPECT_FALSE(written->areValuesLoaded());
    EXPECT_EQ(SqliteData::bytesWithValues(), qint64(sizeof(Measurement)));
    // Dropped, not lost: read again when asked for.
    EXPECT_EQ(written->getRawValues(), dataSeries({{3.0, 3.0}}));
    before->forgetValues();
    written->forgetValues();
}

TEST_F(SqliteDataTest, SetRawValuesSortsDropsEqualTimesAndSkipsAnEqualSeries)
{
    JyxReference<SqliteData> const data = newData();
    EXPECT_TRUE(data->isEmpty());
    DataRecorder recorder;
    data->addMonitor(&recorder);
    int const id = data->getId();
    QVector<Measurement> const unsorted = dataSeries({{2.0, 5.0}, {1.0, 3.0}, {2.0, 4.0}});
    QVector<Measurement> const sorted = dataSeries({{1.0, 3.0}, {2.0, 4.0}});
    QVector<Measurement> const sentinel = dataSeries({{9.0, 9.0}});

    struct Step
    {
        char const* what;
        QVector<Measurement> input;
        bool writes;
        QVector<Measurement> result;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    QVector<Measurement> const withNaN{Measurement(TD_ONE_SECOND, nan)};
    Step const steps[] = {
        {"unsorted input", unsorted, true, sorted},
        {"the same sorted series", sorted, false, sorted},
        {"the unsorted input again", unsorted, true, sorted},
        {"a NaN value", withNaN, true, {}},
        {"the NaN series again (never equal)", withNaN, true, {}},
        {"an empty series", {}, true, {}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        // Any write replaces the sentinel; a skipped write leaves it.
        storeBehindItsBack(id, sentinel);
        recorder.values.clear();
        data->setRawValues(step.input);
        if (step.writes) {
            EXPECT_EQ(recorder.kinds(), QList<int>({1, 0}));
            if (!step.result.isEmpty()) {
                EXPECT_EQ(stored(id), step.result);
            }
        } else {
            EXPECT_TRUE(recorder.values.isEmpty());
            EXPECT_EQ(stored(id), sentinel);
        }
    }
    // The empty series is stored in the current empty encoding and counts as empty.
    EXPECT_EQ(value(QStringLiteral("SELECT data FROM data WHERE id = %1").arg(id)).toByteArray(),
        SqliteData::emptyValues().toByteArray());
    EXPECT_TRUE(data->isEmpty());
    EXPECT_TRUE(freshObject(id)->isEmpty());
    data->removeMonitor(&recorder);
}

// A series that loses most of its samples to repeated times stays loaded without the room they
// took: the bound of loaded values counts samples, so that room would be held unseen.
TEST_F(SqliteDataTest, ASortedSeriesKeepsNoRoomOfItsRepeatedTimes)
{
    JyxReference<SqliteData> const data = newData();
    QVector<Measurement> repeated;
    for (int i = 0; i < 100000; ++i)
        repeated.append(Measurement(TD_ONE_SECOND * (i % 3), double(i)));
    data->setRawValues(repeated);
    QVector<Measurement> const loaded = data->getRawValues();
    ASSERT_TRUE(data->areValuesLoaded());
    EXPECT_EQ(loaded,
        (QVector<Measurement>{
            Measurement(0, 0.0), Measurement(TD_ONE_SECOND, 1.0), Measurement(2 * TD_ONE_SECOND, 2.0)}));
    EXPECT_LE(loaded.capacity(), 4);
}

TEST_F(SqliteDataTest, BracketsStoreOnceAtTheOutermostFinish)
{
    JyxReference<SqliteData> const data = newData();
    EXPECT_TRUE(data->isEmpty());
    DataRecorder recorder;
    data->addMonitor(&recorder);

    data->beginAddingMeasurements();
    data->beginAddingMeasurements();
    data->addMeasurement(Measurement(3 * TD_ONE_SECOND, 3.0));
    data->addMeasurement(Measurement(1 * TD_ONE_SECOND, 1.0));
    data->addMeasurement(2 * TD_ONE_SECOND, 2.0);
    data->finishAddingMeasurements();
    EXPECT_TRUE(recorder.values.isEmpty());
    EXPECT_TRUE(value(QStringLiteral("SELECT data FROM data")).isNull());
    EXPECT_FALSE(data->isEmpty());
    EXPECT_EQ(data->getAddDepth(), 1);

    data->finishAddingMeasurements();
    EXPECT_EQ(recorder.kinds(), QList<int>({1, 0, 0}));
    EXPECT_EQ(stored(data->getId()), dataSeries({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}));
    EXPECT_EQ(data->getAddDepth(), 0);

    // A single addition outside a bracket stores at once; reading inside a bracket stores what
    // waits.
    recorder.values.clear();
    data->addMeasurement(Measurement(4 * TD_ONE_SECOND, 4.0));
    EXPECT_EQ(recorder.kinds(), QList<int>({1, 0, 0}));
    data->beginAddingMeasurements();
    data->addMeasurement(Measurement(5 * TD_ONE_SECOND, 5.0));
    EXPECT_EQ(data->getRawValues().size(), 5);
    EXPECT_EQ(stored(data->getId()).size(), 5);
    data->finishAddingMeasurements();
    data->removeMonitor(&recorder);
}

TEST_F(SqliteDataTest, LastHandleGoingInsideABracketStoresTheMeasurements)
{
    int id = 0;
    DataRecorder recorder;
    {
        JyxReference<SqliteData> data = newData();
        id = data->getId();
        data->setRawValues(dataSeries({{1.0, 1.0}}));
        data->forgetValues();
        data->addMonitor(&recorder);
        data->beginAddingMeasurements();
        data->addMeasurement(Measurement(3 * TD_ONE_SECOND, 3.0));
        data->addMeasurement(Measurement(2 * TD_ONE_SECOND, 2.0));
    }
    // The recently-used cache holds the last handle.
    store->clearCache();
    EXPECT_EQ(store->getObjectCache().countEntries(Store::DATA), 0);
    EXPECT_TRUE(recorder.values.isEmpty());
    EXPECT_EQ(stored(id), dataSeries({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}));
    EXPECT_FALSE(value(QStringLiteral("SELECT updatedOn FROM data WHERE id = %1").arg(id)).isNull());
}

TEST_F(SqliteDataTest, FailedStoreOnDestructionIsLoggedNotThrown)
{
    {
        JyxReference<SqliteData> const data = newData();
        data->beginAddingMeasurements();
        data->addMeasurement(Measurement(TD_ONE_SECOND, 1.0));
    }
    store->exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE OF data ON data BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    MessageCatcher catcher;
    store->clearCache();
    EXPECT_EQ(store->getObjectCache().countEntries(Store::DATA), 0);
    QStringList const problems = catcher.problems();
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.last().contains(QStringLiteral("were not stored"))) << problems.join('\n').toStdString();
    EXPECT_TRUE(value(QStringLiteral("SELECT data FROM data")).isNull());
}

TEST_F(SqliteDataTest, SetRemovedSkipsOnlyALoadedEqualFlag)
{
    JyxReference<SqliteData> const data = newData();
    int const id = data->getId();
    DataRecorder recorder;
    data->addMonitor(&recorder);
    data->setRemoved(true);
    EXPECT_EQ(recorder.kinds(), QList<int>({1, 0}));
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data")).toInt(), 1);

    // Loaded and equal: nothing is written (the column changed behind its back stays).
    EXPECT_TRUE(data->isRemoved());
    store->exec(QStringLiteral("UPDATE data SET removed = 0"));
    recorder.values.clear();
    data->setRemoved(true);
    EXPECT_TRUE(recorder.values.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data")).toInt(), 0);

    // Not loaded: always written.
    JyxReference<SqliteData> const fresh = freshObject(id);
    fresh->setRemoved(false);
    store->exec(QStringLiteral("UPDATE data SET removed = 1"));
    freshObject(id)->setRemoved(false);
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data")).toInt(), 0);
    data->removeMonitor(&recorder);
}

TEST_F(SqliteDataTest, RemovalOfRunOrChannelDropsWhatWasLoaded)
{
    struct Case
    {
        char const* what;
        bool byRun;
    };
    for (Case const& c : {Case{"run removed", true}, Case{"channel removed", false}}) {
        SCOPED_TRACE(c.what);
        JyxReference<SqliteRun> const owner(store->newRun());
        JyxReference<SqliteChannel> const of(store->newChannel());
        JyxReference<SqliteData> const data = newData(store, owner, of);
        data->setRawValues(dataSeries({{1.0, 1.0}}));
        EXPECT_FALSE(data->isRemoved());
        EXPECT_TRUE(data->areValuesLoaded());
        DataRecorder recorder;
        data->addMonitor(&recorder);

        // Other changes of the watched rows are ignored.
        owner->callMonitors(QVariant::fromValue(Run::NAME));
        of->callMonitors(QVariant::fromValue(Channel::Fields(1)));
        EXPECT_TRUE(recorder.values.isEmpty());
        EXPECT_TRUE(data->isDataLoaded());

        if (c.byRun) {
            // The removal trigger flags the data row; the run then tells its watchers.
            store->exec(QStringLiteral("UPDATE runs SET removed = 1 WHERE id = %1").arg(owner->getId()));
            owner->callMonitors(QVariant::fromValue(Run::REMOVED));
        } else {
            of->setRemoved(true);
        }
        EXPECT_EQ(recorder.kinds(), QList<int>({0}));
        EXPECT_FALSE(data->isDataLoaded());
        EXPECT_FALSE(data->areValuesLoaded());
        EXPECT_FALSE(SqliteData::s_dataWithValues.contains(data.data()));
        EXPECT_TRUE(data->isRemoved());
        // The channel handle stays; the next reads load again.
        EXPECT_EQ(data->getChannel().data(), static_cast<Channel*>(of.data()));
        EXPECT_EQ(data->getRawValues(), dataSeries({{1.0, 1.0}}));
        data->removeMonitor(&recorder);
    }
}

TEST_F(SqliteDataTest, PropertiesAndMetadataAreWrittenTogetherOrNotAtAll)
{
    JyxReference<SqliteData> const data = newData();
    int const id = data->getId();
    EXPECT_FALSE(data->isRemoved());
    QDateTime const created = QDateTime::fromMSecsSinceEpoch(1500000000000LL);
    QDateTime const updated = QDateTime::fromMSecsSinceEpoch(1600000000000LL);
    QList<QPair<WithProperties::PropertyKey, QString>> const properties{
        {WithProperties::PropertyKey(0), QStringLiteral("cloud-1")},
        {WithProperties::PropertyKey(17), QStringLiteral("42")},
    };
    DataRecorder recorder;
    data->addMonitor(&recorder);
    data->setPropertiesAndMetadata(properties, created, true, updated);
    EXPECT_TRUE(recorder.values.isEmpty());
    EXPECT_TRUE(data->isRemoved());
    EXPECT_EQ(value(QStringLiteral("SELECT createdOn FROM data")).toLongLong(), 1500000000000LL);
    EXPECT_EQ(value(QStringLiteral("SELECT updatedOn FROM data")).toLongLong(), 1600000000000LL);
    EXPECT_EQ(
        value(QStringLiteral("SELECT property FROM dataProperties WHERE key = 17")).toString(), QStringLiteral("42"));
    EXPECT_EQ(value(QStringLiteral("SELECT typeof(property) FROM dataProperties WHERE key = 17")).toString(),
        QStringLiteral("text"));

    // A failing column update takes the properties written before it back with it, and the
    // caller hears of it.
    store->exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE OF createdOn ON data BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    MessageCatcher catcher;
    expectThrows<StoreException>([&] {
        data->setPropertiesAndMetadata({{WithProperties::PropertyKey(20), QStringLiteral("owner")}},
            QDateTime::fromMSecsSinceEpoch(1), false, QDateTime::fromMSecsSinceEpoch(2));
    });
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM dataProperties WHERE key = 20")).isValid());
    EXPECT_EQ(value(QStringLiteral("SELECT createdOn FROM data")).toLongLong(), 1500000000000LL);
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM data WHERE id = %1").arg(id)).toInt(), 1);
    EXPECT_TRUE(data->isRemoved());
    data->removeMonitor(&recorder);
}

// Views read the series through the store's bound: a view that stays alive holds no samples of
// its own, so after twice the budget of series was read through views, the memory held is the
// budget and one series more, not every series read.
TEST_F(SqliteDataTest, ViewsHoldNoSeriesTheStoreDropped)
{
    int const samples = 8192;
    qint64 const seriesBytes = samples * qint64(sizeof(Measurement));
    int const count = 2 * SqliteData::MAX_ROWS_WITH_VALUES;
    SqliteData::s_maxBytesWithValues = SqliteData::MAX_ROWS_WITH_VALUES * seriesBytes;
    QVector<Measurement> series(samples);
    for (int i = 0; i < samples; ++i)
        series[i] = Measurement(i * TD_ONE_MSECOND, std::sin(i * 0.01));
    QList<JyxReference<SqliteData>> rows;
    for (int i = 0; i < count; ++i) {
        rows.append(newData());
        rows.last()->setRawValues(series);
        rows.last()->forgetValues();
    }
    series = QVector<Measurement>();

    qint64 const before = allocatedBytes();
    QList<JyxReference<DataView>> views;
    for (JyxReference<SqliteData> const& row : qAsConst(rows)) {
        views.append(JyxReference<DataView>(new DataDataView(JyxReference<Data>(row))));
        EXPECT_FALSE(std::isnan(views.last()->getMaxY(0.0, 8.0, true)));
        views.last()->getContentRevision();
    }
    qint64 const held = allocatedBytes() - before;
    EXPECT_LE(held, (SqliteData::MAX_ROWS_WITH_VALUES + 1) * seriesBytes + 2 * 1024 * 1024);
    EXPECT_EQ(SqliteData::s_dataWithValues.size(), SqliteData::MAX_ROWS_WITH_VALUES);

    // A view answers again after its series was read anew, and only then.
    double const first = views.first()->getMaxY(0.0, 8.0, true);
    rows.first()->setRawValues(dataSeries({{0.0, 5.0}, {1.0, 6.0}, {10.0, 0.0}}));
    EXPECT_NE(views.first()->getMaxY(0.0, 8.0, true), first);
    EXPECT_EQ(views.first()->getMaxY(0.0, 8.0, true), 6.0);
    views.clear();
    rows.clear();
}

// The row keeps a copy of its properties; a read after the metadata write sees the new values,
// not the copy loaded before.
TEST_F(SqliteDataTest, PropertiesReadAfterTheMetadataWriteAreTheNewOnes)
{
    JyxReference<SqliteData> const data = newData();
    data->setProperty(WithProperties::PropertyKey(0), QStringLiteral("cloud-1"));
    data->setProperty(WithProperties::PropertyKey(20), QStringLiteral("owner-1"));
    ASSERT_EQ(data->getProperties().value(WithProperties::PropertyKey(0)).toString(), QStringLiteral("cloud-1"));

    data->setPropertiesAndMetadata({{WithProperties::PropertyKey(0), QStringLiteral("cloud-2")},
                                       {WithProperties::PropertyKey(17), QStringLiteral("7")}},
        QDateTime::fromMSecsSinceEpoch(1), false, QDateTime::fromMSecsSinceEpoch(2));
    QMap<WithProperties::PropertyKey, QVariant> const read = data->getProperties();
    EXPECT_EQ(read.value(WithProperties::PropertyKey(0)).toString(), QStringLiteral("cloud-2"));
    EXPECT_EQ(read.value(WithProperties::PropertyKey(17)).toString(), QStringLiteral("7"));
    EXPECT_EQ(read.value(WithProperties::PropertyKey(20)).toString(), QStringLiteral("owner-1"));
}

TEST_F(SqliteDataTest, NewRowAndTheStoreQueryOfAChannel)
{
    JyxReference<Data> const data = run->newData(JyxReference<Channel>(channel), true);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isComputed());
    EXPECT_TRUE(data->isEmpty());
    EXPECT_FALSE(value(QStringLiteral("SELECT updatedOn FROM data")).isNull());
    EXPECT_EQ(data->getRun().data(), static_cast<::Run*>(run.data()));
    EXPECT_EQ(data->getChannel().data(), static_cast<Channel*>(channel.data()));
    EXPECT_EQ(static_cast<JyxObject*>(store->getObject<SqliteData>(JyxReference<SqliteData>(data)->getId()).data()),
        static_cast<JyxObject*>(data.data()));

    JyxReference<Data> const removed = run->newData(JyxReference<Channel>(channel), false);
    removed->setRemoved(true);
    JyxReference<SqliteChannel> const otherChannel(store->newChannel());
    run->newData(JyxReference<Channel>(otherChannel), false);

    QList<JyxReference<Data>> const listed = store->getData(JyxReference<Channel>(channel));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().data(), data.data());
    EXPECT_TRUE(store->getData(JyxReference<Channel>(store->newChannel())).isEmpty());
}

TEST_F(SqliteDataTest, MissingRowFailsOnFirstRead)
{
    JyxReference<SqliteData> const data = freshObject(999);
    MessageCatcher catcher;
    EXPECT_EQ(expectThrows<StoreException>([&] { data->isRemoved(); }).getDetail(),
        QStringLiteral("Could not retrieve data with id 999."));
    EXPECT_EQ(expectThrows<StoreException>([&] { data->getRawValues(); }).getDetail(),
        QStringLiteral("Could not retrieve data values with id 999."));
    EXPECT_FALSE(data->isDataLoaded());
    EXPECT_TRUE(SqliteData::s_dataWithValues.isEmpty());
}

} // namespace
