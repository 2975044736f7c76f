#include "import/framework/ImportDriver.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportedFiles.h"

#include "support_FakeParser.h"
#include "support_SyntheticTrace.h"

#include "WithoutFileAccessOverride.h"

#include "model/entities/Lap.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <numeric>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace import_driver_test {

using pellwick::test::FakeParser;
using pellwick::test::isClosed;
using pellwick::test::SyntheticTrace;

namespace {

using Call = FakeParser::Call;
using RunRef = JyxReference<::Run>;

constexpr qint64 S = TD_ONE_SECOND;

// A scratch store with one run: laps of the given split times, an RPM series up to dataEnd.
// A run with these laps in a scratch store: in memory, or in SQLite as the parsers make theirs.
JyxReference<Store> storeWithRun(QList<QList<qint64>> const& laps, qint64 dataEnd = 0, bool sqlite = false)
{
    JyxReference<Store> const store = sqlite ? JyxReference<Store>(SqliteStore::getStore(true))
                                             : JyxReference<Store>(new MemoryStore);
    RunRef const run = store->newRun();
    LapList const newLaps = run->newLaps(laps.size());
    for (int i = 0; i < laps.size(); ++i)
        newLaps.at(i)->setSplitTimes(laps.at(i));
    if (dataEnd > 0) {
        run->newData(store->getChannelByType(Channel::TYPE_RPM), false)
            ->setRawValues({{0, 1000.0}, {dataEnd / 2, 2000.0}, {dataEnd, 3000.0}});
    }
    return store;
}

FakeParser::Behaviour returning(std::function<JyxReference<Store>()> make)
{
    return [make](Call& call) {
        call.sourceFiles.append(call.fileName);
        return make();
    };
}

template <typename E> FakeParser::Behaviour throwing(E const& exception, bool recognise = false)
{
    return [exception, recognise](Call&) -> JyxReference<Store> {
        if (recognise)
            Parser::fileRecognised();
        throw exception;
    };
}

QByteArray gzip(QByteArray const& data)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class ImportDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The system's temporary folder and the data folder (whose Temp takes the inflated
        // copies) are folders of this test, so that leftovers can be seen.
        m_oldTmp = qgetenv("TMPDIR");
        m_oldData = qgetenv("XDG_DATA_HOME");
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("tmp"));
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        QSettings().remove(ImportDriver::INFLATE_LIMIT_KEY);
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTmp);
        qputenv("XDG_DATA_HOME", m_oldData);
        QSettings().remove(ImportDriver::INFLATE_LIMIT_KEY);
    }

    QString write(QString const& name, QByteArray const& content = "logger data")
    {
        QString const path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // What is left in the system's temporary folder and the data folder's Temp.
    QStringList leftovers() const
    {
        return QDir(m_dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            + QDir(importTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    JyxReference<Store> parse(QList<Parser const*> const& parsers, QString const& fileName,
        JyxReference<Store> const& store = JyxReference<Store>())
    {
        return ImportDriver(parsers).parseFile(fileName, sources, warnings, unmapped, store, nullptr, nullptr);
    }
    // The DataException of a parse; a null message when it succeeds.
    DataException failure(QList<Parser const*> const& parsers, QString const& fileName,
        JyxReference<Store> const& store = JyxReference<Store>())
    {
        try {
            JyxReference<Store> const result = parse(parsers, fileName, store);
            result->close();
        } catch (DataException const& e) {
            return e;
        }
        return DataException(QString(), -1);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    QByteArray m_oldData;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<RunRef, ParserUnmappedData> unmapped;
};

TEST_F(ImportDriverTest, ErrorsOfTheDriver)
{
    FakeParser empty(
        PARSER_TYPE_AIM_DRK, {{".empty", "x"}}, returning([] { return JyxReference<Store>(new MemoryStore); }));
    FakeParser lapless(PARSER_TYPE_AIM_DRK, {{".nolaps", "x"}}, returning([] { return storeWithRun({}, 5 * S); }));
    FakeParser torvix(PARSER_TYPE_TORVIX, {{".tvx", "x"}}, throwing(TorvixDataException("Broken block", 12)));
    FakeParser plain(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] { return storeWithRun({{S}}); }));
    FakeParser hungry(PARSER_TYPE_AIM_DRK, {{".big", "x"}}, throwing(std::bad_alloc(), true));
    QList<Parser const*> const parsers{&empty, &lapless, &torvix, &plain, &hungry};

    struct Case
    {
        QString file;
        QString message;
        int code;
    };
    QString const missing = m_dir.filePath("missing.fak");
    Case const cases[] = {
        {missing, QString("File '%1' does not exist.").arg(missing), 6},
        {write("session.unknown"), "I don't recognize this file type.", 8},
        {write("noextension"), "I don't recognize this file type.", 8},
        // Inflated, the name says what it holds.
        {write("session.unknown.GZ", gzip("logger data")), "I don't recognize this file type.", 8},
        {write("session.empty"), "There are no runs in that file.", 0},
        {write("session.nolaps"), "There are no laps in that file.", 0},
        {write("session.tvx"), "Broken block", 12},
        {write("session.big"), "There is not enough memory to read that file.", 0},
        {write("session.big.gz", gzip("logger data")), "There is not enough memory to read that file.", 0},
    };
    for (Case const& c : cases) {
        DataException const e = failure(parsers, c.file);
        EXPECT_EQ(e.getMessage(), c.message) << c.file.toStdString();
        EXPECT_EQ(e.getCode(), c.code) << c.file.toStdString();
    }
    // Every scratch store that was dropped is closed.
    for (FakeParser const* parser : {&empty, &lapless}) {
        ASSERT_EQ(parser->stores.size(), 1);
        EXPECT_TRUE(isClosed(parser->stores.first()));
    }
    // The extension is lower-cased before the parsers see it.
    EXPECT_EQ(failure(parsers, write("LOUD.FAK")).getCode(), -1);
}

TEST_F(ImportDriverTest, RefusalsAndFailuresOfParsers)
{
    QString const file = write("session.fak");
    auto second = [] { return storeWithRun({{S}}); };
    struct Case
    {
        char const* what;
        FakeParser::Behaviour first;
        bool secondTried;
        QString message; // of the failure; null when the second parser's store comes back
        int code;
    };
    QString const newer = "This is a newer file than I can read. Please update your version of Jyx and try again.";
    Case const cases[] = {
        {"declined", FakeParser::Behaviour([](Call&) { return JyxReference<Store>(); }), true, QString(), -1},
        {"format refusal", throwing(WrongFileFormatException()), true, QString(), -1},
        {"version refusal for another parser", throwing(WrongFileVersionException("Too new", true)), true, QString(),
            -1},
        {"newer file", throwing(WrongFileVersionException("This file has an invalid version.")), false, newer, 0},
        {"data error", throwing(DataException("Bad record", 3)), false, "Bad record", 3},
        // A parser that knew the file and then failed found a damaged file, not someone else's.
        {"damaged file", throwing(WrongFileFormatException(), true), false, "This parser can't parse that file.", 0},
        {"damaged file, version", throwing(WrongFileVersionException("Too new", true), true), false, "Too new", 0},
    };
    for (Case const& c : cases) {
        FakeParser first(PARSER_TYPE_JYX, {{".fak", "x"}}, c.first);
        FakeParser next(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning(second));
        FakeParser other(PARSER_TYPE_AIM_CSV, {{".other", "x"}}, returning(second));
        DataException const e = failure({&first, &other, &next}, file);
        EXPECT_EQ(e.getMessage(), c.message) << c.what;
        EXPECT_EQ(e.getCode(), c.code) << c.what;
        EXPECT_EQ(next.calls.size(), c.secondTried ? 1 : 0) << c.what;
        EXPECT_TRUE(other.calls.isEmpty());
    }

    // A cancel passes unchanged and ends the import.
    FakeParser cancelled(PARSER_TYPE_JYX, {{".fak", "x"}}, throwing(ParsingCancelledException()));
    FakeParser next(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning(second));
    EXPECT_THROW(parse({&cancelled, &next}, file), ParsingCancelledException);
    EXPECT_TRUE(next.calls.isEmpty());
}

TEST_F(ImportDriverTest, RunsAreTypedNamedAndGivenASplitSource)
{
    auto make = [](ParserType runType, QString const& name, int splitSource) {
        return returning([=] {
            JyxReference<Store> const store = storeWithRun({{S}});
            RunRef const run = store->getRunsOfAllParsers().first();
            run->setParserType(runType);
            run->setName(name);
            SplitSource source;
            source.type = splitSource;
            source.info.magnetCount = 3;
            run->setSplitSource(source);
            return store;
        });
    };
    struct Case
    {
        char const* what;
        ParserType parserType;
        ParserType runType;
        QString name;
        int splitSource;
        ParserType expectedType;
        QString expectedName;
        int expectedSplitSource;
    };
    Case const cases[] = {
        {"logger file", PARSER_TYPE_AIM_DRK, PARSER_TYPE_NONE, "Logger's name", 0, PARSER_TYPE_AIM_DRK, "session", 1},
        {"typed run", PARSER_TYPE_AIM_DRK, PARSER_TYPE_TORVIX, QString(), 3, PARSER_TYPE_TORVIX, "session", 3},
        // Runs of a package keep their names and types.
        {"package", PARSER_TYPE_JYX, PARSER_TYPE_AIM_DRK, "Morning practice", 2, PARSER_TYPE_AIM_DRK,
            "Morning practice", 2},
        {"package run without name", PARSER_TYPE_JYX, PARSER_TYPE_NONE, QString(), 0, PARSER_TYPE_JYX, "session", 1},
    };
    QString const file = write("session.v2.fak");
    for (Case const& c : cases) {
        FakeParser parser(c.parserType, {{".fak", "x"}}, make(c.runType, c.name, c.splitSource));
        JyxReference<Store> const store = parse({&parser}, file);
        RunRef const run = store->getRunsOfAllParsers().first();
        EXPECT_EQ(run->getParserType(), c.expectedType) << c.what;
        EXPECT_EQ(run->getName(), c.expectedName) << c.what;
        EXPECT_EQ(run->getSplitSource().type, c.expectedSplitSource) << c.what;
        EXPECT_EQ(run->getSplitSource().info.magnetCount, 3) << c.what;
        EXPECT_EQ(sources, QList<QString>{file});
        store->close();
    }
}

TEST_F(ImportDriverTest, TheLastLapRunsToTheEndOfTheData)
{
    struct Case
    {
        qint64 dataEnd;
        QList<qint64> lastLap;
    };
    // Laps of 10 s and 4 + 6 s: the data end at 20 s.
    Case const cases[] = {
        {25 * S, {4 * S, 11 * S}},
        {20 * S, {4 * S, 6 * S}},
        {15 * S, {4 * S, 6 * S}},
    };
    QString const file = write("session.fak");
    for (Case const& c : cases) {
        FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([&] {
            return storeWithRun({{10 * S}, {4 * S, 6 * S}}, c.dataEnd);
        }));
        JyxReference<Store> const store = parse({&parser}, file);
        RunRef const run = store->getRunsOfAllParsers().first();
        EXPECT_EQ(run->getLastLap()->getSplitTimes(), c.lastLap) << c.dataEnd;
        EXPECT_EQ(run->getFirstLap()->getSplitTimes(), QList<qint64>{10 * S});
        store->close();
    }
}

TEST(EndLapsWithData, LapTimesPastTheLastSampleEndNoLap)
{
    // Laps of 10 s, 4 + 6 s and 5 + 5 s (ending at 10, 20 and 30 s); a sample every second up to
    // the data's end.
    struct Case
    {
        qint64 dataEnd; // 0: no samples
        QList<QList<qint64>> laps;
        qint64 reported;
    };
    Case const cases[] = {
        {17 * S, {{10 * S}, {4 * S, 3 * S}}, 13 * S},
        {20 * S, {{10 * S}, {4 * S, 6 * S}}, 10 * S},
        // The last lap ends a step after the last sample, where the recording stopped: kept as
        // listed, nothing reported.
        {29 * S, {{10 * S}, {4 * S, 6 * S}, {5 * S, 5 * S}}, 0},
        {35 * S, {{10 * S}, {4 * S, 6 * S}, {5 * S, 5 * S}}, 0},
        {0, {{10 * S}, {4 * S, 6 * S}, {5 * S, 5 * S}}, 0},
    };
    for (Case const& c : cases) {
        JyxReference<Store> const store = storeWithRun({{10 * S}, {4 * S, 6 * S}, {5 * S, 5 * S}});
        RunRef const run = store->getRunsOfAllParsers().first();
        if (c.dataEnd > 0) {
            QVector<Measurement> samples;
            for (qint64 t = 0; t <= c.dataEnd; t += S)
                samples.append(Measurement(t, 1000.0));
            run->newData(store->getChannelByType(Channel::TYPE_RPM), false)->setRawValues(samples);
        }
        EXPECT_EQ(endLapsWithData(*run), c.reported) << c.dataEnd;
        QList<QList<qint64>> laps;
        for (JyxReference<Lap> const& lap : run->getLaps())
            laps.append(lap->getSplitTimes());
        EXPECT_EQ(laps, c.laps) << c.dataEnd;
        qint64 lapsEnd = 0;
        for (QList<qint64> const& splits : c.laps)
            lapsEnd += std::accumulate(splits.cbegin(), splits.cend(), qint64(0));
        EXPECT_EQ(run->getLapEndInRun(run->getLastLap()), lapsEnd) << c.dataEnd;
        store->close();
    }
}

TEST_F(ImportDriverTest, OutLapsGetZeroSplitsInFront)
{
    // The parsers' scratch stores are SQLite stores: the splits of 0 must stay there too.
    installLoggerChannelTables();
    for (bool const sqlite : {false, true}) {
        SCOPED_TRACE(sqlite ? "SQLite scratch store" : "memory store");
        FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([sqlite] {
            JyxReference<Store> const store = storeWithRun(
                {{5 * S}, {3 * S, 3 * S, 4 * S}, {S, S, S, S, S}, {0, 0, 0, 0, 0, 0}, {2 * S, 2 * S}}, 0, sqlite);
            LapList const laps = store->getRunsOfAllParsers().first()->getLaps();
            laps.at(0)->setLapType(Lap::OUT_LAP);
            laps.at(2)->setHidden(true); // hidden laps and laps of no time do not count
            laps.at(4)->setLapType(Lap::OUT_LAP);
            return store;
        }));
        JyxReference<Store> const store = parse({&parser}, write("session.fak"));
        LapList const laps = store->getRunsOfAllParsers().first()->getLaps();
        EXPECT_EQ(laps.at(0)->getSplitTimes(), (QList<qint64>{0, 0, 5 * S}));
        EXPECT_EQ(laps.at(1)->getSplitTimes(), (QList<qint64>{3 * S, 3 * S, 4 * S}));
        EXPECT_EQ(laps.at(4)->getSplitTimes(), (QList<qint64>{0, 2 * S, 2 * S}));
        store->close();
    }
}

