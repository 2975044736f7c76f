// Telemetry files of the simulator, written byte by byte: variables become series (with their
// units converted) or unmapped source channels, the session text names the run, and every
// damaged header value is refused with a clear message before anything is read from it.

#include "iracing/support_IbtFiles.h"
#include "support_FakeParser.h"
#include "support_Parsed.h"
#include "TestSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportedFiles.h"
#include "import/iracing/IRacingParser.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace pellwick::test;
using namespace pellwick::test::ibt;

namespace {

// Sample times count nanoseconds, so a step of 0.25 s in the session time appears below as 250 *
// MS. The 64-bit type is needed for the long files: 4999 * 500 * MS is about 2.5 * 10^12, far
// beyond 32 bits.
constexpr qint64 MS = 1000000LL;

// Asks to cancel at its first progress report.
class CancellingReceiver : public QObject
{
    Q_OBJECT
public:
    // Stays at 1 when the parse ends at the first request; a higher count shows that it went on
    // after being told to stop.
    int reports = 0;
    Q_INVOKABLE void updateProgress(int, bool* cancel)
    {
        ++reports;
        *cancel = true;
    }
};

// Builds its runs in memory stores and keeps the last one for a look after a failure.
class MemoryIRacingParser : public IRacingParser
{
public:
    // Mutable because newScratchStore is const and still has to record what it made. Remains null
    // when a parse fails before it asks for a store.
    mutable JyxReference<Store> lastStore;

protected:
    // Ignores its argument, so this parser builds in memory whatever the size of the file. The
    // tests of stores on disk use a plain IRacingParser instead.
    JyxReference<Store> newScratchStore(bool) const override
    {
        lastStore = JyxReference<Store>(new MemoryStore);
        return lastStore;
    }
};

// Three rows of a session time, two mapped variables, one unknown, one that is never imported
// and a one-byte flag.
File standardFile()
{
    File file;
    file.sessionInfo = "WeekendInfo:\n TrackDisplayName: Lime Rock Park\n TrackID: 261\n"
                       "SessionInfo:\n Sessions:\n - SessionNum: 0\n   SessionName: PRACTICE\n";
    file.startSeconds = 1500000000;
    // The variables fill the row without gaps: a double at 0, floats at 8 and 12, integers at 16
    // and 20, one byte at 24, which makes 25 bytes. Tests that damage a file pick variables by
    // their index here (0 is SessionTime, 1 Speed, 3 Foo), so a change of order changes what they
    // damage.
    file.rowLength = 25;
    file.variables = {{DOUBLE, 0, "SessionTime", "s"}, {FLOAT, 8, "Speed", "m/s"}, {FLOAT, 12, "RPM", "revs/min"},
        {INT, 16, "Foo", ""}, {INT, 20, "Lap", ""}, {CHAR, 24, "Flag", ""}};
    // The session time starts at 100.5 and not at 0, so a parser that kept absolute times would
    // fail the tests. The negative values in the next row show whether integers and single bytes
    // are read as signed.
    file.row(Row(25).float64(0, 100.5).float32(8, 10).float32(12, 3000).int32(16, 7).int32(20, 1).int8(24, 3));
    file.row(Row(25).float64(0, 100.75).float32(8, 20).float32(12, 4000).int32(16, -8).int32(20, 2).int8(24, -1));
    file.row(Row(25).float64(0, 101.0).float32(8, 0).float32(12, 5000).int32(16, 9).int32(20, 3).int8(24, 1));
    return file;
}

// Fixture that writes files into a temporary folder of its own and parses them. parse is for files
// that must succeed and gathers the results in a Parsed; failure is for files that must be refused
// and returns the message.
class IRacing : public ::testing::Test
{
protected:
    void SetUp() override { installLoggerChannelTables(); }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The QFile closes when the method returns, so the content is on disk before a parser opens
    // the path. A second call with the same name replaces the earlier file.
    QString write(QByteArray const& content, QString const& name = QStringLiteral("session.ibt"))
    {
        QString const path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Takes the parser as an argument so that a test can pass one with another threshold for
    // stores on disk; the overload for a File uses the fixture's own parser.
    std::unique_ptr<Parsed> parse(IRacingParser const& parser, QString const& path,
        QMap<int, JyxReference<Channel>> const& channelMap = {})
    {
        auto parsed = std::make_unique<Parsed>();
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        // Must exist before parseFile runs, since the warnings logged during the parse are read
        // from it afterwards.
        MessageCatcher catcher;
        parsed->store = parser.parseFile(
            path, parsed->sourceFiles, channelMap, parsed->warnings, unmapped, nullptr, nullptr);
        parsed->logged = catcher.texts(QtWarningMsg);
        EXPECT_TRUE(parsed->warnings.isEmpty());
        // One entry for the one run, also when that run has no unmapped channels.
        EXPECT_EQ(unmapped.size(), 1);
        parsed->takeUnmapped(unmapped);
        return parsed;
    }

    std::unique_ptr<Parsed> parse(File const& file) { return parse(parser, write(file.build())); }

    // The message of the failed parse; the scratch store, if one was made, is closed.
    QString failure(QByteArray const& content)
    {
        // Forgets the store of an earlier call; otherwise a file refused before any store is made
        // would be judged by the store of the case before it.
        parser.lastStore = JyxReference<Store>();
        QString const path = write(content);
        QList<QString> sourceFiles;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        MessageCatcher catcher;
        try {
            JyxReference<Store> const store
                = parser.parseFile(path, sourceFiles, {}, warnings, unmapped, nullptr, nullptr);
            // Reached when the parse succeeds against expectation: the store is closed here and
            // the failure is recorded after the catch block.
            if (store)
                store->close();
        } catch (DataException const& e) {
            EXPECT_EQ(e.getCode(), 0);
            // A refused file must leave nothing behind in the caller's map, not even an entry for
            // a run that was begun.
            EXPECT_TRUE(unmapped.isEmpty());
            if (parser.lastStore) {
                EXPECT_TRUE(isClosed(parser.lastStore));
            }
            return e.getMessage();
        }
        // Only a DataException counts as a refusal; any other exception leaves this method and
        // fails the test by itself. The null string returned next differs from each expected
        // message, so the caller's comparison fails as well and names its case.
        ADD_FAILURE() << "no exception";
        return QString();
    }

    MemoryIRacingParser parser;
    QTemporaryDir m_dir;
};

TEST_F(IRacing, VariablesBecomeSeriesAndUnmappedChannels)
{
    // A channel of the user's store that carries the speed's iRacing id takes the speed.
    JyxReference<Store> const user(new MemoryStore);
    JyxReference<Channel> const speed = user->getChannelByIRacingId(5);
    ASSERT_TRUE(speed);
    // The file gives the speed in m/s, so a channel in km/h makes the conversion visible as a
    // factor of 3.6.
    speed->setUnit(Unit::getSpecificUnit(Unit::KM_PER_HOUR));

    // getChannelMap turns the user's channels into a map from iRacing id to channel, and the parse
    // looks up the file's variables in it. Here it leads from id 5 to the speed channel.
    auto const parsed = parse(parser, write(standardFile().build()), parser.getChannelMap(user->getChannels()));
    ASSERT_TRUE(parsed->run);

    // Times run from the first row; 10 and 20 m/s are 36 and 72 km/h.
    QVector<Measurement> const speeds = parsed->samples(Channel::TYPE_GPS_SPEED);
    // The lines below index up to 2, so a wrong count has to end the test here.
    ASSERT_EQ(speeds.size(), 3);
    EXPECT_EQ(speeds.at(0).time, 0);
    EXPECT_EQ(speeds.at(1).time, 250 * MS);
    EXPECT_EQ(speeds.at(2).time, 500 * MS);
    EXPECT_NEAR(speeds.at(0).value, 36.0, 1e-4);
    EXPECT_NEAR(speeds.at(1).value, 72.0, 1e-4);
    QVector<Measurement> const rpm = parsed->samples(Channel::TYPE_RPM);
    ASSERT_EQ(rpm.size(), 3);
    // Compared exactly, unlike the speeds: 5000 fits a float without rounding and is passed on
    // unscaled.
    EXPECT_EQ(rpm.at(2).value, 5000.0);
    EXPECT_EQ(parsed->run->getChannelsWithData().size(), 2);

    // The unknown variables with their samples as read; the session time and the variables that
    // are never imported are neither series nor unmapped.
    EXPECT_EQ(parsed->runUnmapped().parserType, PARSER_TYPE_IRACING);
    // The keys come sorted, so Flag stands before Foo although the file has them the other way
    // round.
    EXPECT_EQ(parsed->runUnmapped().channels.keys(), (QList<QString>{"Flag", "Foo"}));
    EXPECT_EQ(parsed->unmappedValues("Foo"), (QList<double>{7, -8, 9}));
    EXPECT_EQ(parsed->unmappedValues("Flag"), (QList<double>{3, -1, 1}));
    EXPECT_EQ(parsed->runUnmapped().channels.value("Foo").samples().at(1).time, 250 * MS);

    // One line for each variable without a channel, in file order. SessionTime and Lap show ids of
    // their own, 2 and 1, while names that are not known show 0.
    EXPECT_EQ(parsed->logged,
        (QStringList{"Field with name: SessionTime with id: 2 has no jyx channel",
            "Field with name: Foo with id: 0 has no jyx channel", "Field with name: Lap with id: 1 has no jyx channel",
            "Field with name: Flag with id: 0 has no jyx channel"}));

    // The run: start time, name, track, one out lap over the data, checksum of the file.
    EXPECT_EQ(parsed->run->getStartTime().toSecsSinceEpoch(), 1500000000);
    EXPECT_EQ(parsed->run->getName(), "PRACTICE");
    EXPECT_EQ(parsed->run->getParserType(), PARSER_TYPE_IRACING);
    ASSERT_TRUE(parsed->run->getTrackLayout());
    EXPECT_EQ(parsed->run->getTrackLayout()->getName(), "Lime Rock Park");
    EXPECT_EQ(parsed->run->getTrackLayout()->getThirdPartyId(), "261");
    ASSERT_EQ(parsed->run->getLaps().size(), 1);
    EXPECT_EQ(parsed->run->getLaps().first()->getLapType(), Lap::OUT_LAP);
    // The lap ends at the last sample: 101.0 - 100.5 s is 500 ms.
    EXPECT_EQ(parsed->run->getLaps().first()->getSplitTimes(), (QList<qint64>{500 * MS}));
    // The checksum predicted from the file alone has to equal the one the parse stored, so that a
    // file can be matched to a run without parsing it.
    EXPECT_EQ(parsed->run->getSourceFileChecksum(), parser.predictChecksum(parsed->sourceFiles.first()));
    EXPECT_EQ(parsed->sourceFiles, (QList<QString>{m_dir.filePath("session.ibt")}));

    // The user's store only lent its channel.
    EXPECT_TRUE(user->getRuns().isEmpty());
    user->close();
}

// Unmapped variables are read from the file when asked for, through the handle the parse
// opened: a removed file (an inflated copy is removed as soon as its parse ends) still gives
// them, a file whose size has changed since gives an error, never other samples.
TEST_F(IRacing, UnmappedSamplesAreReadWhenAskedFor)
{
    QString const path = write(standardFile().build());
    auto const parsed = parse(parser, path);
    ParserSrcChannelInfo const foo = parsed->runUnmapped().channels.value("Foo");
    // The parse leaves the values empty but already knows the number of samples, so a count can be
    // shown without reading the file again.
    EXPECT_TRUE(foo.values.isEmpty());
    EXPECT_EQ(foo.sampleCount(), 3);
    // On Unix-like systems this removes only the name; the data can be read as long as a handle to
    // it is open.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(parsed->unmappedValues("Foo"), (QList<double>{7, -8, 9}));
    EXPECT_EQ(parsed->unmappedValues("Flag"), (QList<double>{3, -1, 1}));

    QString const other = write(standardFile().build(), QStringLiteral("other.ibt"));
    auto const changed = parse(parser, other);
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("more");
    // Closing writes out the four added bytes, so the new size is in place before samples is
    // called.
    file.close();
    try {
        // The parse itself went through; the change is noticed only at this call.
        changed->runUnmapped().channels.value("Foo").samples();
        ADD_FAILURE() << "no exception";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), "The file other.ibt has changed since it was read.");
    }
}

