// The lap row: defaults of a new lap, the write-through setters and what they send, split times
// kept in their stored form, tags, comments, colour, the run's removal, and the lap's package
// record (written and read from hand-made bytes, damaged and crafted records included).

#include "QStringPrinter.h"
#include "PipeDevice.h"
#include "TestSupport.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"
#include "support_StoreFixture.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace pellwick::test;

namespace {

qint64 const DAY = 86400LL * TD_ONE_SECOND;

struct LapRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // Lap::Fields numbers; -1 for an empty value.
    QList<int> fields() const
    {
        QList<int> result;
        for (QVariant const& value : values)
            result.append(value.isValid() ? value.toInt() : -1);
        return result;
    }
};

// Big-endian bytes of a record, written by hand.
struct LapBytes
{
    QByteArray data;
    LapBytes& i8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    LapBytes& i32(qint64 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.append(char((quint32(v) >> shift) & 0xff));
        return *this;
    }
    LapBytes& i64(qint64 v)
    {
        for (int shift = 56; shift >= 0; shift -= 8)
            data.append(char((quint64(v) >> shift) & 0xff));
        return *this;
    }
    LapBytes& f64(double v)
    {
        quint64 bits = 0;
        memcpy(&bits, &v, sizeof bits);
        return i64(qint64(bits));
    }
    // A QVariant holding an int: type 2, not null, the value.
    LapBytes& intVariant(qint32 v) { return i32(2).i8(0).i32(v); }
    LapBytes& string(QString const& s)
    {
        i32(s.size() * 2);
        for (QChar c : s)
            i8(c.unicode() >> 8).i8(c.unicode() & 0xff);
        return *this;
    }
    // The fields after the run id, with no splits given as an empty list.
    LapBytes& body(QList<qint64> const& splits, qint32 type, bool full, bool hidden, QStringList const& tags)
    {
        i32(splits.size());
        for (qint64 s : splits)
            i64(s);
        intVariant(type).i8(full ? 1 : 0).i8(hidden ? 1 : 0).i32(tags.size());
        for (QString const& t : tags)
            string(t);
        return *this;
    }
};


// A version-1 record without split times' trouble: one 10 s lap, no tags, then the series.
LapBytes versionOneLap()
{
    LapBytes record;
    record.body({10 * TD_ONE_SECOND}, 0, true, false, {});
    return record;
}

class SqliteLapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        run = JyxReference<SqliteRun>(store->newRun());
    }
    void TearDown() override
    {
        run.clear();
        store->close();
        store.clear();
    }

    JyxReference<SqliteLap> newLap() { return JyxReference<SqliteLap>(run->newLap()); }
    // A second object for the row, with nothing loaded.
    JyxReference<SqliteLap> fresh(int id) { return JyxReference<SqliteLap>(new SqliteLap(store, id)); }
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    // Rows written since the connection opened: unchanged when nothing was written.
    qlonglong changes() { return value(QStringLiteral("SELECT total_changes()")).toLongLong(); }
    int tagRows(int lapId) { return value(QStringLiteral("SELECT COUNT(*) FROM lapTags WHERE lapId = %1").arg(lapId)).toInt(); }
    bool read(JyxReference<SqliteLap> const& lap, QByteArray const& bytes, int version, ExportablePackage package = {})
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        JyxDataStream stream(&buffer);
        bool const result = lap->readFromStream(stream, package, version);
        EXPECT_TRUE(stream.atEnd()) << "bytes left after the record";
        return result;
    }
    // A channel of the type, in the package under the id.
    JyxReference<SqliteChannel> packageChannel(ExportablePackage& package, int id, Channel::Type type)
    {
        JyxReference<SqliteChannel> const channel(store->newChannel());
        channel->setType(type);
        package.addExportable(id, JyxReference<JyxExportableObject>(channel), ExportablePackage::CHANNEL);
        return channel;
    }
    QVector<Measurement> series(JyxReference<SqliteChannel> const& channel)
    {
        JyxReference<Data> const data = run->getData(JyxReference<Channel>(channel), false);
        return data ? data->getRawValues() : QVector<Measurement>();
    }

    JyxReference<SqliteStore> store;
    JyxReference<SqliteRun> run;
};