TEST_F(ImportDriverTest, StoredChannelMappingsOfTheParserTypeAreCopied)
{
    JyxReference<Store> const user(new MemoryStore);
    auto mapped = [&](QString const& name, ParserType type) {
        JyxReference<Channel> const channel = user->newChannel();
        channel->setDisplayName(name);
        Store::ManualChannelMapping mapping;
        mapping.channel = channel;
        mapping.parserType = type;
        mapping.header = name + " column";
        mapping.parserUnit = Unit::getSpecificUnit(Unit::CELSIUS);
        user->setChannelMapping(mapping);
    };
    mapped("Oil Temp", PARSER_TYPE_AIM_DRK);
    mapped("Water Temp", PARSER_TYPE_AIM_CSV);
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] { return storeWithRun({{S}}); }));
    JyxReference<Store> const store = parse({&parser}, write("session.fak"), user);
    EXPECT_TRUE(store->getChannelByName("Oil Temp"));
    EXPECT_FALSE(store->getChannelByName("Water Temp"));
    store->close();
}

// Layouts of the user's store found by a run's GPS position.
class ImportLayoutTest : public ImportDriverTest
{
protected:
    void SetUp() override
    {
        ImportDriverTest::SetUp();
        user = JyxReference<Store>(new MemoryStore);
        JyxReference<Track> const track = user->newTrack();
        track->setName("Oval");
        userLayout = track->newTrackLayout();
        userLayout->setName("Oval Club");
        userLayout->setSplitPoints({trace.pointAt(0.0), trace.pointAt(0.5)});
        userLayout->setStartFinishReceiver(TrackReceiver::GPS);
        userLayout->setSplitReceiver(TrackReceiver::GPS);
    }