TEST_F(IRacing, OnlyTheSessionTimeKnown)
{
    File file;
    file.rowLength = 12;
    // SessionTime comes second and at offset 4, so it has to be found by its name and read from an
    // offset that is no multiple of its size.
    file.variables = {{INT, 0, "Alpha", ""}, {DOUBLE, 4, "SessionTime", "s"}};
    file.row(Row(12).int32(0, 1).float64(4, 5.0));
    file.row(Row(12).int32(0, 2).float64(4, 5.5));
    auto const parsed = parse(file);
    EXPECT_TRUE(parsed->run->getChannelsWithData().isEmpty());
    EXPECT_EQ(parsed->runUnmapped().channels.keys(), (QList<QString>{"Alpha"}));
    EXPECT_EQ(parsed->unmappedValues("Alpha"), (QList<double>{1, 2}));
    EXPECT_EQ(parsed->runUnmapped().channels.value("Alpha").samples().at(1).time, 500 * MS);
    // One warning each for Alpha and SessionTime; neither has a channel.
    EXPECT_EQ(parsed->logged.size(), 2);
    ASSERT_EQ(parsed->run->getLaps().size(), 1);
    EXPECT_EQ(parsed->run->getLaps().first()->getLapType(), Lap::OUT_LAP);
    // Without a name in the session text the run takes the file's name.
    EXPECT_EQ(parsed->run->getName(), "session.ibt");
}

