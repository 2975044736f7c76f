// The run's package record, read from records written byte by byte in this file (big-endian,
// Qt's string and variant forms), and written and read back by the run row.

#include "PipeDevice.h"
#include "TestSupport.h"
#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/platform/AvailableMemory.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVideo.h"
#include "support_StoreFixture.h"

#include <QDateTime>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

using namespace pellwick::test;

namespace {

// A record written by hand: every value in the package stream's byte layout.
struct RunRecordBytes
{
    // The record is a plain aggregate around its bytes, so it can also be made from an existing
    // array, as in RunRecordBytes{bytes.mid(4)}, and handed to read like one built field by field.
    QByteArray data;

    // The width written follows from the type of the argument, so callers fix it with a cast or a
    // typed wrapper: a quint16 adds 2 bytes, a qint64 adds 8. Returning the record itself lets the
    // fields be chained in stream order.
    template <class T> RunRecordBytes& raw(T value)
    {
        char buffer[sizeof(T)];
        qToBigEndian(value, buffer);
        data.append(buffer, int(sizeof(T)));
        return *this;
    }
    RunRecordBytes& i32(qint32 value) { return raw(value); }
    RunRecordBytes& u32(quint32 value) { return raw(value); }
    RunRecordBytes& i64(qint64 value) { return raw(value); }
    // The bits of the double go through an integer of the same size so that raw can swap them. 1.0
    // becomes 3F F0 followed by six zero bytes, and a NaN keeps its bit pattern.
    RunRecordBytes& f64(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return raw(bits);
    }
    RunRecordBytes& boolean(bool value)
    {
        data.append(char(value ? 1 : 0));
        return *this;
    }
    // Qt's string: byte length, then UTF-16 big-endian; all ones for a null string.
    RunRecordBytes& str(QString const& text)
    {
        // Null and empty are different in the stream: a null string is only the marker 0xFFFFFFFF,
        // an empty one is a length of 0. The records below pass QString() where they want the null
        // form.
        if (text.isNull())
            return u32(0xFFFFFFFFu);
        // The length counts bytes, not characters: "wet" writes 6 and then three 16-bit units.
        u32(quint32(text.size() * 2));
        for (QChar c : text)
            raw(quint16(c.unicode()));
        return *this;
    }
    // Qt's variants: type id, null flag, value.
    RunRecordBytes& dateTime(qint64 ms) { return u32(4).boolean(false).i64(ms); }
    // The null flag does not shorten the field. The eight value bytes still follow, so a null date
    // and time takes 13 bytes just as a set one does.
    RunRecordBytes& nullDateTime() { return u32(4).boolean(true).i64(0); }
    RunRecordBytes& unsignedValue(quint32 value) { return u32(3).boolean(false).u32(value); }
    // The value behind the flag is itself a null byte array, written as a length of all ones with
    // no bytes after it.
    RunRecordBytes& nullBytes() { return u32(12).boolean(true).u32(0xFFFFFFFFu); }
    // One sample takes 16 bytes, time first. The memory limits and the reserve further down are
    // worked out from this size.
    RunRecordBytes& sample(qint64 time, double value) { return i64(time).f64(value); }
};

// These three are milliseconds since the epoch, while sample times and video lengths are in
// nanoseconds. They differ from one another so that a mix-up of two fields shows, and they lie in
// the past, so a row stamped with the current time compares greater than UPDATED.
qint64 const START = 1600000000000LL;
qint64 const CREATED = 1500000000000LL;
qint64 const UPDATED = 1550000000000LL;
qint64 const SECOND_NS = 1000000000LL;

// Gives each test a store, one empty run in it and a package that resolves the ids used in
// records. A test registers its objects with add, builds the bytes, calls read and then looks at
// the run or straight at the table.
class SqliteRunRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        run = JyxReference<SqliteRun>(store->newRun());
    }
    void TearDown() override
    {
        // The run belongs to the store, so its reference is dropped while the store is still open.
        // Only then is the store closed and let go.
        run.clear();
        store->close();
        store.clear();
    }

    // Reads the record into the run; the stream must be used up when the record was read.
    bool read(RunRecordBytes const& bytes, int version, bool expectAtEnd = true)
    {
        JyxDataStream stream(bytes.data);
        // The version is not part of the bytes. It is passed beside them and decides which fields
        // the reader expects, so record and version must be chosen together.
        bool const result = run->readFromStream(stream, package, version);
        // Callers that expect a refusal pass false here, since a reader that gives up at a bad
        // reference may leave the rest of the record unread.
        if (expectAtEnd) {
            EXPECT_TRUE(stream.atEnd()) << "version " << version;
        }
        return result;
    }
    // The id is the one the record uses, which need not be the row id of the object in this store.
    // The type counts in the lookup too: an object added as a track is not found through a driver
    // reference.
    template <class T> void add(int id, JyxReference<T> const& object, ExportablePackage::Type type)
    {
        package.addExportable(id, JyxReference<JyxExportableObject>(object), type);
    }
    JyxReference<SqliteChannel> newChannel()
    {
        JyxReference<SqliteChannel> const channel(store->newChannel());
        channel->setType(Channel::TYPE_OTHER);
        return channel;
    }
    int dataRowCount(int channelId)
    {
        // Asks the table itself instead of the run, so a second row left behind for the same run
        // and channel would be counted.
        return selectValue(store->getConnection(),
            QStringLiteral("SELECT COUNT(*) FROM data WHERE runId = %1 AND channelId = %2").arg(run->getId()).arg(channelId))
            .toInt();
    }

    JyxReference<SqliteStore> store;
    JyxReference<SqliteRun> run;
    // Kept for the whole test, so objects added for one record can still be resolved by the next
    // one read in the same test.
    ExportablePackage package;
};