    // The trace as one run of a scratch store, cut into `laps` equal laps.
    FakeParser::Behaviour traceRun(int laps, SyntheticTrace const& run)
    {
        return returning([=] {
            JyxReference<Store> const store(new MemoryStore);
            RunRef const made = run.makeRun(store);
            qint64 const total = qint64(run.duration() * S);
            for (JyxReference<Lap> const& lap : made->newLaps(laps))
                lap->setSplitTimes({total / laps});
            return store;
        });
    }

    int count() { return user->getTrackLayouts().size() + user->getTracks().size() + user->getRuns().size(); }

    SyntheticTrace trace;
    JyxReference<Store> user;
    JyxReference<TrackLayout> userLayout;
};

TEST_F(ImportLayoutTest, ALayoutOfTheUserStoreByGpsPosition)
{
    struct Case
    {
        char const* what;
        int laps;
        TrackReceiver::Type splitReceiver;
        bool recalculated;
    };
    Case const cases[] = {
        {"one lap, GPS timing", 1, TrackReceiver::GPS, true},
        {"two laps", 2, TrackReceiver::GPS, false},
        {"magnet splits", 1, TrackReceiver::MAGNET, false},
    };
    QString const file = write("session.fak");
    for (Case const& c : cases) {
        userLayout->setSplitReceiver(c.splitReceiver);
        int const before = count();
        FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, traceRun(c.laps, trace));
        JyxReference<Store> const store = parse({&parser}, file, user);
        RunRef const run = store->getRunsOfAllParsers().first();
        JyxReference<TrackLayout> const layout = run->getTrackLayout();
        ASSERT_TRUE(layout) << c.what;
        EXPECT_NE(layout, userLayout) << c.what; // a copy in the scratch store
        EXPECT_EQ(layout->getName(), "Oval Club") << c.what;
        EXPECT_EQ(layout->getTrack()->getName(), "Oval") << c.what;
        EXPECT_EQ(layout->getSplitPoints(), userLayout->getSplitPoints()) << c.what;
        if (c.recalculated)
            EXPECT_GE(run->getLapCount(), trace.laps) << c.what;
        else
            EXPECT_EQ(run->getLapCount(), c.laps) << c.what;
        EXPECT_EQ(count(), before) << c.what;
        store->close();
    }
}