TEST_F(IRacing, SessionText)
{
    struct Case
    {
        char const* name;
        QByteArray text;
        QString track;
        QString trackId;
        QString driver;
        QString vehicle;
        QString runName;
    };
    // A null string stands for what the session text does not give. The checks below turn a
    // missing layout, driver or vehicle into the same value, so one comparison covers both.
    QString const none;
    // Each row gives a session text and what the run should take from it. A track id counts only
    // together with a track name. In "SessionName: Race: Heat 1" the key ends at the first colon
    // and the value begins after the last, which gives "Heat 1". In the first car setup row the
    // missing driver shows the skipping, because the later CarScreenName would win in any case.
    QList<Case> const cases = {
        {"track and id", "TrackDisplayName: Spa\nTrackID: 163\n", "Spa", "163", none, none, "session.ibt"},
        {"id without track", "TrackID: 163\n", none, none, none, none, "session.ibt"},
        {"empty track name", "TrackDisplayName: \nTrackID: 163\n", none, none, none, none, "session.ibt"},
        {"driver only", "UserName: Ann Other\n", none, none, "Ann Other", none, "session.ibt"},
        {"vehicle only", "CarScreenName: Mazda MX-5\n", none, none, none, "Mazda MX-5", "session.ibt"},
        {"last of a repeated key", "UserName: First\n  UserName: Second\n", none, none, "Second", none, "session.ibt"},
        {"text after the last colon", "SessionName: Race: Heat 1\n", none, none, none, none, "Heat 1"},
        {"lines without a colon", "SessionName\nno colon here\r\nSessionName: Qualify\r\n", none, none, none, none,
            "Qualify"},
        {"car setup block skipped", "CarSetup:\n\tUserName: Hidden\n\tCarScreenName: Hidden\nCarScreenName: Shown\n",
            none, none, none, "Shown", "session.ibt"},
        {"setup block ends at an empty line", "CarSetup:\n\tUserName: Hidden\n\nUserName: Shown\n", none, none,
            "Shown", none, "session.ibt"},
    };
    for (Case const& c : cases) {
        // Only the session text is replaced, so the rows and variables stay valid and a difference
        // can come only from the text.
        File file = standardFile();
        file.sessionInfo = c.text;
        auto const parsed = parse(file);
        JyxReference<TrackLayout> const layout = parsed->run->getTrackLayout();
        EXPECT_EQ(layout ? layout->getName() : QString(), c.track) << c.name;
        EXPECT_EQ(layout ? layout->getThirdPartyId() : QString(), c.trackId) << c.name;
        JyxReference<Driver> const driver = parsed->run->getDriver();
        EXPECT_EQ(driver ? driver->getName() : QString(), c.driver) << c.name;
        JyxReference<Vehicle> const vehicle = parsed->run->getVehicle();
        EXPECT_EQ(vehicle ? vehicle->getName() : QString(), c.vehicle) << c.name;
        EXPECT_EQ(parsed->run->getName(), c.runName) << c.name;
    }
}