TEST_F(SqliteRunRecordTest, VersionOneReadsReferencesNameAndStartTime)
{
    JyxReference<Driver> const driver = store->newDriver();
    add(7, driver, ExportablePackage::DRIVER);
    // Both start away from 0, so the zeros checked at the end prove that the read set them and
    // that they were not simply left at their defaults.
    run->setParserType(ParserType(15));
    run->setVisibility(SessionVisibility(1));

    RunRecordBytes record;
    // The three references come in the order driver, track or layout, vehicle, and -1 stands for
    // none. Only the driver is given here, under the id 7 it was added with.
    record.i32(7).i32(-1).i32(-1).dateTime(START).str(QStringLiteral("Old run"));
    record.i32(2).str(QStringLiteral("wet")).str(QStringLiteral("Club"));
    ASSERT_TRUE(read(record, 1));
    // The tags stand in the record as wet, Club and come back sorted, so the order in the file
    // does not matter.
    EXPECT_EQ(run->getSortedTags(), (QStringList{QStringLiteral("Club"), QStringLiteral("wet")}));
    EXPECT_EQ(run->getDriver(), driver);
    EXPECT_FALSE(run->getTrackLayout());
    EXPECT_FALSE(run->getVehicle());
    EXPECT_EQ(run->getStartTime().toMSecsSinceEpoch(), START);
    EXPECT_EQ(run->getName(), QStringLiteral("Old run"));
    // A record that ends early sets parser type and visibility to 0.
    EXPECT_EQ(int(run->getParserType()), 0);
    EXPECT_EQ(int(run->getVisibility()), 0);
}

TEST_F(SqliteRunRecordTest, VersionTwentyTwoPutsTheRunOnTheTracksFirstLayout)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const first = track->newTrackLayout();
    // The second layout makes the choice a real one: with a single layout, taking the last would
    // pass as well.
    track->newTrackLayout();
    // In this version the second reference names a track, hence the type. The records of version
    // 39 are resolved against a layout in the same place.
    add(3, track, ExportablePackage::TRACK);

    RunRecordBytes record;
    record.i32(-1).i32(3).i32(-1).nullDateTime().str(QStringLiteral("Run")).i32(0);
    record.i32(0);                                    // channel blocks
    record.boolean(true).nullBytes();                 // prefer GPS distance, split source
    record.str(QStringLiteral("Notes"));              // notes
    record.i32(0);                                    // videos
    record.str(QStringLiteral("abc"));                // source file checksum
    record.unsignedValue(15);                         // parser type
    record.dateTime(CREATED).dateTime(UPDATED);       // created, updated (no visibility before 27)
    ASSERT_TRUE(read(record, 22));
    ASSERT_TRUE(run->getTrackLayout());
    EXPECT_EQ(JyxReference<SqliteTrackLayout>(run->getTrackLayout())->getId(),
        JyxReference<SqliteTrackLayout>(track->getLayouts().first())->getId());
    EXPECT_EQ(run->getTrackLayout(), first);
    // The null date and time in the record gives an invalid start time, not the epoch, although
    // its value bytes are 0.
    EXPECT_FALSE(run->getStartTime().isValid());
    EXPECT_TRUE(run->getPreferGPSDistance());
    EXPECT_EQ(run->getNotes(), QStringLiteral("Notes"));
    EXPECT_EQ(run->getSourceFileChecksum(), QStringLiteral("abc"));
    EXPECT_EQ(int(run->getParserType()), 15);
    EXPECT_EQ(int(run->getVisibility()), 0);
    EXPECT_EQ(run->getCreatedOn().toMSecsSinceEpoch(), CREATED);
    EXPECT_EQ(run->getUpdatedOn().toMSecsSinceEpoch(), UPDATED);
}

