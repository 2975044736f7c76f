// AiM DRK/GPK pairs imported as a new user would: written from the record layouts into a
// temporary folder and read by the registered parser, through the import driver where the
// driver's own work does not hide what the parser built.

#include "support_DrkImage.h"
#include "support_FakeParser.h"
#include "support_GzipFiles.h"
#include "support_LoggerFiles.h"
#include "support_Parsed.h"
#include "SqliteWorkCount.h"

#include "import/aim/AIMDRKParser.h"
#include "import/aim/DRKFileRecords.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/GzipInflater.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ParserRegistry.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include <cmath>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace aimdrk_parser_test {

namespace drk = pellwick::test::drk;
using pellwick::test::isClosed;
using pellwick::test::Parsed;

namespace {

QString const MISSING_GPK = "I could not find an associated GPK file. The GPK file contains the GPS data and is "
                            "required for calculating lap times based on GPS.";
QString const UNOPENABLE_GPK = "I found an associated GPK file, but could not open it.";
QString const UNREADABLE_GPK = "I found an associated GPK file, but could not read it.";

drk::Channel channel(QByteArray const& name, QVector<qint16> const& samples, quint16 period = 5)
{
    drk::Channel result;
    result.name = name;
    result.samples = samples;
    result.period = period;
    return result;
}

drk::Reference const NURBURGRING{50.3356, 6.9475, 600.0};

// Ten solutions 0.1 s apart along a straight line heading north-east at about 20 m/s.
QList<drk::GpsPoint> gpsTrace()
{
    QList<drk::GpsPoint> points;
    for (int i = 0; i < 10; ++i) {
        points.append(drk::GpsPoint{50.3356 + i * 1.27e-5, 6.9475 + i * 1.99e-5, 600.0 + i * 0.1,
            quint32(i * 100), 14.0, 14.0, 0.5});
    }
    return points;
}

Parser const* registeredDrkParser()
{
    for (Parser const* parser : getRegisteredParsers()) {
        if (parser->getType() == PARSER_TYPE_AIM_DRK)
            return parser;
    }
    return nullptr;
}

// The parser building its run in a memory store it keeps reachable, to see a failed parse close it.
class MemoryDRKParser : public AIMDRKParser
{
public:
    mutable JyxReference<Store> lastStore;

protected:
    JyxReference<Store> newScratchStore() const override
    {
        lastStore = JyxReference<Store>(new MemoryStore);
        return lastStore;
    }
};

// The memory parser whose progress reports are timed by a clock that moves 100 ms at every look,
// so that every check for a due report makes one.
class HastyDRKParser : public MemoryDRKParser
{
protected:
    std::function<qint64()> progressClock() const override
    {
        auto const now = std::make_shared<qint64>(0);
        return [now] { return *now += 100; };
    }
};

// The registered reader with the hasty clock, keeping the scratch store it makes once the file
// has been read (its series are converted into it).
class WatchedDRKParser : public AIMDRKParser
{
public:
    mutable JyxReference<Store> lastStore;

protected:
    JyxReference<Store> newScratchStore() const override
    {
        lastStore = AIMDRKParser::newScratchStore();
        return lastStore;
    }
    std::function<qint64()> progressClock() const override
    {
        auto const now = std::make_shared<qint64>(0);
        return [now] { return *now += 100; };
    }
};

// Records the reports; cancels the `cancelAt`-th report (counting from 1; 0: none), and any
// report made while `cancelWhen` says so.
class ProgressReceiver : public QObject
{
    Q_OBJECT
public:
    QList<int> reports;
    int cancelAt = 0;
    std::function<bool()> cancelWhen;
    bool cancelled = false;

    Q_INVOKABLE void updateProgress(int progress, bool* cancel)
    {
        reports.append(progress);
        if (reports.size() == cancelAt || (cancelWhen && cancelWhen()))
            *cancel = cancelled = true;
    }
};

class AIMDRKParserTest : public pellwick::test::LoggerFilesTest
{
protected:
    QString writeGzip(QString const& name, QByteArray const& bytes)
    {
        QString const path = m_folder.filePath(name);
        gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
        EXPECT_NE(file, nullptr);
        gzwrite(file, bytes.constData(), unsigned(bytes.size()));
        gzclose(file);
        return path;
    }

    // Through the import driver with the registered parsers.
    void importFile(Parsed& parsed, QString const& path, JyxReference<Store> const& userStore = JyxReference<Store>())
    {
        parsed.store = ImportDriver().parseFile(
            path, parsed.sourceFiles, parsed.warnings, parsed.unmapped, userStore, nullptr, nullptr);
        ASSERT_TRUE(parsed.store);
        RunList const runs = parsed.store->getRunsOfAllParsers();
        ASSERT_EQ(runs.size(), 1);
        parsed.run = runs.first();
    }