TEST_F(IRacing, ArraysAndOneByteValuesOutsideTheRow)
{
    File file;
    file.rowLength = 20;
    // The row has bytes 0 to 19. Gear takes 8 to 19 with its three floats, AtEnd lies one byte
    // past the end, Far well past it and Before ahead of the start. One-byte variables out there
    // read as 0, whereas the wider types are refused in DamagedFilesAreRefused.
    file.variables = {{DOUBLE, 0, "SessionTime", "s"}, {FLOAT, 8, "Gear", "", 3}, {CHAR, 20, "AtEnd", ""},
        {BOOL, 1000, "Far", ""}, {CHAR, -3, "Before", ""}};
    file.row(Row(20).float64(0, 1.0).float32(8, 4).float32(12, 5).float32(16, 6));
    auto const parsed = parse(file);
    EXPECT_EQ(parsed->logged.count("There is an array field in this file. We don't handle those correctly."), 1);
    QVector<Measurement> const gears = parsed->samples(Channel::TYPE_GEAR);
    ASSERT_EQ(gears.size(), 1);
    // Of the array 4, 5, 6 only the first element becomes a sample.
    EXPECT_EQ(gears.first().value, 4.0);
    EXPECT_EQ(parsed->unmappedValues("AtEnd"), (QList<double>{0}));
    EXPECT_EQ(parsed->unmappedValues("Far"), (QList<double>{0}));
    EXPECT_EQ(parsed->unmappedValues("Before"), (QList<double>{0}));
}