TEST_F(ImportLayoutTest, NoLayoutLookupWithoutUsableGpsOrStore)
{
    QString const file = write("session.fak");
    // A midpoint latitude of exactly 0: a trace driven back and forth along the equator.
    FakeParser equator(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] {
        JyxReference<Store> const store = storeWithRun({{60 * S}});
        RunRef const run = store->getRunsOfAllParsers().first();
        QVector<Measurement> latitude, longitude, distance;
        for (int i = 0; i <= 600; ++i) {
            qint64 const t = i * S / 10;
            double const x = (i % 200 < 100 ? i % 100 : 100 - i % 100) * 1e-5;
            latitude.append({t, 0.0});
            longitude.append({t, 7.5 + x});
            distance.append({t, i * 1.1});
        }
        pellwick::test::addSeries(run, Channel::TYPE_LATITUDE, latitude);
        pellwick::test::addSeries(run, Channel::TYPE_LONGITUDE, longitude);
        pellwick::test::addSeries(run, Channel::TYPE_GPS_DISTANCE, distance);
        return store;
    }));
    userLayout->setSplitPoints({Location2D(0.0, 7.5005)});
    JyxReference<Store> store = parse({&equator}, file, user);
    EXPECT_FALSE(store->getRunsOfAllParsers().first()->getTrackLayout());
    store->close();

    FakeParser traced(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, traceRun(1, trace));
    store = parse({&traced}, file);
    EXPECT_FALSE(store->getRunsOfAllParsers().first()->getTrackLayout());
    EXPECT_EQ(store->getRunsOfAllParsers().first()->getLapCount(), 1);
    store->close();
}