TEST_F(SqliteRunRecordTest, UnresolvedReferencesGiveFalse)
{
    JyxReference<Track> const bare = store->newTrack();
    add(3, bare, ExportablePackage::TRACK);
    JyxReference<Driver> const driver = store->newDriver();
    add(4, driver, ExportablePackage::DRIVER);
    struct Case
    {
        char const* what;
        int version;
        qint32 driverRef, placeRef, vehicleRef;
        qint32 channelRef; // 0: no channel block
    };
    // Some of the ids exist but do not fit. 3 is a track, so it fails as a driver and, in version
    // 39, as a layout; in version 22 it is found but has no layout to offer. 4 is a driver and
    // fails as a vehicle. 9 and 8 were never added.
    QList<Case> const cases = {
        {"missing driver", 39, 9, -1, -1, 0},
        {"driver ref to a track", 22, 3, -1, -1, 0},
        {"track without layouts", 22, -1, 3, -1, 0},
        {"missing layout", 39, -1, 3, -1, 0},
        {"missing vehicle", 39, -1, -1, 4, 0},
        {"missing channel", 39, -1, -1, -1, 8},
    };
    for (Case const& item : cases) {
        RunRecordBytes record;
        record.i32(item.driverRef).i32(item.placeRef).i32(item.vehicleRef).nullDateTime().str(QStringLiteral("x")).i32(0);
        // A channel reference of 0 writes a block count of 0. Otherwise there is one block, whose
        // sample count of 0 leaves the unknown channel as the only thing wrong with it.
        record.i32(item.channelRef ? 1 : 0);
        if (item.channelRef)
            record.i32(item.channelRef).u32(0);
        // An unresolved reference is reported by the return value. Damaged or cut data ends in an
        // exception instead, as the test of the counts shows.
        EXPECT_FALSE(read(record, item.version, false)) << item.what;
    }
}

TEST_F(SqliteRunRecordTest, ChannelBlockDropsNegativeTimesAndReplacesTheSeries)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    add(4, channel, ExportablePackage::CHANNEL);
    JyxReference<SqliteChannel> const emptyChannel = newChannel();
    add(5, emptyChannel, ExportablePackage::CHANNEL);

    RunRecordBytes record;
    record.i32(-1).i32(-1).i32(-1).nullDateTime().str(QStringLiteral("x")).i32(0);
    // The count of 3 covers every sample in the file, the negative one included. The sample at -5
    // has to be read to get past it and is then dropped, which leaves the times 0 and 10.
    record.i32(2).i32(4).u32(3).sample(-5, 1.0).sample(0, 2.0).sample(10, 3.0);
    record.dateTime(CREATED).dateTime(UPDATED);
    // An empty series still takes the record's time stamps.
    record.i32(5).u32(0).dateTime(CREATED).dateTime(UPDATED);
    // The rest of the record after the channel blocks: GPS preference, split source, notes, video
    // count, source file checksum and parser type, then the run's own time stamps and last its
    // visibility.
    record.boolean(false).nullBytes().str(QString()).i32(0).str(QString()).unsignedValue(6);
    record.dateTime(CREATED).dateTime(UPDATED).unsignedValue(1);

    {
        // An earlier series for the same channel. It shares time 0 with the record but has another
        // value there, and has times 5, 20 and 30 that the record lacks, so a merge of the two
        // would be noticed.
        run->newData(channel, false)->setRawValues(
            {Measurement(0, 9.0), Measurement(5, 9.0), Measurement(20, 9.0), Measurement(30, 9.0)});
        // One row before and one row after the read together show that the old series was replaced
        // and did not get a second row beside it.
        ASSERT_EQ(dataRowCount(channel->getId()), 1);

        ASSERT_TRUE(read(record, 39));

        EXPECT_EQ(dataRowCount(channel->getId()), 1);
        JyxReference<SqliteData> const data(run->getData(channel, false));
        ASSERT_TRUE(data);
        // 2.0 at time 0 is the record's value, not the earlier 9.0, and nothing is left of the
        // times 5, 20 and 30.
        EXPECT_EQ(data->getRawValues(), (QVector<Measurement>{Measurement(0, 2.0), Measurement(10, 3.0)}));
        EXPECT_EQ(data->getCreatedOn().toMSecsSinceEpoch(), CREATED);
        EXPECT_EQ(data->getUpdatedOn().toMSecsSinceEpoch(), UPDATED);
        JyxReference<SqliteData> const empty(run->getData(emptyChannel, false));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isEmpty());
        EXPECT_EQ(empty->getCreatedOn().toMSecsSinceEpoch(), CREATED);
        EXPECT_EQ(empty->getUpdatedOn().toMSecsSinceEpoch(), UPDATED);
        EXPECT_EQ(int(run->getParserType()), 6);
        EXPECT_EQ(int(run->getVisibility()), 1);
        EXPECT_EQ(run->getCreatedOn().toMSecsSinceEpoch(), CREATED);
        // The visibility comes after the time stamps: changing it stamps the run again.
        EXPECT_GT(run->getUpdatedOn().toMSecsSinceEpoch(), UPDATED);
    }
}