TEST_F(IRacing, DamagedFilesAreRefused)
{
    QString const noTime = "Cannot parse file without a time field.";
    QString const infoOutside = "The session information of this file lies outside the file.";
    QString const headersOutside = "The variable headers of this file lie outside the file.";
    QString const noLength = "The rows of data in this file have no length.";
    QString const badTime = "The session time in this file is not a usable time.";
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        char const* name;
        // Changes the File before it is built, so one case can alter a variable or a row and
        // another only a header field, while the rest of the file keeps its true values.
        std::function<void(File&)> damage;
        QString message;
    };
    // Each case damages one thing, so the message shows which check refused the file. Reaches are
    // counted against the row of 25 bytes: a double at 21 would end at 29 and a float at 22 at 26.
    // "More variables than row bytes" sets six variables against a row of 5 bytes.
    QList<Case> const cases = {
        {"no variables", [](File& f) { f.overrideVariableCount = true; }, noTime},
        {"negative variable count",
            [](File& f) {
                f.overrideVariableCount = true;
                f.variableCount = -4;
            },
            noTime},
        {"no session time", [](File& f) { f.variables[0].name = "SessionTick"; }, noTime},
        {"row too long", [](File& f) { f.rowLength = 16777217; }, "Specified buffer size too large."},
        {"row length zero", [](File& f) { f.rowLength = 0; }, noLength},
        {"row length negative", [](File& f) { f.rowLength = -25; }, noLength},
        {"unknown type", [](File& f) { f.variables[3].type = 7; }, "Unknown data type: 7"},
        {"negative type", [](File& f) { f.variables[3].type = -1; }, "Unknown data type: -1"},
        {"huge session information",
            [](File& f) {
                f.overrideInfoLength = true;
                // The largest 32-bit value: added to the true offset of 144 it no longer fits 32
                // bits, so the range check must not wrap around to a small number.
                f.infoLength = 0x7fffffff;
            },
            infoOutside},
        {"session information length 0", [](File& f) { f.overrideInfoLength = true; }, infoOutside},
        {"negative session information length",
            [](File& f) {
                f.overrideInfoLength = true;
                f.infoLength = -1;
            },
            infoOutside},
        {"negative session information offset",
            [](File& f) {
                f.overrideInfoOffset = true;
                f.infoOffset = -100;
            },
            infoOutside},
        {"session information past the end",
            [](File& f) {
                f.overrideInfoOffset = true;
                f.infoOffset = 100000;
            },
            infoOutside},
        {"variable headers past the end",
            [](File& f) {
                f.overrideVariableCount = true;
                // 20,000,000 headers of 144 bytes are 2,880,000,000 bytes, more than the
                // 2,147,483,647 a signed 32-bit integer holds.
                f.variableCount = 20000000;
            },
            headersOutside},
        {"negative variable header offset",
            [](File& f) {
                f.overrideVariableOffset = true;
                // Exactly one header length ahead of the start of the file.
                f.variableOffset = -144;
            },
            headersOutside},
        {"rows past the end",
            [](File& f) {
                f.overrideRowOffset = true;
                // A position of 1,073,741,824, which still fits the header field but lies far
                // beyond the end of this small file.
                f.rowOffset = 1 << 30;
            },
            "The data of this file lies outside the file."},
        {"double past the row", [](File& f) { f.variables[0].offset = 21; },
            "The variable SessionTime lies outside the row of data."},
        {"integer at a negative offset", [](File& f) { f.variables[3].offset = -2; },
            "The variable Foo lies outside the row of data."},
        {"float past the row", [](File& f) { f.variables[1].offset = 22; },
            "The variable Speed lies outside the row of data."},
        {"more variables than row bytes", [](File& f) { f.rowLength = 5; f.rows = {}; },
            "This file has more variables than its rows of data can hold."},
        {"last row cut short", [](File& f) { f.rows.last().chop(3); }, "The file ends inside a row of data."},
        {"session time not a number", [&](File& f) { f.rows[1] = Row(25).float64(0, nan).bytes(); }, badTime},
        {"session time infinite", [&](File& f) { f.rows[0] = Row(25).float64(0, infinity).bytes(); }, badTime},
        {"session time too large", [](File& f) { f.rows[2] = Row(25).float64(0, 1e300).bytes(); }, badTime},
    };
    for (Case const& c : cases) {
        // A fresh copy for each case, so that damage does not add up from one to the next.
        File file = standardFile();
        c.damage(file);
        EXPECT_EQ(failure(file.build()), c.message) << c.name;
    }
    // The two fixed blocks take 112 + 32 = 144 bytes. With 100 bytes they are incomplete; with 200
    // they are whole, but only 56 bytes of the session text are left, fewer than the header
    // announces.
    EXPECT_EQ(failure(standardFile().build().left(100)), "This file is too short to be an iRacing telemetry file.");
    EXPECT_EQ(failure(standardFile().build().left(200)), infoOutside);
}