TEST_F(SqliteLapTest, NewLapReadsTheDefaults)
{
    JyxReference<SqliteLap> const lap = fresh(newLap()->getId());
    EXPECT_FALSE(lap->isDataLoaded());
    EXPECT_FALSE(lap->isRemoved());
    EXPECT_TRUE(lap->isFullLap());
    EXPECT_FALSE(lap->isHidden());
    EXPECT_EQ(lap->getLapType(), Lap::NORMAL_LAP);
    EXPECT_TRUE(lap->getSplitTimes().isEmpty());
    EXPECT_TRUE(lap->getTags().isEmpty());
    EXPECT_FALSE(lap->getColor().isValid());
    EXPECT_EQ(lap->getRun().data(), static_cast<::Run*>(run.data()));
    EXPECT_EQ(lap->getObjectTypeName(), QStringLiteral("lap"));

    MessageCatcher catcher;
    EXPECT_EQ(expectThrows<StoreException>([&] { fresh(999)->isHidden(); }).getDetail(),
        QStringLiteral("Could not retrieve lap with id 999."));
}

struct LapSetterCase
{
    char const* what;
    std::function<void(SqliteLap&)> set;
    char const* column;
    QVariant stored;
    std::function<bool(SqliteLap&)> readsBack;
    int field;
};

QList<LapSetterCase> setterCases()
{
    return {
        {"removed", [](SqliteLap& l) { l.setRemoved(true); }, "removed", 1, [](SqliteLap& l) { return l.isRemoved(); },
            Lap::REMOVED},
        {"full lap", [](SqliteLap& l) { l.setIsFullLap(false); }, "isFullLap", 0,
            [](SqliteLap& l) { return !l.isFullLap(); }, Lap::FULL_LAP},
        {"hidden", [](SqliteLap& l) { l.setHidden(true); }, "isHidden", 1, [](SqliteLap& l) { return l.isHidden(); },
            Lap::HIDDEN},
        {"type", [](SqliteLap& l) { l.setLapType(Lap::OUT_LAP); }, "lapType", 2,
            [](SqliteLap& l) { return l.getLapType() == Lap::OUT_LAP; }, Lap::LAP_TYPE},
        {"split times", [](SqliteLap& l) { l.setSplitTimes({3 * TD_ONE_SECOND, 4 * TD_ONE_SECOND}); }, "length(splitTimes) > 12",
            1, [](SqliteLap& l) { return l.getSplitTimes() == QList<qint64>{3 * TD_ONE_SECOND, 4 * TD_ONE_SECOND}; },
            Lap::SPLIT_TIMES},
    };
}

TEST_F(SqliteLapTest, SettersOnAnUnreadLapWriteAndOnlyRemovalNotifies)
{
    for (LapSetterCase const& c : setterCases()) {
        SCOPED_TRACE(c.what);
        int const id = newLap()->getId();
        JyxReference<SqliteLap> const lap = fresh(id);
        LapRecorder recorder;
        lap->addMonitor(&recorder);
        c.set(*lap);
        EXPECT_FALSE(lap->isDataLoaded());
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM laps WHERE id = %2").arg(QLatin1String(c.column)).arg(id)),
            c.stored);
        EXPECT_EQ(recorder.fields(), c.field == Lap::REMOVED ? QList<int>{Lap::REMOVED} : QList<int>());
        EXPECT_TRUE(c.readsBack(*fresh(id)));
        lap->removeMonitor(&recorder);
    }
}

TEST_F(SqliteLapTest, SettersOnALoadedLapSkipEqualValuesAndSendTheirField)
{
    for (LapSetterCase const& c : setterCases()) {
        SCOPED_TRACE(c.what);
        JyxReference<SqliteLap> const lap = fresh(newLap()->getId());
        lap->isHidden();
        LapRecorder recorder;
        lap->addMonitor(&recorder);
        c.set(*lap);
        ASSERT_EQ(recorder.values.size(), 1);
        EXPECT_EQ(recorder.values.first().userType(), qMetaTypeId<Lap::Fields>());
        EXPECT_EQ(recorder.fields(), QList<int>{c.field});
        EXPECT_TRUE(c.readsBack(*lap));
        // The same value again: nothing written, nothing sent.
        qlonglong const before = changes();
        c.set(*lap);
        EXPECT_EQ(changes(), before);
        EXPECT_EQ(recorder.values.size(), 1);
        lap->removeMonitor(&recorder);
    }
}