// Whatever order the file gives, the stored blob is the encoding of the sorted series without
// negative or repeated times; a record without time stamps stores the series alike, and so does a
// record read from a device that cannot tell its size (the series read block by block).
TEST_F(SqliteRunRecordTest, ChannelBlocksStoreTheSortedSeries)
{
    using Samples = QVector<Measurement>;
    struct Case
    {
        char const* what;
        Samples inFile;
        Samples stored;
    };
    // Each case pairs the samples as written with the series expected in the store. For the
    // repeated time, 5.0 and 1.0 both stand at 0 and the lesser, 1.0, is kept.
    QList<Case> const cases = {
        {"ascending", {{0, 1.0}, {10, 2.0}, {20, 3.0}}, {{0, 1.0}, {10, 2.0}, {20, 3.0}}},
        {"negatives between", {{-3, 9.0}, {5, 1.0}, {-1, 9.0}, {7, 2.0}}, {{5, 1.0}, {7, 2.0}}},
        {"out of order", {{20, 3.0}, {0, 1.0}, {10, 2.0}}, {{0, 1.0}, {10, 2.0}, {20, 3.0}}},
        {"repeated time", {{0, 5.0}, {0, 1.0}, {10, 2.0}}, {{0, 1.0}, {10, 2.0}}},
        {"only negatives", {{-2, 1.0}, {-1, 2.0}}, {}},
    };
    // Version 14 stands for records without time stamps. Version 39 is read twice, once from a
    // byte array and once through the pipe.
    for (auto const& [version, piped] : {std::pair{14, false}, std::pair{39, false}, std::pair{39, true}}) {
        for (Case const& item : cases) {
            SCOPED_TRACE(
                std::string(item.what) + " in version " + std::to_string(version) + (piped ? " from a pipe" : ""));
            JyxReference<SqliteChannel> const channel = newChannel();
            // The package keeps the entries of earlier rounds, so each round needs an id of its
            // own. Deriving it from the new channel's id gives that, and the offset of 100 keeps
            // it apart from the row id.
            int const ref = 100 + channel->getId();
            add(ref, channel, ExportablePackage::CHANNEL);
            RunRecordBytes record;
            record.i32(-1).i32(-1).i32(-1).nullDateTime().str(QStringLiteral("x")).i32(0);
            record.i32(1).i32(ref).u32(quint32(item.inFile.size()));
            for (Measurement const& m : item.inFile)
                record.sample(m.time, m.value);
            if (version >= 15)
                record.dateTime(CREATED).dateTime(UPDATED);
            record.boolean(false).nullBytes().str(QString()).i32(0).str(QString()).unsignedValue(6);
            // One condition covers both the stamps and the visibility because only 14 and 39 occur
            // here. The visibility itself came later than the stamps, so a version between them
            // would need a second condition.
            if (version >= 15)
                record.dateTime(CREATED).dateTime(UPDATED).unsignedValue(1);
            JyxReference<SqliteRun> const target(store->newRun());
            // Declared before the stream that reads from it, so it is destroyed after the stream.
            PipeDevice pipe(record.data);
            std::unique_ptr<JyxDataStream> const stream
                = piped ? std::make_unique<JyxDataStream>(&pipe) : std::make_unique<JyxDataStream>(record.data);
            ASSERT_TRUE(target->readFromStream(*stream, package, version));
            EXPECT_TRUE(stream->atEnd());
            JyxReference<SqliteData> const data(target->getData(channel, false));
            ASSERT_TRUE(data);
            // Fetches the stored bytes directly. Reading the values through the data row alone
            // would not show whether the blob itself was written in order.
            QVariant const blob = selectValue(store->getConnection(),
                QStringLiteral("SELECT data FROM data WHERE id = %1").arg(data->getId()));
            // With nothing left to store, only the emptiness of the series is checked, not the
            // form its blob takes.
            if (item.stored.isEmpty())
                EXPECT_TRUE(data->isEmpty());
            else
                EXPECT_EQ(blob.toByteArray(), SqliteStore::formatMeasurements(item.stored).toByteArray());
            EXPECT_EQ(data->getRawValues(), item.stored);
            if (version >= 15) {
                EXPECT_EQ(data->getCreatedOn().toMSecsSinceEpoch(), CREATED);
                EXPECT_EQ(data->getUpdatedOn().toMSecsSinceEpoch(), UPDATED);
            }
        }
    }
}