TEST_F(IRacing, ZeroRowsGiveAnEmptyRun)
{
    File file = standardFile();
    // The six variable headers remain; only the data behind them is gone. Without samples the
    // variables give neither series nor unmapped channels, but the run still gets its lap.
    file.rows.clear();
    auto const parsed = parse(file);
    EXPECT_TRUE(parsed->run->getChannelsWithData().isEmpty());
    EXPECT_TRUE(parsed->runUnmapped().channels.isEmpty());
    EXPECT_EQ(parsed->run->getLaps().size(), 1);
}

TEST_F(IRacing, LongRowsReadInSeveralBlocks)
{
    // Rows of 400,000 bytes: the rows are read about a megabyte at a time, so two rows, two rows,
    // one row. Times stay relative to the very first row; values keep their order.
    constexpr int LENGTH = 400000;
    File file;
    file.rowLength = LENGTH;
    // Foo takes the last four bytes of the row, at 399,996, and the session time the first eight,
    // so both ends of each long row are read.
    file.variables = {{DOUBLE, 0, "SessionTime", "s"}, {FLOAT, 8, "Speed", "m/s"}, {INT, LENGTH - 4, "Foo", ""}};
    for (int r = 0; r < 5; ++r)
        file.row(Row(LENGTH).float64(0, 50.0 + 0.5 * r).float32(8, float(r)).int32(LENGTH - 4, 10 * r));
    auto const parsed = parse(file);
    QVector<Measurement> const speeds = parsed->samples(Channel::TYPE_GPS_SPEED);
    ASSERT_EQ(speeds.size(), 5);
    for (int r = 0; r < 5; ++r) {
        // Row 4 has 52.0 s and the first row 50.0 s, which gives 2000 ms. If each block started
        // its own count, rows 2 and 4 would fall back to 0.
        EXPECT_EQ(speeds.at(r).time, r * 500 * MS);
        EXPECT_NEAR(speeds.at(r).value, 3.6 * r, 1e-4); // m/s to km/h
    }
    EXPECT_EQ(parsed->unmappedValues("Foo"), (QList<double>{0, 10, 20, 30, 40}));
    EXPECT_EQ(parsed->runUnmapped().channels.value("Foo").samples().at(4).time, 2000 * MS);

    // A session time that is not a number in the last block refuses the whole file.
    File damaged = file;
    // Row 4 is alone in the last block, so the refusal comes after the earlier blocks were read.
    // The failure helper then also checks that the store was closed.
    damaged.rows[4] = Row(LENGTH).float64(0, std::nan("")).bytes();
    EXPECT_EQ(failure(damaged.build()), "The session time in this file is not a usable time.");
}

// Short rows: the variables are picked out of a block a few thousand rows at a time; every
// sample keeps its row's time and value across those pieces.
TEST_F(IRacing, ManyShortRowsKeepEverySample)
{
    constexpr int LENGTH = 16;
    // 5000 rows of 16 bytes are 80,000 bytes and fit into one block, so it is the division within
    // a block that is tested here.
    constexpr int ROWS = 5000;
    File file;
    file.rowLength = LENGTH;
    file.variables = {{DOUBLE, 0, "SessionTime", "s"}, {FLOAT, 8, "Speed", "m/s"}, {INT, 12, "Foo", ""}};
    // The speed repeats every 100 rows, but Foo holds the row number itself, so a lost, doubled or
    // exchanged row cannot go unnoticed.
    for (int r = 0; r < ROWS; ++r)
        file.row(Row(LENGTH).float64(0, 0.5 * r).float32(8, float(r % 100)).int32(12, r));
    auto const parsed = parse(file);
    QVector<Measurement> const speeds = parsed->samples(Channel::TYPE_GPS_SPEED);
    ASSERT_EQ(speeds.size(), ROWS);
    QList<double> foo;
    for (int r = 0; r < ROWS; ++r) {
        EXPECT_EQ(speeds.at(r).time, r * 500 * MS) << r;
        // Speeds go up to 99 m/s, which is 356.4 km/h, hence a wider tolerance than for the small
        // values above.
        EXPECT_NEAR(speeds.at(r).value, 3.6 * (r % 100), 1e-3) << r;
        foo.append(r);
    }
    EXPECT_EQ(parsed->unmappedValues("Foo"), foo);
}

