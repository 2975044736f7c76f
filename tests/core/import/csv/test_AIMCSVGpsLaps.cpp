// A kart session exported as the maker's software writes it (every cell quoted, 20 Hz, the
// beacon markers in the metadata, an in lap after the last marker) with the GPS trace of a
// circuit of about a kilometre: laps timed from a GPS start/finish line are the laps the beacon
// cut, and a package of the session reads back with the laps the exporting store shows.

#include "support_CSVFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"
#include "import/framework/ImportDriver.h"
#include "import/package/JyxPackageWriter.h"
#include "import/package/JyxParser.h"
#include "model/entities/Track.h"
#include "model/entities/LastSample.h"
#include "model/entities/TrackLayout.h"
#include "store/engine/SqliteStore.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick::test;

namespace {

constexpr double PI = 3.14159265358979323846;

// An elliptic circuit of 250 m by 110 m half-axes (about 1.2 km), driven anticlockwise; the
// start/finish line is at its eastern end.
struct KartSession
{
    Location2D centre{45.5231, 9.2817};
    double semiMajor = 250.0;
    double semiMinor = 110.0;
    // Run times (s) of the beacon: the out lap from the pit (half a lap), then full laps.
    QList<double> beacons{32.300, 96.940, 160.917, 225.029};
    // The in lap: at the last lap's pace for a while after the last beacon, then standing.
    double inLap = 15.0;
    double end = 243.150; // the last sample, on the 20 Hz grid

    Location2D startFinish() const { return at(0.0); }

    // The position at an angle from the eastern end.
    Location2D at(double angle) const
    {
        double const metresPerDegree = 111320.0;
        double const north = semiMinor * std::sin(angle);
        double const east = semiMajor * std::cos(angle);
        return {centre.latitude + north / metresPerDegree,
            centre.longitude + east / (metresPerDegree * std::cos(centre.latitude * PI / 180.0))};
    }

    // The angle at a run time: each stretch between two beacons is driven at its own even pace.
    double angleAt(double t) const
    {
        if (t <= beacons.first())
            return PI + PI * t / beacons.first();
        for (int k = 1; k < beacons.size(); ++k) {
            if (t <= beacons.at(k))
                return 2 * PI * k + 2 * PI * (t - beacons.at(k - 1)) / (beacons.at(k) - beacons.at(k - 1));
        }
        double const lastLap = beacons.last() - beacons.at(beacons.size() - 2);
        double const after = std::min(t - beacons.last(), inLap);
        return 2 * PI * beacons.size() + 2 * PI * after / lastLap;
    }

    QByteArray exportText() const
    {
        auto line = [](QList<QByteArray> const& cells) {
            QByteArray out;
            for (QByteArray const& cell : cells)
                out += (out.isEmpty() ? "\"" : ",\"") + cell + "\"";
            return out + "\n";
        };
        QList<QByteArray> markers{"Beacon Markers"};
        for (double beacon : beacons)
            markers.append(QByteArray::number(beacon, 'f', 3));
        QByteArray text = line({"Format", "AiM CSV File"}) + line({"Session", "Kart Club"}) + line({"Vehicle", "Kart"})
            + line({"Racer", "Nick"}) + line({"Date", "Saturday, April 25, 2026"}) + line({"Time", "10:05 AM"})
            + line({"Sample Rate", "20"}) + line({"Duration", QByteArray::number(end, 'f', 3)}) + line(markers) + "\n"
            + line({"Time", "GPS Speed", "GPS Latitude", "GPS Longitude", "RPM"})
            + line({"s", "km/h", "deg", "deg", "rpm"}) + "\n";
        int const rows = int(std::lround(end * 20.0));
        for (int row = 0; row <= rows; ++row) {
            double const t = row * 0.05;
            Location2D const position = at(angleAt(t));
            text += line({QByteArray::number(t, 'f', 3), QByteArray::number(60.0 + 10.0 * std::sin(t), 'f', 1),
                QByteArray::number(position.latitude, 'f', 8), QByteArray::number(position.longitude, 'f', 8),
                QByteArray::number(9000 + row % 3000)});
        }
        return text;
    }
};

struct LapShape
{
    Lap::Type type;
    bool hidden;
    bool full;
    QList<qint64> splits;
};

QList<LapShape> shapes(JyxReference<::Run> const& run)
{
    QList<LapShape> result;
    for (JyxReference<Lap> const& lap : run->getLaps())
        result.append({lap->getLapType(), lap->isHidden(), lap->isFullLap(), lap->getSplitTimes()});
    return result;
}

// The laps alike in kind and within a tolerance in every split.
void expectLaps(QList<LapShape> const& actual, QList<LapShape> const& expected, qint64 tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual.at(i).type, expected.at(i).type);
        EXPECT_EQ(actual.at(i).hidden, expected.at(i).hidden);
        EXPECT_EQ(actual.at(i).full, expected.at(i).full);
        ASSERT_EQ(actual.at(i).splits.size(), expected.at(i).splits.size());
        for (int s = 0; s < actual.at(i).splits.size(); ++s)
            EXPECT_NEAR(double(actual.at(i).splits.at(s)), double(expected.at(i).splits.at(s)), double(tolerance));
    }
}