TEST_F(ImportLayoutTest, ALayoutOfTheParserIsKeptAndGetsSplitPointsOnlyWhenItHasNone)
{
    LocationList const own{trace.pointAt(0.25)};
    for (bool withPoints : {false, true}) {
        FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([&] {
            JyxReference<Store> const store(new MemoryStore);
            JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
            layout->setName("From the logger");
            layout->setStartFinishReceiver(TrackReceiver::GPS);
            layout->setSplitReceiver(TrackReceiver::GPS);
            if (withPoints)
                layout->setSplitPoints(own);
            RunRef const run = trace.makeRun(store, true, layout);
            // The logger's laps: lead-in, three laps, tail.
            LapList const laps = run->newLaps(trace.laps + 2);
            laps.first()->setSplitTimes({qint64(trace.leadIn * S)});
            for (int i = 1; i <= trace.laps; ++i)
                laps.at(i)->setSplitTimes({qint64(trace.lapTime * S)});
            laps.last()->setSplitTimes({qint64(trace.tail * S)});
            return store;
        }));
        JyxReference<Store> const store = parse({&parser}, write("session.fak"), user);
        RunRef const run = store->getRunsOfAllParsers().first();
        ASSERT_TRUE(run->getTrackLayout());
        EXPECT_EQ(run->getTrackLayout()->getName(), "From the logger");
        EXPECT_EQ(run->getLapCount(), trace.laps + 2);
        EXPECT_EQ(run->getSplitSource().type, 1); // never recalculated here
        if (withPoints)
            EXPECT_EQ(run->getTrackLayout()->getSplitPoints(), own);
        else
            EXPECT_FALSE(run->getTrackLayout()->getSplitPoints().isEmpty());
        store->close();
    }
}

TEST_F(ImportLayoutTest, AFailureLeavesTheUserStoreAndNoScratchStoreOpen)
{
    // A run that is given a layout and then fails: it has no laps.
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, traceRun(0, trace));
    int const before = count();
    EXPECT_EQ(failure({&parser}, write("session.fak"), user).getMessage(), "There are no laps in that file.");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(userLayout->getSplitPoints().size(), 2);
    ASSERT_EQ(parser.stores.size(), 1);
    EXPECT_TRUE(isClosed(parser.stores.first()));
}

// Records the progress reports of a parse; cancels from the given report on (-1: never).
class ProgressReceiver : public QObject
{
    Q_OBJECT
public:
    QList<int> reports;
    int cancelAt = -1;

    Q_INVOKABLE void update(int progress, bool* cancel)
    {
        reports.append(progress);
        if (cancelAt >= 0 && reports.size() > cancelAt)
            *cancel = true;
    }
};

TEST_F(ImportLayoutTest, PreparationReportsProgressDropsStrayFixesAndCanBeCancelled)
{
    // The stray fix is searched for while the preparation goes on reporting; it goes.
    trace.strayFixes = {{30.0, trace.pointAt(0.25, 6000.0)}};
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, traceRun(1, trace));
    QString const file = write("session.fak");
    ProgressReceiver progress;
    JyxReference<Store> const store
        = ImportDriver({&parser}).parseFile(file, sources, warnings, unmapped, user, &progress, "update");
    // The parser is done at 70 % of the range; the preparation fills the rest, never going back,
    // and reports the end only once it is done.
    int const parsed = int(0.7 * 65536);
    ASSERT_FALSE(progress.reports.isEmpty());
    EXPECT_EQ(progress.reports.first(), parsed);
    EXPECT_TRUE(std::is_sorted(progress.reports.begin(), progress.reports.end()));
    for (int const report : progress.reports.mid(0, progress.reports.size() - 1))
        EXPECT_LT(report, 65536);
    EXPECT_LE(progress.reports.last(), 65536);
    RunRef const run = store->getRunsOfAllParsers().first();
    QVector<Measurement> const latitudes
        = run->getData(run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_LATITUDE), false)->getRawValues();
    EXPECT_EQ(latitudes.size(), trace.sample().latitude.size() - 1);
    for (Measurement const& fix : latitudes)
        EXPECT_NE(fix.time, 30 * S);
    store->close();

    // A cancel once the parser is done: nothing of the user's store changes, the scratch store
    // is closed.
    int const before = count();
    ProgressReceiver cancelling;
    cancelling.cancelAt = 0;
    EXPECT_THROW(ImportDriver({&parser}).parseFile(file, sources, warnings, unmapped, user, &cancelling, "update"),
        ParsingCancelledException);
    EXPECT_EQ(cancelling.reports, QList<int>{int(0.7 * 65536)});
    EXPECT_EQ(count(), before);
    ASSERT_EQ(parser.stores.size(), 2);
    EXPECT_TRUE(isClosed(parser.stores.last()));
}