TEST_F(IRacing, StartTimeOutsideTheCalendarIsNow)
{
    File file = standardFile();
    file.startSeconds = std::numeric_limits<qint64>::max();
    // Taken before the parse, with a second of slack, so that a start time cut to whole seconds
    // still passes.
    QDateTime const before = QDateTime::currentDateTime().addSecs(-1);
    auto const parsed = parse(file);
    EXPECT_GE(parsed->run->getStartTime(), before);
}

TEST_F(IRacing, CarSetupFileBesideTheTelemetry)
{
    QDir root(m_dir.path());
    ASSERT_TRUE(root.mkpath("iRacing/telemetry"));
    // The setup is looked for in the Setups folder next to telemetry, in a subfolder named by
    // CarPath and under the name in DriverSetupName.
    ASSERT_TRUE(root.mkpath("iRacing/Setups/mx5 mx52016"));
    ASSERT_TRUE(root.mkpath("outside"));
    auto touch = [&](QString const& path) {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch("iRacing/Setups/mx5 mx52016/baseline.sto");
    touch("iRacing/Setups/secret.sto");
    touch("outside/stolen.sto");
    // The link lies in the car's own folder but leads out of Setups, so its name alone looks like
    // that of an ordinary setup file.
    ASSERT_TRUE(QFile::link(root.filePath("outside/stolen.sto"), root.filePath("iRacing/Setups/mx5 mx52016/link.sto")));
    QString const setup = root.filePath("iRacing/Setups/mx5 mx52016/baseline.sto");

    struct Case
    {
        QByteArray carPath;
        QByteArray setupName;
        bool found;
    };
    // Only a file that really lies inside the car's folder is found. Setups/secret.sto exists and
    // is named by "mx5 mx52016" with "../secret.sto" and by "mx5 mx52016/.." with "secret.sto";
    // both must still come back without a setup.
    QList<Case> const cases = {
        {"mx5 mx52016", "baseline.sto", true},
        {"mx5 mx52016", "missing.sto", false},
        {"..", "secret.sto", false},
        {"mx5 mx52016", "../secret.sto", false},
        {"mx5 mx52016", "..\\secret.sto", false},
        {"mx5 mx52016/..", "secret.sto", false},
        {"mx5 mx52016", "link.sto", false},
        {"", "baseline.sto", false},
    };
    for (Case const& c : cases) {
        File file = standardFile();
        file.sessionInfo = " CarPath: " + c.carPath + "\n DriverSetupName: " + c.setupName + "\n";
        QString const path = root.filePath("iRacing/telemetry/session.ibt");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.build());
        // The QFile lives until the end of the loop body, so it has to be closed here for the
        // parser to see the whole content.
        out.close();
        auto const parsed = parse(parser, path);
        // The telemetry file comes first and the setup, if one is found, after it.
        QList<QString> expected{path};
        if (c.found)
            expected.append(setup);
        EXPECT_EQ(parsed->sourceFiles, expected) << c.carPath.constData() << " " << c.setupName.constData();
        // The setup file is no part of the run's checksum.
        EXPECT_EQ(parsed->run->getSourceFileChecksum(), parser.predictChecksum(path));
    }
}

TEST_F(IRacing, InterfaceOfTheParser)
{
    EXPECT_TRUE(parser.parsesExtension(".ibt"));
    // The extension is compared exactly, with its dot and in lower case, and the parser does not
    // look through ".gz" itself.
    for (char const* extension : {".IBT", ".Ibt", "ibt", ".ibt.gz", ""})
        EXPECT_FALSE(parser.parsesExtension(extension)) << extension;
    EXPECT_EQ(parser.getType(), PARSER_TYPE_IRACING);
    ASSERT_EQ(parser.getFileTypes().size(), 1);
    EXPECT_EQ(parser.getFileTypes().first().first, ".ibt");
    EXPECT_EQ(parser.getFileTypes().first().second, "iRacing data file");

    // Only real ids are keys: neither -1 nor the 0 of every channel without an iRacing id.
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Channel> const plain = store->newChannel();
    JyxReference<Channel> const speed = store->getChannelByIRacingId(5);
    JyxReference<Channel> const rpm = store->getChannelByIRacingId(3);
    ASSERT_TRUE(plain && speed && rpm);
    QMap<int, JyxReference<Channel>> const map = parser.getChannelMap(store->getChannels());
    // The map keeps its keys sorted, so 3 stands before 5 whatever the order of the channels.
    EXPECT_EQ(map.keys(), (QList<int>{3, 5}));
    EXPECT_EQ(map.value(5), speed);
    store->close();
}