    // The registered parser alone, without the driver's post-processing.
    void parseOnly(Parsed& parsed, QString const& path)
    {
        Parser const* parser = registeredDrkParser();
        ASSERT_NE(parser, nullptr);
        parsed.store = parser->parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        ASSERT_TRUE(parsed.store);
        RunList const runs = parsed.store->getRunsOfAllParsers();
        ASSERT_EQ(runs.size(), 1);
        parsed.run = runs.first();
    }
};

TEST_F(AIMDRKParserTest, GeneratedPairThroughTheImportDriver)
{
    drk::Session session;
    session.track = "N\xC3\xBCrburgring";
    session.driver = "Ann";
    session.vehicle = "Kart 7";
    session.name = "Heat 2";
    session.firstNote = "Wet start";
    session.secondNote = "New tyres";
    session.championship = "Winter Cup";
    drk::Channel latAcc = channel("GPS_LatAcc", {981, -981}, 2);
    latAcc.gain = 0.01f;
    drk::Channel rpm = channel("RPM", {1000, 1100, 1200}, 3);
    rpm.conversion = 92;
    rpm.gain = 10.0f;
    session.channels = {latAcc, channel("VerticalAcc", {0, 98}, 2), channel("LF T", {250, -40}, 2),
        channel("RF T", {250}, 2), channel("Throttle", {0, 50, 100}, 2), channel("Lambda", {98, 102}, 2), rpm,
        channel("Oil Sensor X", {7, 8, 9}), channel("Time", {1, 2, 3}), channel("Distance", {4, 5, 6})};
    // Laps of 0.2, 0.3 and 0.4 s: the last ends with the last GPS solution.
    session.laps = {{300, 2, 0}, {200, 1, 0}, {400, 3, 0}};
    QString const path = write("Heat2.drk", drk::drkImage(session));
    write("Heat2.gpk", drk::gpkImage(NURBURGRING, gpsTrace()));

    // The user's throttle channel keeps its AiM id and receives the throttle series.
    JyxReference<Store> const user(new MemoryStore);
    JyxReference<Channel> const mine = user->createChannel(Channel::TYPE_THROTTLE_POSITION);
    mine->setDisplayName("My Pedal");
    mine->setAIMChannelId(9);

    Parsed parsed;
    importFile(parsed, path, user);
    JyxReference<::Run> const run = parsed.run;
    EXPECT_EQ(run->getParserType(), PARSER_TYPE_AIM_DRK);
    EXPECT_EQ(parsed.sourceFiles, (QList<QString>{path, m_folder.filePath("Heat2.gpk")}));
    EXPECT_TRUE(parsed.warnings.isEmpty()) << parsed.warnings.keys().join(", ").toStdString();
    EXPECT_EQ(run->getStartTime(), QDateTime(QDate(2009, 1, 5), QTime(14, 3, 7), Qt::LocalTime));
    EXPECT_EQ(run->getTrackLayoutName(), QString::fromUtf8("N\xC3\xBCrburgring"));
    EXPECT_EQ(run->getDriver()->getName(), "Ann");
    EXPECT_EQ(run->getVehicle()->getName(), "Kart 7");
    EXPECT_EQ(run->getName(), "Heat2");
    EXPECT_EQ(run->getNotes(), "Wet start\n\nNew tyres\n\nChampionship: Winter Cup");

    // Units: m/s² to g, mm to m for id 30 only, ratio types ÷ 100.
    // The unit table counts 9.8 m/s² to the g.
    double const g = 9.8;
    QList<double> lat = parsed.values(Channel::TYPE_GPS_LATERAL_ACCELERATION);
    ASSERT_EQ(lat.size(), 2);
    EXPECT_NEAR(lat.at(0), 9.81 / g, 1e-6);
    EXPECT_NEAR(lat.at(1), -9.81 / g, 1e-6);
    QList<double> vertical = parsed.values(Channel::TYPE_VERTICAL_ACCELERATION);
    ASSERT_EQ(vertical.size(), 2);
    EXPECT_NEAR(vertical.at(1), 10.0, 1e-9);
    EXPECT_EQ(parsed.values(Channel::TYPE_SUSPENSION_TRAVEL_FRONT_LEFT), (QList<double>{0.25, -0.04}));
    EXPECT_EQ(parsed.values(Channel::TYPE_SUSPENSION_TRAVEL_FRONT_RIGHT), QList<double>{250.0});
    EXPECT_EQ(parsed.values(Channel::TYPE_THROTTLE_POSITION), (QList<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(parsed.values(Channel::TYPE_LAMBDA), (QList<double>{0.98, 1.02}));
    JyxReference<Channel> const throttle
        = run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_THROTTLE_POSITION);
    EXPECT_EQ(throttle->getDisplayName(), "My Pedal");

    // Every channel starts at 0 and steps by its own period.
    QVector<Measurement> const rpmSamples = parsed.samples(Channel::TYPE_RPM);
    EXPECT_EQ(rpmSamples,
        (QVector<Measurement>{{0, 1000.0}, {50 * TD_ONE_MSECOND, 1100.0}, {100 * TD_ONE_MSECOND, 1200.0}}));

    // The unknown channel waits for a mapping, with its samples; time and distance are gone.
    ASSERT_EQ(parsed.unmapped.size(), 1);
    ParserUnmappedData const& unmapped = parsed.unmapped.first();
    EXPECT_EQ(unmapped.parserType, PARSER_TYPE_AIM_DRK);
    EXPECT_EQ(unmapped.channels.keys(), QStringList{"Oil Sensor X"});
    ParserSrcChannelInfo const oil = unmapped.channels.value("Oil Sensor X");
    EXPECT_EQ(oil.description, "Oil Sensor X");
    EXPECT_EQ(oil.values,
        (QVector<Measurement>{{0, 7.0}, {10 * TD_ONE_MSECOND, 8.0}, {20 * TD_ONE_MSECOND, 9.0}}));
    for (JyxReference<Channel> const& stored : run->getChannelsWithData()) {
        QVector<Measurement> const values = run->getData(stored, false)->getRawValues();
        for (double const first : {1.0, 4.0})
            EXPECT_FALSE(values.size() == 3 && values.first().value == first) << stored->getDisplayName().toStdString();
    }

    // Laps in key order; GPS present.
    QList<qint64> lapTimes;
    for (JyxReference<Lap> const& lap : run->getLaps())
        lapTimes.append(lap->getLapTime());
    EXPECT_EQ(lapTimes, (QList<qint64>{200 * TD_ONE_MSECOND, 300 * TD_ONE_MSECOND, 400 * TD_ONE_MSECOND}));
    EXPECT_EQ(parsed.samples(Channel::TYPE_LATITUDE).size(), 10);
    EXPECT_EQ(parsed.samples(Channel::TYPE_GPS_SPEED).size(), 10);

    // The user's store only lent its channels.
    EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    user->close();
}

TEST_F(AIMDRKParserTest, GPSSeriesAreTheGeneratingPoints)
{
    drk::Session session;
    session.channels = {channel("RPM", {1, 2})};
    QString const path = write("gps.drk", drk::drkImage(session));
    QList<drk::GpsPoint> const points = gpsTrace();
    write("gps.gpk", drk::gpkImage(NURBURGRING, points));
    Parsed parsed;
    parseOnly(parsed, path);
    QVector<Measurement> const latitude = parsed.samples(Channel::TYPE_LATITUDE);
    QVector<Measurement> const longitude = parsed.samples(Channel::TYPE_LONGITUDE);
    QVector<Measurement> const altitude = parsed.samples(Channel::TYPE_ALTITUDE);
    QVector<Measurement> const speed = parsed.samples(Channel::TYPE_GPS_SPEED);
    ASSERT_EQ(latitude.size(), points.size());
    ASSERT_EQ(longitude.size(), points.size());
    ASSERT_EQ(altitude.size(), points.size());
    ASSERT_EQ(speed.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        qint64 const time = qint64(points.at(i).milliseconds) * TD_ONE_MSECOND;
        EXPECT_EQ(latitude.at(i).time, time);
        EXPECT_NEAR(latitude.at(i).value, points.at(i).latitude, 1e-7);
        EXPECT_NEAR(longitude.at(i).value, points.at(i).longitude, 1e-7);
        EXPECT_NEAR(altitude.at(i).value, points.at(i).height, 0.05);
        EXPECT_DOUBLE_EQ(speed.at(i).value, std::sqrt(14.0 * 14.0 * 2 + 0.25) * 3.6);
    }
}

TEST_F(AIMDRKParserTest, LapsFromTheLapRecords)
{
    struct LapShape
    {
        qint64 time;
        Lap::Type type;
        bool hidden;
        bool full;
    };
    struct Case
    {
        char const* what;
        QList<drk::Lap> records;
        QList<LapShape> laps;
    };
    qint64 const S = TD_ONE_SECOND;
    QList<Case> const cases = {
        {"no lap record", {}, {{100000, Lap::OUT_LAP, true, false}}},
        {"one", {{61000, 5, 0}}, {{61 * S, Lap::OUT_LAP, false, false}}},
        {"three",
            {{10000, 1, 0}, {60000, 2, 0}, {20000, 3, 0}},
            {{10 * S, Lap::OUT_LAP, true, false}, {60 * S, Lap::NORMAL_LAP, false, true},
                {20 * S, Lap::IN_LAP, true, false}}},
        {"same key twice: the later record",
            {{50000, 4, 0}, {70000, 4, 0}},
            {{70 * S, Lap::OUT_LAP, false, false}}},
        // Keys -2^32 + 100, -1, 7 and 2^32 - 5: the low part is signed, the high part at 115.
        {"ordered by key",
            {{3000, -5, 1}, {1000, -1, 0}, {2000, 7, 0}, {4000, 100, -1}},
            {{4 * S, Lap::OUT_LAP, true, false}, {1 * S, Lap::NORMAL_LAP, false, true},
                {2 * S, Lap::NORMAL_LAP, false, true}, {3 * S, Lap::IN_LAP, true, false}}},
    };
    for (Case const& c : cases) {
        drk::Session session;
        session.laps = c.records;
        QString const path = write(QString("laps %1.drk").arg(c.what), drk::drkImage(session));
        Parsed parsed;
        importFile(parsed, path);
        if (!parsed.run)
            continue;
        LapList const laps = parsed.run->getLaps();
        ASSERT_EQ(laps.size(), c.laps.size()) << c.what;
        for (int i = 0; i < laps.size(); ++i) {
            EXPECT_EQ(laps.at(i)->getSplitTimes(), QList<qint64>{c.laps.at(i).time}) << c.what << " lap " << i;
            EXPECT_EQ(laps.at(i)->getLapType(), c.laps.at(i).type) << c.what << " lap " << i;
            EXPECT_EQ(laps.at(i)->isHidden(), c.laps.at(i).hidden) << c.what << " lap " << i;
            EXPECT_EQ(laps.at(i)->isFullLap(), c.laps.at(i).full) << c.what << " lap " << i;
        }
    }
}

TEST_F(AIMDRKParserTest, SessionTexts)
{
    struct Case
    {
        QByteArray first;
        QByteArray second;
        QByteArray championship;
        QByteArray date;
        QString notes;
    };
    QList<Case> const cases = {
        {"", "", "Cup", "05-0A-09 14:03:07", "Championship: Cup"},
        {"One", "", "", "05-0A-09 14:03:07", "One"},
        {"", "Two", "", "05-0A-09 14:03:07", "Two"},
        {"", "", "", "not a date", ""},
    };
    for (Case const& c : cases) {
        drk::Session session;
        session.firstNote = c.first;
        session.secondNote = c.second;
        session.championship = c.championship;
        session.dateText = c.date;
        QDateTime const before = QDateTime::currentDateTime();
        Parsed parsed;
        parseOnly(parsed, write("texts.drk", drk::drkImage(session)));
        EXPECT_EQ(parsed.run->getNotes(), c.notes);
        if (c.date == "not a date") {
            EXPECT_GE(parsed.run->getStartTime().toSecsSinceEpoch(), before.toSecsSinceEpoch() - 1);
        } else {
            EXPECT_EQ(parsed.run->getStartTime().date(), QDate(2009, 1, 5));
        }
        // Without a GPK file the missing-file warning stands under the DRK path.
        EXPECT_EQ(parsed.warnings.keys(), QStringList{m_folder.filePath("texts.drk")});
    }
}

TEST_F(AIMDRKParserTest, InvalidPeriodsEndTheParseAndCloseTheStore)
{
    struct Case
    {
        quint16 period;
        QString message;
    };
    QList<Case> const cases = {
        {110, "Invalid period 0 for channel Oil X"},
        {10, "Invalid period 0 for channel Oil X"},
        {13, "Invalid period 9223372036854775807 for channel Oil X"},
    };
    for (Case const& c : cases) {
        drk::Session session;
        session.channels = {channel("RPM", {1, 2}), channel("Oil X", {1}, c.period)};
        QString const path = write("period.drk", drk::drkImage(session));
        MemoryDRKParser parser;
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
            ADD_FAILURE() << c.period;
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_EQ(e.getCode(), 0);
        }
        EXPECT_EQ(sources, QList<QString>{path});
        EXPECT_TRUE(unmapped.isEmpty());
        ASSERT_TRUE(parser.lastStore);
        EXPECT_TRUE(isClosed(parser.lastStore));

        // The same channel with a second text is left out, bad period and all.
        session.channels[1].secondText = "x";
        Parsed parsed;
        parseOnly(parsed, write("period.drk", drk::drkImage(session)));
        EXPECT_TRUE(parsed.unmapped.first().channels.isEmpty());
    }
}

TEST_F(AIMDRKParserTest, DamagedDrkFilesFailAndLeaveTheUserStoreAlone)
{
    drk::Session session;
    session.channels = {channel("RPM", {1, 2})};
    QByteArray const good = drk::drkImage(session);
    JyxReference<Store> const user(new MemoryStore);
    struct Case
    {
        char const* name;
        QByteArray bytes;
        QString message;
    };
    QList<Case> const cases = {
        {"cut.drk", good.left(2000), "Unable to read complete PPX record."},
        {"tag.drk", "XDX" + good.mid(3), "Malformed RDX record."},
    };
    for (Case const& c : cases) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            ImportDriver().parseFile(write(c.name, c.bytes), sources, warnings, unmapped, user, nullptr, nullptr);
            ADD_FAILURE() << c.name;
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), c.message) << c.name;
        }
    }
    // A file that is not there.
    Parser const* parser = registeredDrkParser();
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    try {
        parser->parseFile(m_folder.filePath("none.drk"), sources, {}, warnings, unmapped, nullptr, nullptr);
        ADD_FAILURE();
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), "I'm sorry. I could not open that file.");
    }
    EXPECT_TRUE(sources.isEmpty());
    EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    EXPECT_TRUE(user->getChannels().isEmpty());
    user->close();
}