// A parser that reads a file and its companion (same name, extension ".cmp") beside it, and
// warns about the file.
FakeParser::Behaviour readingWithCompanion(QByteArray* content, QByteArray* companion)
{
    return [=](Call& call) {
        QFile file(call.fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        *content = file.readAll();
        call.sourceFiles.append(call.fileName);
        QFileInfo const info(call.fileName);
        Parser::FileWithProgressReport other(info.dir().filePath(info.completeBaseName() + ".cmp"), nullptr, nullptr);
        if (other.open(QIODevice::ReadOnly)) {
            *companion = other.readAll();
            call.sourceFiles.append(other.fileName());
        }
        call.warnings.insert(call.fileName, {"Channel 7 has no name."});
        return storeWithRun({{S}});
    };
}

TEST_F(ImportDriverTest, ACompressedFileImportsAsThePlainFileDoes)
{
    QByteArray const data = QByteArray("logger data ").repeated(1000);
    write("session.cmp", "companion");
    QString const plain = write("session.fak", data);
    QString const compressed = write("session.fak.gz", gzip(data));
    QByteArray content, companion;
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, readingWithCompanion(&content, &companion));

    JyxReference<Store> store = parse({&parser}, plain);
    QString const plainName = store->getRunsOfAllParsers().first()->getName();
    QList<QString> const plainSources = sources;
    store->close();

    content.clear();
    companion.clear();
    sources = {"earlier.fak"};
    warnings.clear();
    store = parse({&parser}, compressed);
    EXPECT_EQ(content, data);
    EXPECT_EQ(companion, "companion");
    EXPECT_EQ(store->getRunsOfAllParsers().first()->getName(), plainName);
    EXPECT_EQ(plainName, "session");
    EXPECT_EQ(sources, (QList<QString>{"earlier.fak", compressed, m_dir.filePath("session.cmp")}));
    EXPECT_EQ(plainSources, (QList<QString>{plain, m_dir.filePath("session.cmp")}));
    EXPECT_EQ(warnings.keys(), QStringList{compressed});
    store->close();

    // The parser read a copy of the inner name in a private folder, gone now.
    QFileInfo const copy(parser.calls.last());
    EXPECT_EQ(copy.fileName(), "session.fak");
    EXPECT_NE(copy.absolutePath(), m_dir.path());
    EXPECT_FALSE(copy.exists());
    EXPECT_TRUE(leftovers().isEmpty());

    // A compressed companion is inflated beside the copy too.
    QFile::remove(m_dir.filePath("session.cmp"));
    QString const packedCompanion = write("session.cmp.gz", gzip("packed companion"));
    sources.clear();
    store = parse({&parser}, compressed);
    EXPECT_EQ(companion, "packed companion");
    EXPECT_EQ(sources, (QList<QString>{compressed, packedCompanion}));
    store->close();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImportDriverTest, CompressedFailuresLeaveNoTemporaryFiles)
{
    FakeParser lapless(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, [this](Call& call) {
        QFileInfo const info(call.fileName);
        QFileDevice::Permissions const others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFile(info.absolutePath()).permissions() & others, QFileDevice::Permissions());
        // In a folder of its own in the data folder's Temp, which the program empties at its
        // start: a copy that an import killed meanwhile left goes then.
        EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), importTemporaryFolder());
        EXPECT_EQ(importTemporaryFolder(), m_dir.filePath("data/Pellwick/Pellwick/Temp"));
        EXPECT_EQ(info.absolutePath().section('/', -1).left(7), "import-");
        return storeWithRun({});
    });
    QString const file = write("session.fak.gz", gzip("logger data"));
    EXPECT_EQ(failure({&lapless}, file).getMessage(), "There are no laps in that file.");
    EXPECT_TRUE(isClosed(lapless.stores.first()));
    EXPECT_TRUE(leftovers().isEmpty());

    // A gzip bomb stops at the limit of the settings.
    QSettings().setValue(ImportDriver::INFLATE_LIMIT_KEY, 1 << 20);
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] { return storeWithRun({{S}}); }));
    QString const bomb = write("bomb.fak.gz", gzip(QByteArray(8 << 20, '\0')));
    DataException const e = failure({&parser}, bomb);
    EXPECT_EQ(e.getMessage(),
        QString("Could not read compressed file at '%1'. It inflates to more than 1 MB, the most this program imports.")
            .arg(bomb));
    EXPECT_TRUE(parser.calls.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());

    // Names that stand for nothing or a folder once ".gz" is cut off.
    for (QString const name : {".gz", "..gz"})
        EXPECT_EQ(failure({&parser}, write(name, gzip("x"))).getCode(), 8) << name.toStdString();
}

// Nine compressed companions of 3000 bytes beside a compressed file of 3000 bytes, under a limit
// of 10 KiB for the import: what a parser reads stays within that one limit, the companion that
// would pass it ends the import with the limit's message, and a companion no parser opens is never
// inflated.
TEST_F(ImportDriverTest, OneInflationBudgetPerImportAndCompanionsInflatedOnlyWhenRead)
{
    constexpr int SIZE = 3000;
    constexpr int LIMIT = 10 * 1024;
    QSettings().setValue(ImportDriver::INFLATE_LIMIT_KEY, LIMIT);
    QString const file = write("session.fak.gz", gzip(QByteArray(SIZE, 'm')));
    for (int i = 1; i <= 9; ++i)
        write(QStringLiteral("session.c%1.gz").arg(i), gzip(QByteArray(SIZE, char('0' + i))));

    // A parser that reads every companion it finds.
    qint64 inflated = 0;
    int companionsRead = 0;
    FakeParser reading(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, [&](Call& call) {
        QFileInfo const info(call.fileName);
        inflated += info.size();
        QStringList const names = info.dir().entryList({"session.c*"}, QDir::Files);
        EXPECT_EQ(names.size(), 9);
        for (QString const& name : names) {
            Parser::FileWithProgressReport companion(info.dir().filePath(name), nullptr, nullptr);
            EXPECT_TRUE(companion.open(QIODevice::ReadOnly));
            QByteArray const bytes = companion.readAll();
            EXPECT_EQ(bytes, QByteArray(SIZE, name.back().toLatin1())) << name.toStdString();
            inflated += bytes.size();
            ++companionsRead;
            call.sourceFiles.append(companion.fileName());
        }
        call.sourceFiles.append(call.fileName);
        return storeWithRun({{S}});
    });
    EXPECT_EQ(failure({&reading}, file).getMessage(),
        QString("Could not read compressed file at '%1'. It inflates to more than 10 KB, the most this program "
                "imports.")
            .arg(m_dir.filePath("session.c3.gz")));
    EXPECT_LE(inflated, LIMIT);
    EXPECT_EQ(companionsRead, 2);
    EXPECT_TRUE(leftovers().isEmpty());

    // A parser that reads none: their names are there, their contents never made.
    FakeParser ignoring(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, [&](Call& call) {
        QFileInfo const info(call.fileName);
        for (QFileInfo const& companion : info.dir().entryInfoList({"session.c*"}, QDir::Files))
            EXPECT_EQ(companion.size(), 0) << companion.fileName().toStdString();
        EXPECT_EQ(info.dir().entryList({"session.c*"}, QDir::Files).size(), 9);
        call.sourceFiles.append(call.fileName);
        return storeWithRun({{S}});
    });
    parse({&ignoring}, file)->close();
    EXPECT_TRUE(leftovers().isEmpty());
}

