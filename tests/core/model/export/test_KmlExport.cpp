/*
 * Checks the KML that laps and runs write for themselves, along with the helpers that supply its
 * coordinates, times, channel values, titles and colours. Each test builds a run from a list of
 * lap durations, and most then record samples on the run's time axis, which the laps cut into
 * sections. Lap types and colours are set before the text is produced, because titles, style ids
 * and line colours come from them. The output is then compared with a stored file, searched for
 * fragments, or parsed as XML.
 */
#include "model/export/KmlExport.h"

#include "support_ExportFixture.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {

class KmlExportTest : public ExportFixture
{
protected:
    JyxReference<Channel> latitude = makeChannel(QStringLiteral("Latitude"), Channel::TYPE_LATITUDE);
    JyxReference<Channel> longitude = makeChannel(QStringLiteral("Longitude"), Channel::TYPE_LONGITUDE);
    // The angle brackets put markup characters into a channel name, which must be escaped for the
    // exported text to parse.
    JyxReference<Channel> rpm = makeChannel(QStringLiteral("RPM <x>"), Channel::TYPE_RPM);

    // Constant positions and revs over the whole run.
    void recordPositions(JyxReference<::Run> const& run, double seconds)
    {
        QVector<Measurement> lat, lon, revs;
        // Both ends are included, so 3 s gives 61 samples. Callers pass a time beyond the end of
        // the last lap, so positions cover each lap completely.
        for (qint64 t = 0; t <= sec(seconds); t += ms(50)) {
            lat.append({t, 47.5});
            lon.append({t, 8.25});
            revs.append({t, 5000.25});
        }
        record(run, latitude, lat);
        record(run, longitude, lon);
        record(run, rpm, revs);
    }

    // The placemarks inside the document the export of the main window writes around them.
    static QString document(QString const& placemarks)
    {
        // The placemarks have no common root and use the gx prefix undeclared, so a
        // namespace-aware parser would reject them without this wrapper.
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                              "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document>")
            + placemarks + QStringLiteral("</Document></kml>");
    }
};

} // namespace

TEST_F(KmlExportTest, LapPlacemarksMatchTheGoldenFile)
{
    JyxReference<::Run> const run = makeRun({ms(2500)}, QStringLiteral("Kart & <Day>"));
    recordPositions(run, 3);
    JyxReference<Lap> const lap = run->getLaps().first();
    lap->setColor(QColor(0, 0, 255));
    TextOut out;
    // The last channel has no samples, so the export also has to cope with a listed channel that
    // the run never recorded.
    lap->exportKMLPlacemarksToStream(out.stream, ChannelList{latitude, longitude, rpm, makeChannel("No data")});
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("kml_lap.expected")));
}

// A lap of 12.25 s: a path position every 0.1 s (the last over 12.2 to 12.25 s) and a track point
// every second (the last over 12 to 12.25 s).
TEST_F(KmlExportTest, SampleCountsOfALongLap)
{
    JyxReference<::Run> const run = makeRun({sec(1), sec(1), ms(12250)});
    recordPositions(run, 15);
    JyxReference<Lap> const lap = run->getLaps().at(2);
    // 12.25 s in steps of 0.1 s is 122 full steps and a shorter one, hence 123. In steps of 1 s it
    // is 12 and a shorter one, hence 13.
    EXPECT_EQ(KmlExport::getKMLCoordinates(*run, lap, KmlExport::PATH_STEP, false).size(), 123);
    EXPECT_EQ(KmlExport::getKMLCoordinates(*run, lap, KmlExport::TRACK_STEP, true).size(), 13);
    QStringList const times = KmlExport::getKMLTimes(*lap, KmlExport::TRACK_STEP);
    ASSERT_EQ(times.size(), 13);
    // The two laps before take 2 s, so the first step runs from 2 to 3 s. Its midpoint of 2.5 s is
    // written as second 02: the fraction is dropped, not rounded.
    EXPECT_EQ(times.first(), QStringLiteral("2024-05-01T10:00:02Z"));
    EXPECT_EQ(times.last(), QStringLiteral("2024-05-01T10:00:14Z")); // midpoint 14.125 s
    EXPECT_EQ(KmlExport::getKMLExtraData(*run, lap, rpm, 1.0).size(), 13);

    lap->setColor(QColor(255, 0, 0));
    TextOut out;
    lap->exportKMLPlacemarksToStream(out.stream, ChannelList{rpm});
    QString const text = out.flushed();
    // The style id is the title without its spaces plus "style", and the placemark's styleUrl must
    // repeat it exactly to find the colour.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("<Style id=\"KartDay-Lap3style\"><LineStyle><color>ff0000ff</color></LineStyle></Style>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<name>Kart Day - Lap 3 Path</name><styleUrl>#KartDay-Lap3style<")));
    EXPECT_EQ(text.count(QStringLiteral("<gx:value>")), 13);
}