TEST_F(IRacing, DefaultFolder)
{
    QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    ASSERT_TRUE(documents.mkpath("iRacing"));
    // With iRacing present but no telemetry folder in it, the result is the same as a QDir made
    // from an empty path, which stands for the current directory.
    EXPECT_EQ(IRacingParser::getDefaultDir().path(), QDir(QString()).path());
    ASSERT_TRUE(documents.mkpath("iRacing/telemetry"));
    EXPECT_EQ(IRacingParser::getDefaultDir().absolutePath(), documents.absoluteFilePath("iRacing/telemetry"));
    // The first expectation needs a documents folder without iRacing/telemetry, so the folders
    // made above must not remain for the next run of this test.
    QDir(documents.filePath("iRacing")).removeRecursively();
}

// Large files go to a scratch store on disk, in the data folder's Temp and never in the system's
// temporary folder; a failed parse leaves no such file behind.
TEST_F(IRacing, ScratchStoreOnDiskAboveTheThreshold)
{
    QTemporaryDir temp;
    QByteArray const previous = qgetenv("TMPDIR");
    // On Unix, Qt takes the temporary folder from TMPDIR. Pointing it to a new, empty folder means
    // that anything written there during the test shows up in tempDir.
    qputenv("TMPDIR", temp.path().toUtf8());
    QString const good = write(standardFile().build());
    QDir const tempDir(temp.path());
    QDir const dataTemp(importTemporaryFolder());
    {
        // The threshold is one byte, so even this small file goes to a store on disk.
        IRacingParser const onDisk(1);
        auto const parsed = parse(onDisk, good);
        // Checked while parsed still holds the store; after the block the file must be gone.
        EXPECT_FALSE(dataTemp.entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(tempDir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << tempDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString();
        EXPECT_EQ(parsed->samples(Channel::TYPE_RPM).size(), 3);
    }
    EXPECT_TRUE(dataTemp.entryList(QDir::Files).isEmpty()) << dataTemp.entryList(QDir::Files).join(" ").toStdString();
    {
        // The file has far less than the megabyte allowed here, so its store stays in memory and
        // the data folder's Temp remains empty.
        IRacingParser const inMemory(1 << 20);
        auto const parsed = parse(inMemory, good);
        EXPECT_TRUE(dataTemp.entryList(QDir::Files).isEmpty()) << dataTemp.entryList(QDir::Files).join(" ").toStdString();
    }

    File damaged = standardFile();
    // The headers are intact and only the last row is bad, so the parse gets as far as the rows
    // before it fails.
    damaged.rows[2] = Row(25).float64(0, std::numeric_limits<double>::quiet_NaN()).bytes();
    QString const bad = write(damaged.build(), "bad.ibt");
    IRacingParser const onDisk(1);
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    MessageCatcher catcher;
    EXPECT_THROW(onDisk.parseFile(bad, sourceFiles, {}, warnings, unmapped, nullptr, nullptr), DataException);
    EXPECT_TRUE(dataTemp.entryList(QDir::Files).isEmpty()) << dataTemp.entryList(QDir::Files).join(" ").toStdString();
    EXPECT_TRUE(tempDir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The variable belongs to the whole process, so the tests that follow would otherwise get a
    // temporary folder that no longer exists. The checks above use EXPECT, so a failed one does
    // not leave the test before this line.
    qputenv("TMPDIR", previous);
}

// A cancel request from the progress receiver ends the parse and closes its store.
TEST_F(IRacing, CancelledParse)
{
    // The added rows go on from 102.0 s, after the 101.0 s of the last standard row, so the
    // session time stays in order; their other values are left at 0.
    File file = standardFile();
    for (int i = 0; i < 2000; ++i)
        file.row(Row(25).float64(0, 102.0 + i));
    QString const path = write(file.build());
    CancellingReceiver receiver;
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    MessageCatcher catcher;
    EXPECT_THROW(parser.parseFile(path, sourceFiles, {}, warnings, unmapped, &receiver, "updateProgress"),
        ParsingCancelledException);
    EXPECT_EQ(receiver.reports, 1);
    EXPECT_TRUE(unmapped.isEmpty());
    // The cancel may come before a store was made. Each test has a fixture of its own, so a store
    // found here belongs to this parse.
    if (parser.lastStore) {
        EXPECT_TRUE(isClosed(parser.lastStore));
    }
}

} // namespace

#include "test_IRacingParser.moc"