TEST_F(SqliteRunRecordTest, CountsBeyondTheStreamEndInDataException)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    add(4, channel, ExportablePackage::CHANNEL);
    // The part common to all cases, up to and including the name. The next field the reader
    // expects is the tag count, so each case goes on from there.
    auto head = [] {
        RunRecordBytes record;
        record.i32(-1).i32(-1).i32(-1).nullDateTime().str(QStringLiteral("x"));
        return record;
    };
    struct Case
    {
        char const* what;
        RunRecordBytes record;
    };
    // Each count is far larger than what follows it: 2,147,483,647 tags with one string present,
    // or 4,294,967,295 samples with two. The fields before the count are valid, so the reader does
    // get as far as the count.
    QList<Case> const cases = {
        {"tag count", head().i32(0x7FFFFFFF).str(QStringLiteral("only tag"))},
        {"channel count", head().i32(0).i32(0x7FFFFFFF)},
        {"sample count", head().i32(0).i32(1).i32(4).u32(0xFFFFFFFFu).sample(0, 1.0).sample(1, 2.0)},
        {"video count", head().i32(0).i32(0).boolean(false).nullBytes().str(QString()).i32(0x7FFFFFFF)},
        {"cut in a string", RunRecordBytes{head().data.left(20)}},
    };
    for (Case const& item : cases) {
        SCOPED_TRACE(item.what);
        // The helper read is not used, because the call is expected to throw and where the stream
        // then stands does not matter.
        JyxDataStream stream(item.record.data);
        EXPECT_THROW(run->readFromStream(stream, package, 39), DataException);
    }
    // The sample count's series was never written.
    EXPECT_EQ(dataRowCount(channel->getId()), 0);
}

// A series whose count the record's bytes hold, but whose samples (and the row the store builds
// of them) the memory there is would not: refused with the readers' message before it is read,
// and no series is written. With the memory there, the same record is read.
TEST_F(SqliteRunRecordTest, ASeriesBeyondTheMemoryThereIsIsRefused)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    add(4, channel, ExportablePackage::CHANNEL);
    // 1000 samples of 16 bytes make a series of 16,000 bytes. Both limits below are given in terms
    // of this.
    constexpr int COUNT = 1000;
    RunRecordBytes record;
    record.i32(-1).i32(-1).i32(-1).nullDateTime().str(QStringLiteral("x")).i32(0);
    record.i32(1).i32(4).u32(COUNT);
    for (int i = 0; i < COUNT; ++i)
        record.sample(i, 1.0);
    record.dateTime(CREATED).dateTime(UPDATED);
    record.boolean(false).nullBytes().str(QString()).i32(0).str(QString()).unsignedValue(6);
    record.dateTime(CREATED).dateTime(UPDATED).unsignedValue(1);
    {
        // Room for the series itself, not for the row beside it.
        AvailableMemoryOverride const little(16 * COUNT + 100);
        JyxDataStream stream(record.data);
        // Caught by hand rather than with EXPECT_THROW because the message is checked too. Coming
        // past the call without an exception is itself a failure.
        try {
            run->readFromStream(stream, package, 39);
            ADD_FAILURE() << "read";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), QStringLiteral("There is not enough memory to read that file."));
        }
        // The refusal must come before anything is stored, so the table holds no row for this run
        // and channel.
        EXPECT_EQ(dataRowCount(channel->getId()), 0);
    }
    // 64,000 bytes, four times the series, leave room for the row as well. The smaller limit ended
    // with its block above, so the two overrides are not in force together.
    AvailableMemoryOverride const enough(4 * 16 * COUNT);
    ASSERT_TRUE(read(record, 39));
    EXPECT_EQ(run->getData(channel, false)->getRawValues().size(), COUNT);
}