class AIMCSVGpsLaps : public CSVFiles
{
protected:
    void SetUp() override { installLoggerChannelTables(); }

    // The file through the import driver, its run in an in-memory SQLite store.
    JyxReference<Store> import(QString const& path)
    {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const scratch
            = ImportDriver({&aim, &package}).parseFile(path, sources, warnings, unmapped, {}, nullptr, nullptr);
        EXPECT_EQ(scratch->getRunsOfAllParsers().size(), 1);
        return scratch;
    }

    // Times the run's laps from a GPS start/finish line at the point.
    static void timeByGps(JyxReference<Store> const& store, JyxReference<::Run> const& run, Location2D const& point)
    {
        JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
        layout->setType(TrackLayout::KART);
        layout->setStartFinishReceiver(TrackReceiver::GPS);
        layout->setSplitReceiver(TrackReceiver::GPS);
        layout->setSplitPoints({point});
        run->setTrackLayout(layout);
        ASSERT_TRUE(run->recalculateLapsWithGPSTiming());
    }

    AIMCSVParser aim;
    JyxParser package;
};

TEST_F(AIMCSVGpsLaps, GpsTimingGivesTheLapsTheBeaconCut)
{
    KartSession const session;
    JyxReference<Store> const store = import(write(session.exportText(), "kart.csv"));
    JyxReference<::Run> const run = store->getRunsOfAllParsers().first();
    QList<LapShape> const beacon = shapes(run);
    // The beacon's laps: the out lap, three full laps, and the in lap to the last sample.
    qint64 const inLap = qint64(std::llround((session.end - session.beacons.last()) * 1000.0)) * MS;
    ASSERT_EQ(beacon.size(), 5);
    EXPECT_EQ(beacon.at(1).splits, QList<qint64>{64640 * MS});
    EXPECT_EQ(beacon.at(4).splits, QList<qint64>{inLap});
    EXPECT_EQ(beacon.at(4).type, Lap::IN_LAP);

    timeByGps(store, run, session.startFinish());
    expectLaps(shapes(run), beacon, 3 * MS);
    // Every sample stays in a lap.
    JyxReference<Lap> const last = run->getLastLap();
    EXPECT_EQ(run->getLapStartInRun(last) + last->getLapTime(), lastSampleTime(*run));
    store->close();
}

TEST_F(AIMCSVGpsLaps, APackageOfTheGpsTimedSessionReadsBackWithItsLaps)
{
    KartSession const session;
    JyxReference<Store> const store = import(write(session.exportText(), "kart.csv"));
    JyxReference<::Run> const run = store->getRunsOfAllParsers().first();
    timeByGps(store, run, session.startFinish());
    QList<LapShape> const timed = shapes(run);

    QString const packageFile = m_dir.filePath("kart.jyx");
    JyxPackageWriter::writeFile(packageFile, {JyxReference<JyxExportableObject>(run)});
    JyxReference<Store> const read = import(packageFile);
    expectLaps(shapes(read->getRunsOfAllParsers().first()), timed, 0);
    read->close();
    store->close();
}

} // namespace