// The import's budget is charged against the bytes the user chose: the file, and the compressed
// companions read with it (a small file with a large companion is no bomb); and it leaves the room
// on the disk of the data folder's Temp, less a reserve, whatever the setting allows.
TEST_F(ImportDriverTest, TheBudgetCountsTheFilesChosenAndTheRoomOnTheDisk)
{
    // 1.5 MiB that do not compress, beside a file of a few bytes: more than 1,024 times the file's
    // size (or the 1 MiB any import may write), well within the pair's.
    QByteArray noise;
    quint32 random = 5;
    while (noise.size() < 3 * (1 << 19)) {
        random = random * 1664525u + 1013904223u;
        noise += char(random >> 24);
    }
    QString const file = write("session.fak.gz", gzip("m"));
    write("session.cmp.gz", gzip(noise));
    QByteArray content, companion;
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, readingWithCompanion(&content, &companion));
    parse({&parser}, file)->close();
    EXPECT_EQ(companion, noise);
    EXPECT_TRUE(leftovers().isEmpty());

    // A file of 16 GiB (a hole, taking no room) would allow 16 TiB and the setting a PiB: the room
    // on the disk bounds the import.
    QSettings().setValue(ImportDriver::INFLATE_LIMIT_KEY, qint64(1) << 50);
    QString const large = m_dir.filePath("large.fak.gz");
    QFile hole(large);
    ASSERT_TRUE(hole.open(QIODevice::WriteOnly) && hole.resize(qint64(16) << 30));
    hole.close();
    GzipInflater::Budget const budget = ImportDriver::importBudget(large);
    QStorageInfo const disk(importTemporaryFolder());
    ASSERT_LT(disk.bytesAvailable(), qint64(16) << 40);
    EXPECT_EQ(budget.bound(), GzipInflater::Budget::Bound::DISK_ROOM);
    EXPECT_LE(budget.limit(), disk.bytesAvailable() + (qint64(1) << 30) - GzipInflater::DISK_RESERVE);
}

// A disk with less free than the reserve still takes a small compressed file and its compressed
// companion (half of what is free may be written); one that does not fit is refused with what is
// free, and leaves nothing behind.
TEST_F(ImportDriverTest, ANearlyFullDiskTakesWhatFitsAndSaysWhatIsFree)
{
    QByteArray content, companion;
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, readingWithCompanion(&content, &companion));
    QByteArray const data = QByteArray("logger data ").repeated(100000);
    QString const file = write("session.fak.gz", gzip(data));
    write("session.cmp.gz", gzip("packed companion"));
    qint64 free = qint64(200) << 20;
    ImportDriver driver({&parser});
    driver.setFreeBytes([&free] { return free; });
    driver.parseFile(file, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr)->close();
    EXPECT_EQ(content, data);
    EXPECT_EQ(companion, "packed companion");
    EXPECT_TRUE(leftovers().isEmpty());

    // 1.2 MB inflated where 2 MiB are free.
    free = qint64(2) << 20;
    content.clear();
    try {
        driver.parseFile(file, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr)->close();
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(),
            QString("Could not read compressed file at '%1'. It inflates to more than 1 MB, the most the disk of the "
                    "data folder can take: it is nearly full, with 2 MB free.")
                .arg(file));
    }
    EXPECT_TRUE(content.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

// Zero bytes after the last member of a compressed file, or of a compressed companion, are passed
// over with a warning under the file's own path, beside the parser's warnings.
TEST_F(ImportDriverTest, ZeroPaddingOfACompressedFileIsWarnedOf)
{
    QByteArray content, companion;
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, readingWithCompanion(&content, &companion));
    QString const file = write("session.fak.gz", gzip("logger data") + QByteArray(512, '\0'));
    QString const packedCompanion = write("session.cmp.gz", gzip("packed companion") + QByteArray(4096, '\0'));
    parse({&parser}, file)->close();
    EXPECT_EQ(content, "logger data");
    EXPECT_EQ(companion, "packed companion");
    EXPECT_EQ(warnings,
        (QMap<QString, QStringList>{
            {file,
                {"Channel 7 has no name.",
                    "It ends in 512 zero bytes after its compressed data, which were passed over."}},
            {packedCompanion, {"It ends in 4096 zero bytes after its compressed data, which were passed over."}}}));
    EXPECT_TRUE(leftovers().isEmpty());
}