TEST_F(AIMDRKParserTest, ASampleArrayCutShortKeepsWhatIsThereWithAWarning)
{
    drk::Session session;
    session.channels = {channel("Speed", {10, 20}), channel("RPM", {1000, 2000, 3000, 4000})};
    QByteArray const bytes = drk::drkImage(session);
    QString const path = write("cut.drk", bytes.left(bytes.size() - 4));
    write("cut.gpk", drk::gpkImage(NURBURGRING, gpsTrace()));
    Parsed parsed;
    parseOnly(parsed, path);
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{1000.0, 2000.0}));
    EXPECT_EQ(parsed.values(Channel::TYPE_SPEED), (QList<double>{10.0, 20.0}));
    EXPECT_EQ(parsed.warnings.value(path),
        QStringList{"The channel RPM ends early: the file holds 2 of its 4 samples."});
}

TEST_F(AIMDRKParserTest, LapRecordsPastTheLastSampleEndNoLap)
{
    // RPM every 50 ms for 3 s (0 to 2.95 s); the file cut after `samples` of them. The lap
    // records list what the logger timed, up to 3 s.
    struct LapShape
    {
        qint64 ms;
        Lap::Type type;
        bool hidden;
    };
    struct Case
    {
        char const* what;
        QList<drk::Lap> records;
        int samples;
        QList<LapShape> laps;
        char const* shortBy; // null: no warning of it
    };
    QList<Case> const cases = {
        {"cut inside the second lap", {{1000, 1, 0}, {1000, 2, 0}, {1000, 3, 0}}, 30,
            {{1000, Lap::OUT_LAP, true}, {450, Lap::IN_LAP, true}}, "1.550"},
        {"cut on a lap's end", {{1000, 1, 0}, {1000, 2, 0}, {1000, 3, 0}}, 41,
            {{1000, Lap::OUT_LAP, true}, {1000, Lap::IN_LAP, true}}, "1.000"},
        {"one lap record", {{3000, 1, 0}}, 30, {{1450, Lap::OUT_LAP, false}}, "1.550"},
        // The records of the laps that start after the last sample (0.7 s, 0.8 s and 0.9 s) are
        // not made laps one by one; their time still tells how far the file falls short.
        {"many records past it", {{1000, 1, 0}, {1000, 2, 0}, {700, 3, 0}, {800, 4, 0}, {900, 5, 0}}, 30,
            {{1000, Lap::OUT_LAP, true}, {450, Lap::IN_LAP, true}}, "2.950"},
        // The recording stopped between two samples: the in lap ends a step after the last, as
        // the logger timed it.
        {"whole", {{1000, 1, 0}, {1000, 2, 0}, {1000, 3, 0}}, 60,
            {{1000, Lap::OUT_LAP, true}, {1000, Lap::NORMAL_LAP, false}, {1000, Lap::IN_LAP, true}}, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        drk::Session session;
        QVector<qint16> rpm;
        for (int i = 0; i < 60; ++i)
            rpm.append(qint16(1000 + i));
        session.channels = {channel("RPM", rpm, 3)};
        session.laps = c.records;
        QByteArray const bytes = drk::drkImage(session);
        QString const name = QString("cut %1").arg(c.what);
        QString const path = write(name + ".drk", bytes.left(bytes.size() - 2 * (60 - c.samples)));
        write(name + ".gpk", drk::gpkImage(NURBURGRING, gpsTrace()));
        Parsed parsed;
        importFile(parsed, path);
        LapList const laps = parsed.run->getLaps();
        ASSERT_EQ(laps.size(), c.laps.size());
        for (int i = 0; i < laps.size(); ++i) {
            EXPECT_EQ(laps.at(i)->getSplitTimes(), QList<qint64>{c.laps.at(i).ms * TD_ONE_MSECOND}) << "lap " << i;
            EXPECT_EQ(laps.at(i)->getLapType(), c.laps.at(i).type) << "lap " << i;
            EXPECT_EQ(laps.at(i)->isHidden(), c.laps.at(i).hidden) << "lap " << i;
        }
        QStringList expected;
        if (c.samples < 60)
            expected.append(QString("The channel RPM ends early: the file holds %1 of its 60 samples.").arg(c.samples));
        if (c.shortBy)
            expected.append(QString("This file ends %1 s before its lap records.").arg(c.shortBy));
        EXPECT_EQ(parsed.warnings.value(path), expected);
    }
}

// The DRK parser building its run in an in-memory SQLite store whose work it counts, with the
// clock of the hasty parser: every check for a due progress report makes one.
class CountingDRKParser : public AIMDRKParser
{
public:
    mutable pellwick::test::SqliteWorkCount work;

protected:
    JyxReference<Store> newScratchStore() const override
    {
        JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
        EXPECT_TRUE(work.attach(store));
        return JyxReference<Store>(store);
    }
    std::function<qint64()> progressClock() const override
    {
        auto const now = std::make_shared<qint64>(0);
        return [now] { return *now += 100; };
    }
};

// 2,000 lap records of a second, a channel at 1 Hz through all of them or through the first ten:
// the laps are made in work that grows with the records, not faster (each lap used to look for
// the best lap among all the laps before it, and each lap past the data was removed on its own,
// reading the others again), and a progress report comes at every record (they used to come only
// as the file was read).
TEST_F(AIMDRKParserTest, LapRecordsTakeWorkInProportionToTheirNumberAndReportProgress)
{
    constexpr int RECORDS = 2000;
    struct Case
    {
        char const* what;
        int samples;
        int laps;
    };
    Case const cases[] = {
        {"data through all laps", RECORDS + 1, RECORDS},
        {"data through ten laps", 11, 10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        drk::Session session;
        QVector<qint16> rpm(c.samples);
        for (int i = 0; i < rpm.size(); ++i)
            rpm[i] = qint16(4000 + i % 3000);
        session.channels = {channel("RPM", rpm, 0)};
        for (int i = 0; i < RECORDS; ++i)
            session.laps.append({1000, i, 0});
        QString const path = write("laps.drk", drk::drkImage(session));

        CountingDRKParser parser;
        ProgressReceiver receiver;
        Parsed parsed;
        parsed.store = parser.parseFile(
            path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, &receiver, "updateProgress");
        ASSERT_TRUE(parsed.store);
        qint64 const statements = parser.work.statements();
        qint64 const steps = parser.work.steps();
        parser.work.detach();
        RunList const runs = parsed.store->getRunsOfAllParsers();
        ASSERT_EQ(runs.size(), 1);
        LapList const laps = runs.first()->getLaps();
        ASSERT_EQ(laps.size(), c.laps);
        EXPECT_EQ(laps.at(1)->getSplitTimes(), QList<qint64>{TD_ONE_SECOND});
        EXPECT_EQ(laps.last()->getLapType(), Lap::IN_LAP);
        EXPECT_LE(statements, 4 * RECORDS) << statements << " statements for " << RECORDS << " lap records";
        EXPECT_LE(steps, 200 * RECORDS) << steps << " steps for " << RECORDS << " lap records";
        EXPECT_GE(receiver.reports.size(), RECORDS);
    }
}

// More lap records than a session holds: the session's laps, the last one holding the time of
// the records after it too.
TEST_F(AIMDRKParserTest, LapRecordsPastTheLapsASessionHoldsAddTheirTimeToTheLastLap)
{
    drk::Session session;
    for (int i = 0; i < SqliteRun::MAX_LAPS + 2; ++i)
        session.laps.append({quint32(1000 + i % 3), i, 0});
    Parsed parsed;
    parseOnly(parsed, write("many.drk", drk::drkImage(session)));
    LapList const laps = parsed.run->getLaps();
    ASSERT_EQ(laps.size(), SqliteRun::MAX_LAPS);
    qint64 const last = qint64(1000 + (SqliteRun::MAX_LAPS - 1) % 3) + (1000 + SqliteRun::MAX_LAPS % 3)
        + (1000 + (SqliteRun::MAX_LAPS + 1) % 3);
    EXPECT_EQ(laps.last()->getSplitTimes(), QList<qint64>{last * TD_ONE_MSECOND});
    EXPECT_EQ(laps.at(SqliteRun::MAX_LAPS - 2)->getSplitTimes(),
        QList<qint64>{qint64(1000 + (SqliteRun::MAX_LAPS - 2) % 3) * TD_ONE_MSECOND});
}

// Lap records that add up to more than a session can hold (a week) are refused before their sum
// is taken: 2,200 records of the longest lap time a record holds (49.7 days) add up past what a
// 64-bit count of nanoseconds holds. A week itself is read. The user's store is left alone, and
// nothing is left in the data folder's Temp.
TEST_F(AIMDRKParserTest, LapRecordsAddingUpPastAWeekAreRefused)
{
    constexpr quint32 DAY_MS = 86400000;
    auto records = [](int count, quint32 ms) {
        QList<drk::Lap> laps;
        for (int i = 0; i < count; ++i)
            laps.append({ms, i, 0});
        return laps;
    };
    struct Case
    {
        char const* what;
        QList<drk::Lap> laps;
        bool read;
    };
    Case const cases[] = {
        {"a lap of 49.7 days", records(1, 0xffffffffu), false},
        {"2,200 laps of 49.7 days", records(2200, 0xffffffffu), false},
        {"eight laps of a day", records(8, DAY_MS), false},
        {"seven laps of a day", records(7, DAY_MS), true},
    };
    JyxReference<Store> const user(new MemoryStore);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        drk::Session session;
        session.channels = {channel("RPM", {1000, 2000}, 0)};
        session.laps = c.laps;
        QString const path = write("days.drk", drk::drkImage(session));
        Parsed parsed;
        try {
            parsed.store = ImportDriver().parseFile(
                path, parsed.sourceFiles, parsed.warnings, parsed.unmapped, user, nullptr, nullptr);
            EXPECT_TRUE(c.read) << "read";
        } catch (DataException const& e) {
            EXPECT_FALSE(c.read) << e.getMessage().toStdString();
            EXPECT_EQ(e.getMessage(), drkLapsTooLongMessage());
            EXPECT_EQ(e.getMessage(),
                "The lap records add up to more than a week, longer than a session lasts. I cannot read that file.");
        }
        if (c.read) {
            ASSERT_TRUE(parsed.store);
            // The laps past the data of 1 s end no lap: the first one ends with the data.
            LapList const laps = parsed.store->getRunsOfAllParsers().first()->getLaps();
            ASSERT_EQ(laps.size(), 1);
            EXPECT_EQ(laps.first()->getLapTime(), TD_ONE_SECOND);
            EXPECT_EQ(parsed.warnings.value(path),
                (QStringList{MISSING_GPK, "This file ends 604799.000 s before its lap records."}));
        }
    }
    EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    EXPECT_TRUE(user->getChannels().isEmpty());
    EXPECT_EQ(QDir(importTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    user->close();
}

TEST_F(AIMDRKParserTest, CompanionProblemsAreWarningsOnly)
{
    drk::Session session;
    session.channels = {channel("RPM", {1, 2})};
    QByteArray const drkBytes = drk::drkImage(session);
    QByteArray badTag = drk::gpkImage(NURBURGRING, gpsTrace());
    badTag[96 + 144 * 3] = 'X';

    struct Case
    {
        char const* what;
        std::function<void(QString const& gpkPath)> makeGpk;
        QString warning; // empty: none
        bool warningUnderGpk;
        bool gpkRead;
        int gpsSamples;
    };
    QList<Case> const cases = {
        {"missing", [](QString const&) {}, MISSING_GPK, false, false, 0},
        {"a folder, not a file", [](QString const& p) { QDir().mkpath(p); }, UNOPENABLE_GPK, true, false, 0},
        {"malformed", [&](QString const& p) { write(QFileInfo(p).fileName(), badTag); }, UNREADABLE_GPK, true,
            true, 0},
        {"truncated", [&](QString const& p) { write(QFileInfo(p).fileName(), badTag.left(90)); }, UNREADABLE_GPK,
            true, true, 0},
        {"count 0", [&](QString const& p) { write(QFileInfo(p).fileName(), drk::gpkImage(NURBURGRING, gpsTrace(), 0)); },
            QString(), false, true, 0},
        {"count -5",
            [&](QString const& p) { write(QFileInfo(p).fileName(), drk::gpkImage(NURBURGRING, gpsTrace(), -5)); },
            QString(), false, true, 0},
        {"good", [&](QString const& p) { write(QFileInfo(p).fileName(), drk::gpkImage(NURBURGRING, gpsTrace())); },
            QString(), false, true, 10},
    };
    int n = 0;
    for (Case const& c : cases) {
        QString const base = QString("companion%1").arg(n++);
        QString const drkPath = write(base + ".drk", drkBytes);
        QString const gpkPath = m_folder.filePath(base + ".gpk");
        c.makeGpk(gpkPath);
        Parsed parsed;
        importFile(parsed, drkPath);
        if (!parsed.run)
            continue;
        EXPECT_EQ(parsed.samples(Channel::TYPE_LATITUDE).size(), c.gpsSamples) << c.what;
        EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{1.0, 2.0})) << c.what;
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(parsed.warnings.isEmpty()) << c.what;
        } else {
            QString const key = c.warningUnderGpk ? gpkPath : drkPath;
            EXPECT_EQ(parsed.warnings.keys(), QStringList{key}) << c.what;
            EXPECT_EQ(parsed.warnings.value(key), QStringList{c.warning}) << c.what;
        }
        // A companion that was opened counts in the sources and the checksum.
        QFile drkFile(drkPath);
        drkFile.open(QIODevice::ReadOnly);
        QFile gpkFile(gpkPath);
        QList<QFile*> files{&drkFile};
        QList<QString> sources{drkPath};
        if (c.gpkRead) {
            gpkFile.open(QIODevice::ReadOnly);
            files.append(&gpkFile);
            sources.append(gpkPath);
        }
        EXPECT_EQ(parsed.sourceFiles, sources) << c.what;
        EXPECT_EQ(parsed.run->getSourceFileChecksum(), Parser::computeChecksum(files)) << c.what;
    }
}

