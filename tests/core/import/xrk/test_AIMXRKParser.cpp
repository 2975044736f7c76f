// The XRK parser refuses every file on this platform; its lap step takes the laps of a file from
// a reader library loaded at run time (here a stand-in built beside the test).

#include "support_FakeParser.h"

#include "import/xrk/AIMXRKParser.h"
#include "model/entities/Lap.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The refusal test compares the whole message with this text, so a change to the parser's wording
// must be repeated here.
QString const REFUSAL
    = QStringLiteral("xrk/xrz files cannot be read on this platform; export the session as CSV and import that file");

using Configure = void (*)(int, int const*, double const*, int);
using Calls = int (*)(int*, int);

class XRKLaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_library.setFileName(QStringLiteral(FAKE_XRK_READER));
        // A failed ASSERT here makes gtest skip the test body, so no test calls through a null
        // pointer. TearDown still runs.
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        m_configure = reinterpret_cast<Configure>(m_library.resolve("fake_xrk_configure"));
        m_calls = reinterpret_cast<Calls>(m_library.resolve("fake_xrk_calls"));
        ASSERT_TRUE(m_configure && m_calls);
        m_run = m_store->newRun();
    }
    void TearDown() override
    {
        // The fixture's reference is dropped first, so it no longer holds a run when the store
        // closes.
        m_run = JyxReference<::Run>();
        m_store->close();
        m_library.unload();
    }

    // Reduces the run to plain numbers, one inner list per lap in the run's order, so that a whole
    // case can be compared at once. The expected lists hold one split per lap, its full duration
    // in nanoseconds.
    QList<QList<qint64>> laps() const
    {
        QList<QList<qint64>> result;
        for (JyxReference<Lap> const& lap : m_run->getLaps())
            result.append(lap->getSplitTimes());
        return result;
    }

    QLibrary m_library;
    Configure m_configure = nullptr;
    Calls m_calls = nullptr;
    JyxReference<Store> m_store{new MemoryStore};
    JyxReference<::Run> m_run;
};

TEST(AIMXRKParser, EveryFileIsRefused)
{
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("lap.xrz"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XRK data");
    file.close();

    AIMXRKParser const parser;
    // QFileInfo gives the suffix without its dot, while the parser expects one: "lap.xrz" gives
    // "xrz", which is asked as ".xrz". The match is case-sensitive, so ".XRZ" below is refused.
    EXPECT_TRUE(parser.parsesExtension("." + QFileInfo(path).suffix()));
    EXPECT_FALSE(parser.parsesExtension("." + QFileInfo(QStringLiteral("LAP.XRZ")).suffix()));
    for (char const* extension : {".xrk", ".xrz"})
        EXPECT_TRUE(parser.parsesExtension(extension)) << extension;
    // Each entry misses in its own way: upper case, mixed case, one letter short, no dot, another
    // extension.
    for (char const* extension : {".XRK", ".Xrz", ".xr", "xrk", ".drk"})
        EXPECT_FALSE(parser.parsesExtension(extension)) << extension;

    // The file that exists and one that does not are refused alike; nothing is opened or handed back.
    for (QString const& name : {path, dir.filePath(QStringLiteral("missing.xrk"))}) {
        // The containers are new for each name, so the emptiness checks below speak for one call
        // only.
        QList<QString> sourceFiles;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            parser.parseFile(name, sourceFiles, {}, warnings, unmapped, nullptr, nullptr);
            // Reached only if parseFile returns normally. ADD_FAILURE does not leave the test, so
            // the checks after the try block still run.
            ADD_FAILURE() << "no exception";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), REFUSAL);
            EXPECT_EQ(e.getCode(), 0);
        }
        EXPECT_TRUE(sourceFiles.isEmpty());
        EXPECT_TRUE(warnings.isEmpty());
        EXPECT_TRUE(unmapped.isEmpty());
    }

    EXPECT_EQ(parser.getType(), PARSER_TYPE_AIM_XRK);
    QList<QPair<QString, QString>> const types = parser.getFileTypes();
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types.at(0), qMakePair(QStringLiteral(".xrk"), QStringLiteral("AIM data file")));
    EXPECT_EQ(types.at(1), qMakePair(QStringLiteral(".xrz"), QStringLiteral("AIM data file")));
}

