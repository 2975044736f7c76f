#include "model/export/DashWareExport.h"
#include "model/export/RaceRenderExport.h"

#include "support_ExportFixture.h"

namespace {

class OverlayExportTest : public ExportFixture
{
protected:
    // A series holding one value from 0 to `until` seconds, every 10 ms.
    static void constant(
        JyxReference<::Run> const& run, JyxReference<Channel> const& channel, double value, double until)
    {
        QVector<Measurement> samples;
        for (qint64 t = 0; t <= sec(until); t += ms(10))
            samples.append({t, value});
        record(run, channel, samples);
    }
};

} // namespace

TEST_F(OverlayExportTest, DashWareHeader)
{
    TextOut out;
    DashWareExport::exportDashwareHeaderToStream(
        out.stream, {QStringLiteral("Speed (km/h)"), QStringLiteral("G \"lat\"")});
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("dashware_header.expected")));
}

// A lap from 10.00 to 10.25 s of its run: rows every 0.1 s and one exactly at the lap's end.
TEST_F(OverlayExportTest, DashWareLapEndsOnTheLapEnd)
{
    JyxReference<::Run> const run = makeRun({sec(10), ms(250), sec(1)});
    JyxReference<Channel> const value = makeChannel(QStringLiteral("Value"));
    constant(run, value, 42, 11.5);
    TextOut out;
    run->getLaps().at(1)->exportDashwareToStream(out.stream, ChannelList{value, makeChannel(QStringLiteral("None"))});
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("dashware_lap.expected")));
}

// The data run on 0.15 s past the last lap: the boundary row carries the ending lap, and the
// export ends with the last lap instead of walking into a lap that does not exist.
TEST_F(OverlayExportTest, DashWareRunStopsAtTheLastLap)
{
    JyxReference<::Run> const run = makeRun({ms(250), ms(200)});
    JyxReference<Channel> const value = makeChannel(QStringLiteral("Value"));
    constant(run, value, 42, 0.6);
    ASSERT_GT(run->getRunTime(), ms(550));
    TextOut out;
    run->exportDashwareToStream(out.stream, ChannelList{value});
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("dashware_run_past_last_lap.expected")));

    JyxReference<::Run> const empty = makeRun({});
    TextOut none;
    empty->exportDashwareToStream(none.stream, ChannelList{value});
    EXPECT_TRUE(none.flushed().isEmpty());
}

// Laps of 1.05 s and 1.0 s: the time column runs on across the laps; of the two speed channels
// the run keeps the one its distance preference names, for runs and single laps alike.
TEST_F(OverlayExportTest, RaceRenderRunKeepsOneSpeed)
{
    for (bool preferGPS : {false, true}) {
        SCOPED_TRACE(preferGPS);
        JyxReference<::Run> const run = makeRun({ms(1050), sec(1)});
        run->setPreferGPSDistance(preferGPS);
        JyxReference<Channel> const speed = makeChannel(QStringLiteral("Speed"), Channel::TYPE_SPEED);
        JyxReference<Channel> const gpsSpeed = makeChannel(QStringLiteral("GPS Speed"), Channel::TYPE_GPS_SPEED);
        JyxReference<Channel> const rpm = makeChannel(QStringLiteral("RPM"), Channel::TYPE_RPM);
        constant(run, speed, 50, 2.5);
        constant(run, gpsSpeed, 60, 2.5);
        ChannelList const channels{speed, gpsSpeed, rpm};

        TextOut out;
        run->exportRaceRenderToStream(out.stream, channels, 0);
        EXPECT_EQ(out.flushed(),
            expected(
                preferGPS ? QStringLiteral("racerender_run_gps.expected") : QStringLiteral("racerender_run.expected")));

        // One lap: its own time column from the offset; 1234.5678 s is written as 1234.57. The
        // position in the lap is a sum of 0.1 s steps, which stays just below 1 s after ten steps:
        // eleven rows.
        TextOut lapOut;
        run->getLaps().at(1)->exportRaceRenderToStream(lapOut.stream, channels, qint64(1234567800000));
        QStringList const lines = lapOut.flushed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 11);
        QString const kept = preferGPS ? QStringLiteral("60.000000") : QStringLiteral("50.000000");
        EXPECT_EQ(lines.first(), QStringLiteral("1234.57,") + kept + QStringLiteral(","));
        EXPECT_EQ(lines.at(1), QStringLiteral("1234.67,") + kept + QStringLiteral(","));
        EXPECT_EQ(lines.last(), QStringLiteral("1235.57,") + kept + QStringLiteral(","));
    }
}