TEST_F(AIMDRKParserTest, CompanionExtensionInAnyLetterCaseAlsoBesideACompressedFile)
{
    drk::Session session;
    session.channels = {channel("RPM", {1, 2})};
    QByteArray const drkBytes = drk::drkImage(session);
    QByteArray const gpkBytes = drk::gpkImage(NURBURGRING, gpsTrace());
    struct Case
    {
        char const* what;
        QString drkPath;
        QString gpkPath;
    };
    QList<Case> const cases = {
        {"both in capitals", write("RUN1.DRK", drkBytes), write("RUN1.GPK", gpkBytes)},
        {"mixed case", write("RUN2.drk", drkBytes), write("RUN2.Gpk", gpkBytes)},
        {"compressed DRK, plain GPK", writeGzip("RUN3.drk.gz", drkBytes), write("RUN3.GPK", gpkBytes)},
        {"both compressed", writeGzip("RUN4.drk.gz", drkBytes), writeGzip("RUN4.gpk.gz", gpkBytes)},
    };
    for (Case const& c : cases) {
        Parsed parsed;
        importFile(parsed, c.drkPath);
        if (!parsed.run)
            continue;
        EXPECT_EQ(parsed.samples(Channel::TYPE_LATITUDE).size(), 10) << c.what;
        EXPECT_TRUE(parsed.warnings.isEmpty()) << c.what;
        EXPECT_EQ(parsed.sourceFiles, (QList<QString>{c.drkPath, c.gpkPath})) << c.what;
    }
    // The exact lower-case name is preferred when both exist; none at all gives a null path.
    QString const lower = write("RUN1.gpk", gpkBytes);
    EXPECT_EQ(AIMDRKParser::findGPKFile(m_folder.filePath("RUN1.DRK")), lower);
    EXPECT_TRUE(AIMDRKParser::findGPKFile(m_folder.filePath("NONE.drk")).isNull());
    // Only the extension's case is ignored, not the name's.
    write("run9.GPK", gpkBytes);
    EXPECT_TRUE(AIMDRKParser::findGPKFile(m_folder.filePath("RUN9.drk")).isNull());
}