TEST_F(KmlExportTest, TitlesAndColours)
{
    JyxReference<::Run> const run = makeRun({sec(1), sec(1), sec(1)});
    LapList const laps = run->getLaps();
    laps.at(0)->setLapType(Lap::OUT_LAP);
    laps.at(2)->setLapType(Lap::IN_LAP);
    EXPECT_EQ(KmlExport::getTitle(*run, *laps.at(0)), QStringLiteral("Kart Day - Out Lap"));
    // The out lap takes no number, so the second lap of the run is titled Lap 1.
    EXPECT_EQ(KmlExport::getTitle(*run, *laps.at(1)), QStringLiteral("Kart Day - Lap 1"));
    EXPECT_EQ(KmlExport::getTitle(*run, *laps.at(2)), QStringLiteral("Kart Day - In Lap"));
    EXPECT_EQ(KmlExport::kmlColor(QColor(255, 0, 0)), QStringLiteral("ff0000ff"));
    EXPECT_EQ(KmlExport::kmlColor(QColor(0, 0, 255)), QStringLiteral("ffff0000"));
    // Three different components pin the order alpha, blue, green, red, and the 1 must be padded
    // to 01 to keep eight digits.
    EXPECT_EQ(KmlExport::kmlColor(QColor(1, 0xab, 0x10)), QStringLiteral("ff10ab01"));

    // Without a colour of its own a single lap is red; in a run export each uncoloured lap gets
    // a colour of its own that no coloured lap has.
    TextOut single;
    laps.at(1)->exportKMLPlacemarksToStream(single.stream, ChannelList{});
    EXPECT_TRUE(single.flushed().contains(QStringLiteral("<color>ff0000ff</color>")));

    // Red is also the fallback of a single lap, so this catches a run export that hands the same
    // red to an uncoloured neighbour.
    laps.at(1)->setColor(QColor(255, 0, 0));
    TextOut out;
    run->exportKMLPlacemarksToStream(out.stream, ChannelList{});
    QStringList colours;
    QString const text = out.flushed();
    for (int at = text.indexOf(QStringLiteral("<color>")); at >= 0;
         at = text.indexOf(QStringLiteral("<color>"), at + 1))
        colours.append(text.mid(at + 7, 8));
    ASSERT_EQ(colours.size(), 3);
    EXPECT_EQ(colours.at(1), QStringLiteral("ff0000ff"));
    EXPECT_EQ(QSet<QString>(colours.cbegin(), colours.cend()).size(), 3);
}

TEST_F(KmlExportTest, RunExportIsWellFormedKml)
{
    JyxReference<::Run> const run = makeRun({ms(2500), ms(1250)}, QStringLiteral("Tom & Jerry <fast>"));
    recordPositions(run, 4);
    JyxReference<Channel> const quoted = makeChannel(QStringLiteral("Oil \"hot\" & <b>"));
    record(run, quoted, {{0, 1}, {sec(4), 2}});
    TextOut out;
    run->exportKMLPlacemarksToStream(out.stream, ChannelList{rpm, quoted});
    QXmlStreamReader reader(document(out.flushed()));
    int placemarks = 0;
    int coords = 0;
    QStringList names;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Placemark"))
            ++placemarks;
        if (reader.name() == QLatin1String("coord"))
            ++coords;
        // Reading the text decodes the entities, so the names below are compared with the
        // unescaped titles.
        if (reader.name() == QLatin1String("name"))
            names.append(reader.readElementText());
    }
    // The loop also ends at a parse error, so this must hold before the counts mean anything.
    ASSERT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    // Each of the two laps gives a path and a data placemark.
    EXPECT_EQ(placemarks, 4);
    // One track point per started second: 2.5 s gives 3 and 1.25 s gives 2.
    EXPECT_EQ(coords, 3 + 2);
    EXPECT_EQ(names,
        (QStringList{"Tom & Jerry <fast> - Lap 1 Path", "Tom & Jerry <fast> - Lap 1 Data",
            "Tom & Jerry <fast> - Lap 2 Path", "Tom & Jerry <fast> - Lap 2 Data"}));
}

TEST_F(KmlExportTest, NoPositionsGiveAnEmptyPathAndNoAltitudeGivesZero)
{
    JyxReference<::Run> const run = makeRun({sec(1)});
    // Only revs are recorded, so the lap has a duration but no latitude or longitude to draw.
    record(run, rpm, {{0, 1}, {sec(1), 2}});
    JyxReference<Lap> const lap = run->getLaps().first();
    EXPECT_TRUE(KmlExport::getKMLCoordinates(*run, lap, KmlExport::PATH_STEP, false).isEmpty());
    TextOut out;
    lap->exportKMLPlacemarksToStream(out.stream, ChannelList{rpm});
    EXPECT_TRUE(out.flushed().contains(QStringLiteral("<coordinates></coordinates>")));

    // A lap without time has no values.
    JyxReference<::Run> const instant = makeRun({0});
    EXPECT_TRUE(KmlExport::getKMLExtraData(*instant, instant->getLaps().first(), rpm, 1.0).isEmpty());
}