TEST(AIMXRKParser, ChannelMapByAiMId)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Channel> const none = store->newChannel();
    JyxReference<Channel> const first = store->newChannel();
    JyxReference<Channel> const second = store->newChannel();
    // Two channels claim id 12 and the third has no id, so the map must end up with the single key
    // 12.
    first->setAIMChannelId(12);
    second->setAIMChannelId(12);
    ChannelSet channels;
    channels.insert(none);
    channels.insert(first);
    channels.insert(second);
    QMap<int, JyxReference<Channel>> const map = AIMXRKParser().getChannelMap(channels);
    EXPECT_EQ(map.keys(), (QList<int>{12}));
    // The later of the set's order wins.
    JyxReference<Channel> later;
    // Walks the same set to find the last holder of id 12, since the set's order need not be the
    // order of insertion.
    for (JyxReference<Channel> const& channel : channels) {
        if (channel->getAIMChannelId() == 12)
            later = channel;
    }
    EXPECT_EQ(map.value(12), later);
    store->close();
}

TEST_F(XRKLaps, LapsFromTheLibrary)
{
    constexpr qint64 SEC = 1000000000LL;
    struct Case
    {
        char const* name;
        int count;
        QList<int> results;
        QList<double> durations;
        QList<QList<qint64>> laps;
    };
    // A positive result (1 or 5) makes a lap, while 0 and -1 skip it; a count of -1 acts like 0.
    // Seconds become nanoseconds: 61.25 gives 61250 * SEC / 1000 = 61,250,000,000, and 1.9e-9 is
    // cut to 1, not rounded to 2.
    QList<Case> const cases = {
        {"no laps", 0, {1}, {1.0}, {}},
        {"count -1", -1, {1}, {1.0}, {}},
        {"every lap", 2, {1, 5}, {61.25, 59.5}, {{61250 * SEC / 1000}, {59500 * SEC / 1000}}},
        {"a missing lap is skipped, the later ones stay", 4, {1, 0, -1, 1}, {10.0, 20.0, 30.0, 40.0},
            {{10 * SEC}, {40 * SEC}}},
        {"truncated to whole nanoseconds", 1, {1}, {1.9e-9}, {{1}}},
        {"durations beyond 64-bit nanoseconds give no lap", 3, {1, 1, 1},
            {std::numeric_limits<double>::quiet_NaN(), 1e300, 2.0}, {{2 * SEC}}},
    };
    for (Case const& c : cases) {
        // Each case needs its own run, or laps from earlier cases would be counted again.
        m_run = m_store->newRun();
        m_configure(c.count, c.results.toVector().constData(), c.durations.toVector().constData(), c.results.size());
        AIMXRKParser::createLaps(m_library, 7, m_run);
        EXPECT_EQ(laps(), c.laps) << c.name;
    }
    // The file handle reaches the library with every lap asked (three in the last case).
    int files[8] = {};
    int const calls = m_calls(files, 8);
    // The returned total may exceed the buffer's capacity, so it is asserted before it serves as
    // the loop bound.
    ASSERT_EQ(calls, 3);
    for (int i = 0; i < calls; ++i)
        EXPECT_EQ(files[i], 7);
}

TEST_F(XRKLaps, LibraryWithoutTheFunctions)
{
    // This library reports three laps but has no get_lap_info, so a count alone must not create
    // any lap.
    QLibrary partial(QStringLiteral(FAKE_XRK_PARTIAL));
    ASSERT_TRUE(partial.load()) << partial.errorString().toStdString();
    AIMXRKParser::createLaps(partial, 1, m_run);
    EXPECT_TRUE(m_run->getLaps().isEmpty());
    partial.unload();

    // Nothing exists at this path, so neither function can be resolved and the run must stay
    // empty.
    QLibrary unloaded(QStringLiteral("/nonexistent/libxrk.so"));
    AIMXRKParser::createLaps(unloaded, 1, m_run);
    EXPECT_TRUE(m_run->getLaps().isEmpty());
}

} // namespace