// Compressed files that inflate as no logger file does, made through zlib: refused (or, for a
// companion, left out) with a message, nothing reaching the user's store and nothing left in the
// temporary folders.
TEST_F(AIMDRKParserTest, CraftedCompressedFilesAreRefusedOrLeftOut)
{
    JyxReference<Store> const user(new MemoryStore);
    auto const refusal = [&](QString const& path) {
        Parsed refused;
        try {
            ImportDriver().parseFile(
                path, refused.sourceFiles, refused.warnings, refused.unmapped, user, nullptr, nullptr);
            ADD_FAILURE() << path.toStdString() << " was read";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getCode(), 0);
            EXPECT_TRUE(refused.unmapped.isEmpty());
            return e.getMessage();
        }
        return QString();
    };
    auto const temporaryFiles = [] {
        return QDir(importTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            + QDir(QDir::tempPath()).entryList({"import-*", "pellwick-import-*"}, QDir::AllEntries);
    };
    QStringList const before = temporaryFiles();

    // One channel of 2^27 zero samples (256 MiB inflated, 2 GiB as a stored series) from less
    // than 1 MiB: refused as it inflates past 1024 times the size of the file chosen, which only a
    // run of zeros reaches.
    drk::Channel rpm = channel("RPM", {});
    rpm.countGiven = true;
    rpm.count = 1 << 27;
    drk::Session session;
    session.channels = {rpm};
    QString const huge = m_folder.filePath("huge.drk.gz");
    ASSERT_TRUE(pellwick::test::writeGzipZeros(huge, drk::drkImage(session), qint64(rpm.count) * 2));
    EXPECT_LT(QFileInfo(huge).size(), 1 << 20);
    QString const hugeRefusal = refusal(huge);
    EXPECT_TRUE(hugeRefusal.startsWith(
        QString("Could not read compressed file at '%1'. It inflates to more than ").arg(huge)))
        << hugeRefusal.toStdString();
    EXPECT_TRUE(hugeRefusal.endsWith("over 1024 times the size of the file imported, which no recording does."))
        << hugeRefusal.toStdString();

    // A short session compressed twice: refused before anything is inflated.
    session.channels = {channel("RPM", {1, 2})};
    QString const twice = m_folder.filePath("twice.drk.gz.gz");
    QString const once = m_folder.filePath("once.drk.gz");
    writeGzip("once.drk.gz", drk::drkImage(session));
    QFile onceFile(once);
    ASSERT_TRUE(onceFile.open(QIODevice::ReadOnly));
    writeGzip("twice.drk.gz.gz", onceFile.readAll());
    EXPECT_EQ(refusal(twice),
        QString("Could not read compressed file at '%1'. It holds another compressed file, which no logger or lap "
                "timer writes.")
            .arg(twice));
    EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    EXPECT_TRUE(user->getChannels().isEmpty());

    // A companion of 524,289 positions of a receiver that stands still (72 MiB inflated) from
    // less than 1 MiB inflates within the import's budget: the session imports with its GPS.
    QString const drkPath = writeGzip("manyfixes.drk.gz", drk::drkImage(session));
    QList<drk::GpsPoint> const trace = gpsTrace();
    qint32 const fixes = 524289;
    QByteArray const head = QByteArray(16, char(0xEE)) + drk::prov(NURBURGRING, fixes) + QByteArray(16, char(0xEE));
    QString const gpkPath = m_folder.filePath("manyfixes.gpk.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(gpkPath, head, drk::psol(NURBURGRING, trace.first()), fixes));
    EXPECT_LT(QFileInfo(gpkPath).size(), 1 << 20);
    Parsed parsed;
    importFile(parsed, drkPath, user);
    ASSERT_TRUE(parsed.run);
    EXPECT_FALSE(parsed.samples(Channel::TYPE_LATITUDE).isEmpty());
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{1.0, 2.0}));
    EXPECT_TRUE(parsed.warnings.value(gpkPath).isEmpty()) << parsed.warnings.value(gpkPath).join('|').toStdString();
    EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    parsed.store->close();
    EXPECT_EQ(temporaryFiles(), before);
    user->close();
}