TEST_F(SqliteLapTest, SplitTimesAreKeptAsStored)
{
    JyxReference<SqliteLap> const lap = newLap();
    lap->getSplitTimes();
    // The stored form holds no negative times, but keeps empty sectors (an out lap's in front
    // of its time); the cache must read as a reload would.
    lap->setSplitTimes({0, 0, 5, -3, 7});
    EXPECT_EQ(lap->getSplitTimes(), (QList<qint64>{0, 0, 5, 7}));
    EXPECT_EQ(fresh(lap->getId())->getSplitTimes(), (QList<qint64>{0, 0, 5, 7}));
    LapRecorder recorder;
    lap->addMonitor(&recorder);
    qlonglong const before = changes();
    lap->setSplitTimes({0, 0, 5, 7});
    lap->setSplitTimes({0, 0, 5, -1, 7});
    EXPECT_EQ(changes(), before);
    EXPECT_TRUE(recorder.values.isEmpty());
    lap->removeMonitor(&recorder);
}

TEST_F(SqliteLapTest, ColourLivesOnlyInTheObject)
{
    JyxReference<SqliteLap> const lap = newLap();
    LapRecorder recorder;
    lap->addMonitor(&recorder);
    qlonglong const before = changes();
    lap->setColor(Qt::red);
    lap->setColor(Qt::red);
    EXPECT_EQ(changes(), before);
    EXPECT_EQ(recorder.fields(), (QList<int>{Lap::COLOR, Lap::COLOR}));
    EXPECT_EQ(lap->getColor(), QColor(Qt::red));
    EXPECT_FALSE(fresh(lap->getId())->getColor().isValid());
    lap->removeMonitor(&recorder);
}