// A "Temp" in which nothing can be made: the refusal names the folder and says why.
TEST_F(ImportDriverTest, ATemporaryFolderThatCannotBeMadeIsExplained)
{
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] { return storeWithRun({{S}}); }));
    QString const file = write("session.fak.gz", gzip("logger data"));
    QString const temp = importTemporaryFolder();
    ASSERT_TRUE(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString message;
    {
        pellwick::test::WithoutFileAccessOverride const asAUser;
        message = failure({&parser}, file).getMessage();
    }
    ASSERT_TRUE(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(message,
        QString("Could not create temporary file for uncompressing '%1'. I could not make a folder in '%2': Permission "
                "denied.")
            .arg(file, temp));
    EXPECT_TRUE(parser.calls.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

// ".gz" is read in any letter case, as the parsers take their extensions; a ".gz" inside one is
// refused in any case too.
TEST_F(ImportDriverTest, CompressedNamesInAnyLetterCase)
{
    QByteArray content, companion;
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, readingWithCompanion(&content, &companion));
    write("UPPER.cmp.GZ", gzip("packed companion"));
    for (QString const name : {"UPPER.FAK.GZ", "UPPER.FAK.Gz"}) {
        SCOPED_TRACE(name.toStdString());
        content.clear();
        companion.clear();
        JyxReference<Store> const store = parse({&parser}, write(name, gzip("logger data")));
        EXPECT_EQ(content, "logger data");
        EXPECT_EQ(companion, "packed companion");
        EXPECT_EQ(store->getRunsOfAllParsers().first()->getName(), "UPPER");
        EXPECT_EQ(QFileInfo(parser.calls.last()).fileName(), "UPPER.FAK");
        store->close();
    }
    QString const twice = write("layers.fak.GZ.gz", gzip(gzip("logger data")));
    EXPECT_EQ(failure({&parser}, twice).getMessage(),
        QString("Could not read compressed file at '%1'. It holds another compressed file, which no logger or lap "
                "timer writes.")
            .arg(twice));
    EXPECT_TRUE(leftovers().isEmpty());
}

// Inflating reports how far into the compressed file it is, through the parse's receiver, rising
// block by block; a cancel there ends the import before any parser runs and leaves nothing.
TEST_F(ImportDriverTest, InflationReportsProgressAndCanBeCancelled)
{
    // 3 MiB that do not compress: three blocks to read.
    QByteArray data;
    quint32 random = 11;
    while (data.size() < (3 << 20)) {
        random = random * 1664525u + 1013904223u;
        data += char(random >> 24);
    }
    QString const file = write("session.fak.gz", gzip(data));
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] { return storeWithRun({{S}}); }));
    ImportDriver driver({&parser});
    // Every report is due: the clock moves on a second whenever it is read.
    driver.setProgressClock([now = std::make_shared<qint64>(0)] { return *now += 1000; });
    ProgressReceiver progress;
    driver.parseFile(file, sources, warnings, unmapped, JyxReference<Store>(), &progress, "update")->close();
    // The inflation's reports fill the first part of the range, the reading and the preparation
    // the rest: the reports never go back, and none fills the range before the last.
    QList<int> const reports = progress.reports;
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(std::count(reports.begin(), reports.end() - 1, 65536), 0);
    int const inflation = int(std::count_if(reports.begin(), reports.end(), [](int r) { return r < 65536 / 4; }));
    EXPECT_GE(inflation, 3);

    ProgressReceiver cancelling;
    cancelling.cancelAt = 1;
    parser.calls.clear();
    EXPECT_THROW(
        driver.parseFile(file, sources, warnings, unmapped, JyxReference<Store>(), &cancelling, "update"),
        ParsingCancelledException);
    EXPECT_EQ(cancelling.reports, reports.mid(0, 2));
    EXPECT_TRUE(parser.calls.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

// No logger or lap timer compresses a compressed file: one inside another is refused before
// anything is inflated, however little it holds.
TEST_F(ImportDriverTest, ACompressedFileInsideACompressedFileIsRefused)
{
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}}, returning([] { return storeWithRun({{S}}); }));
    QString const twice = write("layers.fak.gz.gz", gzip(gzip("logger data")));
    DataException const e = failure({&parser}, twice);
    EXPECT_EQ(e.getMessage(),
        QString("Could not read compressed file at '%1'. It holds another compressed file, which no logger or lap "
                "timer writes.")
            .arg(twice));
    EXPECT_EQ(e.getCode(), 0);
    EXPECT_TRUE(parser.calls.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImportDriverTest, IsFileNewComparesPredictedChecksums)
{
    FakeParser parser(PARSER_TYPE_AIM_DRK, {{".fak", "x"}});
    ImportDriver const driver({&parser});
    QString const file = write("session.fak", "recorded");
    JyxReference<Store> const store(new MemoryStore);
    RunRef const unmarked = store->newRun();
    unmarked->setParserType(PARSER_TYPE_AIM_DRK);
    EXPECT_TRUE(driver.isFileNew(file, store));

    RunRef const imported = store->newRun();
    imported->setParserType(PARSER_TYPE_AIM_DRK);
    imported->setSourceFileChecksum(
        QString::fromLatin1(QCryptographicHash::hash("recorded", QCryptographicHash::Sha256).toHex()));
    EXPECT_FALSE(driver.isFileNew(file, store));
    EXPECT_TRUE(driver.isFileNew(write("session.other", "recorded"), store));
    EXPECT_TRUE(driver.isFileNew(write("session.FAK", "recorded"), store)); // letter case as written
    // A file that cannot be read has no checksum, and is not taken for a run without one.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.fak"));
    EXPECT_TRUE(driver.isFileNew(m_dir.filePath("folder.fak"), store));
    try {
        driver.isFileNew(m_dir.filePath("gone.fak"), store);
        FAIL() << "no exception";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getCode(), 6);
    }
}

} // namespace

} // namespace import_driver_test

#include "test_ImportDriver.moc"