// A channel is stored as one series, which holds at most 62,499,999 samples: a plain file with a
// longer channel (125 MB of samples) is refused with the reader's message before it is converted.
TEST_F(AIMDRKParserTest, AChannelLongerThanASeriesHoldsIsRefused)
{
    drk::Channel rpm = channel("RPM", {});
    rpm.countGiven = true;
    rpm.count = 62500000;
    drk::Session session;
    session.channels = {channel("Speed", {1, 2}), rpm};
    QString const path = write("long.drk", drk::drkImage(session));
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() + qint64(rpm.count) * 2));
    // Whatever memory this machine has left, the reader is let through. Converting the channel
    // (a gigabyte of series) would take minutes and more memory than a test may have: the first
    // report made while the series are converted ends the parse.
    AvailableMemoryOverride const memory(-1);
    WatchedDRKParser parser;
    ProgressReceiver converting;
    converting.cancelWhen = [&parser] { return bool(parser.lastStore); };
    Parsed refused;
    try {
        parser.parseFile(
            path, refused.sourceFiles, {}, refused.warnings, refused.unmapped, &converting, "updateProgress");
        ADD_FAILURE() << "a channel of 62,500,000 samples was read";
    } catch (ParsingCancelledException const&) {
        ADD_FAILURE() << "the channel of 62,500,000 samples was being converted: it is refused before";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), drkChannelTooLongMessage("RPM"));
        EXPECT_EQ(e.getMessage(), "The channel RPM has more than 62,499,999 samples, more than a series holds. I "
                                  "cannot read that file.");
        EXPECT_EQ(e.getCode(), 0);
    }
    EXPECT_FALSE(converting.cancelled);
    EXPECT_TRUE(refused.unmapped.isEmpty());
}