TEST_F(SqliteLapTest, Tags)
{
    JyxReference<SqliteLap> const lap = newLap();
    int const id = lap->getId();
    LapRecorder recorder;
    lap->addMonitor(&recorder);

    lap->setTags({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(tagRows(id), 2);
    EXPECT_EQ(fresh(id)->getTags(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(recorder.fields(), QList<int>{Lap::TAGS});

    // The cached set again: no SQL, nothing sent.
    qlonglong const before = changes();
    lap->setTags({QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(changes(), before);
    EXPECT_EQ(recorder.values.size(), 1);

    // A tag the lap has: still one row, still announced.
    lap->addTag(QStringLiteral("a"));
    EXPECT_EQ(tagRows(id), 2);
    EXPECT_EQ(recorder.fields(), (QList<int>{Lap::TAGS, Lap::TAGS}));

    // A failing insert rolls the clearing back: the old tags stay, in the file and the cache.
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuseTag BEFORE INSERT ON lapTags WHEN NEW.tag = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        MessageCatcher catcher;
        EXPECT_EQ(expectThrows<StoreException>([&] {
            lap->setTags({QStringLiteral("c"), QStringLiteral("bad")});
        }).getMessage(),
            QStringLiteral("Could not set tags on lap with id %1.").arg(id));
    }
    EXPECT_EQ(tagRows(id), 2);
    EXPECT_EQ(lap->getTags(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(recorder.values.size(), 2);

    lap->setTags({});
    EXPECT_EQ(tagRows(id), 0);
    EXPECT_TRUE(lap->getTags().isEmpty());
    EXPECT_EQ(recorder.fields().last(), int(Lap::TAGS));

    // Adding to a lap whose tags were never read does not make up a cached set.
    JyxReference<SqliteLap> const other = fresh(id);
    other->addTag(QStringLiteral("x"));
    EXPECT_FALSE(other->areTagsLoaded());
    EXPECT_EQ(other->getTags(), QSet<QString>{QStringLiteral("x")});
    lap->removeMonitor(&recorder);
}

TEST_F(SqliteLapTest, CommentsAreNotStored)
{
    JyxReference<SqliteLap> const lap = newLap();
    store->exec(QStringLiteral("INSERT INTO lapComments (lapId, comment) VALUES (%1, 'hello')").arg(lap->getId()));
    EXPECT_TRUE(lap->getComments().isEmpty());
    lap->setComments({});
    std::function<void()> const attempts[] = {
        [&] { lap->setComments({{TD_ONE_SECOND, QStringLiteral("x")}}); },
        [&] { lap->addComment(TD_ONE_SECOND, QStringLiteral("x")); },
        [&] { lap->removeComments(0, TD_ONE_SECOND); },
    };
    for (auto const& attempt : attempts) {
        Thrown const thrown = expectThrows<StoreException>(attempt);
        EXPECT_EQ(thrown.getMessage(), QStringLiteral("Not implemented"));
        EXPECT_EQ(thrown.getDetail(), QString());
    }
}

TEST_F(SqliteLapTest, RemovingTheRunReachesOnlyALoadedLap)
{
    JyxReference<SqliteLap> const loaded = newLap();
    JyxReference<SqliteLap> const unread = fresh(newLap()->getId());
    loaded->isHidden();
    LapRecorder loadedRecorder;
    LapRecorder unreadRecorder;
    loaded->addMonitor(&loadedRecorder);
    unread->addMonitor(&unreadRecorder);
    run->remove();
    EXPECT_EQ(loadedRecorder.fields(), QList<int>{-1});
    EXPECT_TRUE(loaded->isRemoved());
    EXPECT_TRUE(unreadRecorder.values.isEmpty());
    EXPECT_TRUE(unread->isRemoved());
    // Other changes of the run do not reach its laps.
    run->setName(QStringLiteral("Gone"));
    EXPECT_EQ(loadedRecorder.fields(), QList<int>{-1});
    loaded->removeMonitor(&loadedRecorder);
    unread->removeMonitor(&unreadRecorder);
}

// ---- Package record ---------------------------------------------------------------------

TEST_F(SqliteLapTest, RecordIsWrittenInItsByteLayout)
{
    JyxReference<SqliteLap> const lap = newLap();
    lap->setSplitTimes({1, 2});
    lap->setLapType(Lap::IN_LAP);
    lap->setIsFullLap(false);
    lap->setHidden(true);
    lap->setTags({QStringLiteral("b"), QStringLiteral("A")});
    QByteArray written;
    {
        JyxDataStream stream(&written, QIODevice::WriteOnly);
        lap->writeToStream(stream);
    }
    LapBytes expected;
    expected.i32(run->getId()).body({1, 2}, 1, false, true, {QStringLiteral("A"), QStringLiteral("b")});
    EXPECT_EQ(written.toHex(), expected.data.toHex());
}

TEST_F(SqliteLapTest, RecordSplitTimesOutsideOneDayAreDropped)
{
    JyxReference<SqliteLap> const lap = newLap();
    LapBytes record;
    record.body({-1, 0, DAY, DAY + 1}, 2, false, true, {QStringLiteral("t1"), QStringLiteral("t2")});
    EXPECT_TRUE(read(lap, record.data, 22));
    // 0 passes the record's filter, and the store keeps it: an empty sector.
    EXPECT_EQ(lap->getSplitTimes(), (QList<qint64>{0, DAY}));
    EXPECT_EQ(fresh(lap->getId())->getSplitTimes(), (QList<qint64>{0, DAY}));
    EXPECT_EQ(lap->getLapType(), Lap::OUT_LAP);
    EXPECT_FALSE(lap->isFullLap());
    EXPECT_TRUE(lap->isHidden());
    EXPECT_EQ(lap->getTags(), (QSet<QString>{QStringLiteral("t1"), QStringLiteral("t2")}));
}

// A record of as many sectors as a lap may have is read; one of more is damage, refused from its
// count before any time is read (none follows the count here). A lap has one to about ten sectors.
TEST_F(SqliteLapTest, RecordSectorsAreBounded)
{
    QList<qint64> const most = QVector<qint64>(SqliteLap::MAX_RECORD_SECTORS, TD_ONE_SECOND / 10).toList();
    JyxReference<SqliteLap> const lap = newLap();
    LapBytes record;
    record.body(most, 0, true, false, {});
    EXPECT_TRUE(read(lap, record.data, 22));
    EXPECT_EQ(lap->getSplitTimes(), most);

    for (quint32 const count : {quint32(SqliteLap::MAX_RECORD_SECTORS + 1), 0xffffffffu}) {
        SCOPED_TRACE(count);
        QBuffer buffer;
        buffer.setData(LapBytes().i32(qint64(count)).data);
        buffer.open(QIODevice::ReadOnly);
        JyxDataStream stream(&buffer);
        ExportablePackage package;
        try {
            newLap()->readFromStream(stream, package, 22);
            ADD_FAILURE() << "read";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), QStringLiteral("The lap record is damaged: it has more sectors than a lap can have."));
        }
    }
}

TEST_F(SqliteLapTest, RecordVersionsWithTwoExtraValues)
{
    struct Case
    {
        int version;
        bool extras;
    };
    Case const cases[] = {{14, false}, {15, true}, {20, true}, {21, true}, {22, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.version);
        LapBytes record;
        record.body({TD_ONE_SECOND}, 0, true, false, {QStringLiteral("x")});
        if (c.extras)
            record.intVariant(5).intVariant(6);
        JyxReference<SqliteLap> const lap = newLap();
        EXPECT_TRUE(read(lap, record.data, c.version));
        EXPECT_EQ(lap->getTags(), QSet<QString>{QStringLiteral("x")});
    }
}

TEST_F(SqliteLapTest, DamagedRecordsThrowWithoutHugeAllocations)
{
    struct Case
    {
        char const* what;
        QByteArray bytes;
        int version;
    };
    Case const cases[] = {
        // A split count of 2^31 - 1 with two times present: no allocation from the count.
        {"split count", LapBytes().i32(0x7fffffff).i64(TD_ONE_SECOND).i64(TD_ONE_SECOND).data, 22},
        // A tag count far beyond the tags present: the reading stops at the end.
        {"tag count", LapBytes().i32(0).intVariant(0).i8(1).i8(0).i32(0x7fffffff).string(QStringLiteral("t")).data, 22},
        {"short record", LapBytes().i32(1).i64(TD_ONE_SECOND).intVariant(0).data, 22},
        {"missing extra values", LapBytes().body({TD_ONE_SECOND}, 0, true, false, {}).intVariant(1).data, 20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        JyxReference<SqliteLap> const lap = newLap();
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        JyxDataStream stream(&buffer);
        ExportablePackage package;
        EXPECT_THROW(lap->readFromStream(stream, package, c.version), DataException);
    }
}

TEST_F(SqliteLapTest, VersionOneRecordsCarryChannelSeries)
{
    JyxReference<SqliteChannel> const distance(store->newChannel());
    distance->setType(Channel::TYPE_DISTANCE);
    JyxReference<SqliteChannel> const other(store->newChannel());
    other->setType(Channel::TYPE_OTHER);
    ExportablePackage package;
    package.addExportable(70, JyxReference<JyxExportableObject>(distance), ExportablePackage::CHANNEL);
    package.addExportable(71, JyxReference<JyxExportableObject>(other), ExportablePackage::CHANNEL);

    // Lap 1, 10 s: the distance ends 0.5 s before the lap's end, the other channel 8 s before.
    LapBytes first;
    first.body({10 * TD_ONE_SECOND}, 0, true, false, {}).i32(2);
    first.i32(70).i32(2).i64(0).f64(0.0).i64(9500000000LL).f64(100.0);
    first.i32(71).i32(2).i64(0).f64(1.0).i64(2 * TD_ONE_SECOND).f64(3.0);
    JyxReference<SqliteLap> const lap1 = newLap();
    ASSERT_TRUE(read(lap1, first.data, 1, package));

    // Lap 2 continues the distance from its last sample and adds its last value; the other
    // channel starts again at the lap start after its gap of more than a second.
    LapBytes second;
    second.body({10 * TD_ONE_SECOND}, 0, true, false, {}).i32(2);
    second.i32(70).i32(2).i64(TD_ONE_SECOND / 4).f64(5.0).i64(TD_ONE_SECOND / 2).f64(10.0);
    second.i32(71).i32(1).i64(0).f64(7.0);
    JyxReference<SqliteLap> const lap2 = newLap();
    ASSERT_TRUE(read(lap2, second.data, 1, package));

    QVector<Measurement> const expectedDistance{Measurement(0, 0.0), Measurement(9500000000LL, 100.0),
        Measurement(9750000000LL, 105.0), Measurement(10 * TD_ONE_SECOND, 110.0)};
    QVector<Measurement> const expectedOther{
        Measurement(0, 1.0), Measurement(2 * TD_ONE_SECOND, 3.0), Measurement(10 * TD_ONE_SECOND, 7.0)};
    EXPECT_EQ(run->getData(JyxReference<Channel>(distance), false)->getRawValues(), expectedDistance);
    EXPECT_EQ(run->getData(JyxReference<Channel>(other), false)->getRawValues(), expectedOther);

    // A channel the package does not hold: false, nothing more is read.
    LapBytes unknown;
    unknown.body({TD_ONE_SECOND}, 0, true, false, {}).i32(1).i32(99).i32(0);
    JyxReference<SqliteLap> const lap3 = newLap();
    QBuffer buffer;
    buffer.setData(unknown.data);
    buffer.open(QIODevice::ReadOnly);
    JyxDataStream stream(&buffer);
    EXPECT_FALSE(lap3->readFromStream(stream, package, 1));
}

// The samples of a lap join the run's series as if added one by one: in time order, of equal
// times the least value (a NaN after every number), the first sample of a lap on the series'
// last time merged with it, a channel that starts again each lap moved onto its last value.
TEST_F(SqliteLapTest, VersionOneSeriesOutOfOrderAndAtEqualTimes)
{
    ExportablePackage package;
    JyxReference<SqliteChannel> const distance = packageChannel(package, 70, Channel::TYPE_DISTANCE);
    JyxReference<SqliteChannel> const other = packageChannel(package, 71, Channel::TYPE_OTHER);
    double const nan = std::numeric_limits<double>::quiet_NaN();
    qint64 const s = TD_ONE_SECOND;

    LapBytes first = versionOneLap();
    first.i32(2);
    first.i32(70).i32(3).i64(0).f64(0.0).i64(s * 19 / 2).f64(100.0).i64(9 * s).f64(95.0);
    first.i32(71).i32(6).i64(2 * s).f64(5.0).i64(s).f64(7.0).i64(2 * s).f64(3.0).i64(3 * s).f64(nan).i64(3 * s).f64(4.0)
        .i64(0).f64(1.0);
    ASSERT_TRUE(read(newLap(), first.data, 1, package));
    EXPECT_EQ(series(distance), (QVector<Measurement>{{0, 0.0}, {9 * s, 95.0}, {s * 19 / 2, 100.0}}));
    EXPECT_EQ(series(other), (QVector<Measurement>{{0, 1.0}, {s, 7.0}, {2 * s, 3.0}, {3 * s, 4.0}}));

    // The distance goes on from 9.5 s with 100 added; the other channel, 7 s behind the lap's
    // start, starts again at 10 s.
    LapBytes second = versionOneLap();
    second.i32(2);
    second.i32(70).i32(3).i64(0).f64(0.0).i64(s / 2).f64(10.0).i64(s / 4).f64(5.0);
    second.i32(71).i32(3).i64(0).f64(9.0).i64(0).f64(8.0).i64(s * 19 / 2).f64(2.0);
    ASSERT_TRUE(read(newLap(), second.data, 1, package));
    EXPECT_EQ(series(distance), (QVector<Measurement>{{0, 0.0}, {9 * s, 95.0}, {s * 19 / 2, 100.0},
                                    {s * 39 / 4, 105.0}, {10 * s, 110.0}}));

    // The other channel ended 0.5 s before the lap: its first samples land on 19.5 s, where the
    // least of the stored 2 and the new -1 and 6 stays.
    LapBytes third = versionOneLap();
    third.i32(1).i32(71).i32(3).i64(0).f64(6.0).i64(0).f64(-1.0).i64(s).f64(0.5);
    ASSERT_TRUE(read(newLap(), third.data, 1, package));
    EXPECT_EQ(series(other), (QVector<Measurement>{{0, 1.0}, {s, 7.0}, {2 * s, 3.0}, {3 * s, 4.0}, {10 * s, 8.0},
                                 {s * 39 / 2, -1.0}, {s * 41 / 2, 0.5}}));
}

// A lap's series goes into the run's series with one write, however many samples it brings: one
// write per sample made the import of a long series take time growing with its square.
TEST_F(SqliteLapTest, VersionOneSeriesIsStoredWithOneWrite)
{
    ExportablePackage package;
    JyxReference<SqliteChannel> const channel = packageChannel(package, 70, Channel::TYPE_OTHER);
    // The rows a lap of a new run writes while it reads a record whose series has that many
    // samples: the lap's columns, the series' row, and what the schema's triggers write with them.
    auto writesFor = [&](int samples) {
        LapBytes record = versionOneLap();
        record.i32(1).i32(70).i32(samples);
        for (int i = 0; i < samples; ++i)
            record.i64(qint64(i) * TD_ONE_SECOND / 100).f64(i);
        run = JyxReference<SqliteRun>(store->newRun());
        JyxReference<SqliteLap> const lap = newLap();
        qlonglong const start = changes();
        EXPECT_TRUE(read(lap, record.data, 1, package));
        qlonglong const written = changes() - start;
        EXPECT_EQ(series(channel).size(), samples);
        return written;
    };
    // The first read also makes the store's Time channel.
    writesFor(1);
    EXPECT_EQ(writesFor(2000), writesFor(1));
}

// The count of a lap's series is checked against the bytes left before anything is read, and the
// room the series grows into is asked of the memory before it is taken; a short series, or one
// past the memory, ends the record without adding any of its samples. A device that cannot tell
// its size gets the same checks and series.
TEST_F(SqliteLapTest, VersionOneSeriesCountsAreChecked)
{
    ExportablePackage package;
    JyxReference<SqliteChannel> const channel = packageChannel(package, 70, Channel::TYPE_OTHER);
    QString const damaged = QStringLiteral("The lap record is damaged or incomplete.");
    constexpr int SAMPLES = 65536;
    auto withSeries = [](quint32 count, int present) {
        LapBytes record = versionOneLap();
        record.i32(1).i32(70).i32(count);
        for (int i = 0; i < present; ++i)
            record.i64(i * TD_ONE_SECOND).f64(i);
        return record.data;
    };
    struct Case
    {
        char const* what;
        QByteArray bytes;
        qint64 memory; // available; -1: as the system says
        QString message; // empty: read
    };
    Case const cases[] = {
        {"count of 2^32 - 1", withSeries(0xffffffffu, 2), -1, damaged},
        {"count of 2^31 - 1", withSeries(0x7fffffff, 2), -1, damaged},
        {"one sample short", withSeries(3, 2), -1, damaged},
        {"half a sample", withSeries(1, 0) + QByteArray(8, '\0'), -1, damaged},
        // 65,536 samples: a room of 1 MiB (and a few bytes), then the store's copy of 1 MiB.
        {"more than the memory", withSeries(SAMPLES, SAMPLES), 1 << 20, notEnoughMemoryMessage()},
        {"fits the memory", withSeries(SAMPLES, SAMPLES), 2 << 20, QString()},
    };
    for (bool sequential : {false, true}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(c.what, sequential ? " (sequential)" : "").toStdString());
            run = JyxReference<SqliteRun>(store->newRun());
            JyxReference<SqliteLap> const lap = newLap();
            QBuffer buffer;
            buffer.setData(c.bytes);
            buffer.open(QIODevice::ReadOnly);
            PipeDevice pipe(c.bytes);
            JyxDataStream stream(sequential ? static_cast<QIODevice*>(&pipe) : &buffer);
            AvailableMemoryOverride const memory(c.memory);
            if (c.message.isEmpty()) {
                EXPECT_TRUE(lap->readFromStream(stream, package, 1));
                EXPECT_EQ(series(channel).size(), SAMPLES);
                continue;
            }
            try {
                lap->readFromStream(stream, package, 1);
                ADD_FAILURE() << "read";
            } catch (DataException const& e) {
                EXPECT_EQ(e.getMessage(), c.message);
            }
            EXPECT_TRUE(series(channel).isEmpty());
        }
    }
}

} // namespace