TEST_F(OverlayExportTest, RaceRenderWritesNothingForEmptyLapsAndRuns)
{
    JyxReference<::Run> const run = makeRun({0, ms(100)});
    TextOut out;
    run->getLaps().at(0)->exportRaceRenderToStream(out.stream, ChannelList{}, 0);
    EXPECT_TRUE(out.flushed().isEmpty());
    JyxReference<::Run> const empty = makeRun({});
    empty->exportRaceRenderToStream(out.stream, ChannelList{}, 0);
    EXPECT_TRUE(out.flushed().isEmpty());
}

// The title line and the fixed columns: the store's channels are looked up, never made, so a
// column without one stays empty and every row still has as many cells as the header.
TEST_F(OverlayExportTest, RaceRenderHeaderLinesUpWithTheRows)
{
    JyxReference<::Run> const run = makeRun({ms(300)});
    JyxReference<Channel> const rpm = makeChannel(QStringLiteral("RPM"), Channel::TYPE_RPM);
    JyxReference<Channel> const oil = makeChannel(QStringLiteral("Oil \"T\""));
    constant(run, rpm, 9000, 1);
    int const channelsBefore = store->getChannels().size();
    TextOut out;
    ChannelList const channels = RaceRenderExport::exportRaceRenderHeaderToStream(out.stream, *store, {rpm, oil});
    EXPECT_EQ(store->getChannels().size(), channelsBefore);
    ASSERT_EQ(channels.size(), 11);
    EXPECT_FALSE(channels.at(5)); // "KPH": the store has neither speed
    EXPECT_EQ(channels.at(7), rpm);
    EXPECT_EQ(channels.last(), oil);
    run->exportRaceRenderToStream(out.stream, channels, 0);
    QStringList const lines = out.flushed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.at(0), QStringLiteral("# RaceRender Data"));
    EXPECT_EQ(lines.at(1),
        QStringLiteral("\"Time\", \"Longitude\", \"Latitude\", \"Altitude\", \"X\", \"Y\", \"KPH\", \"Heading\", "
                       "\"RPM\", \"Gear\", \"Throttle\", \"Oil 'T'\""));
    EXPECT_EQ(lines.at(2), QStringLiteral("0,,,,,,,,9000.000000,,,"));
    EXPECT_EQ(lines.at(5), QStringLiteral("# Lap 1: 00:00:00.300"));
    EXPECT_EQ(lines.at(6), QString());
}

// With both speeds in the store a run writes the one it prefers under "KPH"; with only one, that
// one fills the column whatever the run prefers.
TEST_F(OverlayExportTest, RaceRenderWritesOneSpeedCellPerRow)
{
    struct Case
    {
        bool withGpsSpeed;
        bool preferGps;
        QString row;
    };
    Case const cases[] = {
        {true, false, "0,,,,,,10.000000,,,,"},
        {true, true, "0,,,,,,20.000000,,,,"},
        {false, true, "0,,,,,,10.000000,,,,"},
    };
    for (Case const& test : cases) {
        store = JyxReference<Store>(new MemoryStore());
        JyxReference<::Run> const run = makeRun({ms(100)});
        run->setPreferGPSDistance(test.preferGps);
        constant(run, makeChannel(QStringLiteral("Speed"), Channel::TYPE_SPEED), 10, 1);
        if (test.withGpsSpeed)
            constant(run, makeChannel(QStringLiteral("GPS Speed"), Channel::TYPE_GPS_SPEED), 20, 1);
        TextOut out;
        ChannelList const channels = RaceRenderExport::exportRaceRenderHeaderToStream(out.stream, *store, {});
        run->exportRaceRenderToStream(out.stream, channels, 0);
        EXPECT_EQ(out.flushed().split(QLatin1Char('\n')).at(2), test.row) << test.withGpsSpeed << test.preferGps;
    }
}