// The samples of a long session take seconds to convert once the file is read: reports go on
// meanwhile (here, at every check: every 65,536 samples) and rise with the samples converted, the
// file read whole filling only the first part of the range; the range is full only when the parse
// is done, and never goes back (the checksums read the files again). Each report can cancel.
TEST_F(AIMDRKParserTest, ConvertingTheSamplesReportsProgressAndCanBeCancelled)
{
    QVector<qint16> samples(1 << 18);
    for (int k = 0; k < samples.size(); ++k)
        samples[k] = qint16(k % 3000);
    drk::Session session;
    session.channels = {channel("RPM", samples), channel("Sensor X", samples)};
    QString const path = write("long.drk", drk::drkImage(session));

    HastyDRKParser parser;
    ProgressReceiver receiver;
    Parsed parsed;
    parsed.store = parser.parseFile(
        path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, &receiver, "updateProgress");
    ASSERT_TRUE(parsed.store);
    QList<int> const reports = receiver.reports;
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.last(), 65536);
    EXPECT_EQ(reports.count(65536), 1);
    // The file is read whole at a fifth of the range; the conversion rises from there, a report
    // at every check (2 channels of 4 x 65,536 samples), to 97 %, where the rest of the parse
    // holds it until the end.
    QList<int> converting;
    for (int const report : reports) {
        if (report > int(0.2 * 65536) && report < int(0.97 * 65536))
            converting.append(report);
    }
    ASSERT_GE(converting.size(), 7);
    EXPECT_EQ(std::adjacent_find(converting.begin(), converting.end()), converting.end());
    EXPECT_LT(converting.first(), 65536 / 2);
    EXPECT_GT(converting.last(), 65536 / 2);

    // A cancel while the samples are converted ends the parse and leaves nothing open.
    ProgressReceiver cancelling;
    cancelling.cancelAt = int(reports.indexOf(converting.at(2))) + 1;
    Parsed cancelled;
    EXPECT_THROW(parser.parseFile(path, cancelled.sourceFiles, {}, cancelled.warnings, cancelled.unmapped,
                     &cancelling, "updateProgress"),
        ParsingCancelledException);
    EXPECT_EQ(cancelling.reports.size(), cancelling.cancelAt);
    EXPECT_EQ(cancelling.reports.last(), converting.at(2));
    EXPECT_TRUE(isClosed(parser.lastStore));
    EXPECT_TRUE(cancelled.unmapped.isEmpty());
}