// A long series out of order with many repeated times, ordered piece by piece in the buffer it is
// read into: it keeps every distinct time once, with its least value (NaN after every number),
// as a map of the file's samples has them; an ascending stretch after the disorder stays.
TEST_F(SqliteRunRecordTest, ALongSeriesOutOfOrderKeepsEachTimeOnceWithItsLeastValue)
{
    JyxReference<SqliteChannel> const channel = newChannel();
    add(4, channel, ExportablePackage::CHANNEL);
    // Ordered several times on the way (the read going on after the samples kept then), and
    // once at the end.
    constexpr int COUNT = 400000;
    // The number of distinct times in the disordered part. Its 399,000 samples go round them more
    // than five times, so each time is met repeatedly, 70,001 samples apart.
    constexpr qint64 TIMES = 70001;
    // The expected series, built beside the record: sorted by time, with one value for each time.
    std::map<qint64, double> least;
    RunRecordBytes record;
    record.i32(-1).i32(-1).i32(-1).nullDateTime().str(QStringLiteral("x")).i32(0);
    record.i32(1).i32(4).u32(COUNT);
    // Room for all samples at 16 bytes each and for the 92 bytes of fields after them, so the
    // array need not grow while it is filled.
    record.data.reserve(record.data.size() + 16 * COUNT + 100);
    // A number replaces a NaN or a greater number, and a NaN never replaces a number. So 3 then
    // NaN keeps 3, and NaN then 3 gives 3; a time ends up with NaN only if all its samples are
    // NaN.
    auto const keep = [&least](qint64 time, double value) {
        auto const found = least.find(time);
        if (found == least.end() || std::isnan(found->second) || (!std::isnan(value) && value < found->second))
            least[time] = value;
    };
    for (int i = 0; i < COUNT; ++i) {
        // Times hop about (a step prime to their number), every 97th sample is negative and
        // dropped, some values are NaN; the last 1000 samples ascend past every earlier time.
        qint64 time = i < COUNT - 1000 ? (qint64(i) * 7919) % TIMES * 10 + 5 : TIMES * 10 + i;
        // Subtracting 1 makes the result negative even for a time of 0. The first sample, with
        // time 5, becomes -6.
        if (i % 97 == 0)
            time = -time - 1;
        // Every 11th value is NaN; the others run from -500 to 508. Because the values go round in
        // 1009 steps and the times in 70,001, the repeats of a time carry different values, and
        // the least one can be the first, the last or one between.
        double const value = i % 11 == 0 ? std::nan("") : double((i * 31) % 1009) - 500.0;
        record.sample(time, value);
        // Leaves out of the expected series the negative times that the reader has to drop.
        if (time >= 0)
            keep(time, value);
    }
    record.dateTime(CREATED).dateTime(UPDATED);
    record.boolean(false).nullBytes().str(QString()).i32(0).str(QString()).unsignedValue(6);
    record.dateTime(CREATED).dateTime(UPDATED).unsignedValue(1);

    ASSERT_TRUE(read(record, 39));
    QVector<Measurement> const values = run->getData(channel, false)->getRawValues();
    // Checked first and fatally, since the loop below uses the index on values without a bound of
    // its own.
    ASSERT_EQ(values.size(), int(least.size()));
    int i = 0;
    for (auto const& sample : least) {
        ASSERT_EQ(values[i].time, sample.first) << i;
        // NaN does not compare equal to itself, so it needs a test of its own before the plain
        // comparison.
        if (std::isnan(sample.second))
            ASSERT_TRUE(std::isnan(values[i].value)) << i;
        else
            ASSERT_EQ(values[i].value, sample.second) << i;
        ++i;
    }
}