TEST_F(AIMDRKParserTest, TypeExtensionsAndFileTypes)
{
    AIMDRKParser const parser;
    EXPECT_EQ(parser.getType(), PARSER_TYPE_AIM_DRK);
    for (QString const extension : {".drk", ".DRK", ".Drk"})
        EXPECT_TRUE(parser.parsesExtension(extension)) << extension.toStdString();
    for (QString const extension : {"drk", ".gpk", ".drk.gz", ".csv"})
        EXPECT_FALSE(parser.parsesExtension(extension)) << extension.toStdString();
    EXPECT_EQ(parser.getFileTypes(), (QList<QPair<QString, QString>>{{".drk", "AIM DRK file"}}));
    EXPECT_EQ(AIMDRKParser::defaultDir.path(), "C:/AIM_SPORT/RaceStudio2/DATA");
}

TEST(ChannelRatioTypes, PercentTypesAreFractions)
{
    QSet<Channel::Type> const ratio = Channel::getRatioTypes();
    EXPECT_EQ(ratio.size(), 10);
    for (Channel::Type type : {Channel::TYPE_THROTTLE_POSITION, Channel::TYPE_LAMBDA, Channel::TYPE_AIR_FUEL_RATIO,
             Channel::TYPE_WHEEL_SLIP_CALCULATED})
        EXPECT_TRUE(ratio.contains(type)) << int(type);
    for (Channel::Type type : {Channel::TYPE_LAMBDA_STATUS, Channel::TYPE_BRAKE_PRESSURE, Channel::TYPE_RPM})
        EXPECT_FALSE(ratio.contains(type)) << int(type);
}

} // namespace

} // namespace aimdrk_parser_test

#include "test_AIMDRKParser.moc"