TEST_F(SqliteRunRecordTest, CurrentVersionRoundTripKeepsEveryField)
{
    // The source run, in a store of its own, with every field of the record set.
    JyxReference<SqliteStore> const source = SqliteStore::getStore(true);
    JyxReference<Driver> const driver = source->newDriver();
    JyxReference<Vehicle> const vehicle = source->newVehicle();
    JyxReference<TrackLayout> const layout = source->newTrack()->newTrackLayout();
    JyxReference<SqliteRun> original(source->newRun());
    original->setDriver(driver);
    original->setVehicle(vehicle);
    original->setTrackLayout(layout);
    original->setStartTime(QDateTime::fromMSecsSinceEpoch(START));
    original->setName(QStringLiteral("Sunday heat"));
    original->setTags({QStringLiteral("wet"), QStringLiteral("Final")});
    original->setPreferGPSDistance(true);
    // Fields of different kinds are filled in, a list of points among them, so that the comparison
    // with the copy covers more than the type number.
    SplitSource split;
    split.type = 2;
    split.info.startFinishReceiver = 2;
    split.info.splitPoints = {Location2D(1.5, 2.5)};
    split.info.magnetCount = 3;
    original->setSplitSource(split);
    original->setNotes(QStringLiteral("Notes"));
    original->setSourceFileChecksum(QStringLiteral("sum"));
    original->setParserType(ParserType(15));
    original->setSetup({{QStringLiteral("tyres"), QStringLiteral("slicks")}});
    original->setSetupName(QStringLiteral("Dry"));

    // Three channels for the three fates of a series: one with samples, one whose row has no
    // samples, and one whose series has samples but was removed.
    JyxReference<SqliteChannel> const live(source->newChannel());
    JyxReference<SqliteChannel> const empty(source->newChannel());
    JyxReference<SqliteChannel> const removed(source->newChannel());
    for (auto const& channel : {live, empty, removed})
        channel->setType(Channel::TYPE_OTHER);
    QVector<Measurement> const series{Measurement(0, 1.0), Measurement(SECOND_NS, 2.5), Measurement(2 * SECOND_NS, -3.0)};
    JyxReference<SqliteData> const liveData(original->newData(live, false));
    liveData->setRawValues(series);
    // The stamps of the series are 1 ms off those of the run, and those of the video 2 ms, so a
    // stamp taken from the wrong object would show.
    liveData->setCreatedOn(QDateTime::fromMSecsSinceEpoch(CREATED + 1));
    liveData->setUpdatedOn(QDateTime::fromMSecsSinceEpoch(UPDATED + 1));
    original->newData(empty, false);
    original->newData(removed, false)->setRawValues(series);
    // The removed series still has its samples when it is removed, so it is left out of the record
    // for being removed and not for being empty.
    original->getDataWithRemoved(removed)->remove();

    JyxReference<Video> const video = original->newVideo();
    video->setPath(QFileInfo(QStringLiteral("/nowhere/onboard.mp4")));
    video->setAngle(QStringLiteral("front"));
    video->setDuration(90 * SECOND_NS);
    // A negative offset, to show that the sign survives the trip.
    video->setOffset(-2 * SECOND_NS);
    video->setQuality(Video::Quality(1));
    JyxReference<SqliteVideo>(video)->setProperty(WithProperties::CLOUD_ID, QStringLiteral("video-1"));
    JyxReference<SqliteVideo>(video)->setProperty(WithProperties::HANDLE, QStringLiteral("onboard"));
    JyxReference<SqliteVideo>(video)->setCreatedOn(QDateTime::fromMSecsSinceEpoch(CREATED + 2));
    JyxReference<SqliteVideo>(video)->setUpdatedOn(QDateTime::fromMSecsSinceEpoch(UPDATED + 2));

    // The stamps have to be set after everything else on the run: changing the visibility stamps
    // it anew and would overwrite an updated time set earlier.
    original->setVisibility(SessionVisibility(1));
    original->setCreatedOn(QDateTime::fromMSecsSinceEpoch(CREATED));
    original->setUpdatedOn(QDateTime::fromMSecsSinceEpoch(UPDATED));

    QByteArray bytes;
    {
        JyxDataStream out(&bytes, QIODevice::WriteOnly);
        original->writeToStream(out);
    }

    // The objects it refers to, as the package reader would have read them into this store.
    JyxReference<Driver> const newDriver = store->newDriver();
    JyxReference<Vehicle> const newVehicle = store->newVehicle();
    JyxReference<TrackLayout> const newLayout = store->newTrack()->newTrackLayout();
    JyxReference<SqliteChannel> const newChannel(store->newChannel());
    newChannel->setType(Channel::TYPE_OTHER);
    // The record names objects by their ids in the source store, so the new objects are added
    // under those. Only the live channel is added: a block for the empty or the removed one would
    // find no channel, and the read would return false.
    add(original->getDriverId(), newDriver, ExportablePackage::DRIVER);
    add(original->getVehicleId(), newVehicle, ExportablePackage::VEHICLE);
    add(original->getTrackLayoutId(), newLayout, ExportablePackage::TRACK_LAYOUT);
    add(live->getId(), newChannel, ExportablePackage::CHANNEL);
    // The record starts with the run's id, which the package reader takes before the run exists.
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(qFromBigEndian<qint32>(bytes.constData()), original->getId());
    // The first 4 bytes, the id just checked, are cut off because the run's reader begins at the
    // driver reference.
    ASSERT_TRUE(read(RunRecordBytes{bytes.mid(4)}, 39));

    EXPECT_EQ(run->getDriver(), newDriver);
    EXPECT_EQ(run->getVehicle(), newVehicle);
    EXPECT_EQ(run->getTrackLayout(), newLayout);
    EXPECT_EQ(run->getStartTime().toMSecsSinceEpoch(), START);
    EXPECT_EQ(run->getName(), QStringLiteral("Sunday heat"));
    EXPECT_EQ(run->getSortedTags(), (QStringList{QStringLiteral("Final"), QStringLiteral("wet")}));
    EXPECT_TRUE(run->getPreferGPSDistance());
    EXPECT_EQ(run->getSplitSource().type, 2);
    EXPECT_TRUE(run->getSplitSource().info == split.info);
    EXPECT_EQ(run->getNotes(), QStringLiteral("Notes"));
    EXPECT_EQ(run->getSourceFileChecksum(), QStringLiteral("sum"));
    EXPECT_EQ(int(run->getParserType()), 15);
    EXPECT_EQ(int(run->getVisibility()), 1);
    // The updated time is not compared here. The visibility is read after the stamps, and changing
    // it to 1 stamps the run again.
    EXPECT_EQ(run->getCreatedOn().toMSecsSinceEpoch(), CREATED);
    // Setup and setup name are not in the record.
    EXPECT_TRUE(run->getSetup().isEmpty());
    EXPECT_TRUE(run->getSetupName().isEmpty());

    // Only the live, non-empty series travels.
    ChannelSet const channels = run->getChannelsWithData();
    // A single channel in the run shows that neither the empty nor the removed series was written
    // under another one.
    ASSERT_EQ(channels.size(), 1);
    JyxReference<SqliteData> const data(run->getData(newChannel, false));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getRawValues(), series);
    EXPECT_EQ(data->getCreatedOn().toMSecsSinceEpoch(), CREATED + 1);
    EXPECT_EQ(data->getUpdatedOn().toMSecsSinceEpoch(), UPDATED + 1);

    VideoMultiMap const videos = run->getVideos();
    ASSERT_EQ(videos.size(), 1);
    JyxReference<SqliteVideo> const copy(videos.cbegin().value());
    EXPECT_EQ(copy->getPath().absoluteFilePath(), QStringLiteral("/nowhere/onboard.mp4"));
    EXPECT_EQ(copy->getAngle(), QStringLiteral("front"));
    EXPECT_EQ(copy->getDuration(), 90 * SECOND_NS);
    EXPECT_EQ(copy->getOffset(), -2 * SECOND_NS);
    EXPECT_EQ(int(copy->getQuality()), 1);
    // The original's cloud id belongs to the installation that wrote it; other properties come along.
    EXPECT_FALSE(copy->getProperties().contains(WithProperties::CLOUD_ID));
    EXPECT_EQ(copy->getProperty(WithProperties::HANDLE, QVariant()), QVariant(QStringLiteral("onboard")));
    EXPECT_EQ(copy->getCreatedOn().toMSecsSinceEpoch(), CREATED + 2);
    EXPECT_EQ(copy->getUpdatedOn().toMSecsSinceEpoch(), UPDATED + 2);

    // The same order as in TearDown: the run's reference goes first, then its store is closed.
    original.clear();
    source->close();
}

} // namespace
